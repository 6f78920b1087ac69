/*
 * Turns the bytes of a WAV file into float frames in one pass over its RIFF chunks. ReadWav walks
 * the chunk list, hands the format chunk to ReadFormat and, at the first data chunk, calls Convert
 * and returns without looking at what follows. The format chunk must come before the data, because
 * frame size, channel count and sample type all come from it. Each refusal leaves its reason in
 * the caller's string.
 */
#include "tools/soundbank/WavFile.h"

#include "platform/audio/AudioConstants.h"

#include <cmath>
#include <cstring>

namespace soundbank
{
namespace
{
    constexpr uint16_t kFormatPcm = 1;
    constexpr uint16_t kFormatFloat = 3;
    constexpr uint16_t kFormatExtensible = 0xFFFE;
    // The sub-format of the extensible header is a GUID whose first two bytes
    // are the plain format code and whose other fourteen are these.
    constexpr uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                       0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

    uint16_t U16(const uint8_t* at) { return uint16_t(at[0] | at[1] << 8); }
    // Each byte is widened before its shift: at[3] << 24 on a plain int would overflow for bytes
    // from 0x80 up.
    uint32_t U32(const uint8_t* at) { return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24; }

    struct Format
    {
        uint16_t code = 0; // kFormatPcm or kFormatFloat
        uint16_t channels = 0;
        uint32_t rate = 0;
        uint16_t bits = 0;
    };

    // Fills format and checks it for Convert. After true, the code is PCM with 16 or 24 bits or
    // float with 32, and there is at least one channel, so the frame size ReadWav divides by is
    // never zero.
    bool ReadFormat(const uint8_t* chunk, uint32_t size, Format& format, std::string& reason)
    {
        // The comma form used here and below sets the reason first and then returns the false
        // after the comma.
        if (size < 16)
            return reason = "a format chunk shorter than 16 bytes", false;
        format.code = U16(chunk);
        format.channels = U16(chunk + 2);
        format.rate = U32(chunk + 4);
        const uint32_t byteRate = U32(chunk + 8);
        const uint16_t blockAlign = U16(chunk + 12);
        format.bits = U16(chunk + 14);
        if (format.code == kFormatExtensible)
        {
            // The extensible header is the 16 plain bytes, a 2-byte extension size and 22 bytes of
            // extension. The size test comes first so that the extension size is read only when it
            // is there.
            if (size < 40 || U16(chunk + 16) < 22)
                return reason = "an extensible format chunk shorter than 40 bytes", false;
            // Valid bits are only range-checked. Convert reads the whole sample container whatever
            // they say.
            const uint16_t validBits = U16(chunk + 18);
            if (validBits == 0 || validBits > format.bits)
                return reason = "valid bits outside the sample's bits", false;
            if (std::memcmp(chunk + 26, kGuidTail, sizeof(kGuidTail)) != 0)
                return reason = "an extensible format of unknown kind", false;
            // The real code replaces 0xFFFE here, so the checks below treat both header forms
            // alike.
            format.code = U16(chunk + 24);
        }
        if (format.code != kFormatPcm && format.code != kFormatFloat)
            return reason = "format code " + std::to_string(format.code) + " (only PCM and float are read)", false;
        if (format.code == kFormatPcm && format.bits != 16 && format.bits != 24)
            return reason = std::to_string(format.bits) + "-bit PCM (16 and 24 bits are read)", false;
        if (format.code == kFormatFloat && format.bits != 32)
            return reason = std::to_string(format.bits) + "-bit float (32 bits are read)", false;
        if (format.channels < 1 || format.channels > audio::MAX_INPUT_CHANNELS)
            return reason = std::to_string(format.channels) + " channels (1 to 8 are read)", false;
        if (format.rate < 1000 || format.rate > 384000)
            return reason = "a sample rate outside 1000 to 384000", false;
        const uint32_t frameBytes = uint32_t(format.channels) * (format.bits / 8);
        // 16-bit stereo at 44100 needs a block align of 4 and a byte rate of 176400. The product
        // cannot overflow, since the rate and channel limits above keep it small.
        if (blockAlign != frameBytes || byteRate != format.rate * frameBytes)
            return reason = "block align or byte rate that do not match the format", false;
        return true;
    }

