#pragma once

// Vorbis orders the channels of its streams of three to eight channels its
// own way:
//
//   3: L C R            5: FL C FR BL BR        6: FL C FR BL BR LFE
//   7: FL C FR SL SR BC LFE                      8: FL C FR SL SR BL BR LFE
//
// while the layer's samples keep SDL's order (SpeakerLayout.h: 3 FL FR LFE,
// 5 FL FR LFE BL BR, 6 FL FR C LFE BL BR, 7 FL FR C LFE BC SL SR, 8 FL FR C
// LFE BL BR SL SR). The decoder and our encoder both go through this one
// table, so a sample keeps its channels' places through a round trip. For
// three and five channels the layer's layout has the low-frequency channel
// where Vorbis has the centre: that channel takes the other's place (an
// outside stream's centre plays on the low-frequency speaker).

#include "platform/audio/AudioConstants.h"

#include <cstdint>

namespace audio
{

// kLayerFromVorbis[channels][c]: the Vorbis channel that is the layer's
// channel c of a sample of that many channels (1 to 8).
constexpr uint8_t kLayerFromVorbis[MAX_INPUT_CHANNELS + 1][MAX_INPUT_CHANNELS] = {
    {},
    {0},
    {0, 1},
    {0, 2, 1},
    {0, 1, 2, 3},
    {0, 2, 1, 3, 4},
    {0, 2, 1, 5, 3, 4},
    {0, 2, 1, 6, 5, 3, 4},
    {0, 2, 1, 7, 5, 6, 3, 4},
};

namespace detail
{
    constexpr bool EveryRowIsAPermutation()
    {
        for (int channels = 1; channels <= MAX_INPUT_CHANNELS; ++channels)
            for (int v = 0; v < channels; ++v)
            {
                int seen = 0;
                for (int c = 0; c < channels; ++c)
                    seen += kLayerFromVorbis[channels][c] == v;
                if (seen != 1)
                    return false;
            }
        return true;
    }
}
static_assert(detail::EveryRowIsAPermutation(), "each channel count maps its channels one to one");

} // namespace audio
