#pragma once

#include "core/String.h"

#include <cstdint>
#include <vector>

class CFileSystem;
class CMaterialRes;

// The prepared record of every material, read once from "matCache.matbin"
// in the data folder and never written by the program (the data tools make
// it with Write). File: u32 version 1, u32 count,
// then entries {u32 name length, name, u64 ".mat" write time, u32 record
// length, record}. An entry whose name is too long or whose record is
// damaged is skipped; the next entry still loads. Read-only after Load; any
// thread may call Apply.
class CMaterialCache
{
public:
    static constexpr uint32_t kVersion = 1;
    static constexpr uint32_t kMaxNameLength = 2047;
    static constexpr uint32_t kFixedRecordSize = 66;
    static constexpr const char* kFileName = "matCache.matbin";

    struct SMaterialCacheEntry
    {
        String name;
        uint64_t stamp = 0;
        std::vector<uint8_t> data;
    };

    explicit CMaterialCache(CFileSystem& fileSystem) : m_fileSystem(fileSystem) {}

    // Empties the cache and reads the file; a missing file or another
    // version leaves it empty.
    void Load();
    // Never writes: the cache is produced outside the program.
    void Save() {}
    // Restores material from the entry named name (the first one read).
    bool Apply(CMaterialRes& material, const String& name) const;
    // Whether a record is complete (strings within length, counts covered).
    static bool IsValidRecord(const uint8_t* record, uint32_t size);
    // The file image of entries (what Load reads), for the tools that make
    // the cache.
    static std::vector<uint8_t> Write(const std::vector<SMaterialCacheEntry>& entries);

    uint32_t GetCount() const { return uint32_t(m_entries.size()); }
    const std::vector<SMaterialCacheEntry>& GetEntries() const { return m_entries; }
    const SMaterialCacheEntry* Find(const String& name) const;

private:
    void Insert(SMaterialCacheEntry entry);

    CFileSystem& m_fileSystem;
    std::vector<SMaterialCacheEntry> m_entries;
};
