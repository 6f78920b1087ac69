/*
 * Answers folder queries and deletes folder trees. A find call splits its mask list and hands each
 * distinct mask to FindFilesForMask, which takes the first source that has an answer: a cached
 * query, then the packed folder lists, then the disk through ListFiles. Results are appended to
 * the caller's arrays, and the counts returned are the arrays' whole size, including what they
 * held before the call. Disk listings all pass through EnumerateFolder, whose treatment of links
 * as files is what keeps recursion and deletion from following them.
 */
#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "core/QNSys.h"
#include "filesystem/FileSystem.h"

namespace
{
// Every "/" as "\" and a trailing separator.
String NormaliseFolder(const String& folder)
{
    std::string text(View(folder));
    std::replace(text.begin(), text.end(), '/', '\\');
    return CFileSystem::EnsureTrailingSeparator(MakeString(text));
}

// Calls visit(name, isFolder) for every entry matching "folder\mask", in
// the order the operating system gives them. A symbolic link is not a folder.
template <typename Visit>
void EnumerateFolder(const String& pathAndMask, Visit visit)
{
    QNSys::SFindData data;
    QNSys::Handle find = QNSys::FindFirst(CText(pathAndMask), &data);
    if (find == QNSys::NO_FILE)
        return;
    // FindFirst has already filled data with the first entry, so the body runs before FindNext is
    // asked for another.
    do
    {
        // The length is bounded by the array, so a name that fills it without a terminator is not
        // read past its end.
        std::string_view name(data.name, strnlen(data.name, sizeof(data.name)));
        // These two name the folder itself and its parent; passing them on would make the
        // recursive listings go round without end.
        if (name != "." && name != "..")
            visit(name, data.isFolder);
    } while (QNSys::FindNext(find, &data));
    QNSys::FindClose(find);
}

// True when the folder path names a symbolic link: listed from its parent it
// is not a folder, yet it leads to one.
bool IsLinkToFolder(const String& diskFolder)
{
    std::string path(View(diskFolder));
    // The last component has to be bare to be looked up as an entry of its parent: "data\mods\"
    // becomes "data\mods", with the name "mods".
    while (!path.empty() && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    size_t slash = path.find_last_of("/\\");
    // A path made of separators alone, such as "/", is empty by now and has no name to look up.
    if (path.empty() || slash == path.size() - 1)
        return false;
    bool link = false;
    bool found = false;
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The path itself serves as the mask. The first entry of the name's length decides, and later
    // ones are ignored.
    EnumerateFolder(MakeString(path), [&](std::string_view entry, bool isFolder) {
        if (!found && entry.size() == name.size())
        {
            found = true;
            link = !isFolder;
        }
    });
    // The added "/." exists only inside a folder, so a link to a plain file, or one whose target
    // is gone, gives false.
    return found && link && QNSys::FileExists((path + "/.").c_str());
}

String Concat(const String& a, std::string_view b, std::string_view c = {})
{
    std::string text(View(a));
    text.append(b);
    text.append(c);
    return MakeString(text);
}
} // namespace

uint32_t CFileSystem::FindFiles(const String& folder, const String& masks,
                                TDynArray<String>& files, bool recursive)
{
    return FindFilesEx(folder, masks, files, nullptr, recursive);
}

uint32_t CFileSystem::FindFilesAndFolders(const String& folder, const String& masks,
                                          TDynArray<String>& files, TDynArray<String>& folders,
                                          bool recursive)
{
    return FindFilesEx(folder, masks, files, &folders, recursive);
}

uint32_t CFileSystem::FindFilesEx(const String& folder, const String& masks,
                                  TDynArray<String>& files, TDynArray<String>* folders,
                                  bool recursive)
{
    // A set, so that a mask written twice is not run twice. The masks then run in the set's order,
    // which need not be that of the text.
    StringSet distinct;
    std::string_view text = View(masks);
    for (size_t start = 0;;)
    {
        // For "*.a;*.b;*.a" the pieces start at 0, 4 and 8. The last search gives npos, and substr
        // cuts the oversized length at the end of the text. Two masks remain in the set.
        size_t end = text.find(';', start);
        distinct.insert(MakeString(text.substr(start, end - start)));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    for (const String& mask : distinct)
    {
        // Empty pieces come from an empty list, from ";;" or from a trailing ';'.
        if (!View(mask).empty())
            FindFilesForMask(folder, mask, files, folders, recursive);
    }
    return files.Count();
}

// Appends the matches of one folder before those of its subfolders. A folder goes into folders
// only when its own name matches the mask, and its path ends in a separator.
uint32_t CFileSystem::ListFiles(const String& folder, const String& mask,
                                TDynArray<String>& files, TDynArray<String>* folders,
                                bool recursive)
{
    String base = NormaliseFolder(folder);
    EnumerateFolder(DiskPath(Concat(base, View(mask))), [&](std::string_view name, bool isFolder) {
        if (isFolder)
        {
            if (folders != nullptr)
                folders->PushBack(Concat(base, name, "\\"));
        }
        else
        {
            files.PushBack(Concat(base, name));
        }
    });
    if (recursive)
    {
        // Subfolders are looked up separately with "*", because a mask such as "*.txt" would leave
        // out the folders that have to be entered.
        TDynArray<String> subFolders;
        ListFolders(base, subFolders, false);
        for (uint32_t i = 0; i < subFolders.Count(); ++i)
            ListFiles(subFolders[i], mask, files, folders, true);
    }
    return files.Count();
}

uint32_t CFileSystem::ListFolders(const String& folder, TDynArray<String>& folders,
                                  bool recursive)
{
    String base = EnsureTrailingSeparator(folder);
    // Collecting first lets the search handle be closed before the recursion starts, so deep trees
    // do not hold one open search per level. It also puts each folder directly before its own
    // subfolders.
    TDynArray<String> found;
    EnumerateFolder(DiskPath(Concat(base, "*")), [&](std::string_view name, bool isFolder) {
        if (isFolder)
            found.PushBack(Concat(base, name, "\\"));
    });
    for (uint32_t i = 0; i < found.Count(); ++i)
    {
        folders.PushBack(found[i]);
        if (recursive)
            ListFolders(found[i], folders, true);
    }
    return folders.Count();
}

uint32_t CFileSystem::ListSubFolders(const String& folder, TDynArray<String>& folders,
                                     bool recursive)
{
    return ListFolders(folder, folders, recursive);
}

// Compares just the extension of an entry's last component, so entries need at least one
// component. listed holds the paths already in files and must be passed on from call to call,
// since it is what stops a path from being appended twice.
void CFileSystem::AppendPackedMatches(const CPath& folder, const String& extension,
                                      TDynArray<String>& files, StringSet& listed)
{
    auto list = m_packedFolders.find(folder);
    if (list == m_packedFolders.end())
        return;
    for (const CPath& entry : list->second)
    {
        if (entry[entry.GetCount() - 1].GetExtension() != extension)
            continue;
        String path = Concat(m_rootFolder, "\\", View(entry.ToString()));
        if (listed.insert(path).second)
            files.PushBack(path);
    }
}

uint32_t CFileSystem::FindFilesForMask(const String& folder, const String& mask,
                                       TDynArray<String>& files, TDynArray<String>* folders,
                                       bool recursive)
{
    String normalised = NormaliseFolder(folder);

    uint32_t cached = 0;
    if (FindCachedQuery(normalised, mask, recursive, &cached) != nullptr)
    {
        // A cached answer is appended as it stands and ends the query; neither the packed lists
        // nor the disk are consulted.
        for (const String& path : m_cacheData[cached])
            files.PushBack(path);
        m_cacheAnswers.fetch_add(1);
        return files.Count();
    }

    // files may already hold the results of earlier masks, so only growth beyond this count shows
    // that this mask matched something packed.
    uint32_t before = files.Count();
    CPath key(ToArchivePath(normalised));
    String extension = mask.GetExtension();
    // What the arrays already hold is not appended again.
    StringSet listedFiles;
    StringSet listedFolders;
    // Without packed folders the steps below add nothing, and copying the arrays into sets would
    // be wasted work.
    if (!m_packedFolders.empty())
    {
        listedFiles.insert(files.begin(), files.end());
        if (folders != nullptr)
            listedFolders.insert(folders->begin(), folders->end());
    }
    AppendPackedMatches(key, extension, files, listedFiles);
    if (recursive)
    {
        for (const auto& [packedFolder, entries] : m_packedFolders)
        {
            // The folder itself was handled above. The prefix test works on whole components: for
            // the key "a\b" it accepts "a\b\c" but not "a\bc".
            if (packedFolder == key || !packedFolder.BeginsWith(key))
                continue;
            AppendPackedMatches(packedFolder, extension, files, listedFiles);
            if (folders != nullptr)
            {
                String path = Concat(m_rootFolder, "\\", View(packedFolder.ToString()));
                if (listedFolders.insert(path).second)
                    folders->PushBack(path);
            }
        }
    }
    // One new packed file is enough to leave the disk out. New folders alone do not count, and the
    // disk is then listed as well.
    if (files.Count() != before)
        return files.Count();
    return ListFiles(normalised, mask, files, folders, recursive);
}

// Works in the order files, subfolders, then the folder itself, as a folder must be empty to be
// removed. It stops at the first failure, and what was deleted up to then stays deleted.
bool CFileSystem::DeleteFolderTree(const String& folder)
{
    String disk = DiskPath(folder);
    // A link in place of the folder goes itself; what it points at stays.
    if (IsLinkToFolder(disk))
    {
        std::string link(View(disk));
        // With a trailing separator the system would resolve the name to the folder behind the
        // link. The size test keeps a lone "/" from becoming empty.
        while (link.size() > 1 && (link.back() == '/' || link.back() == '\\'))
            link.pop_back();
        return QNSys::FileDelete(link.c_str());
    }

    // The disk alone: files of archives or of the cache are not there to
    // delete. Links below are listed as files, so they are unlinked and
    // never entered.
    TDynArray<String> files;
    TDynArray<String> folders;
    ListFiles(folder, MakeString("*"), files, &folders, true);
    for (uint32_t i = 0; i < files.Count(); ++i)
    {
        if (!DeleteFile(files[i]))
            return false;
    }
    std::vector<String> ordered;
    for (uint32_t i = 0; i < folders.Count(); ++i)
        ordered.push_back(folders[i]);
    // A subfolder's path starts with its parent's and is longer, so sorting by falling length
    // removes children first: "a\b\c\" (6) goes before "a\b\" (4).
    std::stable_sort(ordered.begin(), ordered.end(), [](const String& a, const String& b) {
        return View(a).size() > View(b).size();
    });
    for (const String& sub : ordered)
    {
        if (!QNSys::RemoveFolder(CText(DiskPath(sub))))
            return false;
    }
    return QNSys::RemoveFolder(CText(disk));
}
