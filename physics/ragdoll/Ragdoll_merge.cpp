// Merging one ragdoll onto a bone of another, and ball-and-socket chains.
#include "physics/PhysicsCollisionFilter.h"
#include "physics/PhysicsLayers.h"
#include "physics/ragdoll/Ragdoll.h"
#include "physics/ragdoll/RagdollInstance.h"
#include "physics/ragdoll/RagdollLayers.h"
#include "platform/anim/RagdollInstance.h"
#include "platform/physics/Constraint.h"
#include "platform/physics/RagdollUtilities.h"
#include "platform/physics/RigidBody.h"

#include <algorithm>

namespace
{
// The layer as a single bit, 1 << 9 = 512, because SetFilterLayerFromBits is given bits and not a
// layer number.
constexpr uint32_t kAttachmentLayerBits = 1u << kAttachmentLayer;

// Re-points every constraint of the ragdoll and every chain holding from
// to `to`, collecting them. Before each re-point, removeFirst asks the
// world to drop the constraint.
template <typename F>
void RepointJoints(const anim::RagdollInstance& kitRagdoll, std::vector<SRagdollChain>& chains, kit::RigidBody& from,
                   kit::RigidBody& to, std::vector<kit::Constraint*>& collected, F&& removeFirst)
{
    const auto repoint = [&](kit::Constraint& constraint) {
        // A constraint that does not hold the old body is neither changed nor collected, so the
        // callers re-add only what was re-pointed.
        if (!constraint.HasBody(from))
            return;
        removeFirst(constraint);
        constraint.ReplaceBody(from, to);
        collected.push_back(&constraint);
    };
    for (kit::Constraint* constraint : kitRagdoll.GetConstraints())
        repoint(*constraint);
    // The chains are kept beside the kit ragdoll's constraint list and need their own pass.
    for (SRagdollChain& chain : chains)
        repoint(*chain.constraint);
}

// Where the constraint is in the kit ragdoll (it must be there).
uint32_t IndexOf(const anim::RagdollInstance& kitRagdoll, const kit::Constraint* constraint)
{
    const std::vector<kit::Constraint*>& constraints = kitRagdoll.GetConstraints();
    // A constraint that is not in the list would give the list's size, an index past its end.
    return uint32_t(std::find(constraints.begin(), constraints.end(), constraint) - constraints.begin());
}

// Constraints the world still holds are skipped, so none is added twice.
void QueueUnadded(CPhysicsWorld& physics, const std::vector<kit::Constraint*>& constraints)
{
    for (kit::Constraint* constraint : constraints)
        if (!physics.IsConstraintAdded(*constraint))
            physics.QueueAddConstraint(*constraint);
}
} // namespace

