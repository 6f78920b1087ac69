/*
 * Works out what each built-in search would find and lays the results out as two byte strings.
 * MatchesQuery splits path and folder into lower-cased components and compares those, Matches
 * filters and sorts one file list with it, and BuildFileListCache turns the outcome into a header
 * record and a run of paths in data. A record holds the path count and the offset where its run
 * begins, so both strings have to be built together and in the same query order.
 */
#include "tools/packdata/FileListCacheWriter.h"

#include <algorithm>
#include <cctype>

#include "filesystem/FileListQueries.h"
#include "tools/packdata/ArchiveWriter.h"

namespace packdata
{
namespace
{
std::string Lower(std::string text)
{
    // tolower is undefined for negative values, so the bytes go through unsigned char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Lower-cased components, empty ones dropped.
std::vector<std::string> Components(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    // The added separator flushes the last component: "data\Textures//A.dds" gives data, textures
    // and a.dds.
    for (char c : path + "\\")
    {
        if (c == '\\' || c == '/')
        {
            if (!part.empty())
                parts.push_back(Lower(part));
            part.clear();
        }
        else
        {
            part.push_back(c);
        }
    }
    return parts;
}

std::string ExtensionOf(const std::string& name)
{
    // Serves names and masks alike: "A.DDS" and "*.dds" both give dds. The part of a mask before
    // its last dot plays no role.
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : Lower(name.substr(dot + 1));
}

void PutText(std::string& out, const std::string& text)
{
    AppendU32(out, uint32_t(text.size()));
    out += text;
}

std::vector<SListedFile> Matches(const std::vector<SListedFile>& files, const SFileListQueryDefinition& query)
{
    std::vector<SListedFile> found;
    for (const SListedFile& file : files)
        if (MatchesQuery(file.path, query.folder, query.mask, query.recursive))
            found.push_back(file);
    std::sort(found.begin(), found.end(),
              [](const SListedFile& a, const SListedFile& b) { return Lower(a.path) < Lower(b.path); });
    return found;
}
} // namespace

bool MatchesQuery(const std::string& path, const char* folder, const char* mask, bool recursive)
{
    const std::vector<std::string> parts = Components(path);
    const std::vector<std::string> within = Components(folder);
    // For the folder "data\textures", "data\textures\a.dds" has 3 components against 2 and
    // matches, while a file one folder deeper has 4 and needs recursive. Past this test parts is
    // longer than within, which the comparison and back() below need.
    if (parts.size() <= within.size() || (!recursive && parts.size() != within.size() + 1))
        return false;
    // Whole components are compared, so the folder "data\tex" does not take in "data\textures".
    if (!std::equal(within.begin(), within.end(), parts.begin()))
        return false;
    return ExtensionOf(parts.back()) == ExtensionOf(mask);
}

SFileListCache BuildFileListCache(const std::vector<SListedFile>& archived, const std::vector<SListedFile>& loose)
{
    SFileListCache cache;
    AppendU32(cache.header, kFileListQueryCount);
    for (const SFileListQueryDefinition& query : kFileListQueries)
    {
        // As the search: archive entries when any match, else the disk.
        std::vector<SListedFile> found = Matches(archived, query);
        if (found.empty())
            found = Matches(loose, query);
        uint64_t newest = 0;
        for (const SListedFile& file : found)
            newest = std::max(newest, file.writeTime);
        PutText(cache.header, query.folder);
        PutText(cache.header, query.mask);
        cache.header.push_back(query.recursive ? 1 : 0);
        AppendU64(cache.header, newest);
        AppendU32(cache.header, uint32_t(found.size()));
        // Must be taken before the loop below appends. If the first search lists only the 19-byte
        // "data\textures\a.dds", the second starts at 4 + 19 = 23.
        AppendU32(cache.header, uint32_t(cache.data.size()));
        for (const SListedFile& file : found)
            PutText(cache.data, file.path);
    }
    return cache;
}

} // namespace packdata
