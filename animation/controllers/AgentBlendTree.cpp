/*
 * Builds the controller for an agent's mesh and then answers the agent's animation calls through
 * it. Creation runs from mesh to animated skeleton to factory and gives up at the first piece that
 * is missing. Afterwards the methods pass arguments and results through unchanged, except that
 * RaiseSignal builds a key, SetCurrentAnimationSpeed works on a node, and SetBlendTreeActive
 * reaches the skeleton and the world.
 */
#include "animation/controllers/AgentBlendTree.h"

#include "animation/AnimationSystem.h"
#include "animation/blendtree/BlendTreeController.h"
#include "animation/controllers/BlendTreeFactory.h"
#include "animation/nodes/AnimNode.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "world/Entity.h"
#include "world/World.h"

std::unique_ptr<CAgentBlendTree> CAgentBlendTree::Create(CAnimationSystem& system, int32_t agentId, CEntity& mesh,
                                                         const CScriptObject& table)
{
    CAnimAnimatedSkeleton* skeleton = AsAnimAnimatedSkeleton(mesh.GetAnimatedSkeleton());
    if (skeleton == nullptr)
        return nullptr;
    // The factory is given the skeleton's path along with the table, so the skeleton has to be
    // found first.
    std::unique_ptr<CBlendTreeController> controller =
        system.GetBlendTreeFactory().CreateControllerByName(agentId, skeleton->GetPath(), table);
    if (controller == nullptr)
        return nullptr;
    return std::make_unique<CAgentBlendTree>(std::move(controller), mesh);
}

// The controller must not be null: the methods below dereference it without a check, and Create
// returns before this point when the factory gives none. The world is kept by reference and must
// outlive this object.
CAgentBlendTree::CAgentBlendTree(std::unique_ptr<CBlendTreeController> controller, CEntity& mesh)
    : m_controller(std::move(controller)), m_world(mesh.GetWorld()), m_meshId(mesh.GetId())
{
}

// Defined here because the header only forward-declares the controller, and unique_ptr needs the
// complete type to delete it.
CAgentBlendTree::~CAgentBlendTree() = default;

void CAgentBlendTree::Update() { m_controller->Update(); }
bool CAgentBlendTree::NeedsUpdate() const { return m_controller->NeedsUpdate(); }

bool CAgentBlendTree::RaiseSignal(int32_t kind, const String& name)
{
    // The key carries -1 in the place where the loop timer puts its event id, so signals of one
    // kind raised here differ only by name.
    return m_controller->RaiseSignal(SBlendTreeSignalKey(kind, -1, name));
}

void CAgentBlendTree::SetMasterWeight(int32_t index, float weight) { m_controller->SetMasterWeight(index, weight); }
bool CAgentBlendTree::RaiseTurn(int32_t degrees) { return m_controller->RaiseTurn(degrees); }
bool CAgentBlendTree::BlendedTurn(int32_t weightIndex, float degrees)
{
    return m_controller->BlendedTurn(weightIndex, degrees);
}
bool CAgentBlendTree::SetAnimationSet(const String& name) { return m_controller->SetAnimationSet(name); }
String CAgentBlendTree::GetCurrentAnimationSet() const { return m_controller->GetCurrentAnimationSet(); }
bool CAgentBlendTree::SetPose(const String& name) { return m_controller->SetPose(name); }
// No default is written to out here or in the length and progress queries below, so callers should
// check the result before reading it.
bool CAgentBlendTree::GetAnimationTransposition(const String& name, Vec3& out)
{
    return m_controller->GetAnimationTransposition(name, out);
}
bool CAgentBlendTree::GetAnimationLength(const String& name, float& out)
{
    return m_controller->GetAnimationLength(name, out);
}
bool CAgentBlendTree::GetAnimationLength_R(const String& name, float& out)
{
    return m_controller->GetAnimationLength_R(name, out);
}
bool CAgentBlendTree::GetAnimationProgress(const String& name, float& out)
{
    return m_controller->GetAnimationProgress(name, out);
}
bool CAgentBlendTree::PlayCustomAnimationFile(const String& file, float blendTime, bool flagA, bool flagB)
{
    return m_controller->PlayCustomAnimationFile(file, blendTime, flagA, flagB);
}
bool CAgentBlendTree::IsAnimationPlaying(const String& name) { return m_controller->IsAnimationPlaying(name); }
bool CAgentBlendTree::SetAnimationSpeed(const String& name, float speed)
{
    return m_controller->SetAnimationSpeed(name, speed);
}

bool CAgentBlendTree::SetCurrentAnimationSpeed(float speed)
{
    // The speed goes to the node that is current at this moment. With no such node the call
    // returns false and nothing is remembered for a later one.
    CAnimNode* node = m_controller->GetCurrentAnimationNode();
    if (node == nullptr)
        return false;
    node->SetSpeed(speed);
    return true;
}

void CAgentBlendTree::SetSpeed(float speed) { m_controller->SetSpeed(speed); }
int32_t CAgentBlendTree::GetPrivateValueId(const String& name) const { return m_controller->GetPrivateValueId(name); }
void CAgentBlendTree::SetPrivateValue(int32_t id, float value) { m_controller->SetPrivateValue(id, value); }

// The const covers only the pointer: unique_ptr does not pass constness on to the controller it
// holds.
void CAgentBlendTree::GetRootMotion(float timeStep, Vec3& translation, Quaternion& rotation) const
{
    m_controller->GetRootMotion(timeStep, translation, rotation);
}

void CAgentBlendTree::SetBlendTreeActive(bool active)
{
    // The skeleton's flag changes before the pre-tick lists are updated, so the update runs with
    // the new value in place. A missing skeleton skips only the flag.
    if (CAnimAnimatedSkeleton* skeleton = m_controller->GetSkeleton())
        skeleton->SetBlendTreeActive(active);
    if (CEntity* mesh = m_world.GetEntity(m_meshId))
        m_world.UpdatePreTickLists(*mesh);
}
