#pragma once
// Containers for the ZIP tests: written by our writer into a buffer of the
// test's size, and the byte positions of their records.

#include "save/ZipWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using ZipEntries = std::vector<std::pair<std::string, std::string>>;

// Our container of the entries, or an empty vector when it did not fit.
// when: the entries' moment (0: the writer's own, now).
inline std::vector<uint8_t> WriteZip(const ZipEntries& entries, size_t capacity = 1 << 20, std::time_t when = 0)
{
    std::vector<uint8_t> buffer(capacity);
    CZipWriter writer(buffer.data(), buffer.size());
    if (when != 0)
        writer.SetEntryTime(when);
    for (const auto& [name, content] : entries)
    {
        writer.OpenNewFileInZip(name);
        writer.WriteInFileInZip(content.data(), content.size());
        writer.CloseFileInZip();
    }
    size_t size = 0;
    if (!writer.Close(size))
        return {};
    buffer.resize(size);
    return buffer;
}

// Bytes that deflate poorly, so sizes stay near the content's.
inline std::string NoiseText(size_t n, uint32_t seed = 1)
{
    std::string text(n, '\0');
    for (char& c : text)
    {
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }
    return text;
}
