#pragma once

// Where the mixer puts sound: the speakers of each speaker mode in output
// order, the default routing of each input layout, and 3D panning (private
// to the layer). Output channels follow SDL2's layouts, so a device takes
// the mix as it is:
//
//   mono 1: FL (mixed as stereo, the two averaged)   stereo, headphones 2: FL FR
//   quad 4: FL FR BL BR        5.0, 5.1 6: FL FR C LFE BL BR (5.0: LFE silent)
//   7.1 8: FL FR C LFE BL BR SL SR
//
// A sample's channels keep its own order, read as SDL orders its layouts
// (1 mono, 2 FL FR, 3 FL FR LFE, 4 FL FR BL BR, 5 FL FR LFE BL BR, 6 FL FR C
// LFE BL BR, 7 FL FR C LFE BC SL SR, 8 FL FR C LFE BL BR SL SR); a mono sample
// plays on both front speakers.

#include "platform/audio/AudioConstants.h"

#include <cstdint>

namespace audio
{

// A channel's routing: one row per speaker, one level per input channel.
using SpeakerRows = float[SPEAKER_COUNT][MAX_INPUT_CHANNELS];

struct MixLayout
{
    SPEAKERMODE mode;
    // Channels the mixer sums into (stereo for mono) and the device's.
    int32_t mixChannels;
    int32_t outputChannels;
    // Mix channel -> speaker, and speaker -> mix channel (-1: not there).
    SPEAKER speakers[SPEAKER_COUNT];
    int32_t channelOf[SPEAKER_COUNT];
    // Panning angles of the mix channels in degrees, 0 ahead, 90 right
    // (unused for the low-frequency channel, which takes no panning).
    float angles[SPEAKER_COUNT];
    bool averageToMono;
    bool silentLowFrequency;
};

// The layout of a speaker mode; stereo's for a mode the layer does not know.
const MixLayout& LayoutOf(SPEAKERMODE mode);

// The routing a sample of inputs channels starts with: each channel on its
// own speaker, or folded onto the nearest the layout has (centre onto both
// fronts, sides onto backs or fronts, backs onto sides or fronts; the
// low-frequency channel only onto itself).
void DefaultRouting(const MixLayout& layout, uint32_t inputs, SpeakerRows& rows);

// The routing of setSpeakerMix: a mono sample goes to each speaker at its
// level; others keep their default rows, each scaled by its speaker's level.
void SpeakerMixRouting(const MixLayout& layout, uint32_t inputs, const float levels[SPEAKER_COUNT],
                       SpeakerRows& rows);

// Equal-power gains per mix channel for a sound at azimuth degrees (0
// ahead, 90 right), between the two speakers of the layout around it; mono
// gives 1 on both of its channels.
void PanGains(const MixLayout& layout, float azimuth, float gains[SPEAKER_COUNT]);

} // namespace audio
