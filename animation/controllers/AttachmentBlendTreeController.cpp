/*
 * Links an attachment's animation sets so that a signal carrying a set's name can switch to it
 * from another set, and saves the parent's agent id in a block ahead of the base state.
 */
#include "animation/controllers/AttachmentBlendTreeController.h"

#include "animation/blendtree/BlendTreeFSMDefinition.h"
#include "animation/blendtree/BlendTreeSignals.h"
#include "core/BinarySerialization.h"

void CAttachmentBlendTreeControllerDefinition::AddSetTransitions(CBlendTreeFSMDefinition& root,
                                                                 const std::vector<uint32_t>& setStates)
{
    // Covers each ordered pair of different sets, so three sets give 3 x 2 = 6 transitions; none
    // or one gives no transition.
    for (uint32_t a : setStates)
        for (uint32_t b : setStates)
            if (a != b)
                root.AddTransition(a, b, CBlendTreeSignal(EAnimationEvents::SET_ANIMSET, root.GetState(b).GetName()),
                                   kSetBlend, nullptr);
    SpawnCustomAnimationSlot(root, m_customSlotStates);
}

void CAttachmentBlendTreeController::SaveState(BinarySerialization::CMemoryWriter& writer) const
{
    writer.BeginBlock();
    // The cast keeps the bit pattern: a parent of -1 is written as 0xFFFFFFFF and becomes -1 again
    // on loading.
    writer.WriteU32(uint32_t(m_parentAgentId));
    writer.EndBlock();
    CParentFollowingBlendTreeController::SaveState(writer);
}

void CAttachmentBlendTreeController::LoadState(BinarySerialization::CMemoryReader& reader)
{
    if (reader.EnterBlock())
    {
        uint32_t parent = 0;
        if (reader.ReadU32(parent))
            m_parentAgentId = int32_t(parent);
        reader.LeaveBlock();
    }
    CParentFollowingBlendTreeController::LoadState(reader);
}
