#pragma once

// Vorbis sample data: one Ogg Vorbis stream per sample, kept compressed in
// memory and decoded while mixing (libvorbisfile, from the bytes in memory),
// each voice with a decoder of its own. Decoded channels arrive in the
// layer's order (VorbisChannelOrder.h); values are taken within full scale
// and a value that is not a number reads as silence, as for float samples.
//
// libvorbis allocates with the C library, not through the layer's memory
// hooks: a decoder's state (some tens of kilobytes) is not counted there.

#include "platform/audio/SampleSource.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace audio
{

struct VorbisShape
{
    uint32_t channels = 0; // 1 to MAX_INPUT_CHANNELS
    uint32_t rate = 0;
    uint32_t frames = 0;
};

// Whether bytes hold exactly one whole Ogg Vorbis stream the layer can play:
// every page intact (checksum, sequence, one logical stream, the last one
// ending it), headers that open, 1 to 8 channels, a length that fits 32
// bits. Its shape goes to shape; reason says what is wrong otherwise. Any
// thread; no shared state.
bool InspectVorbisStream(const uint8_t* bytes, size_t size, VorbisShape& shape, std::string& reason);

// InspectVorbisStream, and the shape a bank's record gives. Run where sample
// data loads, so that damage gives an event in the error state instead of a
// voice that fails while it plays.
bool CheckVorbisSample(const uint8_t* bytes, size_t size, const VorbisShape& expected, std::string& reason);

// A decoder over data (format SOUND_FORMAT_VORBIS); null when its headers do
// not open. Reads at any position land on their exact frame: positions
// after the frames decoded last decode on, others seek (sample-exact). A
// stream that breaks while it plays reads as silence from there. One thread
// at a time (the mixing thread).
std::unique_ptr<ISampleSource> CreateVorbisSampleSource(std::shared_ptr<const SampleData> data);

} // namespace audio
