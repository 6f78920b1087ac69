/*
 * Builds archive bytes in memory and puts finished bytes on disk. EncodeArchive writes the records
 * and then joins the blobs in the same order, which is what makes the running offsets in the
 * records right. Its blobs come ready made, so deflating them is a step the caller takes first.
 */
#include "tools/packdata/ArchiveWriter.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <unistd.h>
#include <zlib.h>

namespace packdata
{
void AppendU32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

void AppendU64(std::string& out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

std::string Deflate(const std::string& content, int level)
{
    // compressBound covers the worst case, and compress2 then sets length to the real size. Even
    // empty content gives a non-empty stream, so an empty result means failure.
    uLongf length = compressBound(uLong(content.size()));
    std::string packed(length, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(content.data()),
                  uLong(content.size()), level) != Z_OK)
        return std::string();
    packed.resize(length);
    return packed;
}

std::string EncodeArchive(const std::vector<SArchiveBlob>& blobs)
{
    // One entry with a 5-byte name takes 4 + 33 bytes here, so its data start is 41.
    std::string out;
    AppendU32(out, uint32_t(blobs.size()));
    uint64_t offset = 0;
    for (const SArchiveBlob& blob : blobs)
    {
        AppendU32(out, uint32_t(blob.name.size()));
        out += blob.name;
        AppendU32(out, blob.size);
        AppendU32(out, blob.deflated ? uint32_t(blob.bytes.size()) : 0);
        AppendU64(out, offset);
        AppendU64(out, blob.writeTime);
        offset += blob.bytes.size();
    }
    // The data start counts itself.
    AppendU32(out, uint32_t(out.size() + 4));
    for (const SArchiveBlob& blob : blobs)
        out += blob.bytes;
    return out;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string* error)
{
    // The process id keeps two runs from sharing a temporary, and staying in the same folder lets
    // rename work within one file system.
    const std::string temporary = path + ".part" + std::to_string(getpid());
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    bool written = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes may be written only at fclose, so its failure counts as a failed write.
    if (file != nullptr && std::fclose(file) != 0)
        written = false;
    std::error_code code;
    if (written)
        std::filesystem::rename(temporary, path, code);
    if (!written || code)
    {
        std::filesystem::remove(temporary, code);
        if (error != nullptr)
            *error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace packdata