    // Expects a format ReadFormat has accepted and data holding all the frames. Values stay
    // interleaved, in the file's channel order.
    void Convert(const uint8_t* data, uint32_t frames, const Format& format, std::vector<float>& values)
    {
        const size_t count = size_t(frames) * format.channels;
        values.resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            if (format.code == kFormatFloat)
            {
                // Copied rather than read through a float pointer, because chunk data need not be
                // aligned for floats.
                std::memcpy(&values[i], data + i * 4, 4);
                continue;
            }
            if (format.bits == 16)
            {
                values[i] = float(int16_t(U16(data + i * 2))) * (1.0f / 32768.0f);
                continue;
            }
            const uint8_t* at = data + i * 3;
            // The three bytes go to the top of the word so that the shift back by 8 carries the
            // sign down: 00 00 80 becomes 0x80000000, then -8388608, and -1.0 after scaling.
            int32_t value = int32_t(uint32_t(at[0]) << 8 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 24) >> 8;
            values[i] = float(value) * (1.0f / 8388608.0f);
        }
    }
}

bool ReadWav(const uint8_t* bytes, size_t size, SampleFrames& out, std::string& reason)
{
    reason.clear();
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return reason = "not a WAV file", false;
    // Summed in 64 bits, since a size field near 0xFFFFFFFF plus 8 would wrap to a tiny end. Bytes
    // after this end are ignored.
    const uint64_t riffEnd = uint64_t(U32(bytes + 4)) + 8;
    if (riffEnd > size)
        return reason = "a RIFF size beyond the end of the file", false;
    Format format;
    bool haveFormat = false;
    size_t at = 12;
    while (at < riffEnd)
    {
        if (riffEnd - at < 8)
            return reason = "a chunk header cut short", false;
        const uint8_t* header = bytes + at;
        const uint32_t chunkSize = U32(header + 4);
        at += 8;
        // Compared with the bytes left rather than by adding to at, so that a huge chunk size
        // cannot wrap the sum.
        if (chunkSize > riffEnd - at)
            return reason = "a chunk larger than the file holds", false;
        const uint8_t* chunk = bytes + at;
        if (std::memcmp(header, "fmt ", 4) == 0)
        {
            if (haveFormat)
                return reason = "a second format chunk", false;
            if (!ReadFormat(chunk, chunkSize, format, reason))
                return false;
            haveFormat = true;
        }
        else if (std::memcmp(header, "data", 4) == 0)
        {
            if (!haveFormat)
                return reason = "sample data before the format chunk", false;
            const uint32_t frameBytes = uint32_t(format.channels) * (format.bits / 8);
            if (chunkSize == 0 || chunkSize % frameBytes != 0)
                return reason = "a data chunk that is not whole frames", false;
            const uint32_t frames = chunkSize / frameBytes;
            // Checked before Convert allocates, so an oversized file is refused without taking the
            // memory.
            if (uint64_t(frames) * format.channels > kMaxSampleValues)
                return reason = "more sample data than the tool takes", false;
            out.channels = format.channels;
            out.rate = format.rate;
            Convert(chunk, frames, format, out.values);
            // Infinities are refused along with NaN; PCM values always pass. By now out is already
            // filled, so a caller must check the result before using it.
            for (float value : out.values)
                if (!std::isfinite(value))
                    return reason = "a float sample that is not a number", false;
            return true;
        }
        // Chunks of odd size are followed by a pad byte (which a file may
        // leave out at its very end).
        at += chunkSize;
        if (chunkSize % 2 == 1 && at < riffEnd)
            ++at;
    }
    return reason = haveFormat ? "no data chunk" : "no format chunk", false;
}

} // namespace soundbank
