#pragma once

// WAV files made byte by byte for the tests of the tool's reader: each
// format it takes, and the odd and broken shapes it must handle.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace wav_bytes
{

struct Chunk
{
    std::string id;
    std::vector<uint8_t> body;
};

inline void Put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

inline void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// code 1 PCM, 3 float; extensible wraps it in the 40-byte header.
inline Chunk Format(uint16_t code, uint16_t bits, uint16_t channels, uint32_t rate, bool extensible)
{
    Chunk chunk{"fmt ", {}};
    std::vector<uint8_t>& b = chunk.body;
    const uint16_t align = uint16_t(channels * bits / 8);
    Put16(b, extensible ? 0xFFFE : code);
    Put16(b, channels);
    Put32(b, rate);
    Put32(b, rate * align);
    Put16(b, align);
    Put16(b, bits);
    if (extensible)
    {
        Put16(b, 22);
        Put16(b, bits);
        Put32(b, channels == 2 ? 3 : 0);
        Put16(b, code);
        const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        b.insert(b.end(), tail, tail + 14);
    }
    return chunk;
}

// Sample values as the format stores them (full scale 1.0).
inline Chunk Data(uint16_t code, uint16_t bits, const std::vector<float>& values)
{
    Chunk chunk{"data", {}};
    for (float value : values)
    {
        if (code == 3)
        {
            uint32_t raw;
            std::memcpy(&raw, &value, 4);
            Put32(chunk.body, raw);
        }
        else if (bits == 16)
            Put16(chunk.body, uint16_t(int16_t(value * 32768.0f)));
        else
        {
            const int32_t v = int32_t(value * 8388608.0f);
            chunk.body.push_back(uint8_t(v));
            chunk.body.push_back(uint8_t(v >> 8));
            chunk.body.push_back(uint8_t(v >> 16));
        }
    }
    return chunk;
}

// RIFF/WAVE around the chunks, each padded to an even size.
inline std::vector<uint8_t> File(const std::vector<Chunk>& chunks)
{
    std::vector<uint8_t> body = {'W', 'A', 'V', 'E'};
    for (const Chunk& chunk : chunks)
    {
        body.insert(body.end(), chunk.id.begin(), chunk.id.end());
        Put32(body, uint32_t(chunk.body.size()));
        body.insert(body.end(), chunk.body.begin(), chunk.body.end());
        if (chunk.body.size() % 2 == 1)
            body.push_back(0);
    }
    std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
    Put32(file, uint32_t(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

} // namespace wav_bytes
