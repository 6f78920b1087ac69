#pragma once

// Sample frames as the tool handles them between reading or generating and
// encoding: interleaved floats, full scale 1.0, channels in the layer's
// order.

#include <cstdint>
#include <vector>

namespace soundbank
{

struct SampleFrames
{
    uint32_t channels = 0;
    uint32_t rate = 0;
    std::vector<float> values;

    uint32_t Frames() const { return channels ? uint32_t(values.size() / channels) : 0; }
};

// The most values (frames x channels) one sample may hold: about 46 minutes
// of mono at 48 kHz, half a gigabyte as floats.
constexpr uint64_t kMaxSampleValues = uint64_t(1) << 27;

} // namespace soundbank
