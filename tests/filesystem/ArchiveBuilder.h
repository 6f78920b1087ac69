#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

// Builds packed archives in memory, the way the game's tools lay them out,
// so that tests control every byte: entries stored or packed with zlib, and
// hooks to damage the result.
struct SArchiveEntry
{
    std::string name;
    std::string content;
    bool packed = false;
    uint64_t writeTime = 0;
};

inline std::string ZlibCompress(const std::string& content, int level = 6)
{
    uLongf length = compressBound(uLong(content.size()));
    std::string packed(length, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(content.data()),
              uLong(content.size()), level);
    packed.resize(length);
    return packed;
}

inline void PutU32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

inline void PutU64(std::string& out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

// An archive whose blobs follow the header in entry order. blobs receives
// each entry's blob as written (packed or not) when given.
inline std::string BuildArchive(const std::vector<SArchiveEntry>& entries, std::vector<std::string>* blobs = nullptr)
{
    std::vector<std::string> data;
    for (const SArchiveEntry& entry : entries)
        data.push_back(entry.packed ? ZlibCompress(entry.content) : entry.content);
    std::string header;
    PutU32(header, uint32_t(entries.size()));
    uint64_t offset = 0;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        PutU32(header, uint32_t(entries[i].name.size()));
        header += entries[i].name;
        PutU32(header, uint32_t(entries[i].content.size()));
        PutU32(header, entries[i].packed ? uint32_t(data[i].size()) : 0);
        PutU64(header, offset);
        PutU64(header, entries[i].writeTime);
        offset += data[i].size();
    }
    PutU32(header, uint32_t(header.size() + 4));
    for (const std::string& blob : data)
        header += blob;
    if (blobs != nullptr)
        *blobs = data;
    return header;
}

// Bytes that zlib cannot shrink.
inline std::string RandomBytes(size_t count, uint32_t seed)
{
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = char(generator() & 0xFF);
    return bytes;
}

// Text that packs well, different for every seed.
inline std::string Pattern(size_t count, uint32_t seed)
{
    std::string text;
    text.reserve(count);
    for (size_t i = 0; text.size() < count; ++i)
        text += "line " + std::to_string(i * 7 + seed) + " of entry " + std::to_string(seed) + "\n";
    text.resize(count);
    return text;
}

// Where entry index's blob begins in an archive made by BuildArchive.
inline size_t BlobStart(const std::string& archive, const std::vector<std::string>& blobs, size_t index)
{
    size_t total = 0;
    for (const std::string& blob : blobs)
        total += blob.size();
    size_t start = archive.size() - total;
    for (size_t i = 0; i < index; ++i)
        start += blobs[i].size();
    return start;
}
