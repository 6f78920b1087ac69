#pragma once
// The attachment kind: an agent carried by a parent (a shield, a rider's
// mount) whose animation sets follow the parent's speed. Unlike the wings
// kind, scripts switch its sets by name ({SET_ANIMSET, name} from every
// set to every other, 0.25 s) and play custom animations on "Root"; its
// parent's id is saved with it.
//
// Threads: the thread that updates agents and runs scripts.

#include "animation/controllers/ParentFollowingBlendTreeController.h"

class CAttachmentBlendTreeControllerDefinition : public CParentFollowingBlendTreeControllerDefinition
{
public:
    static constexpr float kSetBlend = 0.25f;

    using CParentFollowingBlendTreeControllerDefinition::CParentFollowingBlendTreeControllerDefinition;

protected:
    // The set-to-set transitions, then the custom slot on root.
    void AddSetTransitions(CBlendTreeFSMDefinition& root, const std::vector<uint32_t>& setStates) override;
};

class CAttachmentBlendTreeController : public CParentFollowingBlendTreeController
{
public:
    using CParentFollowingBlendTreeController::CParentFollowingBlendTreeController;

    // Its own block (the parent's id as a u32) ahead of the base state; a
    // missing or damaged block keeps the present id.
    void SaveState(BinarySerialization::CMemoryWriter& writer) const override;
    void LoadState(BinarySerialization::CMemoryReader& reader) override;
};