// Joins the child by body sharing: the parent's bone body s takes the slot of the child's root
// body r, and the child's joints and chains that held r hold s from then on. Unmerge undoes it.
bool CRagdoll::Merge(CRagdoll& child, const String& boneName, ERagdollMergeType type)
{
    // The child's root bone must have the same name as the bone it is merged onto, and a child can
    // have only one parent at a time.
    if (&child == this || child.IsMerged() || child.m_ragdollSkeleton == nullptr ||
        child.m_ragdollSkeleton->GetBoneCount() == 0 || child.m_ragdollSkeleton->boneNames[0] != boneName.GetText())
        return false;
    const int32_t bone = GetBoneByName(boneName);
    kit::RigidBody* s = GetBoneRigidBody(bone);
    CRagdollInstance* childFirst = child.FindInstance(0);
    if (s == nullptr || childFirst == nullptr)
        return false;
    anim::RagdollInstance& q = *childFirst->GetKitRagdoll();
    kit::RigidBody* r = q.GetBoneBody(0);
    const int32_t rIndex = r != nullptr ? q.GetBodyIndex(r) : -1;
    // If s were already among the child's bodies, the swap would list it twice.
    if (r == nullptr || rIndex < 0 || q.GetBodyIndex(s) >= 0)
        return false;

    // The checks are all done before this point, so a false return leaves both ragdolls unchanged.
    m_children.push_back(&child);
    child.m_parent = this;
    child.m_parentBone = int16_t(bone);
    // r stays alive through the child's own ragdoll while it is out.
    m_physics.RemoveEntity(*r);
    std::vector<kit::Constraint*> collected;
    // No constraint is asked out of the world here, unlike in Unmerge. QueueUnadded below adds
    // just those the world does not hold by then.
    RepointJoints(q, child.m_chains, *r, *s, collected, [](kit::Constraint&) {});

    CPhysicsCollisionFilter* filter = m_physics.GetFilter();
    if (type == RMT_SYSTEM_EXPAND && filter != nullptr)
    {
        const uint8_t owner = FindInstanceOfBody(s);
        if (owner != NO_INSTANCE)
        {
            // This must precede SetRigidBody: the child's list still names r here, while
            // afterwards s would be in both lists.
            const std::vector<kit::RigidBody*>& a = m_instances[owner]->GetKitRagdoll()->GetRigidBodies();
            const std::vector<kit::RigidBody*>& b = q.GetRigidBodies();
            filter->MergeSubSystems(a.data(), uint32_t(a.size()), b.data(), uint32_t(b.size()));
        }
    }
    q.SetRigidBody(uint32_t(rIndex), s);
    if (type == RMT_SYSTEM_EXPAND && filter != nullptr)
    {
        // The ids are read after MergeSubSystems, so they are the ones now in force. A child body
        // that ignored r must ignore s instead: with r at 3 and s at 7, its "don't collide with"
        // field goes from 3 to 7.
        const uint32_t rId = GetFilterSubSystemId(r->GetCollisionFilterInfo());
        const uint32_t sId = GetFilterSubSystemId(s->GetCollisionFilterInfo());
        // s is left out because its word belongs to the parent ragdoll, where it names a neighbour
        // of its own.
        for (kit::RigidBody* body : q.GetRigidBodies())
            if (body != s && GetFilterDontCollideWith(body->GetCollisionFilterInfo()) == rId)
                filter->SetBodyFilterWord(*body, SetFilterDontCollideWith(body->GetCollisionFilterInfo(), sId), true);
    }
    QueueUnadded(m_physics, collected);
    kit::OptimizeInertiasOfConstraintTree(q.GetConstraints(), s, kInertiaHint);
    // A non-zero type is what lets MergeWalk lead the child's bone 0 to the parent's bone.
    child.m_mergeType = type;
    return true;
}

