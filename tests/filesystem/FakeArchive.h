/*
 * Provides an archive without a file on disk, for tests that mount packed content in a
 * CFileSystem. MakeArchive copies the given path and content pairs into shared byte buffers, and
 * OpenEntry wraps the matching buffer in a file that reports itself as packed.
 */
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "filesystem/FileVirtual.h"
#include "filesystem/IPackedArchive.h"
#include "filesystem/Path.h"

// An entry of a fake archive reads like an in-memory file but says it is packed.
class CFakePackedFile : public CFileVirtual
{
public:
    using CFileVirtual::CFileVirtual;
    // This answer is what lets a test tell an archive's file from an in-memory one.
    bool IsPacked() const override { return true; }
};

// An archive held in memory: entries as {path, content}.
class CFakeArchive : public IPackedArchive
{
public:
    explicit CFakeArchive(std::vector<std::pair<std::string, std::string>> entries)
    {
        for (auto& [path, content] : entries)
            m_entries.push_back({path, std::make_shared<VirtualFileBytes>(content.begin(), content.end())});
    }

    String GetName() const override { return String("fake.bin"); }
    SUse GetUse() const override { return {}; }
    uint32_t GetEntryCount() const override { return uint32_t(m_entries.size()); }
    // The index must be below GetEntryCount(); it is not checked.
    String GetEntryPath(uint32_t index) const override { return String(m_entries[index].path.c_str()); }
    uint32_t GetEntrySize(uint32_t index) const override { return uint32_t(m_entries[index].bytes->size()); }
    // Returns a new file that the caller owns, or null when no entry matches.
    IFile* OpenEntry(const CPath& path) override
    {
        for (const SEntry& entry : m_entries)
        {
            // Comparing as CPath rather than as text leaves the matching rules for case and
            // separators to that class.
            if (CPath(String(entry.path.c_str())) == path)
                return new CFakePackedFile(entry.bytes);
        }
        return nullptr;
    }

private:
    struct SEntry
    {
        std::string path;
        std::shared_ptr<VirtualFileBytes> bytes;
    };
    std::vector<SEntry> m_entries;
};

inline std::unique_ptr<IPackedArchive> MakeArchive(std::vector<std::pair<std::string, std::string>> entries)
{
    return std::make_unique<CFakeArchive>(std::move(entries));
}
