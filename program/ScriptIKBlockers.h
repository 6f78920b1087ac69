#pragma once
// The script API's animation interface answered by the program's animation
// system: QIKBlockersManager's blockers go to its IK blocker list, and
// QPhysic's shakes and rolls to its current camera controller (through the
// animation script target; none set, or no camera: nothing).
// Threads: the script thread (main).

#include "program/AnimationScriptClasses.h"
#include "script/api/ScriptApiState.h"

class CScriptIKBlockers final : public IScriptAnimation
{
public:
    void AddBlocker(int32_t id, const Vec3& position, const Quaternion& rotation, float width, float length) override
    {
        SquirrelBind::CIKBlockersManager::AddBlocker(id, position, rotation, width, length);
    }
    void RemoveBlocker(int32_t id) override { SquirrelBind::CIKBlockersManager::RemoveBlocker(id); }
    void ShakeCamera(float strength, float radius, const Vec3& position, uint32_t index) override
    {
        SquirrelBind::ShakeCurrentCamera(strength, radius, position, index);
    }
    void RollCamera(float value) override { SquirrelBind::RollCurrentCamera(value); }
};
