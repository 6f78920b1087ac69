#pragma once

// Writes the file-list cache ("data/files_list_header.cache" and
// "data/files_list_data.cache") for the twenty built-in searches, from what
// the archives and the data folder hold. Each search's paths are what the
// file system would find without the cache: the matching archive entries
// when there are any, else the matching loose files. Paths are written as
// the searches return cached paths, relative to the program folder
// ("data\textures\a.dds", letter case as the files have it), sorted by
// their lower-cased text; a search's recorded time is the newest
// last-write time among its paths (0 when it lists none).

#include <cstdint>
#include <string>
#include <vector>

namespace packdata
{

struct SListedFile
{
    // "data\"-relative path text, "\"-separated.
    std::string path;
    // Windows file time.
    uint64_t writeTime = 0;
};

struct SFileListCache
{
    std::string header;
    std::string data;
};

// The two files for archived (every entry of every archive) and loose
// (files of the program folder's data/ that ship loose).
SFileListCache BuildFileListCache(const std::vector<SListedFile>& archived, const std::vector<SListedFile>& loose);

// True when path ("data\..." in any case, "\" or "/") is a result of the
// search folder/mask/recursive: it lies in folder (or below it, when
// recursive) and its extension is the mask's, letter case aside.
bool MatchesQuery(const std::string& path, const char* folder, const char* mask, bool recursive);

} // namespace packdata
