/*
 * Turns script calls on opaque handles into calls on the animation nodes and skeletons behind
 * them. A handle is the object's address under another type, so most methods only convert it and
 * forward the call. The work done here is guarding: calls that link nodes go through Joinable or a
 * similar check, so a script cannot mix skeletons, move a root or close a loop. For references
 * that must outlast an object, handles are exchanged for keys built from serials, which are looked
 * up again on use. The adapter keeps only its counts and the numbers given to animations.
 */
#include "program/AnimNodesScriptAdapter.h"

#include "animation/nodes/AnimNodeAnimation.h"
#include "animation/nodes/AnimNodeBlend.h"
#include "animation/nodes/AnimNodeOverride.h"
#include "animation/nodes/AnimNodeRoot.h"
#include "animation/nodes/AnimNodeSelect.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "filesystem/Path.h"
#include "physics/HavokRes.h"
#include "platform/anim/Clip.h"
#include "program/ProgramReport.h"
#include "world/AnimationEventsCursor.h"
#include "world/Entity.h"
#include "world/World.h"
#include "world/WorldAnimation.h"

namespace
{
using SNode = IScriptAnimNodes::SNode;

// The handle is first read back as a CAnimNode, the type it was made from, and only then cast
// down, so the compiler can apply any offset between base and derived class. Nothing checks the
// kind at run time: the handle must really stand for an animation leaf. The three helpers below
// work the same way.
CAnimNodeAnimation& Leaf(IScriptAnimNodes::SNodeAnimation& node)
{
    return *static_cast<CAnimNodeAnimation*>(&CAnimNodesScriptAdapter::NodeOf(node));
}
CAnimNodeBlend& Blend(IScriptAnimNodes::SNodeBlend& node)
{
    return *static_cast<CAnimNodeBlend*>(&CAnimNodesScriptAdapter::NodeOf(node));
}
CAnimNodeOverride& Override(IScriptAnimNodes::SNodeOverride& node)
{
    return *static_cast<CAnimNodeOverride*>(&CAnimNodesScriptAdapter::NodeOf(node));
}
CAnimNodeSelect& Select(IScriptAnimNodes::SNodeSelect& node)
{
    return *static_cast<CAnimNodeSelect*>(&CAnimNodesScriptAdapter::NodeOf(node));
}
// Taking a CAnimNode pointer makes the derived pointer convert to the base before it becomes a
// handle, which is what NodeOf expects to read back. Null stays null.
template <class Handle>
Handle* KindHandle(CAnimNode* node)
{
    return static_cast<Handle*>(CAnimNodesScriptAdapter::HandleOf(node));
}

// A root is known by address: it is the very node its own skeleton names as blend tree root.
bool IsRoot(const CAnimNode& node) { return &node == node.GetSkeleton().GetBlendTreeRoot(); }

// Whether target is from or lies below it. Trees made through here never
// loop (see Joinable), so the walk ends.
bool Reaches(const CAnimNode& from, const CAnimNode& target)
{
    // A node reaches itself, which is how Joinable refuses to put a node under itself.
    if (&from == &target)
        return true;
    if (IsRoot(from))
        return false;
    const int32_t count = from.GetChildrenCount();
    // Depth first, stopping at the first hit. Child slots may be empty and are skipped.
    for (int32_t i = 0; i < count; ++i)
        if (const CAnimNode* child = from.GetChildren(i); child != nullptr && Reaches(*child, target))
            return true;
    return false;
}

// A script may put a node under another only when both belong to the same
// skeleton (the weight pass hands a parent's per-bone arrays, sized by its
// rig, to the child), the node is no root, and the parent does not lie
// below it (a loop would never end a pass).
bool Joinable(const CAnimNode& parent, const CAnimNode& child)
{
    // Example of the loop test: A already holds B, and a script asks to put A under B. The walk
    // from A finds B, so the request is refused.
    return &parent.GetSkeleton() == &child.GetSkeleton() && !IsRoot(child) && !Reaches(child, parent);
}
}

// The address is kept as it is, so a null node gives a null handle; callers rely on this to pass
// "none" through.
SNode* CAnimNodesScriptAdapter::HandleOf(CAnimNode* node) { return reinterpret_cast<SNode*>(node); }

