#pragma once
// CAnimNodeRoot: the root of a skeleton's blend tree. It holds the tree's
// first node, the per-bone weights the skeleton's weight pass starts from
// (one per bone of the rig, set to 1 before each pass) and the active flag
// that switches the tree on and off. Created and owned by its skeleton.
// Threads: the owner's tick thread.

#include "animation/nodes/AnimNode.h"
#include "core/DynArray.h"
#include "core/Memory.h"

#include <cstdint>

class CAnimAnimatedSkeleton;

class CAnimNodeRoot : public CAnimNode
{
public:
    // boneCount: the rig's bones. The skeleton must outlive the root.
    CAnimNodeRoot(CAnimAnimatedSkeleton& skeleton, uint32_t boneCount) : m_skeleton(skeleton)
    {
        m_boneWeights.Resize(boneCount);
        for (float& w : m_boneWeights)
            w = 1.0f;
    }

    CAnimAnimatedSkeleton& GetSkeleton() const { return m_skeleton; }
    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    // Not owned: the skeleton's node list owns every node.
    CAnimNode* GetChild() const { return m_child; }
    void SetChild(CAnimNode* child) { m_child = child; }
    float* GetBoneWeights() { return m_boneWeights.Data(); }
    uint32_t GetBoneWeightCount() const { return m_boneWeights.Count(); }

private:
    CAnimAnimatedSkeleton& m_skeleton;
    bool m_active = false;
    CAnimNode* m_child = nullptr;
    TDynArray<float, TaggedAllocator<MEMTAG_ANIMATION>> m_boneWeights;
};
