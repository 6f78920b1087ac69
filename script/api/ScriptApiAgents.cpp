// The CAgent natives and CSteeringAgent's path test over the state's agents
// manager and script agent registry.
#include "script/api/ScriptApiAgentNatives.h"

#include "agents/AgentTypes.h"
#include "agents/AgentsEnvironment.h"
#include "agents/AgentsManager.h"
#include "agents/CreatureMoveBehavior.h"
#include "agents/CustomMoveBehavior.h"
#include "agents/FlyerMovementBehavior.h"
#include "agents/MoveAgent.h"
#include "agents/MovementBehavior.h"
#include "agents/PlayerMoveBehavior.h"
#include "agents/SteeringAgent.h"
#include "animation/blendtree/BlendTreeController.h"
#include "animation/controllers/CreatureBlendTreeController.h"
#include "animation/controllers/PlayerBlendTreeController.h"
#include "animation/controllers/StationaryGunBlendTreeController.h"
#include "console/definitions/GameVars.h"
#include "physics/PlayerPhysicsCharacter.h"
#include "core/AABB.h"
#include "navigation/PathfindManager.h"
#include "script/api/ScriptApiCurrent.h"
#include "script/api/ScriptApiFiniteCheck.h"
#include "script/api/ScriptApiState.h"
#include "script/binding/SqPlusCore.h"
#include "world/Entity.h"
#include "world/World.h"

#include <cmath>
#include <cstdio>

namespace
{
// The world is looked up again at each call, so no native here holds on to a world that has since
// been replaced. Null without a manager or when its environment has no world.
CWorld* AgentsWorld()
{
    CAgentsManager* manager = CurrentAgentsManager();
    return manager != nullptr ? manager->GetEnvironment().GetWorld() : nullptr;
}

// Reports through the manager's environment; without a manager the text is dropped.
void Warn(const char* text)
{
    if (CAgentsManager* manager = CurrentAgentsManager())
        manager->GetEnvironment().Warning(text);
}

// A point from a script refused when not finite (with a warning naming the
// native).
bool AcceptPoint(const char* native, float x, float y, float z)
{
    // Callers put this last in their conditions because it can warn: a missing agent or manager
    // then ends the call quietly, and the warning appears only when the point itself is the
    // reason.
    if (AreFinite(x, y, z))
        return true;
    char text[96];
    std::snprintf(text, sizeof(text), "CAgent.%s: the point is not finite; nothing done", native);
    Warn(text);
    return false;
}

// Walks from agent to behaviour to blend tree controller and gives null as soon as one step is
// missing or the controller is not a creature's. The look-at natives rely on this as their only
// agent check.
CCreatureBlendTreeController* LookAtController(CMoveAgent* agent)
{
    CMovementBehavior* behavior = agent != nullptr ? agent->GetBehavior() : nullptr;
    CBlendTreeController* controller = behavior != nullptr ? behavior->GetBlendTreeController() : nullptr;
    return controller != nullptr ? controller->AsCreatureController() : nullptr;
}

// The path-finder belongs to the manager, so the pointer is fetched for each call and not kept.
PathLib::CPathfindManager* Pathfinder()
{
    CAgentsManager* manager = CurrentAgentsManager();
    return manager != nullptr ? &manager->GetPathfinder() : nullptr;
}

// The behaviour's move code as the scripts see it: 0 for a straight move,
// the distance from the target to the path's end for a path, else -1.
float MoveResult(CMoveAgent& agent, int32_t code, const Vec3& target)
{
    if (code == 1)
        return 0.0f;
    if (code == 2)
    {
        const PathLib::CPathfindData* data = agent.GetBehavior()->GetPathfindData();
        // An empty path counts as no path; the test also keeps the index Count() - 1 below from
        // going under zero.
        if (data == nullptr || data->path.Count() == 0)
            return -1.0f;
        // Tells the script how far short the path stops. A path ending at (10, 0, 0) for the
        // target (13, 4, 0) gives 5; one that ends on the target gives 0, the same answer as a
        // straight move.
        return (data->path[data->path.Count() - 1] - target).Length();
    }
    return -1.0f;
}
} // namespace

// ---- By id

CMoveAgent* AgentGetById(int32_t id) { return CScriptAgentRegistry::FindInWorld(AgentsWorld(), id); }

uint32_t AgentGetBehaviorType(int32_t id)
{
    CMoveAgent* agent = AgentGetById(id);
    // Code 0 stands for an id the world does not list.
    return agent != nullptr ? uint32_t(agent->GetBehaviorType()) : 0;
}

