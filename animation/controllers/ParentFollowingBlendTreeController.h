#pragma once
// The shared core of the attachment and wings kinds: blend trees that read
// named animation sets (each set's "Movement" a speed-only locomotion node
// on master weight 0) and take that weight every frame from a parent
// agent's creature controller, so they move at their parent's speed.
//
// A table: "AnimationSets" (required: set name -> set table with
// "Movement" (required), "DefaultNodeAnimations" and "Special") and
// "DefaultAnimationSet" (the default state of "Root"; "Default" without
// the key). The parent is the owner's script object's "qm_Parent", by its
// "qm_ID", read once at Init.
//
// Threads: the thread that updates agents and runs scripts.

#include "animation/blendtree/BlendTreeController.h"
#include "animation/blendtree/BlendTreeControllerDefinition.h"

#include <cstdint>
#include <vector>

class CBlendTreeFSM;

class CParentFollowingBlendTreeControllerDefinition : public CBlendTreeControllerDefinition
{
public:
    using CBlendTreeControllerDefinition::CBlendTreeControllerDefinition;

    // False (nothing built) without a table "AnimationSets", when a set is
    // not a table or has no usable "Movement", or without a prototype
    // skeleton. Else "Root" over one nested machine per set.
    bool ReadDefinitionInternal(const CScriptObject& table, CDefinitionContext& context) override;
    // Finds "Root".
    bool PostLoad(const CScriptObject& table) override;

    // The identifier of "Root" (-1 before PostLoad).
    int32_t GetRootIndex() const { return m_rootIndex; }

protected:
    // Called once "Root" holds every set (setStates: their states in
    // iteration order). Base: nothing.
    virtual void AddSetTransitions(CBlendTreeFSMDefinition& root, const std::vector<uint32_t>& setStates) {}

private:
    int32_t m_rootIndex = -1;
};

class CParentFollowingBlendTreeController : public CBlendTreeController
{
public:
    using CBlendTreeController::CBlendTreeController;

    // Base Init; keeps "Root" and reads the parent's id from the owner's
    // script object (left as it is without "qm_Parent").
    bool Init(CAnimAnimatedSkeleton& skeleton, int32_t entityId) override;
    // Replaces the base update: master weight 0 = the parent's creature
    // controller's locomotion value; nothing without a parent agent or
    // when its controller is not a creature's (the weight keeps its value).
    void Update() override;
    bool NeedsUpdate() const override { return true; }
    uint32_t GetMasterWeightCount() const override { return 1; }

    int32_t GetParentAgentId() const { return m_parentAgentId; }
    void SetParentAgentId(int32_t id) { m_parentAgentId = id; }
    // The "Root" machine (owned by the controller); null before Init.
    CBlendTreeFSM* GetRootFSM() const { return m_root; }

protected:
    int32_t m_parentAgentId = -1;

private:
    CBlendTreeFSM* m_root = nullptr;
};
