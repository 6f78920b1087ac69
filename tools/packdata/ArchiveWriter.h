#pragma once

// Writes packed archives in the format the file system reads
// (filesystem/packages/PackedArchive.h): u32 entry count, the entry records
// {u32 name length, name, u32 size, u32 packed size (0: stored), u64 blob
// offset from the data start, u64 last-write time}, u32 data start, then the
// blobs in entry order. A deflated blob is one zlib stream.

#include <cstdint>
#include <string>
#include <vector>

namespace packdata
{

struct SArchiveBlob
{
    // "data\"-relative path text as the file system looks it up.
    std::string name;
    // The entry's unpacked length.
    uint32_t size = 0;
    // The blob as written: the file's bytes when stored, its zlib stream
    // when deflated.
    std::string bytes;
    bool deflated = false;
    // Windows file time (100 ns units since 1601).
    uint64_t writeTime = 0;
};

// Little-endian integers appended to out, as the archive and the file-list
// cache store them.
void AppendU32(std::string& out, uint32_t value);
void AppendU64(std::string& out, uint64_t value);
// One zlib stream of content (level 0 to 9).
std::string Deflate(const std::string& content, int level = 9);
// The whole archive file. Names must be under 1024 bytes and blobs must fit
// 32-bit sizes; the caller checks both.
std::string EncodeArchive(const std::vector<SArchiveBlob>& blobs);
// Writes bytes to path whole or not at all (a temporary beside it takes the
// file's place); false with *error set on failure.
bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string* error);

} // namespace packdata
