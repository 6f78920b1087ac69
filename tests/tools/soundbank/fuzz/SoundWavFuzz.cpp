// Arbitrary bytes as a WAV file. The reader must end with a verdict without
// reading outside the input; what it accepts is whole frames of 1 to 8
// channels, every value a number.

#include "tools/soundbank/WavFile.h"

#include <cmath>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    soundbank::SampleFrames frames;
    std::string reason;
    if (!soundbank::ReadWav(data, size, frames, reason))
    {
        if (reason.empty())
            std::abort();
        return 0;
    }
    if (frames.channels < 1 || frames.channels > 8 || frames.Frames() == 0 ||
        frames.values.size() != size_t(frames.Frames()) * frames.channels || frames.values.size() * 2 > size)
        std::abort();
    for (float value : frames.values)
        if (!std::isfinite(value))
            std::abort();
    return 0;
}
