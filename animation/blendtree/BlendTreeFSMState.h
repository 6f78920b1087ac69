#pragma once
// CBlendTreeFSMState: one state of a state-machine definition: its index
// (= its child of the machine's select node), its name, its transitions
// kept sorted by key (SignalKeyLess), its node definition, the identifiers
// of the machines and handlers that run while it is current, and its
// handler.
//
// The two action interfaces live here too: a Signal fires when a
// transition is taken (after the machine switched state); a Handler runs
// when a state is entered and left. Shared ones (GlobalSignal,
// GlobalHandler) are static singletons whose IsShared answers true and
// which nobody deletes; every other one belongs to exactly one state,
// transition or pairing object and is deleted with it.
//
// Threads: built by one thread while a definition loads, read-only after.

#include "animation/nodes/BlendTreeSignal.h"
#include "core/String.h"

#include <cstdint>
#include <vector>

class CAnimNodeDefinition;
class CBlendTreeFSM;

class CBlendTreeFSMState
{
public:
    class Signal
    {
    public:
        virtual void Fire(CBlendTreeFSM& machine) = 0;
        virtual bool IsShared() const { return false; }
        virtual ~Signal() = default;
    };

    class Handler
    {
    public:
        virtual void OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) {}
        virtual void OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) {}
        virtual bool IsShared() const { return false; }
        virtual ~Handler() = default;
    };

    class GlobalSignal : public Signal
    {
    public:
        bool IsShared() const final { return true; }
    };

    class GlobalHandler : public Handler
    {
    public:
        bool IsShared() const final { return true; }
    };

    // Runs first, then second; deletes the parts that are not shared.
    class MultiSignal final : public Signal
    {
    public:
        MultiSignal(Signal* a, Signal* b) : first(a), second(b) {}
        ~MultiSignal() override;
        void Fire(CBlendTreeFSM& machine) override;
        Signal* first;
        Signal* second;
    };

    class MultiHandler final : public Handler
    {
    public:
        MultiHandler(Handler* a, Handler* b) : first(a), second(b) {}
        ~MultiHandler() override;
        void OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
        void OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
        Handler* first;
        Handler* second;
    };

    // The signal classes (BlendTreeSignals.h) and the handler classes
    // (BlendTreeStateHandlers.h) of the base system.
    class SimpleScriptEventSignal;
    class AnimationEventSignal;
    class StateSynchronizeSignal;
    class StateSynchronizeInvertedSignal;
    class SnapToSignal;
    class SnapToEndSignal;
    class FreezeAnimationSignal;
    class RunAnimationSignal;
    class StateReInitSignal;
    class StateRestartSignal;
    class OneShotAnimationsDefaultStateHandler;
    class RandomAnimationsDefaultStateHandler;
    class BlendNodeHandler;
    class BlendNodeWithResetHandler;
    class DisableIKDefaultStateHandler;
    class NestedFsmStateHandler;

    struct Transition
    {
        uint32_t target;
        float blend;
        // May be null; owned unless shared.
        Signal* signal;
    };
    struct STransitionEntry
    {
        CBlendTreeSignal key;
        Transition value;
    };

    // The null-aware pairing: a when b is null, b when a is null, else a
    // new pairing {a, b}. Repeated combination runs parts in added order.
    static Signal* Combine(Signal* a, Signal* b);
    static Handler* Combine(Handler* a, Handler* b);
    // Delete unless null or shared.
    static void Release(Signal* signal);
    static void Release(Handler* handler);

    // handler: owned unless shared (may be null). node: the state's node
    // definition, owned by the machine's select definition.
    CBlendTreeFSMState(uint32_t index, const String& name, CAnimNodeDefinition* node, Handler* handler);
    // Releases the handler and every transition's signal.
    ~CBlendTreeFSMState();
    CBlendTreeFSMState(const CBlendTreeFSMState&) = delete;
    CBlendTreeFSMState& operator=(const CBlendTreeFSMState&) = delete;

    // Inserts in key order; false (nothing stored, signal untouched) when
    // the key is present: the first transition on a key wins.
    bool InsertTransition(const CBlendTreeSignal& key, const Transition& transition);
    // Bisection with an exact match on kind, value and name; null when none.
    const Transition* FindTransition(const SBlendTreeSignalKey& key) const;
    // The same, for a reader that extends a stored transition's signal
    // while the definition is built.
    Transition* FindTransition(const SBlendTreeSignalKey& key)
    {
        return const_cast<Transition*>(static_cast<const CBlendTreeFSMState*>(this)->FindTransition(key));
    }
    // The handler becomes Combine(existing, handler).
    void AddHandler(Handler* handler) { m_handler = Combine(m_handler, handler); }

    uint32_t GetIndex() const { return m_index; }
    const String& GetName() const { return m_name; }
    CAnimNodeDefinition* GetNode() const { return m_node; }
    Handler* GetHandler() const { return m_handler; }
    const std::vector<STransitionEntry>& GetTransitions() const { return m_transitions; }
    // Identifiers of machines (bit 31 clear) and custom handlers (bit 31
    // set) that run while the state is current, in activation order.
    const std::vector<uint32_t>& GetNested() const { return m_nested; }
    void AddNested(uint32_t identifier) { m_nested.push_back(identifier); }

private:
    uint32_t m_index;
    String m_name;
    std::vector<STransitionEntry> m_transitions;
    CAnimNodeDefinition* m_node;
    std::vector<uint32_t> m_nested;
    Handler* m_handler;
};
