#pragma once
// The natives of the script class CAgent that the script API provides
// itself (the rest of the class binds CMoveAgent's members), and
// CSteeringAgent's path test.
//
// Agents are made in the state's agents manager and owned by the state's
// script agent registry until CAgent.Delete. Without a manager (tests,
// tools) nothing is made and every lookup answers null.
//
// Null rules: an id names an agent only while the world lists it (0, false,
// a null instance or nothing otherwise); a null agent instance makes every
// native do nothing or answer neutrally (false, -1.0, 0). Non-finite points
// are refused with a warning and the failure answer. Unknown behaviour
// codes make nothing and raise a script error.

#include <cstdint>

#include "core/Quaternion.h"
#include "core/Vec3.h"
#include "script/ScriptObject.h"

class CEntity;
class CMoveAgent;
class CSteeringAgent;
class CCreatureMoveBehavior;
class CCustomMoveBehavior;
class CFlyerMovementBehavior;

// ---- By id
CMoveAgent* AgentGetById(int32_t id);
uint32_t AgentGetBehaviorType(int32_t id);
void AgentGetPositionFast(int32_t id, CScriptObject out);
void AgentGetOrientationFast(int32_t id, CScriptObject out);
bool AgentSetPositionAndOrientationFast(int32_t id, CScriptObject position, CScriptObject orientation);

// ---- Life cycle
CMoveAgent* AgentCreate(int32_t id, int32_t behaviorType);
void AgentAdd2World(CMoveAgent* agent, float x, float y, float z);
void AgentDelete(CMoveAgent* agent);
CEntity* AgentSetDummyMesh(CMoveAgent* agent);
void AgentAttachPhysic(CMoveAgent* agent);
void AgentDetachPhysic(CMoveAgent* agent);
void AgentSetMass(CMoveAgent* agent, float mass);

// ---- Tasks
float AgentTaskMove(CMoveAgent* agent, float x, float y, float z, float a, float b, int32_t c, int32_t d);
float AgentTaskCorrectPath(CMoveAgent* agent, float x, float y, float z);
void AgentTaskStop(CMoveAgent* agent, int32_t reasons);
void AgentTaskResume(CMoveAgent* agent, int32_t reasons);
void AgentTaskIdle(CMoveAgent* agent);
bool AgentTaskSteer(CMoveAgent* agent, CScriptObject targets, int32_t bits);
void AgentTaskNoSteer(CMoveAgent* agent);
bool AgentIsLocationSafe(CMoveAgent* agent, float x, float y, float z);

// ---- Look-at and player
void AgentInitializeCreatureLookAtSolver(CMoveAgent* agent, int32_t chain, const char* bone, float x, float y, float z,
                                         float angleDegrees);
void AgentSetCreatureLookAtTarget(CMoveAgent* agent, int32_t chain, float x, float y, float z);
void AgentSetCreatureLookAtLimits(CMoveAgent* agent, int32_t chain, float a, float b, float c, float d);
void AgentSetLookAtSolverEnabled(CMoveAgent* agent, int32_t chain, bool set, int32_t flags);
bool AgentIsPlayerCrouching(CMoveAgent* agent);
void AgentSetPlayerForceCrouchDisabled(CMoveAgent* agent, bool disabled);
// Player behaviours only (nothing for others, or a non-finite value): the
// player tree's inertia damping; the character's small-capsule shapes; its
// in-air speed limit = value x g_player_speed; the turn-rate multiplier.
void AgentSetPlayerInertiaDamping(CMoveAgent* agent, float value);
void AgentSetPlayerForceSmallCapsule(CMoveAgent* agent, bool on);
void AgentSetPlayerMaxMovementSpeedWhenJump(CMoveAgent* agent, float value);
void AgentSetRotationSpeedMultiplier(CMoveAgent* agent, float value);

// ---- Path-finder occluders
int32_t AgentCreateOccluder(const char* shape, bool persistent, int32_t ignoreMask, float x, float y, float z,
                            float qw, float qx, float qy, float qz);
int32_t AgentCreateOccluderFromBBox(int32_t entityId, bool persistent, int32_t ignoreMask);
void AgentRemoveOccluder(int32_t occluderId);

