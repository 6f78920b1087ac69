/*
 * Keeps agents and blend-tree controllers in two maps that share the agent id as key. OnFrame
 * updates each controller and then issues the scheduled requests that match that controller's own
 * frame count; walking goes through the agent's control state, the rest straight to the
 * controller. Separately, an agent turns its stored place and smoothed vertical offset into its
 * entity's transform when UpdatePlacement is called. Controllers leave through Release, which
 * unbinds their events cursors before destroying them.
 */
#include "program/AnimationAgentsStandIn.h"

#include "animation/blendtree/BlendTreeController.h"
#include "animation/blendtree/BlendTreeFSM.h"
#include "animation/controllers/CreatureBlendTreeController.h"
#include "animation/nodes/AnimNodeAnimation.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "platform/anim/AnimatedSkeleton.h"
#include "program/ProgramReport.h"
#include "world/AnimationEvents.h"
#include "world/AnimationEventsCursor.h"

#include "world/Entity.h"
#include "world/TransformManager.h"
#include "world/World.h"

#include <algorithm>
#include <string>

// Moves the offset a fraction of the way to the target, the fraction being frame time times rate.
// With frame time 0.02, rate 5, offset 0 and target 1, the fraction is 0.1 and the new offset 0.1.
void CStandInMoveAgent::SmoothVerticalOffset(float target, float rate, float limit)
{
    CEntity* entity = m_world.GetEntity(m_entity);
    const float step = entity != nullptr ? entity->GetFrameTime() : 0.0f;
    // The cap stops a long frame from overshooting: time 0.5 at rate 4 would give 2 and carry an
    // offset of 0 past target 1 to 2. A missing entity gives a step of 0, so only the limit can
    // then change the offset.
    const float d = std::min(1.0f, step * rate);
    m_offset = (1.0f - d) * m_offset + d * target;
    if (m_offset < -limit)
        m_offset = -limit;
    else if (m_offset >= limit)
        m_offset = limit;
}

void CStandInMoveAgent::UpdatePlacement(bool fromSimulation)
{
    CEntity* entity = m_world.GetEntity(m_entity);
    if (entity == nullptr)
        return;
    ++m_placements;
    // The offset goes into a copy; adding it to m_position would make it pile up with each
    // placement.
    const Vec3 point(m_position.x, m_position.y, m_position.z + m_offset);
    constexpr uint32_t kSkinnedMesh = TYPE_MESH | TYPE_SKINNEDMESH;
    // Comparing with the whole mask demands both type bits; a plain non-zero test would also
    // accept an entity with just one. Without a transform node the entity's own setter is used
    // instead.
    if (fromSimulation && (entity->GetTypeFlags() & kSkinnedMesh) == kSkinnedMesh &&
        entity->GetTransformNode() != CEntity::NO_NODE)
        m_world.GetTransformManager().SetLocalTransform(entity->GetTransformNode(), point, m_orientation);
    else
        entity->SetLocalTransform(point, m_orientation);
}

CStandInMoveAgent& CAnimationAgentsStandIn::AddAgent(CEntity& entity)
{
    Vec3 position;
    Quaternion orientation;
    // The place is read once, so later moves of the entity do not change the agent's stored
    // position.
    entity.GetLocalTransform(position, orientation);
    auto agent = std::make_unique<CStandInMoveAgent>(entity.GetWorld(), entity.GetId(), position, orientation);
    // The reference is taken before the move empties the pointer; the object itself stays where it
    // is. It dangles once the agent is removed or replaced under the same id.
    CStandInMoveAgent& added = *agent;
    m_agents[int32_t(entity.GetId())] = std::move(agent);
    return added;
}

IAnimationAgent* CAnimationAgentsStandIn::GetAgent(int32_t id)
{
    const auto it = m_agents.find(id);
    return it != m_agents.end() ? it->second.get() : nullptr;
}

CEntity* CStandInMoveAgent::GetControlledEntity() const { return m_world.GetEntity(m_entity); }

CAnimationAgentsStandIn::CAnimationAgentsStandIn() = default;
CAnimationAgentsStandIn::~CAnimationAgentsStandIn() { ClearControllers(); }

void CAnimationAgentsStandIn::RemoveAgent(int32_t id)
{
    // The maps are handled separately because SetController does not require an agent, so either
    // entry may exist alone.
    const auto it = m_controllers.find(id);
    if (it != m_controllers.end())
    {
        Release(it->second);
        m_controllers.erase(it);
    }
    m_agents.erase(id);
}

const std::vector<CAnimationAgentsStandIn::SRequest>& CAnimationAgentsStandIn::GetSchedule()
{
    // At 50 frames a second: 1 s of idle, 1.5 s of blending into the walk,
    // then the aim set with the look-at on (full within a second); a
    // machine opens after 1.5 s.
    static const std::vector<SRequest> schedule = {
        {50, ERequest::MOVE_FORWARD, nullptr}, {75, ERequest::PLAY, "open"}, {125, ERequest::AIM, "Aim"}};
    return schedule;
}

void CAnimationAgentsStandIn::SetController(int32_t id, std::unique_ptr<CBlendTreeController> controller)
{
    const auto old = m_controllers.find(id);
    // Assigning over the old controller would destroy it with its cursors still bound, so it is
    // released first.
    if (old != m_controllers.end())
        Release(old->second);
    SControlled& controlled = m_controllers[id];
    controlled.controller = std::move(controller);
    // Restarting the count makes the whole schedule run again for the new controller.
    controlled.frames = 0;
    // The controller is dereferenced here, so passing null is not allowed.
    CAnimAnimatedSkeleton* skeleton = controlled.controller->GetSkeleton();
    CWorld* world = skeleton != nullptr ? skeleton->GetWorld() : nullptr;
    // The total belongs to the world, so Report's difference covers all events fired there since
    // now, not just this controller's. A start of 40 and a later 55 report 15.
    controlled.eventsAtStart = world != nullptr ? world->GetAnimationEvents().GetFiredTotal() : 0;
}