IScriptAnimNodes::SSkeleton* CAnimNodesScriptAdapter::HandleOf(CAnimAnimatedSkeleton* skeleton)
{
    return reinterpret_cast<SSkeleton*>(skeleton);
}

// The handle must belong to a live object. Code that can't be sure of that should hold a key and
// go through NodeOfKey.
CAnimNode& CAnimNodesScriptAdapter::NodeOf(SNode& node) { return *reinterpret_cast<CAnimNode*>(&node); }

CAnimAnimatedSkeleton& CAnimNodesScriptAdapter::SkeletonOf(SSkeleton& skeleton)
{
    return *reinterpret_cast<CAnimAnimatedSkeleton*>(&skeleton);
}

void CAnimNodesScriptAdapter::Report(CReportWriter& out) const
{
    // These count what was made or set, not what exists now: nothing lowers them when a node goes.
    out.Line("animation nodes made: blend %u, animation %u, override %u, select %u; roots set %u; event "
             "cursors %u",
             m_counts.blends, m_counts.animations, m_counts.overrides, m_counts.selects, m_counts.roots,
             m_counts.cursors);
}

// ---- Making nodes

bool CAnimNodesScriptAdapter::KeyOfNode(SNode& node, uint64_t& key)
{
    const CAnimNode& object = NodeOf(node);
    const int32_t index = object.GetSkeleton().GetNodeIndex(&object);
    // A node its skeleton doesn't list has no key; the caller's key is then left untouched.
    if (index < 0)
        return false;
    // The serial is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // Serial 3 and index 5 give 0x0000000300000005.
    key = uint64_t(object.GetSkeleton().GetSerial()) << 32 | uint32_t(index);
    return true;
}

bool CAnimNodesScriptAdapter::KeyOfSkeleton(SSkeleton& skeleton, uint64_t& key)
{
    key = SkeletonOf(skeleton).GetSerial();
    return true;
}

SNode* CAnimNodesScriptAdapter::NodeOfKey(uint64_t key)
{
    // Undoes KeyOfNode: 0x0000000300000005 splits into serial 3 and, by cutting to the low 32
    // bits, index 5. If no live skeleton has that serial the answer is null.
    CAnimAnimatedSkeleton* skeleton = CAnimAnimatedSkeleton::FindBySerial(uint32_t(key >> 32));
    return skeleton != nullptr ? HandleOf(skeleton->GetNodeAt(uint32_t(key))) : nullptr;
}

IScriptAnimNodes::SSkeleton* CAnimNodesScriptAdapter::SkeletonOfKey(uint64_t key)
{
    // Refuses keys wider than a serial. Without the test, the node key for serial 3, index 5 would
    // be cut down to 5 and could find an unrelated skeleton.
    return key <= UINT32_MAX ? HandleOf(CAnimAnimatedSkeleton::FindBySerial(uint32_t(key))) : nullptr;
}

IScriptAnimNodes::SNodeBlend* CAnimNodesScriptAdapter::CreateBlend(SSkeleton& skeleton)
{
    // The new node's pointer is not stored here; it belongs to the skeleton passed to its
    // constructor.
    ++m_counts.blends;
    return KindHandle<SNodeBlend>(new CAnimNodeBlend(SkeletonOf(skeleton), nullptr));
}

IScriptAnimNodes::SNodeAnimation* CAnimNodesScriptAdapter::CreateAnimation(SSkeleton& skeleton, const String& name,
                                                                           bool loop)
{
    ++m_counts.animations;
    return KindHandle<SNodeAnimation>(new CAnimNodeAnimation(SkeletonOf(skeleton), name, loop));
}

IScriptAnimNodes::SNodeOverride* CAnimNodesScriptAdapter::CreateOverride(SSkeleton& skeleton, SNode& base,
                                                                         SNode& over)
{
    CAnimAnimatedSkeleton& owner = SkeletonOf(skeleton);
    CAnimNode& baseNode = NodeOf(base);
    CAnimNode& overNode = NodeOf(over);
    // Both inputs must be of this skeleton and neither may be a root, the same rules Joinable
    // keeps. Its loop test isn't needed: a node not yet made can't lie below its inputs.
    for (const CAnimNode* input : {&baseNode, &overNode})
        if (&input->GetSkeleton() != &owner || IsRoot(*input))
            return nullptr;
    CAnimNodeOverride* node = CAnimNodeOverride::Create(owner, &baseNode, &overNode);
    // Create may answer null, so only a node really made is counted, and the script gets a null
    // handle otherwise.
    if (node != nullptr)
        ++m_counts.overrides;
    return KindHandle<SNodeOverride>(node);
}

