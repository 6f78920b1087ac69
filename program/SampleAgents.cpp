/*
 * Makes up to four agents for a loaded level (prop, crate, player, flyer), keeps them in one
 * owning list and takes them down again. MakeLevelAgents clears the previous set, remembers the
 * world and calls one maker per kind; each maker quietly makes nothing when the level lacks what
 * it needs. An agent is remembered by id, with 0 for none, and looked up in the list when needed.
 * The frame step and the report act only while the world the agents were made in is still the
 * current one.
 */
#include "program/SampleAgents.h"

#include "agents/AgentsManager.h"
#include "agents/MoveAgent.h"
#include "agents/MovementBehavior.h"
#include "agents/PhysicalBehavior.h"
#include "agents/PlayerMoveBehavior.h"
#include "core/MessageSink.h"
#include "input/InputBindings.h"
#include "program/LevelMachines.h"
#include "program/LevelPhysicsObjects.h"
#include "program/LevelValues.h"
#include "program/ProgramReport.h"
#include "program/SampleFlyer.h"
#include "program/WorldService.h"
#include "script/ScriptObject.h"
#include "world/Entity.h"
#include "world/MapObjectGrid.h"
#include "world/World.h"

#include <cmath>

namespace
{
// Turns degrees into radians: a heading of 90 becomes about 1.5708.
constexpr float kDegrees = 3.14159265f / 180.0f;

// A rotation about z, with the scalar part first. For a yaw of 1.5708 the half angle is 0.7854,
// which gives (0.707, 0, 0, 0.707).
Quaternion YawRotation(float yaw) { return Quaternion(std::cos(yaw * 0.5f), 0.0f, 0.0f, std::sin(yaw * 0.5f)); }

// Looks the stored type up in the shared table of behaviour kinds; a type without a row prints as
// "?".
const char* KindName(int32_t type)
{
    for (const SBehaviorKindRow& row : kBehaviorKinds)
        if (row.storedType == type)
            return row.name;
    return "?";
}

// The cells a grid object is listed in (its range while the grid is up).
uint32_t CellCount(const CMapObjectGrid& grid, const CEntityMapObject& object)
{
    // The whole grid is scanned and compared by address, so the result is the number of listings:
    // an object across a border of two cells counts 2, an unlisted one 0. The cost grows with the
    // grid, which suits a report and not a frame step.
    uint32_t cells = 0;
    for (uint32_t j = 0; j < grid.GetCellCountY(); ++j)
        for (uint32_t i = 0; i < grid.GetCellCountX(); ++i)
            for (const CEntityMapObject* listed : grid.GetCell(i, j))
                cells += listed == &object ? 1u : 0u;
    return cells;
}
} // namespace

CSampleAgents::CSampleAgents(CAgentsManager& manager, CWorldService& world, CLevelMachines& machines,
                             CLevelPhysicsObjects& objects, CInputBindings& input)
    : m_manager(manager), m_world(world), m_machines(machines), m_objects(objects), m_input(input)
{
    m_machines.SetDrivenByAgent(0);
}

CSampleAgents::~CSampleAgents() { ClearLevelAgents(); }

// The world the agents were made in, or null once the world service holds another one or none. The
// remembered pointer is only compared, not followed, since that world may be gone.
CWorld* CSampleAgents::LiveWorld() const
{
    CWorld* world = m_world.GetWorld();
    return world != nullptr && world == m_madeIn ? world : nullptr;
}

// Id 0 means "not made" and finds nothing, so the getters return null for a kind the level did not
// give.
CMoveAgent* CSampleAgents::Find(uint32_t id) const
{
    for (const auto& agent : m_agents)
        if (id != 0 && agent->GetUnsignedId() == id)
            return agent.get();
    return nullptr;
}

