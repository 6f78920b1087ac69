#pragma once
// CAnimNodeSelect: plays one of its children and cross-fades between them
// when the selection changes. Each entry carries the child's weight factor
// `current`, moving from `from` to `to` by smoothstep as t runs from 0 to 1
// at rate per second in the transition pass. A switch starts from the mix
// present, so a switch in mid-fade continues smoothly, and every child
// fades to its new value over the same time. Entry indices from callers are
// checked: outside the entries nothing changes. Time, progress and speed
// reach the target child. Children are not owned. Threads: as every node.

#include "animation/nodes/AnimNode.h"
#include "core/DynArray.h"
#include "core/Memory.h"

class CAnimNodeSelectDefinition;

class CAnimNodeSelect final : public CAnimNode
{
public:
    struct SEntry
    {
        float from = 0.0f;
        float to = 0.0f;
        float current = 0.0f;
        float t = 1.0f;
        float rate = 0.0f;
        CAnimNode* child = nullptr;
    };

    // definition: its weight source and room for its children; null (a
    // script's node): weight 1. Target 0.
    CAnimNodeSelect(CAnimAnimatedSkeleton& skeleton, const CAnimNodeSelectDefinition* definition);

    // Appends an entry at factor 0, steady; its index, or -1 for a null
    // child (refused).
    int32_t AddChild(CAnimNode* child);
    // Selects entry index: with fade > 0 every entry fades from its present
    // factor toward 1 (index) or 0 (the others) over fade seconds; else the
    // factors jump. An index outside the entries changes nothing.
    void Switch(int32_t index, float fade);
    // One entry's goal: fades from its present factor over fade seconds,
    // or jumps when fade <= 0. Nothing outside the entries.
    void SetChildWeight(int32_t index, float value, float fade);
    uint32_t GetTarget() const { return m_target; }
    uint32_t GetEntryCount() const { return m_entries.Count(); }
    // index below GetEntryCount().
    const SEntry& GetEntry(uint32_t index) const { return m_entries[index]; }

    void UpdateTransitions(float dt) override;
    void Deactivate() override;
    void UpdateWeights(float parentWeight, const float* boneWeights, float& motionScale) override;
    int32_t GetChildrenCount() const override { return int32_t(m_entries.Count()); }
    CAnimNode* GetChildren(int32_t index) const override;
    // Names the first entry whose goal is 1 (the count when none).
    String GetDescription() const override;
    String GetName() const override { return String("Select"); }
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
    CAnimNode* Target() const { return m_target < m_entries.Count() ? m_entries[m_target].child : nullptr; }

    TDynArray<SEntry, TaggedAllocator<MEMTAG_ANIMATION>> m_entries;
    uint32_t m_target = 0;
};
