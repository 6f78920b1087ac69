/*
 * Checks that an animation state survives being saved, written to bytes, read and loaded, by
 * comparing a save made before the load with one made after it. The reading store is separate from
 * the saving one, so it knows only what came through the byte image. The load writes to the live
 * skeleton, which is the one passed in through the controller.
 */
#include "program/AnimationStateRoundTrip.h"

#include "animation/AnimStateStore.h"
#include "animation/blendtree/BlendTreeController.h"
#include "animation/controllers/CreatureBlendTreeController.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "core/BinarySerialization.h"
#include "program/ProgramReport.h"

#include <cstring>
#include <vector>

void ReportAnimationStateRoundTrip(int32_t agentId, CBlendTreeController* controller, CReportWriter& out)
{
    CAnimAnimatedSkeleton* skeleton = controller != nullptr ? controller->GetSkeleton() : nullptr;
    if (skeleton == nullptr || agentId < 0)
    {
        out.Line("state round trip: no controlled skeleton");
        return;
    }
    const uint32_t agent = uint32_t(agentId);
    CAnimStateStore saving;
    saving.Save(agent, *skeleton);
    std::vector<uint8_t> image;
    BinarySerialization::CVectorWriter writer(image);
    saving.WriteTo(writer);

    CAnimStateStore reading;
    BinarySerialization::CRangeReader reader(image.data(), image.size());
    const bool read = reading.ReadFrom(reader);
    // A failed read skips the load and leaves the skeleton untouched, so "bytes equal" says
    // something about the round trip only together with "loaded yes".
    const bool loaded = read && reading.Load(agent, *skeleton);

    CAnimStateStore again;
    again.Save(agent, *skeleton);
    // The lengths are compared first so that memcmp stays inside both buffers.
    const bool equal = again.GetDataLength() == saving.GetDataLength() &&
                       std::memcmp(again.GetData(), saving.GetData(), saving.GetDataLength()) == 0;
    // A creature's state leads with its look-at block: its recorded size
    // (0 for other kinds).
    uint32_t lookAtBlock = 0;
    // Eight bytes are the two 32-bit values read below, the marker and the size.
    if (controller->AsCreatureController() != nullptr && saving.GetDataLength() >= 8)
    {
        BinarySerialization::CMemoryReader state(saving.GetData(), saving.GetDataLength());
        uint32_t marker = 0;
        // The size is read only after the marker matched; any failure puts the result back to 0.
        if (!state.ReadU32(marker) || marker != BinarySerialization::kBlockMarker || !state.ReadU32(lookAtBlock))
            lookAtBlock = 0;
    }
    out.Line("state round trip of agent %u: \"bindata\" entry %zu bytes, state %u bytes, loaded %s, bytes equal %s, "
             "look-at block %u bytes",
             agent, image.size(), saving.GetDataLength(), loaded ? "yes" : "no", equal ? "yes" : "no", lookAtBlock);
}
