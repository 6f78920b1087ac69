#pragma once

#include <cstdint>

#include "core/String.h"

class CFileSystem;

// Installation service of a plain installation: every level ships as its own
// packed archive beside the base archives, everything is installed and
// nothing downloads. Holds no state.
//
// The level list "playgo_levels.txt" in the data folder (loose, in-memory or
// inside an archive) names one level per line after a first line that is not
// used; carriage returns are ignored and empty lines skipped. Level name
// gives the archive "pc_arch_" + name + ".bin" in the program folder, the
// line taken as it stands (blanks included); a line holding "/" or "\"
// names no archive of that folder and is left out, said once through the
// message sink.
class CPlayGoEmulation
{
public:
    // Registers the archive of every listed level with fileSystem, in list
    // order. A missing or empty list registers nothing; an archive that
    // cannot be opened is left out. Main thread, at start-up, after the base
    // archives.
    void RegisterLevelArchives(CFileSystem& fileSystem) const;

    bool IsInstalled(const String& level) const { return true; }
    bool IsChunkInstalled(const String& item) const { return true; }
    // Nothing downloads: false, done and total left as they are.
    bool GetDownloadProgress(const String& name, uint64_t& done, uint64_t& total) const { return false; }
    void Update() {}
    void OnLoadingFinished() {}
    void Shutdown() {}
};