// The position is written into the object the script passed in. For an unknown id that object
// keeps its old content, so a script that reuses it sees the previous value.
void AgentGetPositionFast(int32_t id, CScriptObject out)
{
    if (CMoveAgent* agent = AgentGetById(id))
        out.SetVector(agent->GetPosition());
}

void AgentGetOrientationFast(int32_t id, CScriptObject out)
{
    // As with the position, the object is left as it was when no agent has the id.
    if (CMoveAgent* agent = AgentGetById(id))
        out.SetQuaternion(agent->GetOrientation());
}

bool AgentSetPositionAndOrientationFast(int32_t id, CScriptObject position, CScriptObject orientation)
{
    CMoveAgent* agent = AgentGetById(id);
    if (agent == nullptr)
        return false;
    // Both values are read and checked before either is applied, so a bad orientation cannot leave
    // the agent moved but not turned.
    const Vec3 p = position.GetVector();
    const Quaternion q = orientation.GetQuaternion();
    // AreFinite takes three numbers, so the quaternion's fourth part is tested separately.
    if (!AreFinite(p.x, p.y, p.z) || !AreFinite(q.x, q.y, q.z) || !std::isfinite(q.w))
    {
        Warn("CAgent.SetPositionAndOrientationFast: not finite; nothing done");
        return false;
    }
    agent->SetPosition(p);
    agent->SetOrientation(q);
    return true;
}

// ---- Life cycle

CMoveAgent* AgentCreate(int32_t id, int32_t behaviorType)
{
    // The state is needed as well as the manager: the manager supplies the factory, the state
    // holds the registry that will own the agent.
    CScriptApiState* state = CScriptApiState::GetCurrent();
    CAgentsManager* manager = CurrentAgentsManager();
    if (state == nullptr || manager == nullptr)
        return nullptr;
    // Checked first so an unknown code allocates nothing.
    if (!manager->GetFactory().Makes(behaviorType))
    {
        char text[96];
        std::snprintf(text, sizeof(text), "CAgent.Create: no behaviour is made for the code %d", behaviorType);
        // Raised as a script error and not through Warn, because an unknown code is a mistake in
        // the calling script. The caller still receives null.
        SqPlus::PrintError(text);
        return nullptr;
    }
    // The new agent goes straight into the registry, which keeps it until AgentDelete. It is not
    // placed in the world here; that takes AgentAdd2World, and until then a lookup by id does not
    // find it.
    return state->GetScriptAgents().Adopt(CMoveAgent::Create(*manager, uint32_t(id), behaviorType));
}

void AgentAdd2World(CMoveAgent* agent, float x, float y, float z)
{
    CWorld* world = AgentsWorld();
    // An agent that is already in a world is left alone: a second call neither adds it again nor
    // moves it to the new point. AgentSetPosition is the way to move it.
    if (agent == nullptr || world == nullptr || agent->IsInWorld() || !AcceptPoint("Add2World", x, y, z))
        return;
    agent->AddToWorld(*world);
    agent->SetPosition(Vec3(x, y, z));
}

void AgentDelete(CMoveAgent* agent)
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    if (agent == nullptr || state == nullptr)
        return;
    // Destroy answers false for an agent the registry does not own, such as one made by the
    // engine, and that agent lives on. After a successful call the pointer is dead and must not be
    // used again.
    if (!state->GetScriptAgents().Destroy(agent))
        Warn("CAgent.Delete: the agent was not made by a script; kept");
}

CEntity* AgentSetDummyMesh(CMoveAgent* agent)
{
    CWorld* world = AgentsWorld();
    if (agent == nullptr || world == nullptr)
        return nullptr;
    // Each call makes a new dummy entity. It is attached to the world first and only then put
    // under the agent's control, and the script gets the same entity back.
    CEntity* entity = CEntity::NewDummy(*world);
    entity->AttachToWorld(*world);
    agent->ControlEntity(entity);
    return entity;
}

void AgentAttachPhysic(CMoveAgent* agent)
{
    if (agent != nullptr)
        agent->GetBehavior()->AttachToWorld(AgentsWorld());
}

void AgentDetachPhysic(CMoveAgent* agent)
{
    if (agent != nullptr)
        agent->GetBehavior()->DetachFromWorld(AgentsWorld());
}

void AgentSetMass(CMoveAgent* agent, float mass)
{
    // An agent without a behaviour has nothing to carry the mass, so the call does nothing.
    if (agent != nullptr && agent->GetBehavior() != nullptr)
        agent->GetBehavior()->SetMass(mass);
}

