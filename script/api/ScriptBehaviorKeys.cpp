/*
 * Connects script wrappers to movement behaviours through 64-bit keys, with one key object on the
 * type record of each of four engine classes. KeyOf packs the agent's id and a kind into a key,
 * and Resolve goes back from the key to that agent's behaviour. Nothing found is cached: each
 * Resolve asks the shared script state for the agents manager again.
 */
#include "script/api/ScriptBehaviorKeys.h"

#include "agents/AgentsManager.h"
#include "agents/CreatureMoveBehavior.h"
#include "agents/CustomMoveBehavior.h"
#include "agents/FlyerMovementBehavior.h"
#include "agents/MoveAgent.h"
#include "agents/MovementBehavior.h"
#include "script/api/ScriptApiClasses.h"
#include "script/api/ScriptApiState.h"
#include "script/binding/ClassType.h"

namespace
{
// The kind a wrapper was made for, kept in the key's high word.
enum EBehaviorKind : uint32_t
{
    WRAPPER_ANY = 1,
    WRAPPER_CREATURE = 2,
    WRAPPER_FLYER = 3,
    WRAPPER_CUSTOM = 4,
};

// The casts accept derived classes too, so a subclass of the creature behaviour still passes as a
// creature. A number outside the enum, such as 0 from a key with an empty high word, matches
// nothing.
bool IsOfKind(CMovementBehavior& behavior, uint32_t kind)
{
    switch (kind)
    {
    case WRAPPER_ANY: return true;
    case WRAPPER_CREATURE: return dynamic_cast<CCreatureMoveBehavior*>(&behavior) != nullptr;
    case WRAPPER_FLYER: return dynamic_cast<CFlyerMovementBehavior*>(&behavior) != nullptr;
    case WRAPPER_CUSTOM: return dynamic_cast<CCustomMoveBehavior*>(&behavior) != nullptr;
    default: return false;
    }
}

template <class T>
void Install(SqPlus::IInstanceKeys* keys)
{
    // The record is given a plain pointer, so Remove must run before the keys are destroyed.
    SqPlus::ClassTypeBase* record = SqPlus::ClassType<T>::Get();
    record->SetKeyed(true);
    record->SetKeys(keys);
}

template <class T>
void Remove(SqPlus::IInstanceKeys* keys)
{
    SqPlus::ClassTypeBase* record = SqPlus::ClassType<T>::Get();
    // Clears the record only if it still holds these keys; keys installed later by another object
    // stay in place.
    if (record->GetKeys() == keys)
        record->SetKeys(nullptr);
}
}

struct CScriptBehaviorKeys::SKinds
{
    // The keys of the class whose engine type is T (its wrappers are made
    // for kind; a wrapper of a derived script class reaches T's methods with
    // its own kind in the key). A member here, not a file-local class,
    // because SKinds, which has linkage, holds one per kind.
    template <class T>
    class CKeys final : public SqPlus::IInstanceKeys
    {
    public:
        CKeys(CScriptApiState& state, uint32_t kind) : m_state(state), m_kind(kind) {}

        void* Resolve(uint64_t key) override
        {
            CAgentsManager* manager = m_state.GetAgentsManager();
            if (manager == nullptr)
                return nullptr;
            // The cast keeps the low 32 bits of the key, which are the agent's id.
            auto* agent = dynamic_cast<CMoveAgent*>(manager->FindAgent(uint32_t(key)));
            CMovementBehavior* behavior = agent != nullptr ? agent->GetBehavior() : nullptr;
            // The kind comes from the key, not from m_kind: a creature wrapper calling a
            // base-class method arrives at the base class's keys with kind 2, and must still find
            // a creature behaviour.
            if (behavior == nullptr || !IsOfKind(*behavior, uint32_t(key >> 32)))
                return nullptr;
            // The key's kind and T can differ, so this cast gives null when the behaviour is not a
            // T, and otherwise the correct T address.
            return dynamic_cast<T*>(behavior);
        }
        bool KeyOf(const void* object, uint64_t& key) override
        {
            // object must point to a T exactly, as a void pointer carries no type to check; the
            // step through T lets the compiler adjust the address to the base.
            const CMoveAgent* agent =
                static_cast<const CMovementBehavior*>(static_cast<const T*>(object))->GetAgent();
            if (agent == nullptr)
                return false;
            // Agent 7 with kind 2 gives 0x0000000200000007. The inner cast stops a negative id
            // from spreading its sign bits into the kind.
            key = uint64_t(uint32_t(agent->GetId())) | (uint64_t(m_kind) << 32);
            return true;
        }

    private:
        CScriptApiState& m_state;
        uint32_t m_kind;
    };

    explicit SKinds(CScriptApiState& state)
        : any(state, WRAPPER_ANY), creature(state, WRAPPER_CREATURE), flyer(state, WRAPPER_FLYER), custom(state, WRAPPER_CUSTOM)
    {
    }
    CKeys<CMovementBehavior> any;
    CKeys<CCreatureMoveBehavior> creature;
    CKeys<CFlyerMovementBehavior> flyer;
    CKeys<CCustomMoveBehavior> custom;
};

CScriptBehaviorKeys::CScriptBehaviorKeys(CScriptApiState& state) : m_kinds(std::make_unique<SKinds>(state))
{
    Install<CMovementBehavior>(&m_kinds->any);
    Install<CCreatureMoveBehavior>(&m_kinds->creature);
    Install<CFlyerMovementBehavior>(&m_kinds->flyer);
    Install<CCustomMoveBehavior>(&m_kinds->custom);
}

CScriptBehaviorKeys::~CScriptBehaviorKeys()
{
    // This runs before m_kinds is freed, so no record keeps a pointer to these destroyed keys.
    Remove<CMovementBehavior>(&m_kinds->any);
    Remove<CCreatureMoveBehavior>(&m_kinds->creature);
    Remove<CFlyerMovementBehavior>(&m_kinds->flyer);
    Remove<CCustomMoveBehavior>(&m_kinds->custom);
}
