/*
 * Turns paths written with backslashes and in any letter case into paths that exist on a
 * case-sensitive file system. LinuxPath first tries the converted path as it stands, and only when
 * that is absent walks it component by component, reading folders to find names that differ in
 * case. ToFileTime is separate: it converts Unix times to 100 ns ticks since 1601.
 */
#include "core/QNSys.h"
#include "core/QNSysPath.h"

#include <cstring>
#include <strings.h>

#include <dirent.h>
#include <sys/stat.h>

namespace
{

bool Exists(const std::string& path)
{
    struct stat info;
    // lstat does not follow links, so a link whose target is gone still counts as existing.
    return lstat(path.c_str(), &info) == 0;
}

// The entry of folder whose name equals name without regard to case; empty
// when there is none.
std::string FindEntryIgnoringCase(const std::string& folder, const std::string& name)
{
    DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
    if (!listing)
        return {};
    std::string found;
    while (dirent* entry = readdir(listing))
    {
        if (strcasecmp(entry->d_name, name.c_str()) == 0)
        {
            found = entry->d_name;
            break;
        }
    }
    closedir(listing);
    return found;
}

std::string ResolveIgnoringCase(const std::string& path)
{
    std::string resolved;
    size_t position = 0;
    if (path[0] == '/')
    {
        resolved = "/";
        position = 1;
    }
    while (position < path.size())
    {
        size_t end = path.find('/', position);
        if (end == std::string::npos)
            end = path.size();
        // An empty component comes from a doubled slash, which is dropped: "a//b" is walked as
        // "a/b".
        if (end == position)
        {
            ++position;
            continue;
        }
        const std::string component = path.substr(position, end - position);
        // The exact name wins, so a folder is read only when the case differs or the name is
        // absent.
        const bool exact = Exists(resolved + component);
        const std::string match = exact ? component : FindEntryIgnoringCase(resolved, component);
        // The unmatched rest is kept as written, so a file about to be created gets the name asked
        // for. With only "/data" present, "/Data/New/a.txt" gives "/data/New/a.txt".
        if (match.empty())
        {
            resolved += path.substr(position);
            return resolved;
        }
        resolved += match;
        if (end < path.size())
            resolved += '/';
        position = end + 1;
    }
    return resolved;
}

}  // namespace

namespace QNSys
{

namespace detail
{

std::string LinuxPath(const char* path)
{
    if (!path)
        return {};
    std::string converted(path);
    for (char& c : converted)
    {
        if (c == '\\')
            c = '/';
    }
    if (converted.empty() || Exists(converted))
        return converted;
    return ResolveIgnoringCase(converted);
}

// Times before 1601 give 0. One second and 500 ns after 1970 gives 11644473601 * 10000000 + 5 =
// 116444736010000005.
uint64_t ToFileTime(int64_t seconds, int64_t nanoseconds)
{
    constexpr int64_t SECONDS_FROM_1601_TO_1970 = 11644473600LL;
    const int64_t since1601 = seconds + SECONDS_FROM_1601_TO_1970;
    if (since1601 < 0)
        return 0;
    return static_cast<uint64_t>(since1601) * 10000000ull + static_cast<uint64_t>(nanoseconds / 100);
}

}  // namespace detail

// size counts the terminating zero. A buffer that is too small gets an empty string instead of a
// cut path, while a null path succeeds with an empty string.
bool ResolvePath(const char* path, char* buffer, size_t size)
{
    const std::string resolved = detail::LinuxPath(path);
    if (!buffer || resolved.size() + 1 > size)
    {
        if (buffer && size > 0)
            buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, resolved.c_str(), resolved.size() + 1);
    return true;
}

}  // namespace QNSys