// ---- Tasks

float AgentTaskMove(CMoveAgent* agent, float x, float y, float z, float a, float b, int32_t c, int32_t d)
{
    // A refused call answers -1, the same value MoveResult gives for a move that found no way, so
    // scripts need only one failure test.
    if (agent == nullptr || !AcceptPoint("TaskMove", x, y, z))
        return -1.0f;
    const Vec3 target(x, y, z);
    // The behaviour takes the arguments in another order than the script: c comes right after the
    // target as an unsigned value, then a, b and d.
    return MoveResult(*agent, agent->GetBehavior()->TaskMove(target, uint32_t(c), a, b, d), target);
}

float AgentTaskCorrectPath(CMoveAgent* agent, float x, float y, float z)
{
    if (agent == nullptr || !AcceptPoint("TaskCorrectPath", x, y, z))
        return -1.0f;
    const Vec3 target(x, y, z);
    // Goes through the same translation as AgentTaskMove, so scripts can read both answers alike.
    return MoveResult(*agent, agent->GetBehavior()->TaskCorrectPath(target), target);
}

void AgentTaskStop(CMoveAgent* agent, int32_t reasons)
{
    // The cast keeps the bits: a script's -1 arrives as all 32 bits set. AgentTaskResume converts
    // its reasons the same way.
    if (agent != nullptr)
        agent->GetBehavior()->TaskStop(uint32_t(reasons));
}

void AgentTaskResume(CMoveAgent* agent, int32_t reasons)
{
    if (agent != nullptr)
        agent->GetBehavior()->TaskResume(uint32_t(reasons));
}

void AgentTaskIdle(CMoveAgent* agent)
{
    if (agent != nullptr)
        agent->GetBehavior()->TaskIdle();
}

bool AgentTaskSteer(CMoveAgent* agent, CScriptObject targets, int32_t bits)
{
    CSteeringAgent* steering = SteeringAgentOf(agent);
    if (steering == nullptr)
        return false;
    steering->TaskSteer(targets, uint32_t(bits));
    // True says only that the agent has a steering agent and the targets were handed to it; no
    // outcome of the steering itself is reported.
    return true;
}

void AgentTaskNoSteer(CMoveAgent* agent)
{
    // Clears the steering a script set through AgentTaskSteer; agents without a steering agent are
    // passed over.
    if (CSteeringAgent* steering = SteeringAgentOf(agent))
        steering->ClearScriptSteering();
}

bool AgentIsLocationSafe(CMoveAgent* agent, float x, float y, float z)
{
    PathLib::CPathfindManager* pathfinder = Pathfinder();
    if (agent == nullptr || pathfinder == nullptr || !AcceptPoint("IsLocationSafe", x, y, z))
        return false;
    // An agent without a steering agent is tested with radius 0 and no flags, that is as a bare
    // point. One that has it is tested with its own size and flags, so the same place can be fine
    // for one agent and not for another.
    float radius = 0.0f;
    uint32_t flags = 0;
    if (const CSteeringAgent* steering = SteeringAgentOf(agent))
    {
        radius = steering->radius;
        flags = steering->testFlags;
    }
    return pathfinder->TestLocation(Vec3(x, y, z), radius, flags, -1);
}

// ---- Look-at and player

void AgentInitializeCreatureLookAtSolver(CMoveAgent* agent, int32_t chain, const char* bone, float x, float y, float z,
                                         float angleDegrees)
{
    // Scripts give degrees and the controller takes radians: 90 becomes about 1.5708.
    if (CCreatureBlendTreeController* controller = LookAtController(agent); controller != nullptr && bone != nullptr)
        controller->InitializeLookAt(chain, String(bone), Vec3(x, y, z), angleDegrees * 0.017453292f);
}

void AgentSetCreatureLookAtTarget(CMoveAgent* agent, int32_t chain, float x, float y, float z)
{
    // The controller is looked up before the point is checked, so an agent without a creature
    // controller causes no warning even when the point is bad.
    if (CCreatureBlendTreeController* controller = LookAtController(agent);
        controller != nullptr && AcceptPoint("SetCreatureLookAtTarget", x, y, z))
        controller->SetLookAtTarget(chain, Vec3(x, y, z));
}

void AgentSetCreatureLookAtLimits(CMoveAgent* agent, int32_t chain, float a, float b, float c, float d)
{
    if (CCreatureBlendTreeController* controller = LookAtController(agent))
    {
        // The four values keep the script's order and are passed without the degree conversion
        // that AgentInitializeCreatureLookAtSolver applies to its angle.
        const float angles[4] = {a, b, c, d};
        controller->SetLookAtLimits(chain, angles);
    }
}