// Gives the child its own root body p back in place of the parent's body s, then cuts the link
// between the two ragdolls. When s is not in the first instance or there is no p, the body swap is
// skipped but the link is still cut.
void CRagdoll::Unmerge()
{
    if (!IsMerged() || m_parent == nullptr)
        return;
    CRagdollInstance* first = FindInstance(0);
    // This lookup needs m_parent and m_parentBone, so both are cleared only at the end.
    kit::RigidBody* s = m_parent->GetBoneRigidBody(m_parentBone);
    kit::RigidBody* p = m_ragdoll->GetBoneBody(0);
    anim::RagdollInstance* q = first != nullptr ? first->GetKitRagdoll() : nullptr;
    const int32_t sIndex = q != nullptr && s != nullptr ? q->GetBodyIndex(s) : -1;
    CPhysicsCollisionFilter* filter = m_physics.GetFilter();
    if (sIndex >= 0 && p != nullptr)
    {
        // p was out of the world while merged, so it takes over the place where s is now.
        p->SetPositionAndRotation(s->GetPosition(), s->GetRotation());
        const uint32_t layered = SetFilterLayerFromBits(p->GetCollisionFilterInfo(), kAttachmentLayerBits);
        if (filter != nullptr)
            filter->SetBodyFilterWord(*p, layered, false);
        else
            p->SetCollisionFilterInfo(layered);

        std::vector<kit::Constraint*> collected;
        // s stays in the world with these joints on it, so each is asked out before its body
        // changes and is queued again below.
        RepointJoints(*q, m_chains, *s, *p, collected,
                      [this](kit::Constraint& constraint) { m_physics.TryRemoveConstraint(constraint); });

        SBodyMotionSettings settings;
        const bool hasSettings = first->ResourceSettings(0, true, settings);
        if (first->GetDriveMode() != RDM_KEYFRAMED)
        {
            m_physics.MakeBodyDynamic(*p);
            if (hasSettings)
                m_physics.SetBodySlowMotion(*p, first->GetSlowMotionIntensity(), first->GetSlowMotionWeight(),
                                            settings);
            // p continues with the motion of s, so the limb does not stop dead when it comes free.
            p->SetLinearVelocity(s->GetLinearVelocity());
            p->SetAngularVelocity(s->GetAngularVelocity());
        }
        else
        {
            if (hasSettings)
                m_physics.RestoreBodyMotion(*p, settings);
            m_physics.MakeBodyKeyframed(*p);
            // A keyframed body follows its velocity, so any left over would make it drift.
            p->SetLinearVelocity(kit::Vector4());
            p->SetAngularVelocity(kit::Vector4());
        }
        // From here the child's list holds p and not s, so the filter loop below rewrites p and
        // leaves the parent's body alone.
        q->SetRigidBody(uint32_t(sIndex), p);

        if (m_mergeType == RMT_SYSTEM_EXPAND && filter != nullptr)
        {
            // Expanding had put both ragdolls into one system; a group of its own separates the
            // child again. Bodies that ignored s are turned back to ignoring p.
            m_systemGroup = TakeSystemGroup();
            const uint32_t sId = GetFilterSubSystemId(s->GetCollisionFilterInfo());
            const uint32_t pId = GetFilterSubSystemId(p->GetCollisionFilterInfo());
            for (kit::RigidBody* body : q->GetRigidBodies())
            {
                uint32_t word = SetFilterSystemGroup(body->GetCollisionFilterInfo(), m_systemGroup);
                if (GetFilterDontCollideWith(word) == sId)
                    word = SetFilterDontCollideWith(word, pId);
                filter->SetBodyFilterWord(*body, word, false);
            }
            filter->RebaseSubSystems(q->GetRigidBodies().data(), uint32_t(q->GetRigidBodies().size()));
        }
        // The body is queued ahead of the joints that hold it.
        m_physics.QueueAddEntity(*p);
        QueueUnadded(m_physics, collected);
        kit::OptimizeInertiasOfConstraintTree(q->GetConstraints(), p, kInertiaHint);
    }
    m_mergeType = 0;
    std::vector<CRagdoll*>& siblings = m_parent->m_children;
    // Merge entered the child in this list, so the search finds it.
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    m_parent = nullptr;
    m_parentBone = -1;
}

// Swaps the single joints between two bones for one ball-and-socket chain and keeps a limits-only
// constraint in each joint's slot. The end bone must lie below the start bone in the same
// instance, otherwise nothing happens.
void CRagdoll::CreateChain(const String& startName, const String& endName)
{
    const int32_t start = GetBoneByName(startName);
    const int32_t end = GetBoneByName(endName);
    if (start < 0 || end < 0)
        return;
    const uint8_t instance = FindInstanceOfBone(end);
    if (instance == NO_INSTANCE)
        return;
    CRagdollInstance& record = *m_instances[instance];
    anim::RagdollInstance& kitRagdoll = *record.GetKitRagdoll();
    if (kitRagdoll.GetBoneBody(start) == nullptr)
        return;
    // The run from the end bone up to the start bone, last bone first.
    std::vector<int32_t> bones;
    // With start 2, end 5 and parents 5 to 4 to 3 to 2, this collects 5, 4, 3; the start bone is
    // appended after the test.
    for (int32_t bone = end; bone >= 0 && bone != start; bone = GetBoneParent(bone))
        bones.push_back(bone);
    // The list is empty when both names give the same bone. If the climb passed the root without
    // meeting the start bone, the last bone's parent is -1 and fails the test.
    if (bones.empty() || GetBoneParent(bones.back()) != start)
        return;
    bones.push_back(start);
    // Two bones share just one joint, which is no chain.
    if (bones.size() <= 2)
        return;
    // Every link needs both bodies and the joint between them, so the
    // chain is whole before anything changes.
    for (size_t i = 0; i + 1 < bones.size(); ++i)
    {
        const kit::Constraint* joint = kitRagdoll.GetBoneConstraint(bones[i]);
        if (joint == nullptr || joint->GetBodyB() != kitRagdoll.GetBoneBody(bones[i + 1]))
            return;
    }

    std::vector<kit::RigidBody*> bodies;
    std::vector<std::pair<kit::Vector4, kit::Vector4>> pivots;
    uint32_t mask = 0;
    for (size_t i = 0; i < bones.size(); ++i)
    {
        bodies.push_back(kitRagdoll.GetBoneBody(bones[i]));
        // The start bone is in the mask too, although its own joint is not replaced.
        // RemoveChainsOfBone relies on both facts.
        mask |= 1u << bones[i];
        if (i + 1 == bones.size())
            break;
        kit::Constraint* joint = kitRagdoll.GetBoneConstraint(bones[i]);
        pivots.emplace_back(joint->GetDesc().pivotA, joint->GetDesc().pivotB);
        // The call may hand back the joint itself, in which case the slot stays as it is.
        kit::Constraint* limits = kit::Constraint::CreateLimitsOnly(*joint);
        if (limits != joint)
        {
            const uint32_t index = IndexOf(kitRagdoll, joint);
            // This extra reference keeps the joint alive once its slot is overwritten, since the
            // world must still be asked to drop it.
            joint->AddReference();
            kitRagdoll.SetConstraint(index, limits);
            // The replacement enters the world only if the joint was in it.
            if (m_physics.TryRemoveConstraint(*joint))
                m_physics.QueueAddConstraint(*limits);
            joint->RemoveReference();
        }
        limits->RemoveReference();
    }
    kit::Constraint* chain = kit::Constraint::CreateBallSocketChain(bodies, pivots);
    if (record.IsInWorld())
        m_physics.QueueAddConstraint(*chain);
    // Capacity grows 0, 2, 6, 14 as chains are added.
    if (m_chains.size() == m_chains.capacity())
        m_chains.reserve(m_chains.capacity() * 2 + 2);
    // The chain's creation reference is not released here: the record owns it until
    // RemoveChainsOfBone.
    m_chains.push_back({chain, mask});
}

