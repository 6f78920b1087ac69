/*
 * Checks a clip's counts against its sample lists.
 */
#include "platform/anim/Clip.h"

#include <cmath>

namespace anim
{

bool Clip::IsWellFormed() const
{
    // Products are taken in 64 bits, so large counts cannot wrap to a matching size.
    return std::isfinite(duration) && duration >= 0.0f && frameCount > 0 &&
           transforms.size() == uint64_t(frameCount) * transformTracks &&
           floats.size() == uint64_t(frameCount) * floatTracks &&
           (referenceFrame.empty() || referenceFrame.size() == frameCount);
}

} // namespace anim
