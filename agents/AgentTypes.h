#pragma once
// The codes of agents and behaviours as the scripts see them, and the
// engine's own collision bits. The script enums are exported by the script
// host's constant list; the agents' tests check these values against it.

#include "world/WorldAgent.h"

#include <cstdint>

// EAgentBehaviorType: bit sets; a behaviour is of kind K when all bits of K
// are in its type.
enum EAgentBehaviorType : int32_t
{
    BASE_CREATURE = 1,
    PLAYER_CREATURE = 3,
    CREATURE = 5,
    CUSTOM = 8,
    STATIC = 16,
    STATIC_ANIMABLE = 48,
    PHYSICAL = 64,
    RAGDOLL = 192,
    FLYER = 257,
    DYNAMIC_ANIMABLE = 560,
};

// The kinds the engine tests for (IsBehaviorKind).
enum EAgentBehaviorKind : int32_t
{
    KIND_CREATURE = 1,
    KIND_PLAYER = 3,
    KIND_NPC = 5,
    KIND_CUSTOM = 8,
    KIND_ANIMABLE = 0x30,
    KIND_FLYER = 0x101,
};

// The one kind test: every bit of kind is set in type.
constexpr bool IsBehaviorKind(int32_t type, int32_t kind) { return (type & kind) == kind; }

// Collision bits beyond the ones the world reads (WorldAgent.h).
enum EAgentEngineCollisionFlags : uint32_t
{
    COLLISION_IS_NPC = 4,
    COLLISION_FILED = 8,
    COLLISION_IS_USABLE = 64,
    COLLISION_IS_PICKABLE = 128,
    COLLISIONS_EFFECTED_BY_EXPLOSIONS = 256,
    COLLISION_PARENTED = 0x200,
    COLLISION_GHOST = 0x400,
    COLLISION_IS_WALKER = 0x1000,
    COLLISION_ENTITY_UNLINKED = 0x2000,
    COLLISION_SOLID_OBSTACLE = 0x4000,
    COLLISION_DISCONTINUOUS = 0x8000,
};

// An agent is in the manager's x-sorted list exactly while it has one of
// these bits (creature, player, NPC, usable, pickable, walker, obstacle).
constexpr uint32_t kMovingAgentFlags = 0x50C7;
// The bits a behaviour owns; ChangeBehavior replaces only these.
constexpr uint32_t kBehaviorOwnedFlags = 0x1135;

// EAgentEvents codes sent from this subsystem.
enum EAgentEvent : int32_t
{
    AGENT_EVENT_COLLIDE = 1,
    AGENT_EVENT_SPOTTED = 6,
    AGENT_EVENT_VANISHED = 7,
    AGENT_EVENT_VELOCITY_HIGH = 8,
    AGENT_EVENT_FALLING = 9,
    AGENT_EVENT_FALLEN_FROM_HEIGHT = 10,
    AGENT_EVENT_COLLIDE_WATER = 29,
};
