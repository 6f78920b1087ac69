#pragma once
// CAnimNodeBlend: adds any number of children, each at the blend's own
// weight with the bone weights it is given. Children are not owned (the
// skeleton owns every node). Time, progress and speed setters reach every
// child; their getters and AsAnimationNode answer the first child's.
// Threads: as every node.

#include "animation/nodes/AnimNode.h"
#include "core/DynArray.h"
#include "core/Memory.h"

class CAnimNodeBlendDefinition;

class CAnimNodeBlend final : public CAnimNode
{
public:
    // definition: its weight source; null (a script's node): weight 1.
    CAnimNodeBlend(CAnimAnimatedSkeleton& skeleton, const CAnimNodeBlendDefinition* definition);

    // Appends child; a null child is refused (false).
    bool AddChild(CAnimNode* child);

    void Deactivate() override;
    void UpdateWeights(float parentWeight, const float* boneWeights, float& motionScale) override;
    int32_t GetChildrenCount() const override { return int32_t(m_children.Count()); }
    CAnimNode* GetChildren(int32_t index) const override;
    String GetDescription() const override;
    String GetName() const override { return String("Blend"); }
    void RecursiveOverrideSpeed(float speed) override;
    void SetLocalTime(float time) override;
    float GetLocalTime() const override;
    void SetProgress(float fraction) override;
    float GetProgress() const override;
    void SetSpeed(float speed) override;
    float GetSpeed() const override;
    CAnimNodeAnimation* AsAnimationNode() override;
    uint32_t GetStructureHash() const override;
    void SaveState(BinarySerialization::CMemoryWriter& writer) const override;
    void LoadState(BinarySerialization::CMemoryReader& reader) override;

private:
    TDynArray<CAnimNode*, TaggedAllocator<MEMTAG_ANIMATION>> m_children;
};