// ---- Members bound through the agent (a point as three floats)
void AgentSetPosition(CMoveAgent* agent, float x, float y, float z);
void AgentSetOrientation(CMoveAgent* agent, float w, float x, float y, float z);
void AgentChangeBehavior(CMoveAgent* agent, int32_t type);
void AgentChangeId(CMoveAgent* agent, int32_t id);
uint32_t AgentGetCollisionFlags(CMoveAgent* agent);

// ---- CSteeringAgent
// The steering agent of the agent's NPC behaviour, or null.
CSteeringAgent* SteeringAgentOf(CMoveAgent* agent);
float SteeringCheckTargetReachable(CSteeringAgent* steering, float x, float y, float z, float radius);

// ---- QPhysic's point queries for an agent. Only a navigating agent (an
// NPC, whose steering agent holds the path-finding data) is asked about;
// any other agent, a null one or a non-finite point answers the failure
// point (0, 0, 0), or false for IsOnNavgraph.
class CAreaTrigger;
bool PhysicIsOnNavgraph(CMoveAgent* agent);
Vec3 PhysicGetClosestPathPoint(CMoveAgent* agent, float distance);
Vec3 PhysicGetClosestAccessiblePosition(CMoveAgent* agent, float x, float y, float z, float limit);
Vec3 PhysicGetClosestAccessibleRandomizedPosition(CMoveAgent* agent, float x, float y, float z, float limit,
                                                  float scatter, float step);
// radius > 0: only points horizontally closer than radius to (x, y).
Vec3 PhysicGetRandomAccessiblePointInRange(CMoveAgent* agent, float x, float y, float z, float radius,
                                           float searchRadius);
Vec3 PhysicGetRandomAccessiblePointNotVisibleFrom(CMoveAgent* agent, float x, float y, float z, float minDistance,
                                                  float maxDistance);
// Searched around the zone's box centre; only points in its box and polygon.
Vec3 PhysicGetRandomAccessiblePointInTrigger(CMoveAgent* agent, CAreaTrigger* zone);
// Around the agent with the id; the failure point without it.
Vec3 PhysicGetAccessiblePointAroundPeremiter(CMoveAgent* agent, int32_t targetId, float radius, float chord, float c);

// The agent's behaviour as the kind asked for; null when it is another kind.
CCreatureMoveBehavior* AgentGetCreatureBehavior(CMoveAgent* agent);
CCustomMoveBehavior* AgentGetCustomBehavior(CMoveAgent* agent);
CFlyerMovementBehavior* AgentGetFlyerBehavior(CMoveAgent* agent);

// On: the player's input drives the agent from now on (nothing for no
// agent); off: it drives none.
void AgentMakePlayerControlable(CMoveAgent* agent, bool on);

// A static animable agent's stationary-gun controller takes the five
// settings (limits, sensitivities, smoothing); any other agent or
// controller, or a value that is no number, changes nothing.
void AgentSetStationaryGunAngleLimits(CMoveAgent* agent, float yawLimit, float pitchLimit, float yawSensitivity,
                                      float pitchSensitivity, float smoothing);

// ---- Voice: the agent's voice player (made on first use). PlayVO and
// PlayVOAtPos answer the sound event's id (0 when the line does not play);
// GetVOSoundName the event name of a line in the agent's sound set.
int64_t AgentPlayVO(CMoveAgent* agent, const char* name, bool attach, bool lock, int32_t priority);
int64_t AgentPlayVOAtPos(CMoveAgent* agent, const char* name, bool attach, bool lock, int32_t priority,
                         float startOffset);
CScriptObject AgentGetVOSoundName(CMoveAgent* agent, const char* name);
void AgentSetSoundSet(CMoveAgent* agent, const char* soundSet);

// One level-static ray between the agents, each raised by 1.5: true when
// nothing is hit (false without the other agent).
bool AgentTestVisibility(CMoveAgent* agent, CMoveAgent* other);

// ---- The agent rows of other classes
class CPhysicsSystemController;
class CPhysicsContactInfo;
// The controller is re-keyed under the agent's id and its entities get that
// id (nothing without an agent).
void ControllerSetOwner(CPhysicsSystemController* controller, CMoveAgent* owner);
// The agent the world lists under the hit entity's agent id; null without
// a hit entity or such an agent.
CMoveAgent* ContactAgentHit(CPhysicsContactInfo* contact);
