#pragma once
// The level creatures' blend tree, until the blend-tree factory reads it
// from the creature's script table: one machine "Root" over a select of
// three leaves of the clips in the "animations" folder beside the rig:
// "idle" (looping, the default state), "walk" (looping) and "aim" (played
// once from its start, back to idle when it ends). Every state plays every
// other by name (PLAY), and STOP of a state returns to idle.
//
// Threads: main thread (the creatures' making).

#include "animation/blendtree/BlendTreeControllerDefinition.h"

class CCreatureControllerDefinition final : public CBlendTreeControllerDefinition
{
public:
    using CBlendTreeControllerDefinition::CBlendTreeControllerDefinition;

    // The states' names, in state order.
    static constexpr const char* kStates[3] = {"idle", "walk", "aim"};

    // Builds the tree from the rig path's folder (Load's skeleton name).
    bool ReadDefinitionInternal(const CScriptObject& table, CDefinitionContext& context) override;
};
