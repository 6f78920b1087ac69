#pragma once
// The weapon kind: a first-person weapon's tree of levels, modes and
// animations, played by name by the player's controller.
//
// A level table: "Animations" (states), "Modes" (mode name -> mode table),
// "DefaultState", "Blend" (0.25), "DefaultTransitions" and "Override" (one
// level or an array of levels laid over it). Level machines are "Base",
// then "Level<n>" by a counter every override advances; levels nested in
// a nested level count on from that level's copy of the counter, so two
// machines may bear one name (lookups then find one of them). A mode is a
// state of its level's machine whose node is the mode's own machine (with
// its overrides, which advance the level's counter); entering the mode
// restarts the animation that machine is on, and the mode's starting
// state replays itself on PLAY of its own name. Unlike the simplified
// kind no play-by-name transitions are made and there is no custom slot.
// The private values "FireReload" and "ClipReload" (1024) exist before
// any state is read.
//
// Threads: the thread that updates agents and runs scripts.

#include "animation/blendtree/BlendTreeController.h"
#include "animation/blendtree/BlendTreeControllerDefinition.h"

#include <cstdint>

class CBlendTreeFSM;

class CWeaponBlendTreeControllerDefinition final : public CBlendTreeControllerDefinition
{
public:
    static constexpr float kDefaultBlend = 0.25f;
    static constexpr float kReloadValue = 1024.0f;

    using CBlendTreeControllerDefinition::CBlendTreeControllerDefinition;

    // The private values, then level 0; false when it has neither
    // "Animations" nor "Modes", or without a prototype skeleton.
    bool ReadDefinitionInternal(const CScriptObject& table, CDefinitionContext& context) override;
    // Finds "Base".
    bool PostLoad(const CScriptObject& table) override;

    // One level (machine named from counter) with its modes and overrides;
    // null when the table has neither "Animations" nor "Modes".
    CAnimNodeDefinition* ReadWeaponLevel(const CScriptObject& table, CDefinitionContext& context, uint32_t& counter);
    // The mode as a state of parent (nothing without "Animations").
    void ReadWeaponMode(const String& name, const CScriptObject& table, CDefinitionContext& context,
                        CBlendTreeFSMDefinition& parent, uint32_t& counter);

    int32_t GetMainFsmIndex() const { return m_mainFsm; }

private:
    // result wrapped in one override node per level "Override" gives; each
    // advances counter, and is read with its own copy of it.
    CAnimNodeDefinition* ReadOverrides(const CScriptObject& table, CDefinitionContext& context,
                                       CAnimNodeDefinition* result, uint32_t& counter);

    int32_t m_mainFsm = -1;
};

class CWeaponBlendTreeController final : public CBlendTreeController
{
public:
    using CBlendTreeController::CBlendTreeController;

    // The base Init; keeps the "Base" machine.
    bool Init(CAnimAnimatedSkeleton& skeleton, int32_t entityId) override;
    CBlendTreeFSM* GetMainFsm() const { return m_mainFsm; }

private:
    CBlendTreeFSM* m_mainFsm = nullptr;
};
