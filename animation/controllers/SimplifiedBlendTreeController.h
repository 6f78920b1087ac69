#pragma once
// The simplified kind: a blend tree read as layers ("levels") of state
// machines whose states are plain animations, every state playable by
// name from every state. Machines in levels (props, doors, lifts) use it;
// the cutscene, animated-system and stationary-gun kinds build on it.
//
// A level table: "Animations" (required: state name -> state value, as the
// base readers take it), "DefaultState", "Blend" (transition blend, 0.25)
// and "Override" (one level table or an array of them laid over this
// one, each with its own bone masks). Level 0's machine is "Base", level
// n's "Level<n>"; the k-th element of an "Override" array sits k levels
// above its parent, so nested overrides can give two machines one name
// (lookups then find one of them; nothing breaks). Every level's machine
// is top-level and running from the start, so play-by-name requests reach
// all of them. "Base" carries the custom animation slot.
//
// Threads: the thread that updates agents and runs scripts.

#include "animation/blendtree/BlendTreeController.h"
#include "animation/blendtree/BlendTreeControllerDefinition.h"

#include <cstdint>

class CBlendTreeFSM;

class CSimplifiedBlendTreeControllerDefinition : public CBlendTreeControllerDefinition
{
public:
    static constexpr float kDefaultBlend = 0.25f;

    using CBlendTreeControllerDefinition::CBlendTreeControllerDefinition;

    // The root is level 0 of table; false when it has no "Animations" or
    // there is no prototype skeleton to read animations against.
    bool ReadDefinitionInternal(const CScriptObject& table, CDefinitionContext& context) override;
    // Finds "Base".
    bool PostLoad(const CScriptObject& table) override;

    // One level and, through "Override", the levels above it: the level's
    // select node wrapped in one override node per nested level read.
    // Null (nothing built) when the table has no "Animations".
    CAnimNodeDefinition* ReadLevel(const CScriptObject& table, CDefinitionContext& context, uint32_t level);

    // Called for every state of a level after the state's own transitions
    // were read, before the play-by-name ones. Base: nothing.
    virtual void InternalReadTransitions(const String& stateName, const CScriptObject& state,
                                         CBlendTreeFSMDefinition& fsm, float blend)
    {
    }

    // The identifier of "Base" (-1 before PostLoad).
    int32_t GetMainFsmIndex() const { return m_mainFsm; }

private:
    int32_t m_mainFsm = -1;
};

class CSimplifiedBlendTreeController : public CBlendTreeController
{
public:
    using CBlendTreeController::CBlendTreeController;

    // The base Init; keeps the "Base" machine.
    bool Init(CAnimAnimatedSkeleton& skeleton, int32_t entityId) override;

    // The "Base" machine (owned by the controller); null before Init.
    CBlendTreeFSM* GetMainFsm() const { return m_mainFsm; }

private:
    CBlendTreeFSM* m_mainFsm = nullptr;
};
