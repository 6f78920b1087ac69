#pragma once

// Whether a track of an object takes part in its look: a track that is
// absent or holds no key leaves its property at the neutral value.

#include "animatix/AnimatixObject.h"

inline bool AnimatixTrackHasKeys(const CAnimatixObject::Track& track)
{
    return track && track->GetNodes().Count() > 0;
}
