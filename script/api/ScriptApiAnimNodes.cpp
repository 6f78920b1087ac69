// The node and skeleton rows over the animation interface of the script
// API's state.
#include "script/api/ScriptApiAnimNodes.h"

#include <cmath>
#include <type_traits>

#include "script/api/ScriptAnimNodes.h"
#include "script/api/ScriptApiState.h"
#include "script/api/ScriptApiTextArgument.h"
#include "world/Entity.h"

namespace ScriptApiNatives
{
namespace
{
// Lets scripts build, steer and read animation blend trees by passing plain function calls on to
// the IScriptAnimNodes that Nodes() finds. The lookup is repeated on every call, so a change of
// the current state takes effect with the next native; without a state, one function-local default
// object answers instead. Apart from that default nothing is kept here between calls. Node and
// skeleton instances go on as references, so a function that does not test its instance first
// needs a non-null one. The creation functions hand out nodes, which the child, input and root
// setters then join into a tree.
IScriptAnimNodes& Nodes()
{
    static IScriptAnimNodes none;
    CScriptApiState* state = CScriptApiState::GetCurrent();
    return state ? state->GetAnimNodes() : none;
}

// Every entity kind's object is its CEntity at the same address (the entity
// wrappers rely on it), also while a kind's script class still stands for
// no engine class.
template <class K>
CEntity* EntityOf(K* kind)
{
    // The branch has to be chosen at compile time: the plain return does not compile for a K that
    // is not derived from CEntity. The cast in the other branch leaves the address unchanged, so
    // it holds only while the CEntity sits at offset 0 of the object.
    if constexpr (std::is_base_of_v<CEntity, K>)
        return kind;
    else
        return reinterpret_cast<CEntity*>(kind);
}
}

API_CLASS(CAnimNodeBlend)* AnimNodeCreateBlend(API_CLASS(CAnimAnimatedSkeleton)* skeleton)
{
    return skeleton != nullptr ? Nodes().CreateBlend(*skeleton) : nullptr;
}

API_CLASS(CAnimNodeAnimation)* AnimNodeCreateAnimation(API_CLASS(CAnimAnimatedSkeleton)* skeleton,
                                                       const char* animation, bool loop)
{
    return skeleton != nullptr ? Nodes().CreateAnimation(*skeleton, Text(animation), loop) : nullptr;
}

API_CLASS(CAnimNodeOverride)* AnimNodeCreateOverride(API_CLASS(CAnimAnimatedSkeleton)* skeleton,
                                                     API_CLASS(CAnimNode)* base, API_CLASS(CAnimNode)* over)
{
    // An override node needs both of its inputs from the start, and they go on as references, so
    // one null among the three pointers means the interface is not called at all.
    if (skeleton == nullptr || base == nullptr || over == nullptr)
        return nullptr;
    return Nodes().CreateOverride(*skeleton, *base, *over);
}

API_CLASS(CAnimNodeSelect)* AnimNodeCreateSelect(API_CLASS(CAnimAnimatedSkeleton)* skeleton)
{
    return skeleton != nullptr ? Nodes().CreateSelect(*skeleton) : nullptr;
}

// Reads the same GetLocalTime as AnimNodeGetLocalTime, but takes a null node and answers 0 for it.
float AnimNodeGetPosition(API_CLASS(CAnimNodeAnimation)* node)
{
    return node != nullptr ? Nodes().GetLocalTime(*node) : 0.0f;
}

float AnimNodeGetAnimationLengthStatic(const char* path) { return Nodes().GetAnimationLengthStatic(Text(path)); }

void AnimNodeSetupEvents(API_CLASS(CAnimNodeAnimation)* node, int32_t ownerId, int32_t entityId,
                         const char* animation, CScriptObject events, CScriptObject)
{
    // The node is tested before anything else is used, so with a null node neither the animation
    // text nor the events object reaches the interface.
    if (node != nullptr)
        Nodes().SetupEvents(*node, ownerId, entityId, Text(animation), events);
}

void AnimNodeSetWeight(API_CLASS(CAnimNode)* node, float weight) { Nodes().SetWeight(*node, weight); }
float AnimNodeGetWeight(API_CLASS(CAnimNode)* node) { return Nodes().GetWeight(*node); }
float AnimNodeGetComputedWeight(API_CLASS(CAnimNode)* node) { return Nodes().GetComputedWeight(*node); }
void AnimNodeSetMasterWeight(API_CLASS(CAnimNode)* node, int32_t index) { Nodes().SetMasterWeight(*node, index); }

void AnimNodeSetMasterWeightRemapped(API_CLASS(CAnimNode)* node, int32_t index, float low, float peak, float high)
{
    Nodes().SetMasterWeightRemapped(*node, index, low, peak, high);
}

// The index is unsigned here, while AnimNodeSetMasterWeight takes a signed one; a caller comparing
// the two has to allow for the conversion.
uint32_t AnimNodeGetMasterWeightIndex(API_CLASS(CAnimNode)* node) { return Nodes().GetMasterWeightIndex(*node); }
int32_t AnimNodeGetChildrenCount(API_CLASS(CAnimNode)* node) { return Nodes().GetChildrenCount(*node); }

API_CLASS(CAnimNode)* AnimNodeGetChildren(API_CLASS(CAnimNode)* node, int32_t index)
{
    return Nodes().GetChildren(*node, index);
}

CScriptObject AnimNodeGetDescription(API_CLASS(CAnimNode)* node)
{
    // Kept as one expression on purpose: should the description be a temporary, it lives until the
    // full expression ends, so the pointer from GetText() is still good while CreateString reads
    // it. Storing that pointer first could leave it dangling.
    return CScriptObject::CreateString(Nodes().GetDescription(*node).GetText());
}

API_CLASS(CAnimNodeAnimation)* AnimNodeAsAnimationNode(API_CLASS(CAnimNode)* node)
{
    return Nodes().AsAnimationNode(*node);
}

void AnimNodeRecursiveOverrideSpeed(API_CLASS(CAnimNode)* node, float speed)
{
    Nodes().RecursiveOverrideSpeed(*node, speed);
}

void AnimNodeSetLocalTime(API_CLASS(CAnimNode)* node, float time) { Nodes().SetLocalTime(*node, time); }
float AnimNodeGetLocalTime(API_CLASS(CAnimNode)* node) { return Nodes().GetLocalTime(*node); }
void AnimNodeSetSpeed(API_CLASS(CAnimNode)* node, float speed) { Nodes().SetSpeed(*node, speed); }
float AnimNodeGetSpeed(API_CLASS(CAnimNode)* node) { return Nodes().GetSpeed(*node); }

float AnimNodeGetAnimationLength(API_CLASS(CAnimNodeAnimation)* node) { return Nodes().GetAnimationLength(*node); }

CScriptObject AnimNodeGetAnimationName(API_CLASS(CAnimNodeAnimation)* node)
{
    // The same lifetime rule as in AnimNodeGetDescription applies to the pointer from GetText().
    return CScriptObject::CreateString(Nodes().GetAnimationName(*node).GetText());
}

int64_t AnimNodeGetAnimation(API_CLASS(CAnimNodeAnimation)* node) { return Nodes().GetAnimation(*node); }

void AnimNodeDynamicActivate(API_CLASS(CAnimNodeAnimation)* node, API_CLASS(CAnimAnimatedSkeleton)* skeleton)
{
    // Only the skeleton is optional here; the node is dereferenced as soon as the skeleton is
    // present.
    if (skeleton != nullptr)
        Nodes().DynamicActivate(*node, *skeleton);
}

Vec3 AnimNodeGetAnimationTransposition(API_CLASS(CAnimNodeAnimation)* node, float time)
{
    return Nodes().GetAnimationTransposition(*node, time);
}

Quaternion AnimNodeGetAnimationRotation(API_CLASS(CAnimNodeAnimation)* node, float time)
{
    return Nodes().GetAnimationRotation(*node, time);
}

void AnimNodeBlendAddChild(API_CLASS(CAnimNodeBlend)* node, API_CLASS(CAnimNode)* child)
{
    // The child goes on as a pointer, not a reference, so this test is what keeps a null child
    // from reaching the interface. The override input, the select child and the tree root are
    // handled in the same way.
    if (child != nullptr)
        Nodes().BlendAddChild(*node, child);
}

void AnimNodeOverrideSetInput(API_CLASS(CAnimNodeOverride)* node, API_CLASS(CAnimNode)* input)
{
    if (input != nullptr)
        Nodes().OverrideSetInput(*node, input);
}

void AnimNodeOverrideSetBalance(API_CLASS(CAnimNodeOverride)* node, float target, float time)
{
    Nodes().OverrideSetBalance(*node, target, time);
}

float AnimNodeOverrideGetBalance(API_CLASS(CAnimNodeOverride)* node) { return Nodes().OverrideGetBalance(*node); }

void AnimNodeOverrideBone(API_CLASS(CAnimNodeOverride)* node, const char* bone, float value)
{
    // The bone name goes on as the raw pointer, without the Text() step the animation names get,
    // so null has to be stopped here.
    if (bone != nullptr)
        Nodes().OverrideBone(*node, bone, value);
}

uint32_t AnimNodeSelectAddChild(API_CLASS(CAnimNodeSelect)* node, API_CLASS(CAnimNode)* child)
{
    // The -1 leaves through an unsigned return type, so a refused child is seen as 4294967295, not
    // as a negative number.
    return child != nullptr ? Nodes().SelectAddChild(*node, child) : -1;
}

void AnimNodeSelectSwitch(API_CLASS(CAnimNodeSelect)* node, int32_t index, float fade)
{
    Nodes().SelectSwitch(*node, index, fade);
}

void SkeletonSetBlendTreeActive(API_CLASS(CAnimAnimatedSkeleton)* skeleton, bool active)
{
    Nodes().SetBlendTreeActive(*skeleton, active);
}

void SkeletonSetBlendTreeRoot(API_CLASS(CAnimAnimatedSkeleton)* skeleton, API_CLASS(CAnimNode)* node)
{
    if (node != nullptr)
        Nodes().SetBlendTreeRoot(*skeleton, node);
}

API_CLASS(CAnimNode)* SkeletonGetBlendTreeRoot(API_CLASS(CAnimAnimatedSkeleton)* skeleton)
{
    return Nodes().GetBlendTreeRoot(*skeleton);
}

Vec3 SkeletonGetMovementDelta(API_CLASS(CAnimAnimatedSkeleton)* skeleton, float dt)
{
    // Zero, negative zero, NaN and the infinities are answered without asking the interface. A
    // negative step is finite and goes through: -0.016 is passed on as it is.
    if (dt == 0.0f || !std::isfinite(dt))
        return Vec3();
    return Nodes().GetMovementDelta(*skeleton, dt);
}

float SkeletonGetBlendTreeMasterWeight(API_CLASS(CAnimAnimatedSkeleton)* skeleton, int32_t index)
{
    return Nodes().GetBlendTreeMasterWeight(*skeleton, index);
}

void SkeletonSetBlendTreeMasterWeightsCount(API_CLASS(CAnimAnimatedSkeleton)* skeleton, int32_t count)
{
    // Only the lower end is limited: -3 becomes 0, while 4 stays 4 and no upper bound is applied
    // here.
    Nodes().SetBlendTreeMasterWeightsCount(*skeleton, count < 0 ? 0 : count);
}

void SkeletonSetBlendTreeMasterWeight(API_CLASS(CAnimAnimatedSkeleton)* skeleton, int32_t index, float value)
{
    // The index is passed on without a range check against the count set above; the same holds for
    // the matching getter.
    Nodes().SetBlendTreeMasterWeight(*skeleton, index, value);
}

Vec3 SkeletonGetAttachmentGlobalPosition(API_CLASS(CAnimAnimatedSkeleton)* skeleton, const char* name)
{
    return Nodes().GetAttachmentGlobalPosition(*skeleton, Text(name));
}

Quaternion SkeletonGetAttachmentGlobalOrientation(API_CLASS(CAnimAnimatedSkeleton)* skeleton, const char* name)
{
    return Nodes().GetAttachmentGlobalOrientation(*skeleton, Text(name));
}

void SkeletonSetUseFovCorrection(API_CLASS(CAnimAnimatedSkeleton)* skeleton, const char* list)
{
    Nodes().SetUseFovCorrection(*skeleton, Text(list));
}

int32_t SkeletonGetFloatTrackIndex(API_CLASS(CAnimAnimatedSkeleton)* skeleton, const char* name)
{
    // A null name gives -1. SkeletonGetFloatTrack passes on whatever index it is given, -1
    // included, so a script should test the result before using it there.
    return name != nullptr ? Nodes().GetFloatTrackIndex(*skeleton, name) : -1;
}

float SkeletonGetFloatTrack(API_CLASS(CAnimAnimatedSkeleton)* skeleton, int32_t index)
{
    return Nodes().GetFloatTrack(*skeleton, index);
}

API_CLASS(CAnimAnimatedSkeleton)* SkinnedMeshGetSkeleton(API_CLASS(CEntitySkinnedMesh)* mesh)
{
    // The interface takes a CEntity, so the mesh is first converted by EntityOf, which relies on
    // both sharing one address.
    return Nodes().GetEntitySkeleton(*EntityOf(mesh));
}
}
