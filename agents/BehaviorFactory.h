#pragma once
// The movement-behaviour factory: one row per EAgentBehaviorType code the
// scripts may ask for, with the type the behaviour stores (560 stores 48)
// and the maker of its class. Codes without a row (BASE_CREATURE, which the
// scripts see, and anything unknown) make nothing: the agent is refused.
//
// The custom, static, physical and ragdoll rows make their behaviours; a
// kind not built yet has its row make the kind stand-in, which stores the
// code and answers the kind's collision bits and updateable flag; the
// living kinds' stand-in is a creature behaviour (CCreatureMoveBehavior)
// without a physics character. A factory object is what tests replace rows
// of.
//
// Threads: as the agents.

#include "agents/AgentTypes.h"

#include <cstdint>
#include <memory>

class CMoveAgent;
class CMovementBehavior;

using TBehaviorMaker = std::unique_ptr<CMovementBehavior> (*)(CMoveAgent& agent, int32_t storedType);

#define CORV_BEHAVIOR_KINDS(X)                 \
    X(PLAYER_CREATURE, PLAYER_CREATURE)        \
    X(CREATURE, CREATURE)                      \
    X(CUSTOM, CUSTOM)                          \
    X(STATIC, STATIC)                          \
    X(STATIC_ANIMABLE, STATIC_ANIMABLE)        \
    X(PHYSICAL, PHYSICAL)                      \
    X(RAGDOLL, RAGDOLL)                        \
    X(FLYER, FLYER)                            \
    X(DYNAMIC_ANIMABLE, STATIC_ANIMABLE)

struct SBehaviorKindRow
{
    const char* name;
    int32_t code;
    int32_t storedType;
};

// The rows in declaration order (names as the scripts spell them).
inline constexpr SBehaviorKindRow kBehaviorKinds[] = {
#define CORV_BEHAVIOR_ROW(name, stored) {#name, name, stored},
    CORV_BEHAVIOR_KINDS(CORV_BEHAVIOR_ROW)
#undef CORV_BEHAVIOR_ROW
};
inline constexpr uint32_t kBehaviorKindCount = sizeof(kBehaviorKinds) / sizeof(kBehaviorKinds[0]);
static_assert(kBehaviorKindCount == 9, "one row per code the factory makes");

class CBehaviorFactory
{
public:
    // Every row with the kind stand-in's maker.
    CBehaviorFactory();

    // The behaviour for the code, or null for a code without a row.
    std::unique_ptr<CMovementBehavior> CreateMovementBehavior(CMoveAgent& agent, int32_t code) const;
    // Whether the code has a row.
    bool Makes(int32_t code) const;
    // The row of the code takes maker (tests; later kinds). False for a
    // code without a row.
    bool SetMaker(int32_t code, TBehaviorMaker maker);

private:
    TBehaviorMaker m_makers[kBehaviorKindCount];
};

// Stores its code and answers what an agent of the kind needs of it until
// the kind exists (see the header comment).
std::unique_ptr<CMovementBehavior> MakeKindStandIn(CMoveAgent& agent, int32_t storedType);
