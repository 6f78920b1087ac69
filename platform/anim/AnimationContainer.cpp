/*
 * Finds a bone's track by linear search; the first match wins.
 */
#include "platform/anim/AnimationContainer.h"

namespace anim
{

int32_t Binding::FindTrackOfBone(int16_t bone) const
{
    // A negative bone would otherwise match the tracks that drive nothing.
    for (size_t track = 0; track < trackToBone.size(); ++track)
        if (trackToBone[track] == bone && bone >= 0)
            return int32_t(track);
    return -1;
}

} // namespace anim
