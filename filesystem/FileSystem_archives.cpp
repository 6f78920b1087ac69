/*
 * Registers archives and keeps the index from archive path to the archive that provides it.
 * AddPackage turns a file into an archive through the opener; AddArchive takes ownership and fills
 * m_packedFiles and m_packedFolders, which path lookups and the check of the file-list cache read.
 * The opener has to be set before RegisterDataArchives runs, or each AddPackage call returns
 * false.
 */
#include <algorithm>
#include <string>

#include "filesystem/FileSystem.h"

void CFileSystem::SetArchiveOpener(ArchiveOpener opener)
{
    m_archiveOpener = std::move(opener);
}

bool CFileSystem::AddPackage(const String& archivePath)
{
    if (!m_archiveOpener)
        return false;
    std::unique_ptr<IPackedArchive> archive = m_archiveOpener(archivePath);
    if (!archive)
        return false;
    AddArchive(std::move(archive));
    return true;
}

void CFileSystem::AddArchive(std::unique_ptr<IPackedArchive> archive)
{
    if (!archive)
        return;
    IPackedArchive* added = archive.get();
    m_archives.push_back(std::move(archive));
    uint32_t count = added->GetEntryCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        CPath path(added->GetEntryPath(i));
        if (path.IsEmpty())
            continue;
        // A path that an earlier archive holds keeps its single place in the folder list; just its
        // record is overwritten, which makes the later archive win without listing the path twice.
        auto [entry, inserted] = m_packedFiles.try_emplace(path);
        entry->second = CFilePackedInfo{added, added->GetEntrySize(i)};
        if (inserted)
            m_packedFolders[path.GetParent()].push_back(path);
    }
}

void CFileSystem::RegisterDataArchives()
{
    TDynArray<String> found;
    // Listed through the operating-system spelling of the root.
    FindFiles(MakeString(std::string(View(m_osRootFolder)) + "\\data"), MakeString("data*.bin"), found,
              false);
    std::vector<std::pair<std::string, String>> ordered;
    for (uint32_t i = 0; i < found.Count(); ++i)
    {
        std::string key(View(ToArchivePath(found[i])));
        // Without the extension a shorter name sorts before its continuations: "data" precedes
        // "data-1", whereas "data.bin" would follow "data-1.bin" because "-" is below ".".
        if (key.size() >= 4 && key.compare(key.size() - 4, 4, ".bin") == 0)
            key.resize(key.size() - 4);
        ordered.emplace_back(key, found[i]);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& archive : ordered)
        AddPackage(archive.second);
}

const CFileSystem::CFilePackedInfo* CFileSystem::FindPackedFile(const String& path) const
{
    CPath key;
    key.SetKeepCase(ToArchivePath(path).GetText());
    auto found = m_packedFiles.find(key);
    return found != m_packedFiles.end() ? &found->second : nullptr;
}
