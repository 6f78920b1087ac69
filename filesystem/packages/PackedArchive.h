#pragma once

// Packed archives: single ".bin" files holding many data files, each stored
// as it is or as one zlib stream. All integers are little-endian; there is no
// magic number and no version.
//
//   u32 entry count N
//   N entry records: u32 name length L (below 1024), L name bytes (a path
//     relative to the program folder, any case, "\" or "/"), u32 size,
//     u32 packed size (0: stored), u64 blob offset from D, u64 last-write
//     time (Windows file time)
//   u32 data start D = 8 + the records' lengths (28 + L each)
//   the blobs at D + offset: packed size bytes of zlib stream, or size bytes
//
// An archive is validated whole when it is opened: the entry count must fit
// the file, every name length must be below 1024, the data start must be the
// end of the header, every blob must lie inside the file and no packed entry
// may claim more than 1032 bytes per packed byte (the most deflate can give);
// otherwise the archive is refused with a reason. The entry table never changes after
// opening, so lookups take no lock. Every seek and read of the archive file
// happens under the archive's own recursive lock, together with the tracked
// position that spares seeks between consecutive reads; the lock is never
// held while another archive's lock is taken.
//
// Entries are found by CPath: the MurmurHash2 (seed 0) of the path's text
// ("\"-joined lower-case components) picks the candidates, and the stored
// path decides, so two paths sharing a hash never return each other's bytes.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Mutex.h"
#include "core/QNSys.h"
#include "filesystem/FileSystem.h"
#include "filesystem/IPackedArchive.h"
#include "filesystem/Path.h"

namespace Packages
{
class CAsyncReader;
class IPackageServices;
} // namespace Packages

class CPackedArchive : public IPackedArchive
{
public:
    struct SPackedEntry
    {
        // The name as stored (the messages show it), and the path it is
        // found by.
        String name;
        CPath path;
        uint32_t hash;
        uint32_t size;
        // 0 for a stored entry.
        uint32_t packedSize;
        uint64_t offset;
        uint64_t writeTime;
    };

    // Opens and validates the archive at path (as the operating system sees
    // it; also its name until the opener names it as it was registered). reader, not owned, may be null: packed entries are then inflated
    // whole when they are opened. Null for a file that cannot be opened
    // (*reason empty) and for a malformed archive (*reason says why).
    static std::unique_ptr<CPackedArchive> Open(const String& path, Packages::CAsyncReader* reader,
                                                std::string* reason);
    // The opener the file system registers archives with: a relative path is
    // taken relative to the file system's root folder; a refused archive is
    // reported through services. fileSystem, reader and services must outlive
    // the opener and the archives it opens.
    static CFileSystem::ArchiveOpener MakeOpener(const CFileSystem& fileSystem,
                                                 Packages::CAsyncReader* reader,
                                                 Packages::IPackageServices& services);
    // The hash of a path as entries store it.
    static uint32_t HashPath(const CPath& path);

    // Closes the archive file. Every entry file opened on it must be closed.
    ~CPackedArchive() override;
    CPackedArchive(const CPackedArchive&) = delete;
    CPackedArchive& operator=(const CPackedArchive&) = delete;

    // IPackedArchive
    String GetName() const override { return m_name; }
    SUse GetUse() const override { return {m_opened.load(), m_readerRequests.load()}; }
    uint32_t GetEntryCount() const override { return uint32_t(m_entries.size()); }
    String GetEntryPath(uint32_t index) const override { return m_entries[index].path.ToString(); }
    uint32_t GetEntrySize(uint32_t index) const override { return m_entries[index].size; }
    IFile* OpenEntry(const CPath& path) override;

    // Index of the entry with that path, -1 when none. Any thread.
    int32_t FindEntry(const CPath& path) const;
    // Index arguments below are valid entry indices.
    const SPackedEntry& GetEntry(uint32_t index) const { return m_entries[index]; }
    uint64_t GetEntryWriteTime(uint32_t index) const { return m_entries[index].writeTime; }
    uint32_t GetDataStart() const { return m_dataStart; }

    // Copies up to count bytes of the entry's content from position on;
    // returns the bytes copied: 0 at or past the end, fewer when the archive
    // file delivers fewer, 0 for a packed entry that does not inflate
    // soundly. A packed entry is inflated whole by every call. Any thread.
    uint32_t ReadEntry(uint32_t index, void* destination, uint32_t count, uint32_t position);
    // Inflates (or copies) the whole entry into destination, which has room
    // for its size; true only when every byte came and is sound. Any thread.
    bool InflateEntry(uint32_t index, uint8_t* destination);
    // A reader has finished with an entry; nothing to do.
    void CloseEntry(uint32_t index) {}
    // Starts inflating a packed entry on the reader thread: the request slot,
    // or -1 when there is no reader, it does not run or all its slots are in
    // use (the caller then inflates the entry itself).
    int32_t StartAsyncRead(uint32_t index);

    Packages::CAsyncReader* GetReader() const { return m_reader; }

    // For the reader thread and ReadEntry: the lock that guards the file and
    // the tracked position. The two calls below need it held.
    CMutex& GetLock() const { return m_lock; }
    // Moves the file to byte position of the entry's blob; seeks only when
    // the tracked position differs. False when the seek failed.
    bool SeekEntry(uint32_t index, uint32_t position);
    // Reads at the tracked position and advances it by the bytes read.
    uint32_t ReadRaw(void* destination, uint32_t count);

    // Seeks made on the archive file so far (for tests of the tracked
    // position).
    uint32_t GetSeekCount() const { return m_seekCount; }

private:
    CPackedArchive(QNSys::Handle file, Packages::CAsyncReader* reader);

    QNSys::Handle m_file;
    String m_name;
    std::atomic<uint32_t> m_opened{0};
    std::atomic<uint32_t> m_readerRequests{0};
    uint64_t m_position = 0;
    uint32_t m_seekCount = 0;
    mutable CMutex m_lock;
    uint32_t m_dataStart = 0;
    std::vector<SPackedEntry> m_entries;
    Packages::CAsyncReader* m_reader;
};
