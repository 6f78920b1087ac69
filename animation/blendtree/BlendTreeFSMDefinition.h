#pragma once
// CBlendTreeFSMDefinition: the shared description of one state machine
// driving a select node: one state per child of the select definition
// (state i is child i), transitions between states keyed by signals, the
// default state (target of the default transitions) and the starting state
// (entered when a machine starts; when negative the machine resumes its
// current one). Built by the definition readers, read-only afterwards, and
// shared by every machine made from it.
//
// Each state name is mixed into its node definition's hash word, so two
// trees that differ only in state names hash apart.
//
// Ownership: the states (with their handlers and signals, shared ones
// excepted); the node definitions belong to the select definition, which
// belongs to the controller definition's tree. Threads: as the controller
// definition.

#include "animation/blendtree/BlendTreeEventHandlerDefinition.h"
#include "animation/blendtree/BlendTreeFSMState.h"

#include <memory>
#include <vector>

class CAnimNodeDefinition;
class CAnimNodeSelectDefinition;

// The seed of the state-name mix.
constexpr uint32_t kStateNameHashSeed = 0xF32D15BDu;

// word ^= (h << 8) | ((h >> 20) & 0xFF): how the readers mix a value into
// a node definition's hash word.
uint32_t MixIntoHashWord(uint32_t word, uint32_t h);

class CBlendTreeFSMDefinition final : public CBlendTreeEventHandlerDefinition
{
public:
    // select: not owned, must outlive the definition. The default and
    // starting states and the select's default child become defaultState.
    CBlendTreeFSMDefinition(const String& name, CAnimNodeSelectDefinition& select, int32_t defaultState,
                            bool activeAtStart);

    // Appends the state {index = count, name, handler} and node (not null;
    // owned by the select definition from now on) as the select's next
    // child; mixes the name into node's hash word. The state's index.
    uint32_t AddState(const String& name, CAnimNodeDefinition* node, CBlendTreeFSMState::Handler* handler);
    // Stores {key, to, blend, signal} in state from. Refused (the signal
    // released) when from or to is outside the states or from already has
    // the key: the first transition on a key wins. True when stored.
    bool AddTransition(uint32_t from, uint32_t to, const CBlendTreeSignal& key, float blend,
                       CBlendTreeFSMState::Signal* signal);
    // An intermediate state played once from its start: its handler is the
    // shared one-shot handler (after handler when given), from goes to it on
    // key, it goes on to to on its own node's ANIM_FINISHED. Its index.
    uint32_t AddTransitionState(const String& name, CAnimNodeDefinition* node, uint32_t from, uint32_t to,
                                const CBlendTreeSignal& key, float blend, CBlendTreeFSMState::Handler* handler,
                                CBlendTreeFSMState::Signal* signal);
    // Starting = index; when index >= 0 also the select's default child.
    void SetStartingState(int32_t index);
    // Default = starting = index, and the select's default child.
    void SetDefaultState(int32_t index);
    // By interned-name identity; -1 when absent.
    int32_t FindState(const String& name) const;
    // The select definition's child of that index; null outside.
    CAnimNodeDefinition* GetStateNode(uint32_t index) const;
    bool HasTransition(uint32_t state, const CBlendTreeSignal& key) const { return FindTransition(state, key) != nullptr; }
    // Null when the state or the key is absent.
    const CBlendTreeFSMState::Transition* FindTransition(uint32_t state, const CBlendTreeSignal& key) const;

    // Appends the identifier to the state's nested list (nothing outside
    // the states).
    void AddNestedFsm(uint32_t identifier, uint32_t stateIndex) override;

    // MurmurHash2 of the name, each state's name hash rotated in (saved
    // with machines' states; nobody compares it).
    uint32_t GetStructureHash() const;

    uint32_t GetStateCount() const { return uint32_t(m_states.size()); }
    // index below GetStateCount().
    const CBlendTreeFSMState& GetState(uint32_t index) const { return *m_states[index]; }
    CBlendTreeFSMState& GetState(uint32_t index) { return *m_states[index]; }
    bool IsState(int32_t index) const { return index >= 0 && uint32_t(index) < m_states.size(); }
    int32_t GetDefaultState() const { return m_defaultState; }
    int32_t GetStartingState() const { return m_startingState; }
    CAnimNodeSelectDefinition& GetSelect() const { return m_select; }

private:
    int32_t m_defaultState;
    int32_t m_startingState;
    std::vector<std::unique_ptr<CBlendTreeFSMState>> m_states;
    CAnimNodeSelectDefinition& m_select;
};
