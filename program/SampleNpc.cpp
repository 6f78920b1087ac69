#include "program/SampleNpc.h"

#include "agents/AgentsEnvironment.h"
#include "agents/AgentsManager.h"
#include "agents/MoveAgent.h"
#include "agents/NPCMoveBehavior.h"
#include "core/MessageSink.h"
#include "program/AnimationAgentsStandIn.h"
#include "program/LevelCreatures.h"
#include "program/LevelValues.h"
#include "program/ProgramReport.h"
#include "program/WorldService.h"
#include "script/ScriptObject.h"
#include "script/ScriptSystem.h"
#include "world/Entity.h"
#include "world/World.h"

#include <cmath>
#include <string>

namespace
{
// The creature's body: a capsule on the characters' layer, its mass.
constexpr uint32_t kCharacterLayerBit = 1u << 10;
// Radius and height are given both to the agent and to its capsule, so the two agree on the body's
// size.
constexpr float kRadius = 0.4f;
constexpr float kHeight = 1.8f;
constexpr float kMass = 60.0f;
// The goal counts as reached within this distance.
constexpr float kArriveDistance = 1.0f;

// The index is checked against the table's length: 3 gives "following", while -1 or 6 gives "?".
// The names must stay in the order of the state numbers.
const char* PathStateName(int32_t state)
{
    static const char* const names[] = {"idle", "searching", "failed", "following", "blocked", "held"};
    return state >= 0 && state < int32_t(sizeof(names) / sizeof(names[0])) ? names[state] : "?";
}

// The creature's blend-tree table: the table itself, or the one a script
// file of the scripts folder returns.
CScriptObject BlendTreeTable(const CScriptObject& blendTree)
{
    CScriptObject table = blendTree;
    if (table.IsString())
    {
        // The file name is copied out first, because the script's return value is written into the
        // same object. A failed run or a result that is no table gives an empty object, which the
        // caller tests with IsTable.
        const std::string file = table.ToString();
        CScriptSystem* scripts = CScriptSystem::GetCurrent();
        if (scripts == nullptr || !scripts->RunScriptFile(file.c_str(), false, &table))
            return CScriptObject();
    }
    return table.IsTable() ? table : CScriptObject();
}
} // namespace

CSampleNpc::~CSampleNpc() { ClearLevelNpc(); }

// Null once the world service holds a different world from the one MakeLevelNpc was given, or
// none; the old pointer is compared and not followed.
CWorld* CSampleNpc::LiveWorld() const
{
    CWorld* world = m_world.GetWorld();
    return world != nullptr && world == m_madeIn ? world : nullptr;
}

// m_npc points into the agent's own behaviour, so it has to be dropped together with m_agent. Also
// serves as the reset before a new level, when there may be no agent at all.
void CSampleNpc::ClearLevelNpc()
{
    if (m_agent != nullptr)
    {
        // The mesh stays the creatures'.
        m_agent->ControlEntity(nullptr);
        CWorld* world = LiveWorld();
        if (m_agent->IsInWorld() && world != nullptr)
            m_agent->RemoveFromWorld(*world);
        m_agent.reset();
    }
    m_npc = nullptr;
    m_madeIn = nullptr;
    m_waiting = false;
    m_waited = 0.0f;
    m_hasGoal = false;
    m_task = -1;
}

void CSampleNpc::MakeLevelNpc(CWorld& world, const CScriptObject& level)
{
    ClearLevelNpc();
    if (!level.IsTable() || !level.GetValue("Creatures").IsArray())
        return;
    const CScriptObject probe = level.GetValue("NavigationProbe");
    // m_goal has a meaning only when this succeeds. Otherwise m_madeIn stays null, and OnFrame and
    // Report do nothing for the level.
    m_hasGoal = probe.IsTable() && ReadLevelVec3(probe.GetValue("To"), m_goal);
    if (!m_hasGoal)
        return;
    m_madeIn = &world;
    m_waiting = true;
}