IScriptAnimNodes::SNodeSelect* CAnimNodesScriptAdapter::CreateSelect(SSkeleton& skeleton)
{
    ++m_counts.selects;
    return KindHandle<SNodeSelect>(new CAnimNodeSelect(SkeletonOf(skeleton), nullptr));
}

// ---- Any node

void CAnimNodesScriptAdapter::SetWeight(SNode& node, float weight) { NodeOf(node).SetWeight(weight); }
float CAnimNodesScriptAdapter::GetWeight(SNode& node) { return NodeOf(node).GetWeight(); }
float CAnimNodesScriptAdapter::GetComputedWeight(SNode& node) { return NodeOf(node).GetComputedWeight(); }
void CAnimNodesScriptAdapter::SetMasterWeight(SNode& node, int32_t index) { NodeOf(node).SetMasterWeight(index); }

void CAnimNodesScriptAdapter::SetMasterWeightRemapped(SNode& node, int32_t index, float low, float peak, float high)
{
    NodeOf(node).SetMasterWeightRemapped(index, low, peak, high);
}

// A node without a master-weight index (a fixed weight) answers all bits
// set, the scripts' unsigned -1.
uint32_t CAnimNodesScriptAdapter::GetMasterWeightIndex(SNode& node)
{
    const CAnimNode& n = NodeOf(node);
    return n.GetWeightSource().mode == WEIGHT_FIXED ? 0xFFFFFFFFu : n.GetMasterWeightIndex();
}
int32_t CAnimNodesScriptAdapter::GetChildrenCount(SNode& node) { return NodeOf(node).GetChildrenCount(); }

SNode* CAnimNodesScriptAdapter::GetChildren(SNode& node, int32_t index)
{
    CAnimNode& parent = NodeOf(node);
    // The root answers its child whatever the index; others check theirs.
    if (!IsRoot(parent) && (index < 0 || index >= parent.GetChildrenCount()))
        return nullptr;
    return HandleOf(parent.GetChildren(index));
}

String CAnimNodesScriptAdapter::GetDescription(SNode& node) { return NodeOf(node).GetDescription(); }

IScriptAnimNodes::SNodeAnimation* CAnimNodesScriptAdapter::AsAnimationNode(SNode& node)
{
    return KindHandle<SNodeAnimation>(NodeOf(node).AsAnimationNode());
}

void CAnimNodesScriptAdapter::RecursiveOverrideSpeed(SNode& node, float speed)
{
    NodeOf(node).RecursiveOverrideSpeed(speed);
}

void CAnimNodesScriptAdapter::SetLocalTime(SNode& node, float time) { NodeOf(node).SetLocalTime(time); }
float CAnimNodesScriptAdapter::GetLocalTime(SNode& node) { return NodeOf(node).GetLocalTime(); }
void CAnimNodesScriptAdapter::SetSpeed(SNode& node, float speed) { NodeOf(node).SetSpeed(speed); }
float CAnimNodesScriptAdapter::GetSpeed(SNode& node) { return NodeOf(node).GetSpeed(); }

// ---- Animation leaves

float CAnimNodesScriptAdapter::GetAnimationLength(SNodeAnimation& node) { return Leaf(node).GetAnimationLength(); }
String CAnimNodesScriptAdapter::GetAnimationName(SNodeAnimation& node) { return Leaf(node).GetAnimationName(); }

int64_t CAnimNodesScriptAdapter::GetAnimation(SNodeAnimation& node)
{
    // Scripts get a number, not the resource's address: an address handed
    // to a script shows the memory layout and invites being handed back.
    const CAnimNodeAnimation& leaf = Leaf(node);
    // Zero means no animation; real numbers start at 1, so the two can't be confused.
    if (leaf.GetControl() == nullptr || leaf.GetResource() == nullptr)
        return 0;
    // The number is used only if the path is new, since emplace leaves an existing entry alone and
    // returns it. With two paths known, a third gets 3, while asking for the first again still
    // gives 1. Entries must not be erased, or size plus one could repeat a number in use.
    const int64_t next = int64_t(m_animationNumbers.size()) + 1;
    return m_animationNumbers.emplace(leaf.GetResource()->GetPathText(), next).first->second;
}