CBlendTreeController* CAnimationAgentsStandIn::GetBlendTreeController(int32_t id)
{
    const auto it = m_controllers.find(id);
    return it != m_controllers.end() ? it->second.controller.get() : nullptr;
}

// The cursors are found through the controller's skeleton, so that skeleton must still be alive
// and the walk has to come before the reset.
void CAnimationAgentsStandIn::Release(SControlled& controlled)
{
    CAnimAnimatedSkeleton* skeleton = controlled.controller != nullptr ? controlled.controller->GetSkeleton() : nullptr;
    for (uint32_t i = 0; skeleton != nullptr && i < skeleton->GetAnimationNodeCount(); ++i)
    {
        CAnimNodeAnimation* node = skeleton->GetAnimationNode(i)->AsAnimationNode();
        if (node != nullptr && node->GetEventsCursor() != nullptr)
            node->GetEventsCursor()->Bind(nullptr);
    }
    controlled.controller.reset();
}

void CAnimationAgentsStandIn::ClearControllers()
{
    for (auto& [id, controlled] : m_controllers)
        Release(controlled);
    // Release leaves entries with a null controller, which OnFrame would dereference, so they are
    // removed at once.
    m_controllers.clear();
}

void CAnimationAgentsStandIn::OnFrame()
{
    for (auto& [id, controlled] : m_controllers)
    {
        // An update must not remove or replace its own agent's controller, since this loop still
        // holds a reference to the map entry.
        controlled.controller->Update();
        // Counting follows the update, so a request for frame 50 is made after the 50th update and
        // first seen by the 51st.
        ++controlled.frames;
        for (const SRequest& request : GetSchedule())
        {
            if (request.frame != controlled.frames)
                continue;
            if (request.request == ERequest::MOVE_FORWARD)
            {
                const auto agent = m_agents.find(id);
                if (agent != m_agents.end())
                    agent->second->SetControlState(Vec2(0.0f, 1.0f));
                continue;
            }
            if (request.request == ERequest::PLAY)
            {
                if (controlled.controller->AsCreatureController() == nullptr)
                    controlled.controller->PlayAnimation(String(request.set));
                continue;
            }
            // Only AIM reaches this point. The set is switched on whatever kind of controller is
            // held; the look-at is for creatures alone.
            controlled.controller->SetAnimationSet(String(request.set));
            if (CCreatureBlendTreeController* creature = controlled.controller->AsCreatureController())
                creature->SetLookAtFlags(0, true, CAnimTransformLookAtIk::FLAG_SCRIPT);
        }
    }
}

std::vector<int32_t> CAnimationAgentsStandIn::GetControlledIds() const
{
    // Returning a copy lets a caller remove agents while going through the ids.
    std::vector<int32_t> ids;
    for (const auto& entry : m_controllers)
        ids.push_back(entry.first);
    return ids;
}

void CAnimationAgentsStandIn::Report(CReportWriter& out) const
{
    out.Line("blend-tree controllers %zu", m_controllers.size());
    size_t index = 0;
    for (const auto& [id, controlled] : m_controllers)
    {
        const CBlendTreeController& controller = *controlled.controller;
        std::string states;
        uint32_t running = 0;
        for (uint32_t f = 0; f < controller.GetFSMCount(); ++f)
        {
            const CBlendTreeFSM& fsm = controller.GetFSM(f);
            if (!fsm.IsRunning())
                continue;
            ++running;
            const CBlendTreeFSMDefinition& definition = fsm.GetDefinition();
            // The state index is checked before the cast and lookup, and a machine in no valid
            // state prints a dash: machine A in Walk and B in none give "A=Walk B=-".
            states += std::string(states.empty() ? "" : " ") + definition.GetName().GetText() + "=" +
                      (definition.IsState(fsm.GetCurrentState())
                           ? definition.GetState(uint32_t(fsm.GetCurrentState())).GetName().GetText()
                           : "-");
        }
        CAnimAnimatedSkeleton* skeleton = controller.GetSkeleton();
        const anim::AnimatedSkeleton* kit = skeleton != nullptr ? skeleton->GetKitSkeleton() : nullptr;
        CWorld* world = skeleton != nullptr ? skeleton->GetWorld() : nullptr;
        const uint64_t events = world != nullptr ? world->GetAnimationEvents().GetFiredTotal() - controlled.eventsAtStart : 0;
        out.Line("controller %zu of agent %d: machines running %u, states %s; nodes %u, active controls %u "
                 "after %u frames, events queued %llu",
                 index++, id, running, states.c_str(), skeleton != nullptr ? skeleton->GetNodeCount() : 0u,
                 kit != nullptr ? kit->GetNumAnimationControls() : 0u, controlled.frames,
                 static_cast<unsigned long long>(events));
        // The cast is only for reaching AsCreatureController; the result is just read. The index
        // was already advanced by the line above, hence the minus one.
        if (const CCreatureBlendTreeController* creature =
                const_cast<CBlendTreeController&>(controller).AsCreatureController())
            out.Line("controller %zu: look-at flags %u, weight %.2f", index - 1, unsigned(creature->GetLookAt().flags),
                     double(creature->GetLookAt().weight));
    }
}
