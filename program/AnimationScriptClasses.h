#pragma once
// The script classes QIKBlockersManager, CBlendTreeFactory,
// CAnimConstraintCache and CCustomAnimationCache as the script API binds
// them: static functions that only forward to the program's animation
// system (its IK blockers, its blend-tree factory, its constraint cache and
// its custom animation cache).
// The program sets the target at start-up and clears it at the end; with
// none, every call does nothing (RemoveBlocker answers false).
//
// Threads: the script thread (main).

#include "core/Quaternion.h"
#include "core/Vec3.h"

#include <cstdint>

class CAnimationSystem;
class CScriptObject;

namespace SquirrelBind
{

// Not owned; null: none. Must outlive the calls.
void SetAnimationScriptTarget(CAnimationSystem* system);
// The target's current camera controller's Shake and Roll (nothing without
// a target or a current camera).
void ShakeCurrentCamera(float strength, float radius, const Vec3& position, uint32_t index);
void RollCurrentCamera(float value);

class CIKBlockersManager
{
public:
    // "AddBlocker" (id, position, orientation, width, depth).
    static void AddBlocker(int32_t id, const Vec3& position, const Quaternion& orientation, float width, float depth);
    // "RemoveBlocker" (id): false when there is no such blocker.
    static bool RemoveBlocker(int32_t id);
};

class CBlendTreeFactory
{
public:
    static void BeginCacheing();
    static void EndCacheing();
    static void ClearCache();
    // "CreateBlendTreeDefinition" (skeleton name, table): the table's
    // definition cached (and kept while caching). A null name does nothing.
    static void CreateBlendTreeDefinition(const char* skeletonName, const CScriptObject& table);
};

class CAnimConstraintCache
{
public:
    static void BeginCacheing();
    static void EndCacheing();
    static void ClearCache();
    // "CreateSkeletonConstraints" (skeleton resource name, table): made
    // while caching. A null name does nothing.
    static void CreateSkeletonConstraints(const char* resourceName, const CScriptObject& table);
};

// The custom animations kept loaded across a level (the cache's caching
// pass: Begin, LoadAnimation for each kept one, End).
class CCustomAnimationCache
{
public:
    static void BeginCacheing();
    static void EndCacheing();
    static void ClearCache();
    // A null name does nothing.
    static void LoadAnimation(const char* name, bool releaseWhenUnused);
    static void UnloadAnimation(const char* name);
};

} // namespace SquirrelBind