void AgentSetLookAtSolverEnabled(CMoveAgent* agent, int32_t chain, bool set, int32_t flags)
{
    if (CCreatureBlendTreeController* controller = LookAtController(agent))
        controller->SetLookAtFlags(chain, set, uint32_t(flags));
}

bool AgentIsPlayerCrouching(CMoveAgent* agent)
{
    // The kind is tested first, so the agent is asked about crouching only when it has a player
    // behaviour; for others the answer is false.
    return agent != nullptr && IsBehaviorKind(agent->GetBehaviorType(), KIND_PLAYER) && agent->IsPlayerCrouching();
}

void AgentSetPlayerForceCrouchDisabled(CMoveAgent*, bool) {}

namespace
{
// Gate of the player-only setters below. Both the type code and the object's real class must say
// player; if either does not, the result is null and the setter does nothing.
CPlayerMoveBehavior* PlayerOf(CMoveAgent* agent)
{
    if (agent == nullptr || !IsBehaviorKind(agent->GetBehaviorType(), KIND_PLAYER))
        return nullptr;
    return dynamic_cast<CPlayerMoveBehavior*>(agent->GetBehavior());
}
} // namespace

void AgentSetPlayerInertiaDamping(CMoveAgent* agent, float value)
{
    CPlayerMoveBehavior* player = PlayerOf(agent);
    CBlendTreeController* controller = player != nullptr ? player->GetBlendTreeController() : nullptr;
    // The player's tree may be absent or of another class; the cast gives null in both cases and
    // the damping is left unchanged.
    if (auto* tree = dynamic_cast<CPlayerBlendTreeController*>(controller); tree != nullptr && std::isfinite(value))
        tree->SetInertiaDamping(value);
}

void AgentSetPlayerForceSmallCapsule(CMoveAgent* agent, bool on)
{
    CPlayerMoveBehavior* player = PlayerOf(agent);
    // The switch reaches the physics character, which can be missing even for a player behaviour;
    // then nothing happens.
    if (CPlayerPhysicsCharacter* character = player != nullptr ? player->GetPlayerCharacter() : nullptr)
        character->EnableStanceShapes(on ? 1 : 0);
}

void AgentSetPlayerMaxMovementSpeedWhenJump(CMoveAgent* agent, float value)
{
    CPlayerMoveBehavior* player = PlayerOf(agent);
    CPlayerPhysicsCharacter* character = player != nullptr ? player->GetPlayerCharacter() : nullptr;
    // The product is stored, not the factor: with g_player_speed at 4, a value of 1.5 sets the
    // limit to 6. A later change of the variable has no effect on it until a script calls this
    // again.
    if (character != nullptr && std::isfinite(value))
        character->airSpeedLimit = value * g_player_speed.GetFloat();
}

void AgentSetRotationSpeedMultiplier(CMoveAgent* agent, float value)
{
    if (CPlayerMoveBehavior* player = PlayerOf(agent); player != nullptr && std::isfinite(value))
        player->SetRotationSpeedMultiplier(value);
}

// ---- Path-finder occluders

int32_t AgentCreateOccluder(const char* shape, bool persistent, int32_t ignoreMask, float x, float y, float z,
                            float qw, float qx, float qy, float qz)
{
    PathLib::CPathfindManager* pathfinder = Pathfinder();
    // The answer -1 means no occluder was made. The rotation needs two tests because AreFinite
    // covers only three of its four parts.
    if (pathfinder == nullptr || shape == nullptr || !AcceptPoint("CreateOccluder", x, y, z) ||
        !AreFinite(qw, qx, qy) || !std::isfinite(qz))
        return -1;
    return pathfinder->CreateOccluder(shape, persistent, Vec3(x, y, z), Quaternion{qw, qx, qy, qz},
                                      uint32_t(ignoreMask));
}

int32_t AgentCreateOccluderFromBBox(int32_t entityId, bool persistent, int32_t ignoreMask)
{
    PathLib::CPathfindManager* pathfinder = Pathfinder();
    CWorld* world = AgentsWorld();
    // The id is that of a world entity, not of an agent, so it is looked up in the world directly.
    CEntity* entity = world != nullptr ? world->GetEntity(entityId) : nullptr;
    if (pathfinder == nullptr || entity == nullptr)
        return -1;
    // The entity's world box, placed at the origin (the box is in world
    // space already).
    return pathfinder->CreateOccluderFromBox(persistent, entity->GetBoundingBox(), Vec3(0.0f, 0.0f, 0.0f),
                                             uint32_t(ignoreMask));
}

