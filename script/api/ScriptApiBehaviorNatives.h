#pragma once

// The movement-behaviour classes' rows (CBehavior, CBehaviorCreature,
// CBehaviorFlyer, CBehaviorCustom) whose script arguments differ from the
// behaviour's own: names as texts (made into interned Strings), points as
// three floats, results as script strings. BehaviorCall<&C::M>::Call binds
// a member as it stands, mapping texts the same way.
//
// Argument rule: a float argument that is not a finite number is refused
// with a script warning (nothing is done; the result is the neutral one:
// false, 0, the zero vector). Instances come resolved by the behaviour
// keys (never null here); a null force info is refused by the row's mark.

#include <cstdint>
#include <type_traits>

#include "core/String.h"
#include "core/Vec3.h"
#include "script/ScriptObject.h"

class CAreaTrigger;
class CCreatureMoveBehavior;
class CCustomMoveBehavior;
class CFlyerMovementBehavior;
class CMovementBehavior;
struct CForceInfo;

namespace ScriptApiNatives
{
// False (with the warning naming the operation) when a float is not finite.
bool BehaviorArgumentsFinite(const char* operation, const float* values, uint32_t count);

namespace BehaviorDetail
{
template <class A>
struct ScriptArgument
{
    using type = A;
};
template <>
struct ScriptArgument<const String&>
{
    using type = const char*;
};

template <class A>
decltype(auto) Engine(typename ScriptArgument<A>::type value)
{
    if constexpr (std::is_same_v<A, const String&>)
        return String(value != nullptr ? value : "");
    else
        return value;
}

template <class A>
void CollectFloat(float* values, uint32_t& count, const A& value)
{
    if constexpr (std::is_floating_point_v<A>)
        values[count++] = float(value);
}

template <class R, class... A>
bool Accepted(const char* name, const A&... args)
{
    float values[sizeof...(A) + 1] = {};
    uint32_t count = 0;
    (CollectFloat(values, count, args), ...);
    return BehaviorArgumentsFinite(name, values, count);
}
}

template <auto M>
struct BehaviorCall;
template <class C, class R, class... A, R (C::*M)(A...)>
struct BehaviorCall<M>
{
    static R Call(C* object, typename BehaviorDetail::ScriptArgument<A>::type... args)
    {
        if (!BehaviorDetail::Accepted<R>("behaviour", args...))
            return R();
        return (object->*M)(BehaviorDetail::Engine<A>(args)...);
    }
};
template <class C, class R, class... A, R (C::*M)(A...) const>
struct BehaviorCall<M>
{
    static R Call(C* object, typename BehaviorDetail::ScriptArgument<A>::type... args)
    {
        if (!BehaviorDetail::Accepted<R>("behaviour", args...))
            return R();
        return (object->*M)(BehaviorDetail::Engine<A>(args)...);
    }
};

// ---- Every behaviour (CBehavior; the creature and flyer classes reuse them)

// Pin with the script's reason bits (1).
void BehaviorPin(CMovementBehavior* behavior, bool pin);
// The NPCs take the no-collision flag; the other kinds ignore it.
void BehaviorInterpolatePosition(CMovementBehavior* behavior, float x, float y, float z, float yaw, float time,
                                 bool noCollision);
void BehaviorSetRootPositionAndOrientation(CMovementBehavior* behavior, float x, float y, float z, float yaw);
CScriptObject BehaviorGetCurrentAnimationSet(CMovementBehavior* behavior);
// Through the creature's blend tree: -1 (nothing) without one.
int32_t BehaviorGetBlendTreePrivateValueId(CMovementBehavior* behavior, const char* name);
void BehaviorSetBlendTreePrivateValue(CMovementBehavior* behavior, int32_t id, float value);
// The info's force (adding, priority 0 for the kinds without priorities).
void BehaviorApplyForce(CMovementBehavior* behavior, CForceInfo* force, bool set, int32_t priority);

// ---- Creatures (and flyers)

void CreatureApplyForce(CCreatureMoveBehavior* creature, CForceInfo* force, bool set, int32_t priority);
void CreatureApproximateMovement(CCreatureMoveBehavior* creature, bool on);
// Whether the physics character stands on something (false without one).
bool CreatureOnGround(CCreatureMoveBehavior* creature);
// Whether the physics character's body is inside a water volume.
bool CreatureInWater(CCreatureMoveBehavior* creature);
// Writes the movement state into the script's table (shared, not copied).
bool CreatureSerialize(CCreatureMoveBehavior* creature, CScriptObject table);
bool CreaturePerformDash(CCreatureMoveBehavior* creature, float x, float y, float z);
// The fade time is not kept: look-at ends at once.
void CreatureDisableLookAt(CCreatureMoveBehavior* creature, float time);

// ---- Flyers

CAreaTrigger* FlyerGetCurrentZone(CFlyerMovementBehavior* flyer);
CScriptObject FlyerGetZoneId(CFlyerMovementBehavior* flyer);
// (x, y, z, rotation w, x, y, z, path id, use the path's orientation,
// start progress).
void FlyerAssignTask_FollowAnimpath(CFlyerMovementBehavior* flyer, float x, float y, float z, float rw, float rx,
                                    float ry, float rz, int32_t pathId, bool usePathOrientation, float startProgress);

// ---- Custom behaviours

// Nothing for a null behaviour.
void CustomSetCustomFunction(CCustomMoveBehavior* custom, CScriptObject function, bool reportWater);
void CustomMoveInLocalSpace(CCustomMoveBehavior* custom, float x, float y, float z);
void CustomMoveTo(CCustomMoveBehavior* custom, float x, float y, float z);
bool CustomRotateTo(CCustomMoveBehavior* custom, float x, float y, float z, float degreesPerSecond);
// The orientation as (w, x, y, z).
bool CustomRotate(CCustomMoveBehavior* custom, float w, float x, float y, float z, float degreesPerSecond);
}
