#pragma once
// The script API's animation interface answered by the program's animation
// system: QIKBlockersManager's blockers go to its IK blocker list, and
// QPhysic's shakes and rolls to its current camera controller, the
// CBlendTreeFactory, CAnimConstraintCache and CCustomAnimationCache caches
// to the system's own
// (through the animation script target; none set, or no camera: nothing).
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
    bool RemoveBlocker(int32_t id) override { return SquirrelBind::CIKBlockersManager::RemoveBlocker(id); }
    void ShakeCamera(float strength, float radius, const Vec3& position, uint32_t index) override
    {
        SquirrelBind::ShakeCurrentCamera(strength, radius, position, index);
    }
    void RollCamera(float value) override { SquirrelBind::RollCurrentCamera(value); }

    void BeginBlendTreeCaching() override { SquirrelBind::CBlendTreeFactory::BeginCacheing(); }
    void EndBlendTreeCaching() override { SquirrelBind::CBlendTreeFactory::EndCacheing(); }
    void CreateBlendTreeDefinition(const char* skeletonName, const CScriptObject& table) override
    {
        SquirrelBind::CBlendTreeFactory::CreateBlendTreeDefinition(skeletonName, table);
    }
    void ClearBlendTreeCache() override { SquirrelBind::CBlendTreeFactory::ClearCache(); }
    void BeginConstraintCaching() override { SquirrelBind::CAnimConstraintCache::BeginCacheing(); }
    void EndConstraintCaching() override { SquirrelBind::CAnimConstraintCache::EndCacheing(); }
    void CreateSkeletonConstraints(const char* resourceName, const CScriptObject& table) override
    {
        SquirrelBind::CAnimConstraintCache::CreateSkeletonConstraints(resourceName, table);
    }
    void ClearConstraintCache() override { SquirrelBind::CAnimConstraintCache::ClearCache(); }
    void BeginCustomAnimationCaching() override { SquirrelBind::CCustomAnimationCache::BeginCacheing(); }
    void EndCustomAnimationCaching() override { SquirrelBind::CCustomAnimationCache::EndCacheing(); }
    void ClearCustomAnimationCache() override { SquirrelBind::CCustomAnimationCache::ClearCache(); }
    void LoadCustomAnimation(const char* name, bool releaseWhenUnused) override
    {
        SquirrelBind::CCustomAnimationCache::LoadAnimation(name, releaseWhenUnused);
    }
    void UnloadCustomAnimation(const char* name) override { SquirrelBind::CCustomAnimationCache::UnloadAnimation(name); }
};
