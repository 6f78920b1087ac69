#pragma once
// The natives of CBlendTreeFactory, CAnimConstraintCache and
// CCustomAnimationCache: class
// functions without an instance that hand the level's caching periods and
// its definitions to the animation interface of the script API's state
// (nothing without one).
// Threads: the script thread (main).

#include <cstdint>

class CScriptObject;

namespace ScriptApiNatives
{

void BlendTreeBeginCacheing();
void BlendTreeEndCacheing();
// Reads and caches the table's definition for the skeleton's rig.
void BlendTreeCreateDefinition(const char* skeletonName, CScriptObject table);
void BlendTreeClearCache();

void ConstraintsBeginCacheing();
void ConstraintsEndCacheing();
// The rig's constraints from the table, kept while caching.
void ConstraintsCreate(const char* resourceName, CScriptObject table);
void ConstraintsClearCache();

void CustomAnimationsBeginCacheing();
void CustomAnimationsEndCacheing();
void CustomAnimationsClearCache();
// A null or empty name names no animation: nothing happens.
void CustomAnimationsLoad(const char* name, bool releaseWhenUnused);
void CustomAnimationsUnload(const char* name);

} // namespace ScriptApiNatives
