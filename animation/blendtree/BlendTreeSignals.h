#pragma once
// The transition signals of the base system: actions run right after a
// machine took a transition, so "the current node" is the node of the state
// just entered (the machine's select child). Stateless ones are shared
// singletons (Get); the others are owned by their transition or pairing.
//
// Threads: the thread that updates the machine's controller.

#include "animation/blendtree/BlendTreeFSMState.h"
#include "script/ScriptObject.h"

// Agent event with the text (held as a script string from construction).
class CBlendTreeFSMState::SimpleScriptEventSignal final : public Signal
{
public:
    explicit SimpleScriptEventSignal(const char* text) : m_name(CScriptObject::CreateString(text)) {}
    void Fire(CBlendTreeFSM& machine) override;

private:
    CScriptObject m_name;
};

// Raises the event on the machine's controller (every active machine, this
// one in its new state included, then every active handler).
class CBlendTreeFSMState::AnimationEventSignal final : public Signal
{
public:
    explicit AnimationEventSignal(const CBlendTreeSignal& event) : m_event(event) {}
    void Fire(CBlendTreeFSM& machine) override;
    const CBlendTreeSignal& GetEvent() const { return m_event; }

private:
    CBlendTreeSignal m_event;
};

// The current node takes the local time of the source state's node.
class CBlendTreeFSMState::StateSynchronizeSignal final : public Signal
{
public:
    explicit StateSynchronizeSignal(uint32_t source) : m_source(source) {}
    void Fire(CBlendTreeFSM& machine) override;
    uint32_t GetSource() const { return m_source; }

private:
    uint32_t m_source;
};

// The current node's progress becomes 1 - the source node's progress.
class CBlendTreeFSMState::StateSynchronizeInvertedSignal final : public Signal
{
public:
    explicit StateSynchronizeInvertedSignal(uint32_t source) : m_source(source) {}
    void Fire(CBlendTreeFSM& machine) override;
    uint32_t GetSource() const { return m_source; }

private:
    uint32_t m_source;
};

class CBlendTreeFSMState::SnapToSignal final : public Signal
{
public:
    explicit SnapToSignal(float progress) : m_progress(progress) {}
    void Fire(CBlendTreeFSM& machine) override;
    float GetProgress() const { return m_progress; }

private:
    float m_progress;
};

// Progress 1.0 (shared).
class CBlendTreeFSMState::SnapToEndSignal final : public GlobalSignal
{
public:
    static SnapToEndSignal* Get();
    void Fire(CBlendTreeFSM& machine) override;
};

// Speed 0 (shared).
class CBlendTreeFSMState::FreezeAnimationSignal final : public GlobalSignal
{
public:
    static FreezeAnimationSignal* Get();
    void Fire(CBlendTreeFSM& machine) override;
};

// Speed = the controller's playback speed (shared).
class CBlendTreeFSMState::RunAnimationSignal final : public GlobalSignal
{
public:
    static RunAnimationSignal* Get();
    void Fire(CBlendTreeFSM& machine) override;
};

// The current state's handler OnExit then OnEnter, when it has one
// (shared; the loop-renew self-transitions).
class CBlendTreeFSMState::StateReInitSignal final : public GlobalSignal
{
public:
    static StateReInitSignal* Get();
    void Fire(CBlendTreeFSM& machine) override;
};

// Local time 0, then speed = the playback speed (shared).
class CBlendTreeFSMState::StateRestartSignal final : public GlobalSignal
{
public:
    static StateRestartSignal* Get();
    void Fire(CBlendTreeFSM& machine) override;
};
