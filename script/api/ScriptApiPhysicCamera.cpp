// QPhysic's camera functions: the shake and roll requests of this frame,
// handed to the current camera controller through the animation interface.
#include "console/definitions/SystemVars.h"
#include "script/api/ScriptApiPhysicsNatives.h"
#include "script/api/ScriptApiState.h"

namespace ScriptApiNatives
{

void PhysicShake(float strength, float radius, float x, float y, float z, int32_t index)
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    if (state == nullptr)
        return;
    state->GetAnimation().ShakeCamera(strength * s_camera_shake.GetFloat(), radius, Vec3(x, y, z),
                                      index > 0 ? uint32_t(index) : 0u);
}

void PhysicRoll(float value)
{
    if (CScriptApiState* state = CScriptApiState::GetCurrent())
        state->GetAnimation().RollCamera(value);
}
} // namespace ScriptApiNatives