void CSampleNpc::OnFrame()
{
    CWorld* world = LiveWorld();
    if (!m_waiting || world == nullptr)
        return;
    // Time is counted in the agents' frame time, not in frames, so the wait does not depend on the
    // frame rate.
    m_waited += m_manager.GetEnvironment().GetFrameTime();
    if (m_waited < kTakeOverSeconds)
        return;
    // Cleared before the attempt, so there is one take-over per level, whatever its outcome.
    m_waiting = false;
    TakeOver(*world);
}

void CSampleNpc::TakeOver(CWorld& world)
{
    CEntity* mesh = m_creatures.GetCreatureMesh(0);
    const CScriptObject description = m_creatures.GetCreatureDescription(0);
    if (mesh == nullptr || !mesh->IsAttached() || !description.IsTable())
        return;
    // The creature's stand-in agent and its controller go first: the NPC's
    // own controller drives the same skeleton.
    const uint32_t id = mesh->GetId();
    m_standIn.RemoveAgent(int32_t(id));
    Vec3 position;
    Quaternion orientation;
    // The place is read now and not at level load, so the NPC continues from wherever the mesh
    // stands after the wait.
    mesh->GetLocalTransform(position, orientation);

    std::unique_ptr<CMoveAgent> agent = CMoveAgent::Create(m_manager, id, CREATURE);
    // One null check covers both failures: no agent, or an agent whose behaviour is of another
    // class.
    auto* npc = agent != nullptr ? dynamic_cast<CNPCMoveBehavior*>(agent->GetBehavior()) : nullptr;
    if (npc == nullptr)
    {
        ReportMessage("Sample NPC: the factory made no NPC behaviour");
        return;
    }
    agent->SetRadius(kRadius);
    agent->SetHeight(kHeight);
    agent->SetMass(kMass);
    agent->CreateCapsule(kCharacterLayerBit, kRadius, kHeight, 0.0f, 0);
    // Placed where the mesh already stands before taking control of it, as the sample agents are.
    agent->SetPosition(position);
    agent->SetOrientation(orientation);
    agent->ControlEntity(mesh);
    agent->AddToWorld(world);
    agent->OnSpawn();
    // A missing or refused blend tree is reported, but the agent is kept and still gets its task.
    const CScriptObject table = BlendTreeTable(description.GetValue("BlendTree"));
    if (!table.IsTable() || !npc->SpawnBlendTreeController(table))
        ReportMessage("Sample NPC: its blend tree gives no controller");

    // Its events printed by the level's agent script.
    if (CScriptSystem* scripts = CScriptSystem::GetCurrent())
        scripts->RunScriptFile("gameplay/levels/LevelAgents.nut", false, nullptr);

    // npc stays valid across the move, since only the ownership of the agent changes hands. The
    // task is given last, after the controller and the script are in place, and its number is kept
    // for the report.
    m_npc = npc;
    m_agent = std::move(agent);
    m_task = npc->TaskMove(m_goal, 0, kArriveDistance, 0.0f, -1);
}

void CSampleNpc::Report(CReportWriter& out) const
{
    if (LiveWorld() == nullptr)
        return;
    // While waiting, the line shows the time left. If the wait is over and no NPC was made,
    // nothing is printed.
    if (m_agent == nullptr || m_npc == nullptr)
    {
        if (m_waiting)
            out.Line("npc: waiting %.2f s", double(kTakeOverSeconds - m_waited));
        return;
    }
    const Vec3 p = m_agent->GetPosition();
    // The distance is horizontal: a goal 3 away in x and 4 in y prints 5.00 whatever the height
    // difference.
    const float dx = p.x - m_goal.x, dy = p.y - m_goal.y;
    const CSteeringAgent& steering = m_npc->GetSteering();
    out.Line("npc: agent %u, task %d, path %s, distance to goal %.2f, blocked %s, control state %d, at (%.2f, %.2f, "
             "%.2f)",
             m_agent->GetUnsignedId(), m_task, PathStateName(steering.state), double(std::sqrt(dx * dx + dy * dy)),
             m_npc->IsBlockReported() ? "yes" : "no", m_npc->GetControlStateCode(), double(p.x), double(p.y),
             double(p.z));
}
