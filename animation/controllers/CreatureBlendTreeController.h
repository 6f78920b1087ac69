#pragma once
// The creature family: the blend-tree definition and controller shared by
// every non-player creature (the NPC and flyer kinds derive from them).
//
// A creature's tree is two nested machines: "Root", whose state "Default"
// runs "AnimSets", whose states are the creature's animation sets, each a
// machine of its own with a default node (movement, override or several
// poses), special states and transitions; custom animation slots live on
// Root. Scripts switch sets by name (a request the set machine keeps
// pending until a transition takes it).
//
// A creature also carries one look-at chain (index 0: every look-at
// operation takes a chain index; other indices do nothing), inert until
// InitializeLookAt registers it at a bone of the skeleton.
//
// Threads: the thread that updates agents and runs scripts.

#include "animation/blendtree/BlendTreeController.h"
#include "animation/blendtree/BlendTreeControllerDefinition.h"
#include "animation/controllers/AnimTransformLookAtIk.h"

#include <cstdint>
#include <vector>

class CAnimNodeAnimationDefinition;

class CCreatureBlendTreeControllerDefinition : public CBlendTreeControllerDefinition
{
public:
    using CBlendTreeControllerDefinition::CBlendTreeControllerDefinition;

    // False without a table "AnimationSets"; else Root, AnimSets, one
    // machine per set, the default set, the transitions between sets, the
    // "Common" states and the custom slots.
    bool ReadDefinitionInternal(const CScriptObject& table, CDefinitionContext& context) override;
    // Caches the indices of "Root" and "AnimSets".
    bool PostLoad(const CScriptObject& table) override;
    // The handlers a state table asks for ("IsFirePose", "CustomFlags",
    // "TurnRate", "Dynamic" with its control keys, "LookAtEnabled" false).
    void InternalReadAnimation(const CScriptObject& state, CBlendTreeFSMState::Handler*& handler) override;
    CBlendTreeFSMState::Handler* GetCustomAnimationSlotHandler() override;

    // The kind's movement node of a set's default state: adds the state
    // (name, node, handler) to fsm as its default and returns the node, or
    // null (the handler then released). top: the set's top machine.
    virtual CAnimNodeDefinition* ReadMovementNode(const CScriptObject& movement, const String& stateName,
                                                  CBlendTreeFSMDefinition& fsm, bool mainLayer,
                                                  CBlendTreeFSMState::Handler* handler,
                                                  CBlendTreeFSMDefinition* top) = 0;

    int32_t GetRootIndex() const { return m_rootIndex; }
    int32_t GetAnimSetsIndex() const { return m_animSetsIndex; }

    // The default blend of set transitions and multi-state poses.
    static constexpr float kSetBlend = 0.25f;

protected:
    // The set's machine (named setName over a new select): its "Default"
    // node, its "Special" states and their transitions; handler gathers
    // what the caller's state of this set runs (attachment sync).
    CBlendTreeFSMDefinition* ReadAnimationSelection(const String& setName, const CScriptObject& set,
                                                    CDefinitionContext& context,
                                                    CBlendTreeFSMState::Handler*& handler, bool mainLayer,
                                                    CBlendTreeFSMDefinition* top);
    // The default node's state stateName in fsm; null (no state) when the
    // table has none of "Movement", "Override", "MultiStates".
    CAnimNodeDefinition* ReadAnimationSetDefaultNode(const String& setName, const CScriptObject& set,
                                                     const String& stateName, CBlendTreeFSMDefinition& fsm,
                                                     CDefinitionContext& context, bool mainLayer,
                                                     CBlendTreeFSMDefinition* top);
    // One "Transitions" entry from set a to set b of the AnimSets machine.
    void ReadAnimationSetTransition(CBlendTreeFSMDefinition& sets, const CScriptObject& value, uint32_t from,
                                    uint32_t to, const String& a, const String& b);
    // A leaf of folder + name on the prototype skeleton, with the next
    // named index.
    CAnimNodeAnimationDefinition* NewAnimation(const String& name, bool loop);

    int32_t m_rootIndex = -1;
    int32_t m_animSetsIndex = -1;
};

class CCreatureBlendTreeController : public CBlendTreeController
{
public:
    // definition: a creature definition (others leave the set operations
    // without machines).
    CCreatureBlendTreeController(int32_t owner, CBlendTreeControllerDefinition& definition, CAnimationSystem& system);
    // Detaches the look-at chain from the skeleton first.
    ~CCreatureBlendTreeController() override;

    // Base Init, then the Root and AnimSets machines cached.
    bool Init(CAnimAnimatedSkeleton& skeleton, int32_t entityId) override;
    bool NeedsUpdate() const override { return true; }
    // {SET_ANIMSET, name} to the set machine only, kept pending when no
    // transition takes it; whether one did.
    bool SetAnimationSet(const String& name) override;
    String GetCurrentAnimationSet() const override;
    // Root's states, then the machines nested in the current set's state;
    // the first state of that name must show an animation node.
    bool GetAnimationTransposition(const String& name, Vec3& out) override;
    CCreatureBlendTreeController* AsCreatureController() override { return this; }
    // The kind's movement value (NPC: the movement vector's length).
    virtual float GetLocomotionValue() const = 0;

    // ---- The look-at chain (chain 0; other chains do nothing)

    // Nothing when the skeleton lacks bone: else the reference bone is its
    // parent (itself at the root), cone and eye offset stored, the chain
    // (re)registered at bone.
    void InitializeLookAt(int32_t chain, const String& bone, const Vec3& eyeOffset, float coneAngle);
    void SetLookAtTarget(int32_t chain, const Vec3& target);
    // Clearing the script bit (4) drops the weight to 0 at once.
    void SetLookAtFlags(int32_t chain, bool on, uint32_t bits);
    void SetLookAtLimits(int32_t chain, const float angles[4]);
    void SetLookAtEyeOffset(int32_t chain, const Vec3& eyeOffset);
    CAnimTransformLookAtIk& GetLookAt() { return m_lookAt; }
    const CAnimTransformLookAtIk& GetLookAt() const { return m_lookAt; }

    // The saved state: the look-at block, then the base controller's.
    void SaveState(BinarySerialization::CMemoryWriter& writer) const override;
    void LoadState(BinarySerialization::CMemoryReader& reader) override;

    // The saved look-at block (count 1, then the chain: target, weight,
    // rate, reference bone (u16), flags, range limits on), and its reading:
    // at most one chain is read, the rest of the block skipped; a reference
    // bone outside the rig keeps the present one. False (the reader's
    // error set, nothing changed) when no block begins there or a chain is
    // cut short.
    void SaveLookAt(BinarySerialization::CMemoryWriter& writer) const;
    bool LoadLookAt(BinarySerialization::CMemoryReader& reader);

    CBlendTreeFSM* GetRootFSM() const { return m_root; }
    CBlendTreeFSM* GetAnimSetsFSM() const { return m_animSets; }

private:
    CBlendTreeFSM* m_root = nullptr;
    CBlendTreeFSM* m_animSets = nullptr;
    CAnimTransformLookAtIk m_lookAt;
};
