#pragma once

// Encoding samples as Ogg Vorbis (libvorbisenc, variable bit rate by
// quality), channels mapped from the layer's order to Vorbis's
// (platform/audio/VorbisChannelOrder.h) so that the layer's decoder gives
// them back in place. The stream's serial number is given, so the same
// frames always make the same bytes.

#include "tools/soundbank/SampleFrames.h"

#include <cstdint>
#include <string>
#include <vector>

namespace soundbank
{

// Quality from -0.1 (smallest) to 1.0 (best).
constexpr float kMinVorbisQuality = -0.1f;
constexpr float kMaxVorbisQuality = 1.0f;

// One whole Ogg Vorbis stream of frames into out. False with a reason when
// the encoder takes no such stream (a rate or channel count it has no mode
// for, a quality outside the range).
bool EncodeVorbis(const SampleFrames& frames, float quality, uint32_t serial, std::vector<uint8_t>& out,
                  std::string& reason);

} // namespace soundbank
