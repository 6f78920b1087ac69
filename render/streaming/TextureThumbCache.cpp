/*
 * Reads the thumbnail index into memory, answers lookups of a texture's description by name, and
 * builds the path of a texture's thumbnail file. Load replaces the entries and sorts them by key,
 * and Find depends on that order for its binary search. A damaged index is not refused whole: the
 * entries read before the damage stay usable. GetThumbnailPath works on the name alone and does
 * not consult the index.
 */
#include "render/streaming/TextureThumbCache.h"

#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
constexpr uint32_t kDescriptionBytes = 20;
// The smallest entry: length, the zero byte, the description.
constexpr uint32_t kSmallestEntry = 4 + 1 + kDescriptionBytes;

uint32_t ReadLittleEndianU32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

} // namespace

String CTextureThumbCache::IndexPath(const String& dataFolder)
{
    return dataFolder + "\\thumbs\\info.cache";
}

uint32_t CTextureThumbCache::Load(CFileSystem& files)
{
    // Emptied first, so a missing file or a wrong version leaves no entries from an earlier load.
    m_entries.Clear();
    const String path = IndexPath(files.GetDataFolder());
    FileReaderPtr reader = files.OpenRead(path);
    if (!reader || !reader->IsOpen())
        return 0;
    uint8_t header[8];
    if (reader->Read(header, sizeof(header)) != sizeof(header) || ReadLittleEndianU32(header) != kThumbnailIndexVersion)
        return 0;
    const uint32_t count = ReadLittleEndianU32(header + 4);
    const uint32_t size = reader->GetSize();
    // The count is the file's word: reserve no more than the bytes can hold.
    m_entries.Reserve(std::min(count, size / kSmallestEntry));

    std::string name;
    const char* problem = nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint8_t length[4];
        if (reader->Read(length, 4) != 4)
        {
            problem = "an entry is cut short";
            break;
        }
        const uint32_t n = ReadLittleEndianU32(length);
        // Tested before n + 1 is formed: it bounds the allocation and keeps a length of 0xFFFFFFFF
        // from wrapping to 0.
        if (n > kMaxThumbnailName)
        {
            problem = "a texture name is longer than 2047 bytes";
            break;
        }
        name.resize(n + 1);
        uint8_t description[kDescriptionBytes];
        // The stored name is followed by a zero byte that the length does not count, hence n + 1.
        if (reader->Read(name.data(), n + 1) != n + 1 ||
            reader->Read(description, kDescriptionBytes) != kDescriptionBytes)
        {
            problem = "an entry is cut short";
            break;
        }
        // Cuts the name at its first zero byte, which drops the terminator from the string's size.
        name.resize(std::strlen(name.c_str()));
        SEntry entry;
        entry.key = String(name.c_str());
        entry.description.width = ReadLittleEndianU32(description);
        entry.description.height = ReadLittleEndianU32(description + 4);
        entry.description.mipCount = ReadLittleEndianU32(description + 8);
        entry.description.arrayCount = ReadLittleEndianU32(description + 12);
        // The last two of the 20 bytes are not used; they are read so that the next entry starts
        // at the right offset.
        entry.description.type = description[16];
        entry.description.format = description[17];
        m_entries.PushBack(entry);
    }
    if (problem != nullptr)
        ReportMessage("%s: %s; kept the %u entries before it", ShownFilePath(path.GetText()).c_str(), problem,
                      m_entries.Count());
    // Also reached after a damaged entry, since Find needs the kept entries sorted too.
    std::sort(m_entries.begin(), m_entries.end(), [](const SEntry& a, const SEntry& b) { return a.key < b.key; });
    return m_entries.Count();
}

bool CTextureThumbCache::Find(const String& name, STextureDescription& description) const
{
    const SEntry* end = m_entries.end();
    const SEntry* at =
        std::lower_bound(m_entries.begin(), end, name, [](const SEntry& e, const String& key) { return e.key < key; });
    // The search gives the first key not less than the name, which may be a different one, so
    // equality is checked. On a miss the description is left untouched.
    if (at == end || !(at->key == name))
        return false;
    description = at->description;
    return true;
}

bool GetThumbnailPath(const String& dataFolder, const String& name, String& path)
{
    const std::string text = name.GetText();
    size_t separator = text.rfind('\\');
    if (separator == std::string::npos)
        separator = text.rfind('/');
    const size_t dot = text.rfind('.');
    if (separator == std::string::npos || dot == std::string::npos)
        return false;
    const size_t start = separator + 1;
    // A dot before the separator belongs to a folder: "a.b\wall" gives "wall", while "a\wall.dds"
    // loses its extension and also gives "wall".
    const std::string base = dot > separator ? text.substr(start, dot - start) : text.substr(start);
    const std::string result = std::string(dataFolder.GetText()) + "\\thumbs\\" + base + ".thumb";
    // An overlong result is refused rather than shortened, and path keeps its old value, as in the
    // other failure case.
    if (result.size() >= size_t(kMaxThumbnailPath))
        return false;
    path = String(result.c_str());
    return true;
}
