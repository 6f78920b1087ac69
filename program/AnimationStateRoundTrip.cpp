#include "program/AnimationStateRoundTrip.h"

#include "animation/AnimStateStore.h"
#include "animation/blendtree/BlendTreeController.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "core/BinarySerialization.h"
#include "program/AnimationAgentsStandIn.h"
#include "program/ProgramReport.h"

#include <cstring>
#include <vector>

void ReportAnimationStateRoundTrip(CAnimationAgentsStandIn& agents, CReportWriter& out)
{
    const std::vector<int32_t> ids = agents.GetControlledIds();
    CBlendTreeController* controller = ids.empty() ? nullptr : agents.GetBlendTreeController(ids.front());
    CAnimAnimatedSkeleton* skeleton = controller != nullptr ? controller->GetSkeleton() : nullptr;
    if (skeleton == nullptr)
    {
        out.Line("state round trip: no controlled skeleton");
        return;
    }
    const uint32_t agent = uint32_t(ids.front());
    CAnimStateStore saving;
    saving.Save(agent, *skeleton);
    std::vector<uint8_t> image;
    BinarySerialization::CVectorWriter writer(image);
    saving.WriteTo(writer);

    CAnimStateStore reading;
    BinarySerialization::CRangeReader reader(image.data(), image.size());
    const bool read = reading.ReadFrom(reader);
    const bool loaded = read && reading.Load(agent, *skeleton);

    CAnimStateStore again;
    again.Save(agent, *skeleton);
    const bool equal = again.GetDataLength() == saving.GetDataLength() &&
                       std::memcmp(again.GetData(), saving.GetData(), saving.GetDataLength()) == 0;
    out.Line("state round trip of agent %u: \"bindata\" entry %zu bytes, state %u bytes, loaded %s, bytes equal %s",
             agent, image.size(), saving.GetDataLength(), loaded ? "yes" : "no", equal ? "yes" : "no");
}
