#pragma once
// The player's state handlers and signals: weapon states restart their
// weapon machine's animation, states may disable firing, time their
// animation by a private value, play animations on the player's weapon,
// or let the animation drive the player; the left hand's override sends
// agent events when it switches. Shared ones are static singletons (Get).
//
// Threads: the thread that updates the controller.

#include "animation/blendtree/BlendTreeCustomEventHandler.h"
#include "animation/blendtree/BlendTreeFSMState.h"
#include "core/String.h"

#include <cstdint>

class CBlendTreeController;

namespace PlayerHandlers
{
// The player's weapon (secondary: its second one) plays name through its
// controller; nothing without a name, weapon or controller.
void PlayWeaponAnimation(CBlendTreeController& controller, const String& name, bool secondary);

// Entering a weapon's Torso state restarts the current animation of the
// weapon's machine (the machine named like the state) at speed 1.
class WeaponStateHandler final : public CBlendTreeFSMState::GlobalHandler
{
public:
    static WeaponStateHandler* Get();
    void OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
};

// Firing disabled (reason 1) while the state is current.
class CDistableFireHandler final : public CBlendTreeFSMState::GlobalHandler
{
public:
    static CDistableFireHandler* Get();
    void OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
    void OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
};

// On entry: with a private value, the state's animation lasts that many
// seconds; then the weapon plays its animation.
class SpeedHandler final : public CBlendTreeFSMState::Handler
{
public:
    SpeedHandler(int32_t privateValue, const String& weaponAnimation, bool secondary)
        : m_privateValue(privateValue), m_weaponAnimation(weaponAnimation), m_secondary(secondary)
    {
    }
    void OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
    int32_t GetPrivateValue() const { return m_privateValue; }
    const String& GetWeaponAnimation() const { return m_weaponAnimation; }
    bool IsSecondary() const { return m_secondary; }

private:
    int32_t m_privateValue;
    String m_weaponAnimation;
    bool m_secondary;
};

// The animation drives the player (control flag 0x10) and gives the root
// motion while the state is current; as a custom slot, its end is
// reported ("CustomAnimationFinished").
class DynamicHandler final : public CBlendTreeFSMState::GlobalHandler
{
public:
    static DynamicHandler* Get();
    void OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
    void OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
};

class AnimationSlotHandler final : public CBlendTreeFSMState::GlobalHandler
{
public:
    static AnimationSlotHandler* Get();
    void OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
    void OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
};

// A transition that plays an animation on the player's weapon.
class WeaponAnimationSignal final : public CBlendTreeFSMState::Signal
{
public:
    WeaponAnimationSignal(const String& animation, bool secondary) : m_animation(animation), m_secondary(secondary) {}
    void Fire(CBlendTreeFSM& machine) override;

private:
    String m_animation;
    bool m_secondary;
};

// An agent event (GAMEPLAY) with a text when the left hand switches.
class SignalEvent final : public CBlendTreeCustomEventHandlerDefinition::Signal
{
public:
    explicit SignalEvent(const String& text) : m_text(text) {}
    void Fire(CBlendTreeCustomEventHandler& handler) override;

private:
    String m_text;
};
} // namespace PlayerHandlers
