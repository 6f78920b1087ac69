/*
 * Builds fountain-like particle emitters from an array of script tables. Each entry is checked for
 * a position, turned into an emitter whose optional keys override its settings, given the fixed
 * upward spawn shape, then created and positioned, and its id is appended to the caller's list. A
 * bad entry costs only itself: with three entries and the middle one lacking Position, two ids are
 * appended and 2 is returned.
 */
#include "program/LevelParticleEmitters.h"

#include "core/MessageSink.h"
#include "entities/EntityParticleEmitter.h"
#include "program/LevelLoaderStandIn.h"
#include "program/LevelValues.h"
#include "script/ScriptObject.h"
#include "world/World.h"


uint32_t MakeLevelParticleEmitters(CWorld& world, const CScriptObject& emitters, CParticleEmitterEvents& events,
                                   TDynArray<uint32_t>& placed)
{
    if (!emitters.IsArray())
        return 0;
    uint32_t made = 0;
    for (int64_t i = 0; i < emitters.GetSize(); ++i)
    {
        const CScriptObject entry = emitters.GetValue(CScriptKey(i));
        Vec3 position;
        if (!entry.IsTable() || !ReadLevelVec3(entry.GetValue("Position"), position))
        {
            ReportMessage("Level particle emitter %lld: it needs Position", static_cast<long long>(i));
            continue;
        }
        // Allocated only once the position is known, so a skipped entry leaves nothing behind.
        // Nothing here deletes the emitter; the caller gets just its id.
        auto* emitter = new CEntityParticleEmitter(world, events);
        // The Exists tests keep the setter from being called for a missing key, which would
        // replace the emitter's own default.
        if (entry.Exists("ParticlesMax"))
            emitter->SetParticlesMax(int32_t(entry.GetInt("ParticlesMax")));
        // A range is applied only as an array of exactly two values; anything else leaves the
        // default in place without a message.
        const CScriptObject lifeTime = entry.GetValue("LifeTime");
        if (lifeTime.IsArray() && lifeTime.GetSize() == 2)
            emitter->SetLifeTime(lifeTime.GetFloat(CScriptKey(int64_t(0))), lifeTime.GetFloat(CScriptKey(int64_t(1))));
        if (entry.Exists("Speed"))
            emitter->SetSpeedMultiplier(entry.GetFloat("Speed"));
        if (entry.Exists("Cone"))
            emitter->SetVelocityConeMax(entry.GetFloat("Cone"));
        if (entry.Exists("Size"))
            emitter->SetSizeMultiplier(entry.GetFloat("Size"));
        if (entry.Exists("AlwaysSimulate"))
            emitter->SetEmitterAlwaysSimulate(entry.GetBool("AlwaysSimulate"));
        // Collisions with the level: every particle may trace ("Physics"
        // the share that does), bouncing back by a drawn factor.
        if (entry.Exists("Physics"))
            emitter->SetPhysics(entry.GetFloat("Physics"));
        const CScriptObject bounciness = entry.GetValue("Bounciness");
        if (bounciness.IsArray() && bounciness.GetSize() == 2)
            emitter->SetPhysicsBounciness(bounciness.GetFloat(CScriptKey(int64_t(0))),
                                          bounciness.GetFloat(CScriptKey(int64_t(1))));
        if (entry.Exists("Wind"))
            emitter->SetWindForceMultiplier(entry.GetFloat("Wind"));
        if (entry.Exists("DeathEvents"))
            emitter->SetSingleParticleDeadFireEvent(entry.GetBool("DeathEvents"));
        // Mesh particles: each particle drawn as an instance of the mesh.
        if (const char* geometry = entry.Exists("Geometry") ? entry.GetString("Geometry") : nullptr)
        {
            emitter->SetGeometry(String(geometry));
            // A mesh that fails to load is reported, yet the emitter is still made and counted.
            if (!emitter->HasGeometry())
                ReportMessage("Level particle emitter %lld: its geometry %s does not load", static_cast<long long>(i),
                              geometry);
        }
        if (const char* curve = entry.Exists("ColorCurve") ? entry.GetString("ColorCurve") : nullptr)
            emitter->SetColorCurve(String(curve));
        // A fountain: straight up from a point, looping, continuous.
        emitter->SetSpawnBoxSize(0.05f, 0.05f, 0.05f, 0.0f, 0.0f, 0.0f);
        emitter->SetAlignVelocity(1);
        emitter->SetVelocityLocalMin(0.0f, 0.0f, 1.0f);
        emitter->SetVelocityLocalMax(0.0f, 0.0f, 1.0f);
        emitter->SetEmitterTime(1.0f);
        // Unlike the keys above, a missing Rate is not left to the emitter: the multiplier is set
        // to 0.
        emitter->SetSpawnMultiplierInternal(entry.Exists("Rate") ? entry.GetFloat("Rate") : 0.0f);
        emitter->Create();
        emitter->SetLocalPosition(position);
        placed.PushBack(emitter->GetId());
        ++made;
    }
    return made;
}
