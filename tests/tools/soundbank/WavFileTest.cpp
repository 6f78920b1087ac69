// The tool's WAV reader: every format and channel count it takes read to
// the exact values, chunks of odd size with their pad bytes, and the damaged
// or unsupported files it refuses.

#include "WavBytes.h"
#include "tools/soundbank/WavFile.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace soundbank;

namespace
{
    // Values every format holds exactly: multiples of 1/64 within full scale.
    std::vector<float> Values(uint32_t frames, uint16_t channels)
    {
        std::vector<float> values;
        for (uint32_t f = 0; f < frames; ++f)
            for (uint16_t c = 0; c < channels; ++c)
                values.push_back(float(int((f * 7 + c * 3) % 64) - 32) / 64.0f);
        return values;
    }

    bool Read(const std::vector<uint8_t>& file, SampleFrames& out, std::string& reason)
    {
        return ReadWav(file.data(), file.size(), out, reason);
    }
}

TEST(WavFileTest, ReadsEachFormatAndChannelCountExactly)
{
    struct Case
    {
        uint16_t code;
        uint16_t bits;
        uint16_t channels;
        bool extensible;
    };
    const Case cases[] = {
        {1, 16, 1, false}, {1, 16, 2, false}, {1, 16, 8, true}, {1, 24, 2, false},
        {1, 24, 6, true},  {3, 32, 1, false}, {3, 32, 4, true}, {3, 32, 8, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.code << ", " << c.bits << " bits, " << c.channels
                                        << " channels" << (c.extensible ? ", extensible" : ""));
        const std::vector<float> values = Values(100, c.channels);
        const std::vector<uint8_t> file = wav_bytes::File(
            {wav_bytes::Format(c.code, c.bits, c.channels, 44100, c.extensible), wav_bytes::Data(c.code, c.bits, values)});
        SampleFrames out;
        std::string reason;
        ASSERT_TRUE(Read(file, out, reason)) << reason;
        EXPECT_EQ(out.channels, c.channels);
        EXPECT_EQ(out.rate, 44100u);
        EXPECT_EQ(out.Frames(), 100u);
        // Plain equality of floats holds here because a multiple of 1/64 scales without rounding:
        // -19/64 is -9728 in 16 bits and -2490368 in 24 bits.
        EXPECT_EQ(out.values, values);
    }
}

TEST(WavFileTest, SkipsOtherChunksOfOddSizeWithTheirPadBytes)
{
    const std::vector<float> values = Values(5, 1); // 10 bytes of data
    // Three bytes of body and, below, one byte. File() writes the true size and adds a pad byte,
    // so a reader that steps by the size alone looks for the next chunk id one byte early.
    wav_bytes::Chunk odd{"LIST", {'I', 'N', 'F'}};
    wav_bytes::Chunk note{"note", {'x'}};
    SampleFrames out;
    std::string reason;
    ASSERT_TRUE(Read(wav_bytes::File({odd, wav_bytes::Format(1, 16, 1, 22050, false), note,
                                      wav_bytes::Data(1, 16, values)}),
                     out, reason))
        << reason;
    EXPECT_EQ(out.values, values);

    // An odd last chunk may leave its pad byte out at the end of the file.
    std::vector<uint8_t> unpadded = wav_bytes::File({wav_bytes::Format(1, 16, 1, 22050, false),
                                                     wav_bytes::Data(1, 16, values), note});
    // The note is the last chunk, so the byte removed is its pad byte: 64 bytes become 63.
    unpadded.pop_back();
    // The RIFF size counts what follows the first 8 bytes, here 55. Left at 56 it would point past
    // the end, which is a reason for refusal of its own. The copy needs a little-endian machine.
    const uint32_t riff = uint32_t(unpadded.size() - 8);
    std::memcpy(unpadded.data() + 4, &riff, 4);
    EXPECT_TRUE(Read(unpadded, out, reason)) << reason;
}

TEST(WavFileTest, RefusesDamagedAndUnsupportedFiles)
{
    const std::vector<float> values = Values(10, 2);
    const wav_bytes::Chunk format = wav_bytes::Format(1, 16, 2, 48000, false);
    const wav_bytes::Chunk data = wav_bytes::Data(1, 16, values);
    // Overwrites one 16-bit field in a copy of the format chunk and leaves the shared one as it
    // was. In the body, offset 0 is the format code and offset 12 the block align.
    auto withFormatField = [&](size_t offset, uint16_t value) {
        wav_bytes::Chunk changed = format;
        changed.body[offset] = uint8_t(value);
        changed.body[offset + 1] = uint8_t(value >> 8);
        return wav_bytes::File({changed, data});
    };
    std::vector<uint8_t> cut = wav_bytes::File({format, data});
    // The data chunk still claims 40 bytes and 34 are left. The RIFF size is set to match the
    // shorter file, so that only the chunk's size is wrong.
    cut.resize(cut.size() - 6);
    const uint32_t riff = uint32_t(cut.size() - 8);
    std::memcpy(cut.data() + 4, &riff, 4);
    std::vector<uint8_t> riffBeyond = wav_bytes::File({format, data});
    // Here the RIFF size stays at 76 while 74 bytes follow it. The data chunk runs over the end
    // too, so the expected reason also fixes that the RIFF size is judged first.
    riffBeyond.resize(riffBeyond.size() - 2);
    wav_bytes::Chunk partFrame = data;
    // 38 bytes at 4 bytes a frame are nine and a half frames; File() writes 38 as the size, so the
    // chunk itself is whole.
    partFrame.body.resize(partFrame.body.size() - 2);
    const float notANumber = std::nanf("");

    struct Case
    {
        const char* name;
        std::vector<uint8_t> file;
        const char* reason;
    };
    // Some files break more than one rule, and the reason tells which check must speak first: with
    // nine channels a frame is 18 bytes, so the 40 bytes of data are not whole frames either. The
    // block align of 6 stands against the 4 that two 16-bit channels need.
    const Case cases[] = {
        {"a data chunk cut short", cut, "a chunk larger than the file holds"},
        {"a RIFF size beyond the file", riffBeyond, "a RIFF size beyond the end of the file"},
        {"a data chunk of part of a frame", wav_bytes::File({format, partFrame}), "not whole frames"},
        {"8-bit PCM", wav_bytes::File({wav_bytes::Format(1, 8, 2, 48000, false), data}), "8-bit PCM"},
        {"ADPCM", withFormatField(0, 2), "format code 2"},
        {"nine channels", wav_bytes::File({wav_bytes::Format(1, 16, 9, 48000, false), data}), "9 channels"},
        {"a block align that does not match", withFormatField(12, 6), "block align"},
        {"data before the format", wav_bytes::File({data, format}), "before the format chunk"},
        {"no data", wav_bytes::File({format}), "no data chunk"},
        {"a float that is not a number",
         wav_bytes::File({wav_bytes::Format(3, 32, 1, 48000, false), wav_bytes::Data(3, 32, {0.5f, notANumber})}),
         "not a number"},
        {"not a WAV file", {'O', 'g', 'g', 'S', 0, 0, 0, 0, 0, 0, 0, 0}, "not a WAV file"},
    };
    for (const Case& c : cases)
    {
        SampleFrames out;
        std::string reason;
        EXPECT_FALSE(Read(c.file, out, reason)) << c.name;
        // Only a part of the reason is compared, so its wording may change around that part.
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
    }
}