void CAnimNodesScriptAdapter::DynamicActivate(SNodeAnimation& node, SSkeleton& skeleton)
{
    // The control joins that skeleton's kit skeleton: only the node's own.
    CAnimNodeAnimation& leaf = Leaf(node);
    // A request naming another skeleton is dropped without a word to the script.
    if (&leaf.GetSkeleton() == &SkeletonOf(skeleton))
        leaf.DynamicActivate(SkeletonOf(skeleton));
}

void CAnimNodesScriptAdapter::SetupEvents(SNodeAnimation& node, int32_t ownerId, int32_t entityId,
                                          const String& animation, const CScriptObject& events)
{
    CAnimNodeAnimation& leaf = Leaf(node);
    // The cursor is made once per leaf. Later calls only set up its events, so the ownerId and
    // entityId of the call that made it stay in force.
    if (leaf.GetEventsCursor() == nullptr)
    {
        // The skeleton's own world comes first; the program's current world is asked only when the
        // skeleton is in none.
        CWorld* world = leaf.GetSkeleton().GetWorld();
        if (world == nullptr && m_world)
            world = m_world();
        // With no world there is no events queue to attach to, so this call's events are dropped.
        // The leaf still has no cursor, and a later call tries again.
        if (world == nullptr)
            return;
        leaf.CreateEventsCursor(world->GetAnimationEvents(), ownerId, entityId);
        ++m_counts.cursors;
    }
    leaf.GetEventsCursor()->SetupEvents(animation, events);
}

Vec3 CAnimNodesScriptAdapter::GetAnimationTransposition(SNodeAnimation& node, float time)
{
    return Leaf(node).GetAnimationTransposition(time);
}

Quaternion CAnimNodesScriptAdapter::GetAnimationRotation(SNodeAnimation& node, float time)
{
    return Leaf(node).GetAnimationRotation(time);
}

// ---- Inner nodes

void CAnimNodesScriptAdapter::BlendAddChild(SNodeBlend& node, SNode* child)
{
    CAnimNodeBlend& blend = Blend(node);
    // A refused child leaves the blend as it was, and the script isn't told.
    if (child != nullptr && Joinable(blend, NodeOf(*child)))
        blend.AddChild(&NodeOf(*child));
}

void CAnimNodesScriptAdapter::OverrideSetInput(SNodeOverride& node, SNode* input)
{
    CAnimNodeOverride& override = Override(node);
    // Null is ignored rather than taken as "clear", so an input can't be removed through this
    // call.
    if (input != nullptr && Joinable(override, NodeOf(*input)))
        override.SetInput(&NodeOf(*input));
}

void CAnimNodesScriptAdapter::OverrideSetBalance(SNodeOverride& node, float target, float time)
{
    Override(node).SetBalance(target, time);
}

float CAnimNodesScriptAdapter::OverrideGetBalance(SNodeOverride& node) { return Override(node).GetBalance(); }

void CAnimNodesScriptAdapter::OverrideBone(SNodeOverride& node, const char* bone, float value)
{
    Override(node).OverrideBone(bone, value);
}

int32_t CAnimNodesScriptAdapter::SelectAddChild(SNodeSelect& node, SNode* child)
{
    CAnimNodeSelect& select = Select(node);
    // Unlike BlendAddChild, a refusal is visible here: the script gets -1 instead of the child's
    // index. The null test must come first, as NodeOf needs an object.
    if (child == nullptr || !Joinable(select, NodeOf(*child)))
        return -1;
    return select.AddChild(&NodeOf(*child));
}

void CAnimNodesScriptAdapter::SelectSwitch(SNodeSelect& node, int32_t index, float fade)
{
    Select(node).Switch(index, fade);
}

// ---- Skeletons

IScriptAnimNodes::SSkeleton* CAnimNodesScriptAdapter::GetEntitySkeleton(CEntity& entity)
{
    // Converted to the animation class before the handle is made, because SkeletonOf later reads
    // the address back as exactly that type.
    return HandleOf(AsAnimAnimatedSkeleton(entity.GetAnimatedSkeleton()));
}

