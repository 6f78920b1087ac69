#pragma once
// CAnimNode: a node of a skeleton's blend tree. Leaves play animations
// (AnimNodeAnimation.h); inner nodes mix their children (blend, override,
// select). Each node holds its weight source (AnimNodeWeight.h) and the
// weight the last weight pass computed for it (0: inactive).
//
// Each step of a skeleton whose tree is active: UpdateTransitions(dt) on
// every transition node in registration order; the motion scale and the
// root's bone weights reset to 1; the root's child gets UpdateWeights(1,
// bone weights, motion scale) and passes weights down; the kit steps the
// active controls. An inner node skips its subtree when its parent weight
// and its own computed weight are both 0: an inactive subtree costs one
// comparison, one that has just become inactive gets one last pass that
// sets its weights to 0.
//
// Ownership: every node registers with its skeleton when built (the
// constructors do it): the skeleton's node list owns and deletes it with
// the skeleton; nodes never delete their children. The skeleton must
// outlive its nodes (it does: it deletes them). Threads: the thread that
// steps the world and runs scripts.

#include "animation/nodes/AnimNodeWeight.h"
#include "core/String.h"

#include <cstdint>

class CAnimAnimatedSkeleton;
class CAnimNodeAnimation;
class CAnimNodeDefinition;
namespace BinarySerialization
{
class CMemoryReader;
class CMemoryWriter;
} // namespace BinarySerialization

class CAnimNode
{
public:
    // Registers the node with skeleton as a plain node. definition: the
    // weight source is copied from it; null (a script's node): weight 1,
    // fixed.
    CAnimNode(CAnimAnimatedSkeleton& skeleton, const CAnimNodeDefinition* definition);
    virtual ~CAnimNode() = default;
    CAnimNode(const CAnimNode&) = delete;
    CAnimNode& operator=(const CAnimNode&) = delete;

    // ---- The operations every kind may redefine (base: nothing, 0, null)

    virtual void UpdateTransitions(float dt) {}
    // Computed weight 0 (kinds also stop what they play).
    virtual void Deactivate() { m_computedWeight = 0.0f; }
    // boneWeights: one per bone of the skeleton, in bone order (the
    // caller's; a node passes its own arrays down). motionScale: the
    // skeleton's root-motion factor, which override nodes add to.
    virtual void UpdateWeights(float parentWeight, const float* boneWeights, float& motionScale) {}
    virtual int32_t GetChildrenCount() const { return 0; }
    // Null outside the children.
    virtual CAnimNode* GetChildren(int32_t index) const { return nullptr; }
    virtual String GetDescription() const;
    virtual String GetName() const;
    virtual void RecursiveOverrideSpeed(float speed) {}
    virtual void SetLocalTime(float time) {}
    virtual float GetLocalTime() const { return 0.0f; }
    virtual void SetProgress(float fraction) {}
    virtual float GetProgress() const { return 0.0f; }
    virtual void SetSpeed(float speed) { RecursiveOverrideSpeed(speed); }
    virtual float GetSpeed() const { return 0.0f; }
    // Where the speed lives; the base's is one shared float (0 unless a
    // caller wrote it).
    virtual float* GetSpeedPointer();
    virtual CAnimNodeAnimation* AsAnimationNode() { return nullptr; }
    // A hash of the tree's shape and present state (base: 0). Written with
    // saved state; nobody compares it on loading.
    virtual uint32_t GetStructureHash() const { return 0; }
    // The node's record in saved blend-tree state (AnimNodeState.cpp), and
    // its subtree's. Base: the base record alone (the fixed weight or -1,
    // the structure hash).
    virtual void SaveState(BinarySerialization::CMemoryWriter& writer) const;
    // Reads the record at the reader's position and leaves the reader
    // after it. What a record holds is applied only when it was read
    // whole; a damaged record leaves the node as it was (the reader's
    // error flag tells). Children are matched by their definition's hash.
    virtual void LoadState(BinarySerialization::CMemoryReader& reader);

    // ---- Weight

    // The node's weight before the parent's applies. A fixed weight is read
    // here: every node of an active subtree asks once a pass.
    float GetWeight() const { return m_weight.mode == WEIGHT_FIXED ? m_weight.GetFixedWeight() : GetMasterWeight(); }
    float GetComputedWeight() const { return m_computedWeight; }
    const SAnimNodeWeight& GetWeightSource() const { return m_weight; }
    void SetWeight(float weight) { m_weight.SetWeight(weight); }
    void SetMasterWeight(int32_t index) { m_weight.SetMasterWeight(index); }
    void SetMasterWeightRemapped(int32_t index, float lo, float peak, float hi)
    {
        m_weight.SetMasterWeightRemapped(index, lo, peak, hi);
    }
    void SetMasterWeightRemapped4(int32_t index, float a, float b, float c, float d)
    {
        m_weight.SetMasterWeightRemapped4(index, a, b, c, d);
    }
    // The weight value read as an index (what the scripts' getter answers).
    uint32_t GetMasterWeightIndex() const { return m_weight.value; }

    CAnimAnimatedSkeleton& GetSkeleton() const { return m_skeleton; }
    const CAnimNodeDefinition* GetDefinition() const { return m_definition; }

protected:
    // GetWeight in the master modes, from the skeleton's master weights.
    float GetMasterWeight() const;
    // The base record every kind writes last inside its own block; Load
    // applies a saved fixed weight (-1: the weight source stays).
    void SaveBaseRecord(BinarySerialization::CMemoryWriter& writer) const;
    bool LoadBaseRecord(BinarySerialization::CMemoryReader& reader);

    float m_computedWeight = 0.0f;
    CAnimAnimatedSkeleton& m_skeleton;
    const CAnimNodeDefinition* m_definition;
    SAnimNodeWeight m_weight;
};
