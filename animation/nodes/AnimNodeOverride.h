#pragma once
// CAnimNodeOverride: lays an override input over a base input bone by bone.
// With b the current balance and m the per-bone mask, bone i passes
// (1 - m[i] b) of its weight to the base input and m[i] b to the override
// input; at balance 0 the override input gets weight 0 (and so releases
// its controls). The balance moves toward its target at a rate in balance
// units per second in the transition pass, or jumps to it (SetBalance with
// time 0, Deactivate). Each weight pass adds (base weight of bone 0) x
// (computed weight) to the skeleton's motion scale.
//
// Inputs are not owned; a node made from a definition whose input is
// missing passes nothing to it. The per-bone arrays are kept between
// passes. Threads: as every node.

#include "animation/nodes/AnimNode.h"
#include "core/DynArray.h"
#include "core/Memory.h"

class CAnimNodeOverrideDefinition;

class CAnimNodeOverride final : public CAnimNode
{
public:
    using TBoneArray = TDynArray<float, TaggedAllocator<MEMTAG_ANIMATION>>;

    // From a definition: its weight source, mask and balance (also the
    // target), rate 0.
    CAnimNodeOverride(CAnimAnimatedSkeleton& skeleton, const CAnimNodeOverrideDefinition& definition,
                      CAnimNode* baseInput, CAnimNode* overrideInput);
    // A script's node: weight 1, mask 0, balance and target 1, rate 0. Null
    // when either input is null (nothing is made).
    static CAnimNodeOverride* Create(CAnimAnimatedSkeleton& skeleton, CAnimNode* baseInput, CAnimNode* overrideInput);

    // Replaces the base input; a null input is refused (false).
    bool SetInput(CAnimNode* baseInput);
    // target: the balance to reach; time 0 jumps there (the rate stays),
    // else the rate becomes 1 / time balance units per second.
    void SetBalance(float target, float time);
    float GetBalance() const { return m_balance; }
    float GetTargetBalance() const { return m_targetBalance; }
    // The mask of the first bone of exactly that name; nothing for a name
    // that is no bone.
    void OverrideBone(const char* boneName, float value);
    // The same for the bone and every bone below it.
    void OverrideBoneHierarchy(const char* boneName, float value);
    // The first bone of that name, -1 when none.
    int32_t FindBoneIndex(const char* boneName) const;
    const TBoneArray& GetMask() const { return m_mask; }
    const TBoneArray& GetBaseWeights() const { return m_baseWeights; }
    const TBoneArray& GetOverrideWeights() const { return m_overrideWeights; }

    void UpdateTransitions(float dt) override;
    void Deactivate() override;
    void UpdateWeights(float parentWeight, const float* boneWeights, float& motionScale) override;
    int32_t GetChildrenCount() const override { return 2; }
    CAnimNode* GetChildren(int32_t index) const override { return index == 0 ? m_base : m_override; }
    String GetDescription() const override;
    String GetName() const override { return String("Override"); }
    void RecursiveOverrideSpeed(float speed) override;
    uint32_t GetStructureHash() const override;
    void SaveState(BinarySerialization::CMemoryWriter& writer) const override;
    void LoadState(BinarySerialization::CMemoryReader& reader) override;

private:
    CAnimNodeOverride(CAnimAnimatedSkeleton& skeleton, const CAnimNodeDefinition* definition, CAnimNode* baseInput,
                      CAnimNode* overrideInput, float balance);

    CAnimNode* m_base;
    CAnimNode* m_override;
    TBoneArray m_mask;
    TBoneArray m_baseWeights;
    TBoneArray m_overrideWeights;
    float m_targetBalance;
    float m_balance;
    float m_rate = 0.0f;
};

// Sets mask to value for the named bone of skeleton and, recursively, every
// bone whose parent is a bone so set; nothing for a name that is no bone.
// Shared by the override node and its definition.
void SetBoneMaskHierarchy(const CAnimAnimatedSkeleton& skeleton, const char* boneName, float value, float* mask);
