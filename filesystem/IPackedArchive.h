#pragma once

#include <cstdint>

#include "core/String.h"

class CPath;
class IFile;

// One opened packed archive as the file system consults it. The archive code
// implements it; the file system owns the registered archives for its whole
// life, indexes their entries at registration and asks the archive that
// provides a path to open it. Registration happens on the main thread before
// other threads read files; OpenEntry may then be called from any thread
// that opens files (under the file system's lock).
class IPackedArchive
{
public:
    virtual ~IPackedArchive() = default;

    virtual uint32_t GetEntryCount() const = 0;
    // The entry's path as stored; the file system builds its CPath.
    virtual String GetEntryPath(uint32_t index) const = 0;
    // The entry's unpacked size.
    virtual uint32_t GetEntrySize(uint32_t index) const = 0;
    // A new file object reading the entry of that normalised path, owned by
    // the caller; null when the archive holds no such entry.
    virtual IFile* OpenEntry(const CPath& path) = 0;
};
