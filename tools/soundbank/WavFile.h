#pragma once

// Reading WAV files: 16- and 24-bit PCM and 32-bit float, 1 to 8 channels,
// the plain format header and the extensible one. Channels are taken in the
// file's order, which for the standard layouts (stereo, quad, 5.1, 7.1) is
// the layer's.
//
// The reader checks every chunk size against the bytes that exist, skips
// unknown chunks with their pad bytes, checks the format fields against each
// other, and refuses a data chunk that is cut short or not whole frames. It
// never reads outside what it was given.

#include "tools/soundbank/SampleFrames.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace soundbank
{

// The frames of a whole WAV file; false with a reason for anything else.
bool ReadWav(const uint8_t* bytes, size_t size, SampleFrames& out, std::string& reason);

} // namespace soundbank