// The order matters: input control is given up while m_playerId is still known, and LiveWorld is
// asked before m_madeIn is reset. Calling this with no agents does no harm, as both the destructor
// and MakeLevelAgents may do.
void CSampleAgents::ClearLevelAgents()
{
    // Control is dropped only if the player still has it; an agent chosen by someone else since
    // then keeps it.
    if (m_playerId != 0 && m_input.GetControlledAgent() == int32_t(m_playerId))
        m_input.SetControlledAgent(0);
    CWorld* world = LiveWorld();
    for (auto& agent : m_agents)
    {
        // The entities stay their makers'.
        agent->ControlEntity(nullptr);
        // If the world has been replaced there is nothing left to remove the agent from, and it is
        // just destroyed.
        if (agent->IsInWorld() && world != nullptr)
            agent->RemoveFromWorld(*world);
    }
    m_agents.clear();
    m_madeIn = nullptr;
    m_propId = m_crateId = m_playerId = m_flyerId = 0;
    m_propFrames = 0;
    m_propOpened = false;
}

// The returned pointer is borrowed from m_agents. It stays good when the list grows, because only
// the owning pointers move, and ends with ClearLevelAgents.
CMoveAgent* CSampleAgents::Add(CWorld& world, uint32_t id, int32_t type, const Vec3& position,
                               const Quaternion& orientation, CEntity* entity)
{
    std::unique_ptr<CMoveAgent> agent = CMoveAgent::Create(m_manager, id, type);
    if (agent == nullptr)
        return nullptr;
    // Placed where the entity already is: controlling it places it there.
    agent->SetPosition(position);
    agent->SetOrientation(orientation);
    agent->ControlEntity(entity);
    agent->AddToWorld(world);
    m_agents.push_back(std::move(agent));
    return m_agents.back().get();
}

uint32_t CSampleAgents::MakeLevelAgents(CWorld& world, const CScriptObject& level)
{
    ClearLevelAgents();
    // Set after the clear, which resets it, and needed by LiveWorld for everything that follows.
    m_madeIn = &world;
    MakeProp(world);
    MakeCrate(world);
    MakePlayer(world, level);
    MakeFlyer(world, level);
    return uint32_t(m_agents.size());
}

// Needs a first machine whose mesh is attached. A blend tree that fails is reported, but the agent
// stays; a machine without a table simply gets no controller.
void CSampleAgents::MakeProp(CWorld& world)
{
    if (m_machines.GetMachineCount() == 0)
        return;
    CEntity* mesh = m_machines.GetMachineMesh(0);
    if (mesh == nullptr || !mesh->IsAttached())
        return;
    Vec3 position;
    Quaternion orientation;
    mesh->GetLocalTransform(position, orientation);
    // The agent's id is the mesh's: the tree's events carry it.
    CMoveAgent* prop = Add(world, mesh->GetId(), STATIC_ANIMABLE, position, orientation, mesh);
    if (prop == nullptr)
        return;
    m_propId = mesh->GetId();
    const CScriptObject& table = m_machines.GetMachineBlendTree(0);
    if (table.IsTable() && !prop->GetBehavior()->SpawnBlendTreeController(table))
        ReportMessage("Level machine 0: its blend tree gives no controller");
}

void CSampleAgents::MakeCrate(CWorld& world)
{
    CEntity* crate = m_objects.GetObjectEntity(0);
    if (crate == nullptr || !crate->IsAttached())
        return;
    Vec3 position;
    Quaternion orientation;
    crate->GetLocalTransform(position, orientation);
    // The crate's owner id: the entity already answers it.
    const uint32_t id = uint32_t(CLevelPhysicsObjects::kFirstOwnerId);
    if (Add(world, id, PHYSICAL, position, orientation, crate) != nullptr)
        m_crateId = id;
}