IScriptAnimNodes::SSkeleton* CAnimNodesScriptAdapter::GetWorldSkeleton(IWorldAnimatedSkeleton& skeleton)
{
    return HandleOf(AsAnimAnimatedSkeleton(skeleton.GetAnimatedSkeleton()));
}

void CAnimNodesScriptAdapter::SetBlendTreeActive(SSkeleton& skeleton, bool active)
{
    SkeletonOf(skeleton).SetBlendTreeActive(active);
}

void CAnimNodesScriptAdapter::SetBlendTreeRoot(SSkeleton& skeleton, SNode* node)
{
    CAnimAnimatedSkeleton& owner = SkeletonOf(skeleton);
    CAnimNodeRoot* root = owner.GetBlendTreeRoot();
    // The skeleton's root acts as the parent in the check, so a node of another skeleton, or a
    // root itself, is refused. Null is refused too: a tree can't be taken away by passing no node.
    if (node == nullptr || root == nullptr || !Joinable(*root, NodeOf(*node)))
        return;
    owner.SetBlendTreeRoot(&NodeOf(*node));
    ++m_counts.roots;
}

SNode* CAnimNodesScriptAdapter::GetBlendTreeRoot(SSkeleton& skeleton)
{
    // Passing this handle back to SetBlendTreeRoot changes nothing, as Joinable refuses a root as
    // a child.
    return HandleOf(SkeletonOf(skeleton).GetBlendTreeRoot());
}

Vec3 CAnimNodesScriptAdapter::GetMovementDelta(SSkeleton& skeleton, float dt)
{
    // A step of exactly zero gets a default Vec3 without asking the skeleton; negative steps are
    // passed on.
    return dt != 0.0f ? SkeletonOf(skeleton).GetMovementDelta(dt) : Vec3();
}

float CAnimNodesScriptAdapter::GetBlendTreeMasterWeight(SSkeleton& skeleton, int32_t index)
{
    return SkeletonOf(skeleton).GetBlendTreeMasterWeight(index);
}

void CAnimNodesScriptAdapter::SetBlendTreeMasterWeightsCount(SSkeleton& skeleton, int32_t count)
{
    // Negative counts become 0. A plain cast would turn -1 into 4294967295 weights.
    SkeletonOf(skeleton).SetBlendTreeMasterWeightsCount(count > 0 ? uint32_t(count) : 0u);
}

void CAnimNodesScriptAdapter::SetBlendTreeMasterWeight(SSkeleton& skeleton, int32_t index, float value)
{
    SkeletonOf(skeleton).SetBlendTreeMasterWeight(index, value);
}

Vec3 CAnimNodesScriptAdapter::GetAttachmentGlobalPosition(SSkeleton& skeleton, const String& name)
{
    return SkeletonOf(skeleton).GetAttachmentGlobalPosition(name);
}

Quaternion CAnimNodesScriptAdapter::GetAttachmentGlobalOrientation(SSkeleton& skeleton, const String& name)
{
    return SkeletonOf(skeleton).GetAttachmentGlobalOrientation(name);
}

void CAnimNodesScriptAdapter::SetUseFovCorrection(SSkeleton& skeleton, const String& list)
{
    SkeletonOf(skeleton).SetUseFovCorrection(list);
}

int32_t CAnimNodesScriptAdapter::GetFloatTrackIndex(SSkeleton& skeleton, const char* name)
{
    return SkeletonOf(skeleton).GetFloatTrackIndex(name);
}

float CAnimNodesScriptAdapter::GetFloatTrack(SSkeleton& skeleton, int32_t index)
{
    return SkeletonOf(skeleton).GetFloatTrack(index);
}

// ---- Animation files

float CAnimNodesScriptAdapter::GetAnimationLengthStatic(const String& path)
{
    // The asset stays cached by the manager; only this call's reference
    // goes.
    CHavokRes* asset = m_assets.Get(CPath(path));
    // Zero stands for a file that could not be had as well as for one without a single animation,
    // so a script can't tell these apart.
    if (asset == nullptr)
        return 0.0f;
    const anim::Clip* clip = asset->GetSingleAnimation();
    const float duration = clip != nullptr ? clip->duration : 0.0f;
    // The duration was copied out above, so the clip isn't read once this reference is given up.
    asset->Release();
    return duration;
}
