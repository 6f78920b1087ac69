/*
 * Reads a whole file into memory and picks little fields out of it by byte offset. Load comes
 * first, since the other methods look only at the bytes it stored. The header fields give the
 * count and place of the directory, Streams turns that into a list, and Find and StreamsInside
 * search a freshly built list on each call.
 */
#pragma once
// A small reader of "MDMP" files for tests: the header, the stream
// directory and the fields the tests check.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct MiniDumpReader
{
    std::vector<uint8_t> bytes;

    bool Load(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return bytes.size() >= 32;
    }

    // Gives 0 when the four bytes don't all fit, which a caller can't tell from a stored 0. The
    // copy works at unaligned offsets and uses the host's byte order.
    uint32_t U32(size_t offset) const
    {
        uint32_t v = 0;
        if (offset + 4 <= bytes.size())
            std::memcpy(&v, bytes.data() + offset, 4);
        return v;
    }
    uint64_t U64(size_t offset) const
    {
        uint64_t v = 0;
        if (offset + 8 <= bytes.size())
            std::memcpy(&v, bytes.data() + offset, 8);
        return v;
    }

    uint32_t Signature() const { return U32(0); }
    uint32_t Version() const { return U32(4) & 0xFFFF; }
    uint32_t StreamCount() const { return U32(8); }
    uint32_t DirectoryRva() const { return U32(12); }

    struct Stream
    {
        uint32_t type = 0;
        uint32_t size = 0;
        uint32_t rva = 0;
    };
    std::vector<Stream> Streams() const
    {
        std::vector<Stream> out;
        for (uint32_t i = 0; i < StreamCount(); ++i)
        {
            // An entry is three 32-bit fields, so with the directory at 32 entry 2 is read at 56,
            // 60 and 64.
            size_t at = DirectoryRva() + i * 12;
            out.push_back(Stream{U32(at), U32(at + 4), U32(at + 8)});
        }
        return out;
    }
    bool Find(uint32_t type, Stream& stream) const
    {
        for (const Stream& s : Streams())
        {
            if (s.type == type)
            {
                stream = s;
                return true;
            }
        }
        return false;
    }
    // Every stream lies inside the file.
    bool StreamsInside() const
    {
        for (const Stream& s : Streams())
        {
            // Widened before adding: in 32 bits, 0xFFFFFFF0 + 0x20 would wrap to 0x10 and pass.
            if (uint64_t(s.rva) + s.size > bytes.size())
                return false;
        }
        return true;
    }
};