void CSampleAgents::MakePlayer(CWorld& world, const CScriptObject& level)
{
    const CScriptObject spawn = level.IsTable() ? level.GetValue("SpawnPoint") : CScriptObject();
    // A level without a spawn point is accepted silently and has no player; a malformed one is
    // reported.
    if (spawn.IsNull())
        return;
    Vec3 position;
    if (!spawn.IsTable() || !ReadLevelVec3(spawn.GetValue("Position"), position))
    {
        ReportMessage("Level spawn point: it needs a Position of three numbers");
        return;
    }
    // A missing Heading counts as 0 degrees. The finite check below keeps a NaN or an infinity out
    // of the rotation.
    const float heading = spawn.GetValue("Heading").IsNull() ? 0.0f : spawn.GetFloat("Heading");
    if (!std::isfinite(heading))
    {
        ReportMessage("Level spawn point: its Heading is not a number");
        return;
    }
    uint32_t id = kFirstPlayerId;
    // With 300000 and 300001 taken, the player becomes 300002.
    while (world.GetAgent(int32_t(id)) != nullptr)
        ++id;
    if (Add(world, id, PLAYER_CREATURE, position, YawRotation(heading * kDegrees), nullptr) == nullptr)
        return;
    m_playerId = id;
    m_input.SetControlledAgent(int32_t(id));
}

// The flyer comes back already placed in the world and spawned, so it skips Add and only joins the
// list, which makes ClearLevelAgents remove it with the others.
void CSampleAgents::MakeFlyer(CWorld& world, const CScriptObject& level)
{
    std::unique_ptr<CMoveAgent> flyer = CSampleFlyer::Make(m_manager, world, level);
    if (flyer == nullptr)
        return;
    m_flyerId = flyer->GetUnsignedId();
    m_agents.push_back(std::move(flyer));
}

void CSampleAgents::OnFrame()
{
    CMoveAgent* prop = GetProp();
    if (prop == nullptr || LiveWorld() == nullptr)
        return;
    // The counter goes up by one per call while the prop lives, so the equality holds on the 75th
    // call and is then passed. m_propOpened keeps whether the animation was accepted, for the
    // report.
    if (++m_propFrames == kPropOpenFrame)
        m_propOpened = prop->GetBehavior()->PlayAnimation(String("open"));
}

void CSampleAgents::Report(CReportWriter& out) const
{
    if (LiveWorld() == nullptr)
        return;
    CMapObjectGrid& grid = *m_manager.GetMapObjectGrid();
    if (const CMoveAgent* player = GetPlayer())
    {
        const Vec3 p = player->GetPosition();
        const Vec3 v = player->GetBehavior()->GetVelocity();
        const auto* behavior = dynamic_cast<const CPlayerMoveBehavior*>(player->GetBehavior());
        const CPhysicsCharacter* character = behavior != nullptr ? behavior->GetPhysicsCharacter() : nullptr;
        // The speed is horizontal: a velocity of (3, 4, 10) prints 5.00. Without a player
        // behaviour or a physics character, the supported field prints "no".
        out.Line("player: position (%.2f, %.2f, %.2f), speed %.2f m/s, supported %s, landings %u, controlled %s",
                 double(p.x), double(p.y), double(p.z), double(std::sqrt(v.x * v.x + v.y * v.y)),
                 character != nullptr && character->supported != 0 ? "yes" : "no",
                 behavior != nullptr ? behavior->GetLandingCount() : 0u,
                 m_input.GetControlledAgent() == int32_t(player->GetUnsignedId()) ? "yes" : "no");
    }
    if (const CMoveAgent* prop = GetProp())
        out.Line("prop: kind %s, grid cells 0, opened %s", KindName(prop->GetBehaviorType()),
                 m_propOpened ? "yes" : "no");
    if (const CMoveAgent* crate = GetCrate())
    {
        // The grid lists the behaviour object itself, so the agent's behaviour is what gets
        // counted.
        const auto* physical = dynamic_cast<const CPhysicalBehavior*>(crate->GetBehavior());
        out.Line("crate: kind %s, grid cells %u", KindName(crate->GetBehaviorType()),
                 physical != nullptr ? CellCount(grid, *physical) : 0u);
    }
    CSampleFlyer::Report(m_manager, GetFlyer(), out);
}
