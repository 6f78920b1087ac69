#pragma once
// The state handlers a creature's definition attaches to its states: they
// reach the controller through the machine, the owner agent (its
// behaviour, its script object, its agent events) through the controller.
// Shared ones are static singletons (Get) nobody deletes.
//
// Threads: the thread that updates the controller.

#include "animation/blendtree/BlendTreeFSMState.h"
#include "core/String.h"

#include <cstdint>

class CBlendTreeController;
class IAnimationAgent;

namespace CreatureHandlers
{
// The control flags handed to the behaviour while the animation drives it.
enum EControlFlags : uint32_t
{
    CONTROL_TURN_RATE = 1,
    CONTROL_Z = 2,
    CONTROL_TURN = 4,
    CONTROL_REPORT_COLLISIONS = 8,
    CONTROL_KEYFRAMED = 0x10,
    CONTROL_NO_COLLISION_DETECTION = 0x20,
    CONTROL_CUSTOM_SLOT = 0x80,
    // What a custom animation slot asks: 182.
    CONTROL_ANIMATION_SLOT = CONTROL_CUSTOM_SLOT | CONTROL_NO_COLLISION_DETECTION | CONTROL_KEYFRAMED | CONTROL_TURN |
                             CONTROL_Z,
};
static_assert(CONTROL_ANIMATION_SLOT == 182, "the animation slot's control flags");

// The owner agent of the machine's controller; null when none.
IAnimationAgent* OwnerAgent(CBlendTreeFSM& machine);

// The behaviour's turn rate scaled while the state is current.
class TurnHandler final : public CBlendTreeFSMState::Handler
{
public:
    explicit TurnHandler(float rate) : m_rate(rate) {}
    void OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
    void OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
    float GetRate() const { return m_rate; }

private:
    float m_rate;
};

// The animation drives the agent under the flags while the state is
// current.
class DynamicHandler final : public CBlendTreeFSMState::Handler
{
public:
    explicit DynamicHandler(uint32_t flags) : m_flags(flags) {}
    void OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
    void OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
    uint32_t GetFlags() const { return m_flags; }

private:
    uint32_t m_flags;
};

// The state's animation forbids looking at: the look-at chain's animation
// flag is cleared while it is current.
class LookAtHandler final : public CBlendTreeFSMState::GlobalHandler
{
public:
    static LookAtHandler* Get();
    void OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
    void OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
};

// A custom animation slot: the animation drives the agent (182) and gives
// the root motion.
class AnimationSlotHandler final : public CBlendTreeFSMState::GlobalHandler
{
public:
    static AnimationSlotHandler* Get();
    void OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
    void OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
};

// Entering an animation set switches the attachment registered under a
// name to a set of its own.
class SynchronizeAnimsetWithAttachmentHandler final : public CBlendTreeFSMState::Handler
{
public:
    SynchronizeAnimsetWithAttachmentHandler(const String& attachment, const String& set)
        : m_attachment(attachment), m_set(set)
    {
    }
    void OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;

private:
    String m_attachment;
    String m_set;
};

// Agent events (GAMEPLAY) with texts on entry and exit; an empty text
// sends nothing.
class CustomHandler final : public CBlendTreeFSMState::Handler
{
public:
    CustomHandler(const String& enter, const String& exit)
        : m_fireOnEnter(!enter.IsEmpty()), m_fireOnExit(!exit.IsEmpty()), m_enter(enter), m_exit(exit)
    {
    }
    void OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
    void OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;

private:
    bool m_fireOnEnter;
    bool m_fireOnExit;
    String m_enter;
    String m_exit;
};

// FIREPOSE true on entry, false on exit.
class CustomHandlerFirePose final : public CBlendTreeFSMState::GlobalHandler
{
public:
    static CustomHandlerFirePose* Get();
    void OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
    void OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
};

// The script agent's "SetPrivateVal"(flags, true) on entry, false on exit.
class CustomHandlerPosePrivateFlag final : public CBlendTreeFSMState::Handler
{
public:
    explicit CustomHandlerPosePrivateFlag(const String& flags) : m_flags(flags) {}
    void OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
    void OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;

private:
    String m_flags;
};
} // namespace CreatureHandlers
