#pragma once
// CAnimNodeRoot: the one node at the top of a skeleton's tree. It holds the
// tree below it (one child, set by a controller or a script), the per-bone
// weights each weight pass starts from, and the switch that turns the tree
// on and off. It answers one child whatever the index. A root without a
// child is never stepped (the skeleton checks). Made and registered by its
// skeleton (or from a definition); owned by the skeleton's node list.
// Threads: as every node.

#include "animation/nodes/AnimNode.h"
#include "core/DynArray.h"
#include "core/Memory.h"

class CAnimNodeBuildContext;

class CAnimNodeRoot final : public CAnimNode
{
public:
    // Weight 1, no child, one bone weight per bone of the skeleton, inactive.
    explicit CAnimNodeRoot(CAnimAnimatedSkeleton& skeleton);
    // A root for the context's skeleton with definition's weight source,
    // its child the node made from definition (registered in the context
    // when named).
    static CAnimNodeRoot* CreateFromDefinition(const CAnimNodeDefinition& definition,
                                               CAnimNodeBuildContext& context);

    int32_t GetChildrenCount() const override { return 1; }
    CAnimNode* GetChildren(int32_t) const override { return m_child; }
    String GetDescription() const override { return String("Blend tree root"); }
    String GetName() const override { return String("Root"); }
    void RecursiveOverrideSpeed(float speed) override;
    uint32_t GetStructureHash() const override;
    void SaveState(BinarySerialization::CMemoryWriter& writer) const override;
    void LoadState(BinarySerialization::CMemoryReader& reader) override;

    // The weight pass: motionScale to 1, then the child's UpdateWeights
    // with parent weight 1 and the bone weights (nothing without a child).
    void PropagateWeights(float& motionScale);
    // The child's Deactivate, then inactive.
    void DeactivateTree();

    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    // Not owned.
    CAnimNode* GetChild() const { return m_child; }
    void SetChild(CAnimNode* child) { m_child = child; }
    const float* GetBoneWeights() const { return m_boneWeights.Data(); }
    uint32_t GetBoneWeightCount() const { return m_boneWeights.Count(); }

private:
    CAnimNode* m_child = nullptr;
    // 1 for every bone, set once: nodes read their parent's weights and
    // never write them, so no pass needs to set them again.
    TDynArray<float, TaggedAllocator<MEMTAG_ANIMATION>> m_boneWeights;
    bool m_active = false;
};
