#include "core/QNSys.h"
#include "core/QNSysPath.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// An open listing: its mask and the OS enumeration.
struct SFindRecord
{
    DIR* listing = nullptr;
    std::string mask;
};

bool Equal(char a, char b)
{
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

bool MatchesPattern(const char* name, const char* pattern)
{
    // Greedy match with one back-track point: the last "*" seen.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name)
    {
        if (*pattern == '*')
        {
            star = pattern++;
            resume = name;
        }
        else if (*pattern == '?' || (*pattern && Equal(*pattern, *name)))
        {
            ++pattern;
            ++name;
        }
        else if (star)
        {
            pattern = star + 1;
            name = ++resume;
        }
        else
        {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

// Fills data from the next entry that matches; false at the end.
bool NextMatch(SFindRecord& record, QNSys::SFindData* data)
{
    while (dirent* entry = readdir(record.listing))
    {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (!QNSys::MatchesMask(name, record.mask.c_str()))
            continue;
        // Looked up relative to the open listing: no path is built and the
        // folder's own components are not walked again for every entry.
        const int folderFd = dirfd(record.listing);
        struct stat own;
        if (fstatat(folderFd, name, &own, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // A link to a folder is listed as a file, so walks over the tree
        // (deleting it, say) never follow it out of the tree. Only a link
        // needs the second look at what it points to.
        struct stat target;
        const struct stat& info =
            S_ISLNK(own.st_mode) && fstatat(folderFd, name, &target, 0) == 0 && !S_ISDIR(target.st_mode) ? target
                                                                                                          : own;
        std::strncpy(data->name, name, sizeof(data->name) - 1);
        data->name[sizeof(data->name) - 1] = '\0';
        data->isFolder = S_ISDIR(own.st_mode);
        if (data->isFolder)
            data->size = 0;
        else if (info.st_size >= 0 && static_cast<uint64_t>(info.st_size) < 0xFFFFFFFFull)
            data->size = static_cast<uint32_t>(info.st_size);
        else
            data->size = QNSys::UNKNOWN_SIZE;
        data->writeTime = QNSys::detail::ToFileTime(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
        return true;
    }
    return false;
}

bool CopyOut(const std::string& text, char* buffer, uint32_t size)
{
    if (!buffer || size == 0)
        return false;
    if (text.size() + 1 > size)
    {
        buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

std::string ProgramFolder()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return {};
    path[length] = '\0';
    char* slash = std::strrchr(path, '/');
    if (!slash)
        return {};
    slash[1] = '\0';
    return path;
}

}  // namespace

namespace QNSys
{

bool CreateFolder(const char* path)
{
    const std::string resolved = detail::LinuxPath(path);
    if (resolved.empty())
        return false;
    if (mkdir(resolved.c_str(), 0777) == 0)
        return true;
    // Only a folder counts as already there; a file of that name does not.
    struct stat info;
    return errno == EEXIST && stat(resolved.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool RemoveFolder(const char* path)
{
    const std::string resolved = detail::LinuxPath(path);
    return !resolved.empty() && rmdir(resolved.c_str()) == 0;
}

bool SetCurrentFolderToProgramFolder()
{
    const std::string folder = ProgramFolder();
    return !folder.empty() && chdir(folder.c_str()) == 0;
}

bool GetCurrentFolder(char* buffer, uint32_t size)
{
    char folder[4096];
    if (!getcwd(folder, sizeof(folder)))
    {
        CopyOut(std::string(), buffer, size);
        return false;
    }
    return CopyOut(folder, buffer, size);
}

bool GetModuleFolder(char* buffer, uint32_t size)
{
    const std::string folder = ProgramFolder();
    if (folder.empty())
    {
        CopyOut(std::string(), buffer, size);
        return false;
    }
    return CopyOut(folder, buffer, size);
}

bool MatchesMask(const char* name, const char* mask)
{
    if (MatchesPattern(name, mask))
        return true;
    // As on Windows, "name.*" also matches "name" without an extension, so
    // "*.*" matches every name.
    const size_t length = std::strlen(mask);
    if (length >= 2 && mask[length - 2] == '.' && mask[length - 1] == '*')
        return MatchesPattern(name, std::string(mask, length - 2).c_str());
    return false;
}

Handle FindFirst(const char* pathAndMask, SFindData* data)
{
    if (!pathAndMask || !data)
        return NO_FILE;
    std::string text(pathAndMask);
    for (char& c : text)
    {
        if (c == '\\')
            c = '/';
    }
    const size_t slash = text.rfind('/');
    const std::string mask = slash == std::string::npos ? text : text.substr(slash + 1);
    if (mask.empty())
        return NO_FILE;
    std::string folder;
    if (slash != std::string::npos)
    {
        folder = slash == 0 ? std::string("/") : detail::LinuxPath(text.substr(0, slash).c_str());
        if (folder.back() != '/')
            folder += '/';
    }

    SFindRecord* record = new (std::nothrow) SFindRecord;
    if (!record)
        return NO_FILE;
    record->listing = opendir(folder.empty() ? "." : folder.c_str());
    record->mask = mask;
    if (!record->listing || !NextMatch(*record, data))
    {
        if (record->listing)
            closedir(record->listing);
        delete record;
        return NO_FILE;
    }
    return reinterpret_cast<Handle>(record);
}

bool FindNext(Handle find, SFindData* data)
{
    if (find == NO_FILE || !data)
        return false;
    return NextMatch(*reinterpret_cast<SFindRecord*>(find), data);
}

void FindClose(Handle find)
{
    if (find == NO_FILE)
        return;
    SFindRecord* record = reinterpret_cast<SFindRecord*>(find);
    closedir(record->listing);
    delete record;
}

}  // namespace QNSys
