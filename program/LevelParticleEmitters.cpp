#include "program/LevelParticleEmitters.h"

#include "core/MessageSink.h"
#include "entities/EntityParticleEmitter.h"
#include "script/ScriptObject.h"
#include "world/World.h"

namespace
{
bool ReadFloats(const CScriptObject& array, float* out, int64_t n)
{
    if (!array.IsArray() || array.GetSize() != n)
        return false;
    for (int64_t i = 0; i < n; ++i)
    {
        const CScriptObject value = array.GetValue(CScriptKey(i));
        if (value.GetRawType() != OT_INTEGER && value.GetRawType() != OT_FLOAT)
            return false;
        out[i] = value.ToFloat();
    }
    return true;
}
} // namespace

uint32_t MakeLevelParticleEmitters(CWorld& world, const CScriptObject& emitters, CParticleEmitterEvents& events,
                                   TDynArray<uint32_t>& placed)
{
    if (!emitters.IsArray())
        return 0;
    uint32_t made = 0;
    for (int64_t i = 0; i < emitters.GetSize(); ++i)
    {
        const CScriptObject entry = emitters.GetValue(CScriptKey(i));
        float position[3];
        if (!entry.IsTable() || !ReadFloats(entry.GetValue("Position"), position, 3))
        {
            ReportMessage("Level particle emitter %lld: it needs Position", static_cast<long long>(i));
            continue;
        }
        auto* emitter = new CEntityParticleEmitter(world, events);
        if (entry.Exists("ParticlesMax"))
            emitter->SetParticlesMax(int32_t(entry.GetInt("ParticlesMax")));
        float lifeTime[2];
        if (ReadFloats(entry.GetValue("LifeTime"), lifeTime, 2))
            emitter->SetLifeTime(lifeTime[0], lifeTime[1]);
        if (entry.Exists("Speed"))
            emitter->SetSpeedMultiplier(entry.GetFloat("Speed"));
        if (entry.Exists("Cone"))
            emitter->SetVelocityConeMax(entry.GetFloat("Cone"));
        if (entry.Exists("Size"))
            emitter->SetSizeMultiplier(entry.GetFloat("Size"));
        if (entry.Exists("AlwaysSimulate"))
            emitter->SetEmitterAlwaysSimulate(entry.GetBool("AlwaysSimulate"));
        if (entry.Exists("DeathEvents"))
            emitter->SetSingleParticleDeadFireEvent(entry.GetBool("DeathEvents"));
        if (const char* curve = entry.Exists("ColorCurve") ? entry.GetString("ColorCurve") : nullptr)
            emitter->SetColorCurve(String(curve));
        // A fountain: straight up from a point, looping, continuous.
        emitter->SetSpawnBoxSize(0.05f, 0.05f, 0.05f, 0.0f, 0.0f, 0.0f);
        emitter->SetAlignVelocity(1);
        emitter->SetVelocityLocalMin(0.0f, 0.0f, 1.0f);
        emitter->SetVelocityLocalMax(0.0f, 0.0f, 1.0f);
        emitter->SetEmitterTime(1.0f);
        emitter->SetSpawnMultiplierInternal(entry.Exists("Rate") ? entry.GetFloat("Rate") : 0.0f);
        emitter->Create();
        emitter->SetLocalPosition(Vec3(position[0], position[1], position[2]));
        placed.PushBack(emitter->GetId());
        ++made;
    }
    return made;
}
