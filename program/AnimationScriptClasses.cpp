/*
 * Passes static script calls on to the animation system held in one file-level pointer.
 * SetAnimationScriptTarget has to supply that system before a call can have an effect, and setting
 * null turns the calls off again. Each function tests the pointer and then reaches the camera,
 * blocker list, factory or cache it needs. Functions that take a name also refuse a null one.
 */
#include "program/AnimationScriptClasses.h"

#include "animation/AnimationSystem.h"

namespace SquirrelBind
{
namespace
{
// Shared by every function below with no locking. It must be cleared before the system is
// destroyed, because the null tests cannot detect a dangling pointer.
CAnimationSystem* g_target = nullptr;
} // namespace

void SetAnimationScriptTarget(CAnimationSystem* system) { g_target = system; }

void ShakeCurrentCamera(float strength, float radius, const Vec3& position, uint32_t index)
{
    // No target and no current camera both end up as null here, so one test covers the two cases.
    if (CCameraBlendTreeController* camera = g_target != nullptr ? g_target->GetCurrentCamera() : nullptr)
        camera->Shake(strength, radius, position, index);
}

void RollCurrentCamera(float value)
{
    if (CCameraBlendTreeController* camera = g_target != nullptr ? g_target->GetCurrentCamera() : nullptr)
        camera->Roll(value);
}

void CIKBlockersManager::AddBlocker(int32_t id, const Vec3& position, const Quaternion& orientation, float width,
                                    float depth)
{
    if (g_target != nullptr)
        g_target->GetIKBlockers().AddBlocker(id, position, orientation, width, depth);
}

bool CIKBlockersManager::RemoveBlocker(int32_t id)
{
    // False can mean either that no target is set or that the blocker was not removed; a script
    // cannot tell which.
    return g_target != nullptr && g_target->GetIKBlockers().RemoveBlocker(id);
}

void CBlendTreeFactory::BeginCacheing()
{
    if (g_target != nullptr)
        g_target->GetBlendTreeFactory().BeginCacheing();
}

void CBlendTreeFactory::EndCacheing()
{
    if (g_target != nullptr)
        g_target->GetBlendTreeFactory().EndCacheing();
}

// Reaches only the blend-tree factory's cache. Constraints and custom animations have their own
// ClearCache, so emptying all three takes three calls.
void CBlendTreeFactory::ClearCache()
{
    if (g_target != nullptr)
        g_target->GetBlendTreeFactory().ClearCache();
}

void CBlendTreeFactory::CreateBlendTreeDefinition(const char* skeletonName, const CScriptObject& table)
{
    // The name is tested before a String is built from it, and a null one is dropped without
    // telling the script.
    if (g_target != nullptr && skeletonName != nullptr)
        g_target->GetBlendTreeFactory().CreateDefinition(String(skeletonName), table);
}

void CAnimConstraintCache::BeginCacheing()
{
    if (g_target != nullptr)
        g_target->GetConstraintCache().BeginCacheing();
}

void CAnimConstraintCache::EndCacheing()
{
    if (g_target != nullptr)
        g_target->GetConstraintCache().EndCacheing();
}

void CAnimConstraintCache::ClearCache()
{
    if (g_target != nullptr)
        g_target->GetConstraintCache().ClearCache();
}

void CAnimConstraintCache::CreateSkeletonConstraints(const char* resourceName, const CScriptObject& table)
{
    // The last argument is fixed here, so scripts have no say in it.
    if (g_target != nullptr && resourceName != nullptr)
        g_target->GetConstraintCache().CreateConstraints(String(resourceName), table, true);
}

void CCustomAnimationCache::BeginCacheing()
{
    if (g_target != nullptr)
        g_target->GetCustomAnimationCache().BeginCacheing();
}

void CCustomAnimationCache::EndCacheing()
{
    if (g_target != nullptr)
        g_target->GetCustomAnimationCache().EndCacheing();
}

void CCustomAnimationCache::ClearCache()
{
    if (g_target != nullptr)
        g_target->GetCustomAnimationCache().ClearCache();
}

void CCustomAnimationCache::LoadAnimation(const char* name, bool releaseWhenUnused)
{
    // Nothing is returned, so a script gets no sign from this call of whether the animation
    // loaded. The release choice is handed on unchanged.
    if (g_target != nullptr && name != nullptr)
        g_target->GetCustomAnimationCache().LoadAnimation(String(name), releaseWhenUnused);
}

void CCustomAnimationCache::UnloadAnimation(const char* name)
{
    if (g_target != nullptr && name != nullptr)
        g_target->GetCustomAnimationCache().UnloadAnimation(String(name));
}

} // namespace SquirrelBind
