#pragma once
// The state handlers of the base system: actions run when a machine enters
// and leaves a state. "The node of the state" is the machine's select child
// for it. Stateless ones are shared singletons (Get); the others belong to
// their state or pairing object.
//
// Threads: the thread that updates the machine's controller.

#include "animation/blendtree/BlendTreeFSMState.h"
#include "animation/blendtree/BlendTreeTimedEvents.h"
#include "script/ScriptObject.h"

// Entry: local time 0, speed = the playback speed. Exit: speed 0.
class CBlendTreeFSMState::OneShotAnimationsDefaultStateHandler final : public GlobalHandler
{
public:
    static OneShotAnimationsDefaultStateHandler* Get();
    void OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
    void OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
};

// The node of the state is a select: entry switches it (at once) to a
// child other than its current one, drawn from the global generator
// (child 0 with fewer than two), then local time 0 and the playback speed.
// Exit: speed 0.
class CBlendTreeFSMState::RandomAnimationsDefaultStateHandler final : public GlobalHandler
{
public:
    static RandomAnimationsDefaultStateHandler* Get();
    void OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
    void OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
};

// Entry: speed = the playback speed. Exit: speed 0.
class CBlendTreeFSMState::BlendNodeHandler final : public GlobalHandler
{
public:
    static BlendNodeHandler* Get();
    void OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
    void OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
};

// Entry: local time 0, then the playback speed. Exit: speed 0.
class CBlendTreeFSMState::BlendNodeWithResetHandler final : public GlobalHandler
{
public:
    static BlendNodeWithResetHandler* Get();
    void OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
    void OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
};

// The controller's skeleton's IK off while the state is current (the
// skeleton's count nests).
class CBlendTreeFSMState::DisableIKDefaultStateHandler final : public GlobalHandler
{
public:
    static DisableIKDefaultStateHandler* Get();
    void OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
    void OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
};

// Entry: the machine of the controller named like the state: its select's
// current child gets speed 1.0, then local time 0. Nothing when no machine
// has the name.
class CBlendTreeFSMState::NestedFsmStateHandler final : public GlobalHandler
{
public:
    static NestedFsmStateHandler* Get();
    void OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
};

// A state's loop-duration timer: entry sets the controller's private value
// PrivateValue to game time + duration and queues itself at that time; its
// firing (CBlendTreeGlobalEvent) raises {LOOP_END, EventId} when due.
// Owned by its state (as a handler it is not shared), never deleted by a
// queue (as a timed event it is).
class BaseDurationHandler final : public CBlendTreeFSMState::Handler, public CBlendTreeGlobalEvent
{
public:
    BaseDurationHandler(uint32_t privateValue, int32_t eventId, float duration)
        : CBlendTreeGlobalEvent(privateValue, eventId), m_duration(duration)
    {
    }
    void OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
    float GetDuration() const { return m_duration; }

private:
    float m_duration;
};

// Entry: plays the animation by name ({PLAY, -1, animation}) on the
// controller of the agent attached to the owner under the attachment name;
// nothing when there is no such agent or it has no controller.
class SynchronizeWithAttachmentHandler final : public CBlendTreeFSMState::Handler
{
public:
    SynchronizeWithAttachmentHandler(const String& attachment, const String& animation)
        : m_attachment(attachment), m_animation(animation)
    {
    }
    void OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;

private:
    String m_attachment;
    String m_animation;
};

// Agent event on entry.
class SignalStateInit final : public CBlendTreeFSMState::Handler
{
public:
    explicit SignalStateInit(const char* text) : m_name(CScriptObject::CreateString(text)) {}
    void OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;

private:
    CScriptObject m_name;
};

// Agent event on exit.
class SignalStateExit final : public CBlendTreeFSMState::Handler
{
public:
    explicit SignalStateExit(const char* text) : m_name(CScriptObject::CreateString(text)) {}
    void OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;

private:
    CScriptObject m_name;
};

// Agent events on entry and on exit.
class SignalState final : public CBlendTreeFSMState::Handler
{
public:
    SignalState(const char* init, const char* exit)
        : m_init(CScriptObject::CreateString(init)), m_exit(CScriptObject::CreateString(exit))
    {
    }
    void OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
    void OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;

private:
    CScriptObject m_init;
    CScriptObject m_exit;
};

// Entry: the node of the state takes the local time of the other state's
// node, clamped to the entered animation's total duration when the entered
// node has a control (unclamped otherwise).
class SynchronizationHandler final : public CBlendTreeFSMState::Handler
{
public:
    explicit SynchronizationHandler(uint32_t other) : m_other(other) {}
    void OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
    uint32_t GetOther() const { return m_other; }

private:
    uint32_t m_other;
};
