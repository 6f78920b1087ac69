// One skeleton's saved animation state: the blend-tree controller's
// blocks, the node tree's records, and the trailer {master weights, the
// tree's structure hash, the controller's state hash}. A skeleton without
// a blend-tree controller writes nothing and reads nothing.
#include "animation/skeleton/AnimAnimatedSkeleton.h"

#include "animation/blendtree/BlendTreeController.h"
#include "animation/nodes/AnimNodeRoot.h"
#include "core/BinarySerialization.h"

#include <algorithm>
#include <vector>

using BinarySerialization::CMemoryReader;
using BinarySerialization::CMemoryWriter;

void CAnimAnimatedSkeleton::SaveAnimationState(CMemoryWriter& writer) const
{
    const auto* controller = dynamic_cast<const CBlendTreeController*>(m_controller);
    if (controller == nullptr)
        return;
    controller->SaveState(writer);
    if (m_root != nullptr)
    {
        m_root->SaveState(writer);
    }
    else
    {
        writer.BeginBlock();
        writer.EndBlock();
    }
    writer.BeginBlock();
    writer.WriteF32Array(m_masterWeights.Data(), m_masterWeights.Count());
    writer.WriteU32(m_root != nullptr && writer.WantsHashes() ? m_root->GetStructureHash() : 0u);
    writer.WriteU32(writer.WantsHashes() ? controller->GetStateHash() : 0u);
    writer.EndBlock();
}

void CAnimAnimatedSkeleton::LoadAnimationState(CMemoryReader& reader)
{
    auto* controller = dynamic_cast<CBlendTreeController*>(m_controller);
    if (controller == nullptr)
        return;
    controller->LoadState(reader);
    if (m_root != nullptr)
    {
        m_root->LoadState(reader);
    }
    else if (reader.EnterBlock())
    {
        reader.LeaveBlock();
    }
    if (!reader.EnterBlock())
        return;
    std::vector<float> weights;
    uint32_t treeHash, stateHash;
    // The hash words are read over, not compared.
    if (reader.ReadF32Array(weights) && reader.ReadU32(treeHash) && reader.ReadU32(stateHash))
    {
        // Controllers index fixed weights: the present count stays.
        const uint32_t count = std::min(uint32_t(weights.size()), m_masterWeights.Count());
        for (uint32_t i = 0; i < count; ++i)
            m_masterWeights[i] = weights[i];
    }
    reader.LeaveBlock();
}
