#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tools/packdata/ArchiveWriter.h"

// Builds packed archives in memory with the build's archive writer, so that
// tests control every byte: entries stored or packed with zlib as each test
// asks, and hooks to damage the result.
struct SArchiveEntry
{
    std::string name;
    std::string content;
    bool packed = false;
    uint64_t writeTime = 0;
};

inline std::string ZlibCompress(const std::string& content, int level = 6)
{
    return packdata::Deflate(content, level);
}

// An archive whose blobs follow the header in entry order, written by the
// build's own archive writer. blobs receives each entry's blob as written
// (packed or not) when given.
inline std::string BuildArchive(const std::vector<SArchiveEntry>& entries, std::vector<std::string>* blobs = nullptr)
{
    std::vector<packdata::SArchiveBlob> written;
    for (const SArchiveEntry& entry : entries)
    {
        packdata::SArchiveBlob blob;
        blob.name = entry.name;
        blob.size = uint32_t(entry.content.size());
        blob.bytes = entry.packed ? ZlibCompress(entry.content) : entry.content;
        blob.deflated = entry.packed;
        blob.writeTime = entry.writeTime;
        written.push_back(std::move(blob));
    }
    if (blobs != nullptr)
    {
        blobs->clear();
        for (const packdata::SArchiveBlob& blob : written)
            blobs->push_back(blob.bytes);
    }
    return packdata::EncodeArchive(written);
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
