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

    // What an archive served so far, for the program's report. Counts are
    // read while other threads open entries, so they are a moment's view.
    struct SUse
    {
        // Entry files opened on it.
        uint32_t opened = 0;
        // Packed entries handed to the reader thread to inflate.
        uint32_t readerRequests = 0;
    };

    // The archive's path as it was registered.
    virtual String GetName() const = 0;
    virtual SUse GetUse() const = 0;
    virtual uint32_t GetEntryCount() const = 0;
    // The entry's path as stored; the file system builds its CPath.
    virtual String GetEntryPath(uint32_t index) const = 0;
    // The entry's unpacked size.
    virtual uint32_t GetEntrySize(uint32_t index) const = 0;
    // A new file object reading the entry of that normalised path, owned by
    // the caller; null when the archive holds no such entry.
    virtual IFile* OpenEntry(const CPath& path) = 0;
};
