#pragma once

// One sample of a bank made from its description: read from a WAV or Ogg
// Vorbis file or generated, then stored as PCM16, float or Vorbis (an Ogg
// file asked for as Vorbis is kept as it is, after it decoded whole).

#include "platform/audio/AudioConstants.h"
#include "tools/soundbank/SoundDescription.h"

#include <cstdint>
#include <string>
#include <vector>

namespace soundbank
{

struct BankSample
{
    audio::SOUND_FORMAT format = audio::SOUND_FORMAT_NONE;
    uint32_t channels = 0;
    uint32_t rate = 0;
    uint32_t frames = 0;
    std::vector<uint8_t> bytes; // as the bank stores them
};

// The Vorbis quality of a sample that does not name one.
constexpr float kDefaultVorbisQuality = 0.3f;

// folder: where the description's sample files are. False with a reason for
// a file that cannot be read or is not a sample the tool takes, a generator
// that does not fit its rate, an encoder that refuses.
bool MakeBankSample(const DescribedSample& sample, const std::string& folder, BankSample& out, std::string& reason);

// Float frames as the bank's PCM16 values: each rounded to the nearest
// 1/32768 within full scale (what the layer reads back as value / 32768).
std::vector<int16_t> ToPcm16(const std::vector<float>& values);

} // namespace soundbank
