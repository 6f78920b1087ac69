#pragma once

// Packs a loose data folder into a program folder's archives (PackRules.h
// says which file goes where and how it is stored), writes the level list
// naming the level archives and the file-list cache describing the result,
// and copies the files that ship loose into the program folder's data/.
//
// Incremental: an archive whose entries (names, sizes and last-write times)
// already equal its files' is left as it is, so an unchanged build touches
// nothing; a changed one is written whole through a temporary, read back
// with the file system's own archive reader and checked entry by entry
// against its files. Archives "pc_arch_*.bin" of the program folder that no
// longer have files (a level removed) are deleted. The level list and the
// cache are rewritten only when their bytes change.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace packdata
{

struct SArchiveSummary
{
    std::string name;
    uint32_t entries = 0;
    uint32_t deflated = 0;
    uint64_t size = 0;
    uint64_t packedSize = 0;
    // False when the archive was up to date and left alone.
    bool written = false;
};

struct SPackSummary
{
    std::vector<SArchiveSummary> archives;
    std::vector<std::string> levels;
    // Files of the source that ship loose, and that do not ship.
    uint32_t loose = 0;
    uint32_t skipped = 0;
};

// source: a folder laid out as a program folder, its data/ holding the
// loose files; program: the program folder that receives the archives (in
// its root) and the level list and cache (in its data/). False with *error
// saying why when the source cannot be read, a file cannot be packed or an
// output cannot be written or does not read back.
bool PackData(const std::filesystem::path& source, const std::filesystem::path& program, SPackSummary& summary,
              std::string* error);

} // namespace packdata
