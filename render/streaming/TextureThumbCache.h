#pragma once

// The thumbnail index of two-level textures. A large texture's reduced image
// lives in its own thumbnail file (data folder + "\thumbs\" + base name +
// ".thumb"), and the description of its full image (size, mip count, type,
// format) is kept in one index file, "<data>\thumbs\info.cache", so that the
// texture record can be set up before any pixel of the full image is read.
//
// Index file, little-endian: u32 version (2), u32 entry count, then per
// entry u32 name length L (without the zero), L name bytes and a zero, and
// the 20-byte description (width, height, mip count, the u32 kept beside
// them, u8 type, u8 format, 2 reserved bytes).
//
// Threads: Load on the main thread at start-up, before the renderer starts;
// Find from any thread afterwards (the table does not change).

#include "core/DynArray.h"
#include "core/String.h"

#include <cstdint>

class CFileSystem;

// The description of a full texture image, in the texture record's order.
struct STextureDescription
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t mipCount = 0;
    uint32_t arrayCount = 0;   // the u32 kept beside the mip count
    uint8_t type = 0;          // 2 two-dimensional, 3 cube
    uint8_t format = 0;        // a texture format code
};

// Longest thumbnail path, terminator included (the callers' path buffers).
constexpr int32_t kMaxThumbnailPath = 260;
// Longest name an index entry may carry.
constexpr uint32_t kMaxThumbnailName = 2047;
constexpr uint32_t kThumbnailIndexVersion = 2;

class CTextureThumbCache
{
public:
    // Empties the table and reads "<data folder>\thumbs\info.cache". A file
    // that is missing, cannot be opened or has another version leaves the
    // table empty. Reading stops at the first entry that is cut short or
    // whose name is longer than kMaxThumbnailName: the complete entries
    // before it are kept and the file is reported once through the message
    // sink. Returns the number of entries kept.
    uint32_t Load(CFileSystem& files);
    // On a hit copies the description kept under name and returns true.
    bool Find(const String& name, STextureDescription& description) const;
    uint32_t Count() const { return m_entries.Count(); }

    // The index file's path for a data folder.
    static String IndexPath(const String& dataFolder);

private:
    struct SEntry
    {
        String key;
        STextureDescription description;
    };
    // Sorted by the key's interned identity (not by text; not stored).
    TDynArray<SEntry> m_entries;
};

// The thumbnail file of a texture file name: dataFolder + "\thumbs\" + the
// characters between the name's last directory separator ('\', else '/')
// and its last dot after it (the whole remainder when no dot follows the
// separator) + ".thumb". False, with path untouched, when the name has no
// dot or no separator, or when the result would not fit kMaxThumbnailPath.
bool GetThumbnailPath(const String& dataFolder, const String& name, String& path);
