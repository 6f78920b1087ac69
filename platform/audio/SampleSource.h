#pragma once

// Sample data and the interface through which it is read. A sample's bytes
// are loaded once (SampleData, shared: a voice keeps the data it plays alive
// after its event data is freed); each voice reads them through a sample
// source of its own, which a decoder with state can also implement.

#include "platform/audio/AudioConstants.h"

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <vector>

namespace audio
{

struct SampleData
{
    explicit SampleData(std::pmr::memory_resource* memory) : bytes(memory) {}

    SOUND_FORMAT format = SOUND_FORMAT_NONE;
    uint32_t channels = 0;
    uint32_t rate = 0;
    uint32_t frames = 0;
    // Loop region in frames (loopEnd > loopStart; the whole sample when the
    // bank gives none).
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    std::pmr::vector<uint8_t> bytes;
};

class ISampleSource
{
public:
    virtual ~ISampleSource() = default;
    virtual uint32_t GetChannels() const = 0;
    // Frames per second.
    virtual uint32_t GetRate() const = 0;
    // Length in frames.
    virtual uint32_t GetLength() const = 0;
    // Reads up to count frames from position into out (interleaved floats in
    // the sample's own channel order, full scale 1.0); returns the frames
    // read, fewer only at the end of the sample.
    virtual uint32_t ReadFrames(uint32_t position, uint32_t count, float* out) = 0;
    // The same frames in place, when the source holds them as floats (no
    // copy); null otherwise, or when they run past the end.
    virtual const float* DirectFrames(uint32_t position, uint32_t count) const { return nullptr; }
};

// A source over loaded data: PCM16 and float read in place, Vorbis through
// a decoder of its own (VorbisSample.h); null for a format the layer does
// not decode or Vorbis data whose headers do not open.
std::unique_ptr<ISampleSource> CreateSampleSource(std::shared_ptr<const SampleData> data);

} // namespace audio
