#pragma once
// The animated-system kind: the simplified kind for the blend tree of an
// animated physics system (doors, lifts, set pieces). It keeps the list of
// the (machine, state) pairs that are away from their machine's default
// state, so the system that owns it knows whether an animation still
// runs: the owner hears "enabled" when the list gains its first key and
// "disabled" when it loses its last.
//
// A key is the machine's identifier x 65536 + the state's index. A state
// read from a table adds its key on entry and removes it on exit (the
// default state neither); a non-looping one (no "Loop" true) also removes
// it when its animation ends, through an ANIM_FINISHED self-transition on
// its named index. The custom animation slot reports the same way. String
// states (no table) are not tracked.
//
// The owner link is set by whoever made the controller for a system (the
// physics system's binding, through the program's adapter); without one
// the notifications are skipped. NeedsUpdate stays false: the owner does
// not call Update.
//
// Threads: the thread that updates agents and physics systems.

#include "animation/controllers/SimplifiedBlendTreeController.h"

#include <cstdint>
#include <vector>

class IAnimatedSystemOwner;

class CAnimatedSystemBlendTreeControllerDefinition final : public CSimplifiedBlendTreeControllerDefinition
{
public:
    // Entry and exit of a tracked state (shared, never deleted).
    class CustomAnimationHandler;
    // The end of a tracked one-shot state or of a custom animation
    // (shared, never deleted).
    class CustomAnimationEndSignal;

    using CSimplifiedBlendTreeControllerDefinition::CSimplifiedBlendTreeControllerDefinition;

    // Every state read from a table gets the tracking handler.
    void InternalReadAnimation(const CScriptObject& state, CBlendTreeFSMState::Handler*& handler) override;
    CBlendTreeFSMState::Handler* GetCustomAnimationSlotHandler() override;
    CBlendTreeFSMState::Signal* GetCustomAnimationSlotSignal() override;
    // The end transition of a non-default, non-looping state with a named
    // animation: a self-transition on its ANIM_FINISHED firing the end
    // signal (joined to the signal of a self-transition the script gave on
    // that key; nothing when the script's leads elsewhere).
    void InternalReadTransitions(const String& stateName, const CScriptObject& state, CBlendTreeFSMDefinition& fsm,
                                 float blend) override;
};

class CAnimatedSystemBlendTreeController final : public CSimplifiedBlendTreeController
{
public:
    CAnimatedSystemBlendTreeController(int32_t owner, CBlendTreeControllerDefinition& definition,
                                       CAnimationSystem& system);

    static constexpr uint32_t Key(uint32_t machine, uint32_t state) { return machine * 65536u | state; }

    // Adds the key unless present (the owner enabled when the list was
    // empty); its position in the list.
    uint32_t AddActiveAnimation(uint32_t machine, uint32_t state);
    // Removes the key when present (later keys move down); the owner
    // disabled when that emptied the list.
    void RemoveActiveAnimation(uint32_t machine, uint32_t state);

    // Its block (the active keys as a u32 array), then the base state.
    void SaveState(BinarySerialization::CMemoryWriter& writer) const override;
    // The keys back (the owner enabled when there are any), then the base
    // state. A damaged block leaves the list as it was.
    void LoadState(BinarySerialization::CMemoryReader& reader) override;

    // The owner (not owned; must outlive the controller or be reset to
    // null first); null: none.
    void SetSystemLink(IAnimatedSystemOwner* owner) { m_systemLink = owner; }
    IAnimatedSystemOwner* GetSystemLink() const { return m_systemLink; }
    const std::vector<uint32_t>& GetActiveAnimations() const { return m_activeAnimations; }

private:
    std::vector<uint32_t> m_activeAnimations;
    IAnimatedSystemOwner* m_systemLink = nullptr;
};
