#pragma once
// CBlendTreeFSM: a state machine at run time, one per machine definition in
// every blend-tree controller. It shows its current state's child on its
// select node (cross-fading on each switch), runs the states' handlers on
// entry and exit, starts and stops the states' nested machines and
// handlers through the controller, and takes transitions on signals.
//
// Order of a state change: the old state's handler OnExit, its nested
// identifiers deactivated (list order), the switch, the new state's nested
// identifiers activated (list order), its handler OnEnter. A transition's
// signal fires after the change, so it acts on the new state.
//
// Refusals: a machine without states, or whose starting and current
// states are both negative, does nothing on Start; SetState outside the
// states does nothing; HandleEvent with no current state answers false and
// keeps nothing pending.
//
// Threads: the thread that updates its controller.

#include "animation/nodes/BlendTreeSignal.h"

#include <cstdint>

class CAnimNode;
class CAnimNodeSelect;
class CBlendTreeController;
class CBlendTreeFSMDefinition;
namespace BinarySerialization
{
class CMemoryReader;
class CMemoryWriter;
} // namespace BinarySerialization

class CBlendTreeFSM
{
public:
    // definition and controller must outlive the machine; select: the
    // instance of the definition's select node (null: switches show
    // nothing). Current = starting state when >= 0, else the default
    // state; stopped; nothing pending.
    CBlendTreeFSM(const CBlendTreeFSMDefinition& definition, CBlendTreeController& controller, CAnimNodeSelect* select);
    CBlendTreeFSM(const CBlendTreeFSM&) = delete;
    CBlendTreeFSM& operator=(const CBlendTreeFSM&) = delete;

    // Running; enters the starting state (or re-enters the current one,
    // with full entry actions) over 0.1 s.
    void Start();
    // Stopped; the current state's handler OnExit and its nested
    // identifiers deactivated. The current index stays.
    void Stop();
    // Nothing when target is current or outside the states (false then).
    bool SetState(uint32_t target, float blend);
    // True when event caused a transition. Unmatched: with keepIfUnmatched
    // it replaces the pending event. Matched: the pending event is dropped
    // (keepIfUnmatched) or retried once with keepIfUnmatched true.
    bool HandleEvent(const SBlendTreeSignalKey& event, bool keepIfUnmatched);

    const CBlendTreeFSMDefinition& GetDefinition() const { return m_definition; }
    CBlendTreeController& GetController() const { return m_controller; }
    CAnimNodeSelect* GetSelect() const { return m_select; }
    int32_t GetCurrentState() const { return m_current; }
    bool IsRunning() const { return m_running; }
    const CBlendTreeSignal& GetPending() const { return m_pending; }
    // The select's child of that state; null without select or outside.
    CAnimNode* GetStateNode(int32_t state) const;
    CAnimNode* GetCurrentNode() const { return GetStateNode(m_current); }

    // The machine's block in a saved controller state: the definition's
    // structure hash, the current state's name, running, the pending
    // signal.
    void SaveState(BinarySerialization::CMemoryWriter& writer) const;
    // Reads the block back when whole: the state of the saved name (the
    // starting state when no state has it) is set directly, without
    // handlers or blend (the select comes back with the nodes' records).
    void LoadState(BinarySerialization::CMemoryReader& reader);
    // Restoring a saved machine: the flags as they were, nothing run.
    void RestoreState(int32_t current, bool running)
    {
        m_current = current;
        m_running = running;
    }

private:
    const CBlendTreeFSMDefinition& m_definition;
    int32_t m_current;
    CBlendTreeController& m_controller;
    CAnimNodeSelect* m_select;
    bool m_running = false;
    CBlendTreeSignal m_pending;
};
