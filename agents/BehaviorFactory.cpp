#include "agents/BehaviorFactory.h"

#include "agents/AnimableBehaviorWithCol.h"
#include "agents/CreatureMoveBehavior.h"
#include "agents/CustomMoveBehavior.h"
#include "agents/FlyerMovementBehavior.h"
#include "agents/MovementBehavior.h"
#include "agents/NPCMoveBehavior.h"
#include "agents/PhysicalBehavior.h"
#include "agents/PlayerMoveBehavior.h"
#include "agents/RagdollMoveBehavior.h"
#include "agents/StaticAnimableBehavior.h"
#include "agents/StaticMoveBehavior.h"

namespace
{
// The kind stand-in: creatures (and the player and NPCs among them) carry
// the creature bit and a zone list, the obstacle kind its bit; a static
// prop is the one kind the world does not update.
class CKindStandInBehavior final : public CMovementBehavior
{
public:
    using CMovementBehavior::CMovementBehavior;

    uint32_t GetCollisionFlags() override
    {
        const int32_t type = GetType();
        uint32_t flags = 0;
        if (IsBehaviorKind(type, KIND_CREATURE))
            flags |= COLLISION_IS_CREATURE | COLLISION_IS_VISIBLE;
        if (IsBehaviorKind(type, KIND_PLAYER))
            flags |= COLLISION_IS_PLAYER;
        if (IsBehaviorKind(type, KIND_NPC))
            flags |= COLLISION_IS_NPC;
        return flags;
    }
    bool IsUpdateable() override { return GetType() != STATIC; }
    CTriggerable* GetTriggerable() override
    {
        // Points at a member, so it is valid only as long as this behaviour lives.
        return IsBehaviorKind(GetType(), KIND_CREATURE) ? &m_triggerable : nullptr;
    }

private:
    CTriggerable m_triggerable;
};

// The stand-in of a living kind is a creature behaviour: shapes, perception,
// blend tree, registration and movement state work before the kind does
// (it makes no physics character).
class CCreatureKindStandIn final : public CCreatureMoveBehavior
{
public:
    using CCreatureMoveBehavior::CCreatureMoveBehavior;

    // The creature and visible bits need no test here, because MakeKindStandIn makes this class
    // only for creature kinds.
    uint32_t GetCollisionFlags() override
    {
        uint32_t flags = COLLISION_IS_CREATURE | COLLISION_IS_VISIBLE;
        if (IsKind(KIND_PLAYER))
            flags |= COLLISION_IS_PLAYER;
        if (IsKind(KIND_NPC))
            flags |= COLLISION_IS_NPC;
        return flags;
    }
};

// Wraps a constructor in a plain function of the TBehaviorMaker signature, since the address of a
// constructor cannot be taken.
template <class TBehavior>
std::unique_ptr<CMovementBehavior> Make(CMoveAgent& agent, int32_t storedType)
{
    return std::make_unique<TBehavior>(agent, storedType);
}

// Searches by code and never by stored type: STATIC_ANIMABLE is the stored type of two rows, so it
// would not identify one.
int32_t RowOf(int32_t code)
{
    for (uint32_t i = 0; i < kBehaviorKindCount; ++i)
        if (kBehaviorKinds[i].code == code)
            return int32_t(i);
    return -1;
}
}

std::unique_ptr<CMovementBehavior> MakeKindStandIn(CMoveAgent& agent, int32_t storedType)
{
    if (IsBehaviorKind(storedType, KIND_CREATURE))
        return std::make_unique<CCreatureKindStandIn>(agent, storedType);
    return std::make_unique<CKindStandInBehavior>(&agent, storedType);
}

CBehaviorFactory::CBehaviorFactory()
{
    for (TBehaviorMaker& maker : m_makers)
        maker = &MakeKindStandIn;
    SetMaker(CUSTOM, &Make<CCustomMoveBehavior>);
    SetMaker(STATIC, &Make<CStaticMoveBehavior>);
    SetMaker(PHYSICAL, &Make<CPhysicalBehavior>);
    SetMaker(RAGDOLL, &Make<CRagdollMoveBehavior>);
    SetMaker(STATIC_ANIMABLE, &Make<CStaticAnimableBehavior>);
    SetMaker(DYNAMIC_ANIMABLE, &Make<CAnimableBehaviorWithCol>);
    SetMaker(PLAYER_CREATURE, &Make<CPlayerMoveBehavior>);
    SetMaker(FLYER, &CFlyerMovementBehavior::Make);
    SetMaker(CREATURE, &MakeNpcMoveBehavior);
}

// The behaviour may store another type than the code asked for: DYNAMIC_ANIMABLE finds row 8,
// whose maker builds a CAnimableBehaviorWithCol that stores STATIC_ANIMABLE.
std::unique_ptr<CMovementBehavior> CBehaviorFactory::CreateMovementBehavior(CMoveAgent& agent, int32_t code) const
{
    const int32_t row = RowOf(code);
    if (row < 0)
        return nullptr;
    return m_makers[row](agent, kBehaviorKinds[row].storedType);
}

bool CBehaviorFactory::Makes(int32_t code) const { return RowOf(code) >= 0; }

bool CBehaviorFactory::SetMaker(int32_t code, TBehaviorMaker maker)
{
    const int32_t row = RowOf(code);
    // Refusing null keeps every entry callable, which CreateMovementBehavior relies on when it
    // calls through the array unchecked.
    if (row < 0 || maker == nullptr)
        return false;
    m_makers[row] = maker;
    return true;
}