// Drops every chain that includes the bone and puts the original joints from m_ragdoll back into
// the instance's slots.
void CRagdoll::RemoveChainsOfBone(int32_t bone)
{
    if (!IsBone(bone) || uint32_t(bone) >= MAX_BONES)
        return;
    // Going backwards keeps an erase from shifting entries not yet visited.
    for (size_t i = m_chains.size(); i-- > 0;)
    {
        // A copy, because the mask is needed after the constraint has been released.
        const SRagdollChain chain = m_chains[i];
        if ((chain.bones & (1u << bone)) == 0)
            continue;
        m_physics.TryRemoveConstraint(*chain.constraint);
        chain.constraint->RemoveReference();
        if (anim::RagdollInstance* kitRagdoll = GetInstanceKitRagdoll(bone))
        {
            // The lowest bone is taken as the chain's start, whose joint CreateChain left alone:
            // mask 60 holds bones 2 to 5 and gives 2. This relies on parents having lower indices
            // than their children.
            const uint32_t lowest = LowestSetBitIndex(chain.bones);
            for (uint32_t linked = 0; linked < MAX_BONES; ++linked)
            {
                if ((chain.bones & (1u << linked)) == 0 || linked == lowest)
                    continue;
                kit::Constraint* current = kitRagdoll->GetBoneConstraint(int32_t(linked));
                kit::Constraint* own = m_ragdoll->GetBoneConstraint(int32_t(linked));
                // Equal pointers mean the joint was never replaced, so there is nothing to
                // restore.
                if (current == nullptr || own == nullptr || current == own)
                    continue;
                // The bodies may have changed since (a merge): the restored
                // joint takes the present ones.
                if (&own->GetBodyA() != &current->GetBodyA())
                    own->ReplaceBody(own->GetBodyA(), current->GetBodyA());
                if (own->GetBodyB() != current->GetBodyB() && own->GetBodyB() != nullptr &&
                    current->GetBodyB() != nullptr)
                    own->ReplaceBody(*own->GetBodyB(), *current->GetBodyB());
                const uint32_t index = IndexOf(*kitRagdoll, current);
                // Held for the same reason as in CreateChain: the slot's constraint is still used
                // after being overwritten.
                current->AddReference();
                const bool wasAdded = m_physics.TryRemoveConstraint(*current);
                kitRagdoll->SetConstraint(index, own);
                if (wasAdded)
                    m_physics.QueueAddConstraint(*own);
                current->RemoveReference();
            }
        }
        m_chains.erase(m_chains.begin() + std::ptrdiff_t(i));
    }
}
