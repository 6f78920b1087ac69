/*
 * Forwards script calls for blend trees, skeleton constraints and custom animations to the
 * animation interface held by the current script API state. Each native looks that interface up
 * again through one helper and stores nothing itself, so a change of state takes effect on the
 * next call. Name arguments are checked here before they are forwarded, but the order of begin,
 * create and end calls is left to the caller.
 */
#include "script/api/ScriptApiAnimationCaches.h"

#include "script/ScriptObject.h"
#include "script/api/ScriptApiState.h"

namespace ScriptApiNatives
{
namespace
{
// The result is borrowed from the state, so callers use it within one call and do not keep it.
IScriptAnimation* Animation()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    return state != nullptr ? &state->GetAnimation() : nullptr;
}
} // namespace

void BlendTreeBeginCacheing()
{
    if (IScriptAnimation* animation = Animation())
        animation->BeginBlendTreeCaching();
}

void BlendTreeEndCacheing()
{
    if (IScriptAnimation* animation = Animation())
        animation->EndBlendTreeCaching();
}

void BlendTreeCreateDefinition(const char* skeletonName, CScriptObject table)
{
    // Only a null name is stopped; "" still goes through, unlike in CustomAnimationsLoad.
    if (IScriptAnimation* animation = Animation(); animation != nullptr && skeletonName != nullptr)
        animation->CreateBlendTreeDefinition(skeletonName, table);
}

void BlendTreeClearCache()
{
    if (IScriptAnimation* animation = Animation())
        animation->ClearBlendTreeCache();
}

void ConstraintsBeginCacheing()
{
    if (IScriptAnimation* animation = Animation())
        animation->BeginConstraintCaching();
}

void ConstraintsEndCacheing()
{
    if (IScriptAnimation* animation = Animation())
        animation->EndConstraintCaching();
}

void ConstraintsCreate(const char* resourceName, CScriptObject table)
{
    if (IScriptAnimation* animation = Animation(); animation != nullptr && resourceName != nullptr)
        animation->CreateSkeletonConstraints(resourceName, table);
}

void ConstraintsClearCache()
{
    if (IScriptAnimation* animation = Animation())
        animation->ClearConstraintCache();
}

void CustomAnimationsBeginCacheing()
{
    if (IScriptAnimation* animation = Animation())
        animation->BeginCustomAnimationCaching();
}

void CustomAnimationsEndCacheing()
{
    if (IScriptAnimation* animation = Animation())
        animation->EndCustomAnimationCaching();
}

void CustomAnimationsClearCache()
{
    if (IScriptAnimation* animation = Animation())
        animation->ClearCustomAnimationCache();
}

void CustomAnimationsLoad(const char* name, bool releaseWhenUnused)
{
    // The null test has to stand before *name, because && stops at the first false operand and so
    // keeps a null pointer from being read. For "" the first character is already the terminator,
    // so the call is skipped.
    if (IScriptAnimation* animation = Animation(); animation != nullptr && name != nullptr && *name != '\0')
        animation->LoadCustomAnimation(name, releaseWhenUnused);
}

void CustomAnimationsUnload(const char* name)
{
    if (IScriptAnimation* animation = Animation(); animation != nullptr && name != nullptr && *name != '\0')
        animation->UnloadCustomAnimation(name);
}

} // namespace ScriptApiNatives
