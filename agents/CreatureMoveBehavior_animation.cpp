// The creature's blend-tree operations: made through the world's animation
// service for a controlled skinned mesh, forwarded to the controller, false
// (or nothing) without one.
#include "agents/CreatureMoveBehavior.h"

#include "agents/MoveAgent.h"
#include "world/Entity.h"
#include "world/World.h"

// Reads the agent's entity on each call, so a changed entity is noticed at the next spawn or
// constraint request.
CEntity* CCreatureMoveBehavior::SkinnedMesh() const
{
    CEntity* entity = m_agent->GetEntity();
    constexpr uint32_t kSkinnedMesh = TYPE_MESH | TYPE_SKINNEDMESH;
    // The masked flags are compared with the whole mask, because a test for non-zero would also
    // accept a plain mesh that has only one of the two bits.
    return entity != nullptr && (entity->GetTypeFlags() & kSkinnedMesh) == kSkinnedMesh ? entity : nullptr;
}

bool CCreatureMoveBehavior::SpawnBlendTreeController(const CScriptObject& table)
{
    CEntity* mesh = SkinnedMesh();
    if (mesh == nullptr)
        return false;
    IWorldAnimation* animation = mesh->GetWorld().GetServices().animation;
    // An absent animation service yields a null tree, so it leaves by the same exit as a creation
    // that failed.
    std::unique_ptr<IWorldAgentBlendTree> tree =
        animation != nullptr ? animation->CreateAgentBlendTree(m_agent->GetId(), *mesh, table) : nullptr;
    if (tree == nullptr)
        return false;
    // A second spawn: the new controller has taken the skeleton over and
    // the old one goes (a controller only lets go of a skeleton that still
    // reports to it); a failed spawn above kept the old one.
    m_blendTree = std::move(tree);
    return true;
}

// True says that a skinned mesh was there, not that constraints were made: without an animation
// service the answer is still true. It does not touch m_blendTree, so it needs no spawned
// controller.
bool CCreatureMoveBehavior::AcquireSkeletonConstraints(const CScriptObject& table)
{
    CEntity* mesh = SkinnedMesh();
    if (mesh == nullptr)
        return false;
    if (IWorldAnimation* animation = mesh->GetWorld().GetServices().animation)
        animation->AcquireSkeletonConstraints(*mesh, table);
    return true;
}

// The wish is not stored. Without a controller it is lost, and one spawned later does not receive
// it.
void CCreatureMoveBehavior::SetBlendTreeActive(bool active)
{
    if (m_blendTree != nullptr)
        m_blendTree->SetBlendTreeActive(active);
}

bool CCreatureMoveBehavior::PlayAnimation(const String& name)
{
    // Play, stop and custom events all go through RaiseSignal and differ only in the signal
    // constant. The null test comes first in the condition, so a missing controller is never
    // dereferenced.
    return m_blendTree != nullptr && m_blendTree->RaiseSignal(IWorldAgentBlendTree::kSignalPlay, name);
}

bool CCreatureMoveBehavior::PlayBlendedAnimation(const String& name, int32_t masterWeightIndex, float weight)
{
    if (m_blendTree == nullptr)
        return false;
    // The weight is set before the signal, so it is already in place when the animation starts.
    // The result is the signal's alone; when that is false, the new weight stays set.
    m_blendTree->SetMasterWeight(masterWeightIndex, weight);
    return m_blendTree->RaiseSignal(IWorldAgentBlendTree::kSignalPlay, name);
}

bool CCreatureMoveBehavior::PlayComplexAnimation(const String& name, float weight)
{
    // Uses master weight 10, the same one OverrideAnimationWeight changes later without a play
    // signal.
    return PlayBlendedAnimation(name, NPC_COMPLEX, weight);
}

void CCreatureMoveBehavior::SetMasterWeight(int32_t masterWeight, float weight)
{
    if (m_blendTree != nullptr)
        m_blendTree->SetMasterWeight(masterWeight, weight);
}

bool CCreatureMoveBehavior::BlendedTurn(float angle)
{
    return m_blendTree != nullptr && m_blendTree->BlendedTurn(NPC_TURN, angle);
}

bool CCreatureMoveBehavior::SetAnimationSet(const String& name)
{
    return m_blendTree != nullptr && m_blendTree->SetAnimationSet(name);
}

String CCreatureMoveBehavior::GetCurrentAnimationSet()
{
    // An empty string is the answer without a controller.
    return m_blendTree != nullptr ? m_blendTree->GetCurrentAnimationSet() : String();
}

bool CCreatureMoveBehavior::StopAnimation(const String& name)
{
    return m_blendTree != nullptr && m_blendTree->RaiseSignal(IWorldAgentBlendTree::kSignalStop, name);
}

bool CCreatureMoveBehavior::SetCurrentAnimationSpeed(float speed)
{
    return m_blendTree != nullptr && m_blendTree->SetCurrentAnimationSpeed(speed);
}

bool CCreatureMoveBehavior::DoCustomAnimationEvent(const String& name)
{
    return m_blendTree != nullptr && m_blendTree->RaiseSignal(IWorldAgentBlendTree::kSignalCustom, name);
}

bool CCreatureMoveBehavior::IsAnimationPlaying(const String& name)
{
    return m_blendTree != nullptr && m_blendTree->IsAnimationPlaying(name);
}

bool CCreatureMoveBehavior::SetAnimationSpeed(const String& name, float speed)
{
    return m_blendTree != nullptr && m_blendTree->SetAnimationSpeed(name, speed);
}

bool CCreatureMoveBehavior::SetPose(const String& name) { return m_blendTree != nullptr && m_blendTree->SetPose(name); }

bool CCreatureMoveBehavior::GetAnimationTransposition(const String& name, Vec3& out)
{
    // Without a controller this returns false before out is written, so the caller must not read
    // out then. The length and progress getters below behave the same way.
    return m_blendTree != nullptr && m_blendTree->GetAnimationTransposition(name, out);
}

bool CCreatureMoveBehavior::GetAnimationLength(const String& name, float& out)
{
    return m_blendTree != nullptr && m_blendTree->GetAnimationLength(name, out);
}

bool CCreatureMoveBehavior::GetAnimationLength_R(const String& name, float& out)
{
    return m_blendTree != nullptr && m_blendTree->GetAnimationLength_R(name, out);
}

bool CCreatureMoveBehavior::GetAnimationProgress(const String& name, float& out)
{
    return m_blendTree != nullptr && m_blendTree->GetAnimationProgress(name, out);
}

bool CCreatureMoveBehavior::PlayCustomAnimationFile(const String& fileName, float speed, bool flag)
{
    return m_blendTree != nullptr && m_blendTree->PlayCustomAnimationFile(fileName, speed, flag, false);
}

CBlendTreeController* CCreatureMoveBehavior::GetBlendTreeController()
{
    // Asks the current m_blendTree each time. SpawnBlendTreeController destroys the previous tree,
    // so fetch the pointer again after a spawn instead of keeping it.
    return m_blendTree != nullptr ? m_blendTree->GetController() : nullptr;
}

void CCreatureMoveBehavior::OverrideAnimationSpeed(float speed)
{
    // The speed goes only to the present controller. The behaviour keeps no copy, and Serialize
    // does not write it.
    if (m_blendTree != nullptr)
        m_blendTree->SetSpeed(speed);
}
