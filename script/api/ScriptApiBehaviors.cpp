// The movement-behaviour classes' rows that adapt the script's arguments.

#include <cmath>

#include "agents/CreatureMoveBehavior.h"
#include "agents/CustomMoveBehavior.h"
#include "agents/FlyerMovementBehavior.h"
#include "agents/MovementBehavior.h"
#include "agents/NPCMoveBehavior.h"
#include "core/MessageSink.h"
#include "physics/PhysicsCharacter.h"
#include "physics/controller/PhysicsSystemController.h"
#include "script/api/ScriptApiBehaviorNatives.h"
#include "world/TriggerZone.h"
#include "world/WorldAnimation.h"

namespace ScriptApiNatives
{
namespace
{
// The script's reason bit of Pin.
constexpr uint32_t kScriptPinReason = 1;

// Packs the values into one array so that a single check serves any number of arguments. At least
// one value is needed, as an array cannot have zero elements.
template <class... F>
bool Finite(const char* operation, F... values)
{
    const float list[] = {float(values)...};
    return BehaviorArgumentsFinite(operation, list, sizeof...(F));
}
}

// Stops at the first bad value, so one call gives at most one warning. A count of 0 passes, which
// BehaviorCall relies on for methods without float arguments.
bool BehaviorArgumentsFinite(const char* operation, const float* values, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
        {
            // The number counts from 1 and covers only the floats that were handed in, not the
            // script's own argument positions. In FlyerAssignTask_FollowAnimpath a bad
            // startProgress is reported as argument 8, although it is the tenth value after the
            // flyer.
            ReportMessage("CBehavior.%s: argument %u (%g) is not a finite number; refused", operation, i + 1,
                          double(values[i]));
            return false;
        }
    return true;
}

void BehaviorPin(CMovementBehavior* behavior, bool pin) { behavior->Pin(pin, kScriptPinReason); }

void BehaviorInterpolatePosition(CMovementBehavior* behavior, float x, float y, float z, float yaw, float time,
                                 bool noCollision)
{
    if (!Finite("InterpolatePosition", x, y, z, yaw, time))
        return;
    // The form with noCollision is called through the NPC type, so the run-time type decides.
    // Classes derived from CNPCMoveBehavior take this branch too; for the rest the cast gives
    // null.
    if (auto* npc = dynamic_cast<CNPCMoveBehavior*>(behavior))
        npc->InterpolatePosition(x, y, z, yaw, time, noCollision);
    else
        behavior->InterpolatePosition(x, y, z, yaw, time);
}

void BehaviorSetRootPositionAndOrientation(CMovementBehavior* behavior, float x, float y, float z, float yaw)
{
    if (Finite("SetRootPositionAndOrientation", x, y, z, yaw))
        behavior->SetRootPositionAndOrientation(Vec3(x, y, z), yaw);
}

CScriptObject BehaviorGetCurrentAnimationSet(CMovementBehavior* behavior)
{
    return CScriptObject::CreateString(behavior->GetCurrentAnimationSet().c_str());
}

int32_t BehaviorGetBlendTreePrivateValueId(CMovementBehavior* behavior, const char* name)
{
    // Two things can be absent, the creature and its blend tree, and both end in the same -1. A
    // null name does not: it is looked up as "".
    CCreatureMoveBehavior* creature = behavior->AsCreature();
    IWorldAgentBlendTree* tree = creature != nullptr ? creature->GetAgentBlendTree() : nullptr;
    return tree != nullptr ? tree->GetPrivateValueId(String(name != nullptr ? name : "")) : -1;
}

void BehaviorSetBlendTreePrivateValue(CMovementBehavior* behavior, int32_t id, float value)
{
    // Checked before the tree is looked for, so a bad value is reported even for a behaviour that
    // has no blend tree.
    if (!Finite("SetBlendTreePrivateValue", value))
        return;
    CCreatureMoveBehavior* creature = behavior->AsCreature();
    if (IWorldAgentBlendTree* tree = creature != nullptr ? creature->GetAgentBlendTree() : nullptr)
        tree->SetPrivateValue(id, value);
}

void BehaviorApplyForce(CMovementBehavior* behavior, CForceInfo* force, bool set, int32_t priority)
{
    // Needed for the branch below that dereferences force; CreatureApplyForce makes its own test
    // because it can also be called directly.
    if (force == nullptr)
        return;
    // Creatures need their own path to carry set and priority; the general ApplyForce takes
    // neither, so both are dropped there.
    if (CCreatureMoveBehavior* creature = behavior->AsCreature())
        CreatureApplyForce(creature, force, set, priority);
    else
        behavior->ApplyForce(*force);
}

void CreatureApplyForce(CCreatureMoveBehavior* creature, CForceInfo* force, bool set, int32_t priority)
{
    // The priority is narrowed to eight bits: -128 to 127 arrive unchanged, while 200 would arrive
    // as -56.
    if (force != nullptr)
        creature->ApplyForce(*force, set, int8_t(priority));
}

void CreatureApproximateMovement(CCreatureMoveBehavior* creature, bool on) { creature->ApproximateMovement(on ? 1 : 0); }

bool CreatureOnGround(CCreatureMoveBehavior* creature)
{
    CPhysicsCharacter* character = creature->GetPhysicsCharacter();
    return character != nullptr && character->IsSupported();
}

bool CreatureInWater(CCreatureMoveBehavior* creature)
{
    CPhysicsCharacter* character = creature->GetPhysicsCharacter();
    return character != nullptr && character->IsInWater();
}

bool CreaturePerformDash(CCreatureMoveBehavior* creature, float x, float y, float z)
{
    // False means either refused arguments or a dash the creature did not perform; only the
    // warning tells the two apart.
    return Finite("PerformDash", x, y, z) && creature->PerformDash(Vec3(x, y, z));
}

bool CreatureSerialize(CCreatureMoveBehavior* creature, CScriptObject table) { return creature->Serialize(table); }

// The time is left unnamed because it is not read, so a non-finite value brings no warning here.
void CreatureDisableLookAt(CCreatureMoveBehavior* creature, float) { creature->DisableLookAt(); }

CAreaTrigger* FlyerGetCurrentZone(CFlyerMovementBehavior* flyer) { return flyer->GetCurrentZone(); }

CScriptObject FlyerGetZoneId(CFlyerMovementBehavior* flyer)
{
    return CScriptObject::CreateString(flyer->GetZoneId().c_str());
}

void FlyerAssignTask_FollowAnimpath(CFlyerMovementBehavior* flyer, float x, float y, float z, float rw, float rx,
                                    float ry, float rz, int32_t pathId, bool usePathOrientation, float startProgress)
{
    // Position, rotation and progress are checked together before anything is assigned, so a bad
    // value leaves the flyer's current task as it was. The integer path id needs no such check.
    if (Finite("AssignTask_FollowAnimpath", x, y, z, rw, rx, ry, rz, startProgress))
        flyer->AssignTask_FollowAnimpath(Vec3(x, y, z), Quaternion(rw, rx, ry, rz), pathId, usePathOrientation,
                                         startProgress);
}

void CustomSetCustomFunction(CCustomMoveBehavior* custom, CScriptObject function, bool reportWater)
{
    // Only the behaviour is tested; the function object is handed on as it is, even when it is
    // null.
    if (custom != nullptr)
        custom->SetCustomFunction(function, reportWater);
}

void CustomMoveInLocalSpace(CCustomMoveBehavior* custom, float x, float y, float z)
{
    if (Finite("MoveInLocalSpace", x, y, z))
        custom->MoveInLocalSpace(Vec3(x, y, z));
}

void CustomMoveTo(CCustomMoveBehavior* custom, float x, float y, float z)
{
    if (Finite("MoveTo", x, y, z))
        custom->MoveTo(Vec3(x, y, z));
}

bool CustomRotateTo(CCustomMoveBehavior* custom, float x, float y, float z, float degreesPerSecond)
{
    // The && keeps RotateTo from running on refused values. The speed is checked along with the
    // point and would be reported as argument 4.
    return Finite("RotateTo", x, y, z, degreesPerSecond) && custom->RotateTo(Vec3(x, y, z), degreesPerSecond);
}

bool CustomRotate(CCustomMoveBehavior* custom, float w, float x, float y, float z, float degreesPerSecond)
{
    // The four components go in w first, matching the Quaternion constructor's use above, and are
    // not normalized here.
    return Finite("Rotate", w, x, y, z, degreesPerSecond) && custom->Rotate(Quaternion(w, x, y, z), degreesPerSecond);
}
}