void AgentRemoveOccluder(int32_t occluderId)
{
    // Both creators answer -1 on failure, so a script can pass their result here without testing
    // it first.
    if (PathLib::CPathfindManager* pathfinder = Pathfinder(); pathfinder != nullptr && occluderId != -1)
        pathfinder->RemoveOccluder(occluderId);
}

// ---- Members through the agent

void AgentSetPosition(CMoveAgent* agent, float x, float y, float z)
{
    if (agent != nullptr && AcceptPoint("SetPosition", x, y, z))
        agent->SetPosition(Vec3(x, y, z));
}

void AgentSetOrientation(CMoveAgent* agent, float w, float x, float y, float z)
{
    // The script gives w first, which is also the order of the quaternion. Unlike
    // AgentSetPosition, a value that is not finite is ignored without a warning.
    if (agent != nullptr && AreFinite(w, x, y) && std::isfinite(z))
        agent->SetOrientation(Quaternion{w, x, y, z});
}

void AgentChangeBehavior(CMoveAgent* agent, int32_t type)
{
    if (agent != nullptr)
        agent->ChangeBehavior(type);
}

void AgentChangeId(CMoveAgent* agent, int32_t id)
{
    // Ids are signed in scripts and unsigned in the agent; the cast keeps the bits.
    if (agent != nullptr)
        agent->ChangeId(uint32_t(id));
}

uint32_t AgentGetCollisionFlags(CMoveAgent* agent) { return agent != nullptr ? uint32_t(agent->GetCollisionFlags()) : 0; }

// ---- CSteeringAgent

CSteeringAgent* SteeringAgentOf(CMoveAgent* agent) { return agent != nullptr ? CSteeringAgent::Of(*agent) : nullptr; }

float SteeringCheckTargetReachable(CSteeringAgent* steering, float x, float y, float z, float radius)
{
    // A refused point answers -1 without a warning, unlike the natives that use AcceptPoint.
    if (steering == nullptr || !AreFinite(x, y, z))
        return -1.0f;
    return steering->CheckTargetReachable(x, y, z, radius);
}

CCreatureMoveBehavior* AgentGetCreatureBehavior(CMoveAgent* agent)
{
    // The object's real class decides here, not its type code. The result is the agent's own
    // behaviour and not a copy, so changes made through it act on the agent.
    return dynamic_cast<CCreatureMoveBehavior*>(agent->GetBehavior());
}

CCustomMoveBehavior* AgentGetCustomBehavior(CMoveAgent* agent)
{
    return dynamic_cast<CCustomMoveBehavior*>(agent->GetBehavior());
}

CFlyerMovementBehavior* AgentGetFlyerBehavior(CMoveAgent* agent)
{
    return dynamic_cast<CFlyerMovementBehavior*>(agent->GetBehavior());
}

void AgentMakePlayerControlable(CMoveAgent* agent, bool on)
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    if (state == nullptr || (on && agent == nullptr))
        return;
    // Control is held as an agent id, with 0 for none. Switching off ignores which agent was
    // passed and releases whichever one is being driven; switching on replaces the previous one.
    state->GetPlayerInput().SetControlledAgent(on ? int32_t(agent->GetId()) : 0);
}

void AgentSetStationaryGunAngleLimits(CMoveAgent* agent, float yawLimit, float pitchLimit, float yawSensitivity,
                                      float pitchSensitivity, float smoothing)
{
    constexpr int32_t kStaticAnimable = 0x10 | 0x20;
    CMovementBehavior* behavior = agent != nullptr ? agent->GetBehavior() : nullptr;
    // Both bits must be set: a type with only 0x10 gives 0x10 under the mask 0x30 and is refused,
    // while further bits in the type do no harm.
    if (behavior == nullptr || (behavior->GetType() & kStaticAnimable) != kStaticAnimable)
        return;
    // All five values are tested before any is applied, so one bad number leaves the former
    // settings complete.
    for (float value : {yawLimit, pitchLimit, yawSensitivity, pitchSensitivity, smoothing})
        if (!std::isfinite(value))
            return;
    // A static animable agent can have another controller or none; the cast then gives null and
    // nothing changes.
    if (auto* gun = dynamic_cast<CStationaryGunBlendTreeController*>(behavior->GetBlendTreeController()))
        gun->SetAngleLimits(yawLimit, pitchLimit, yawSensitivity, pitchSensitivity, smoothing);
}
