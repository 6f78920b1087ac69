#pragma once

#include <cstdint>
#include <memory>

#include "filesystem/IFile.h"

class CPackedArchive;

// An entry of a packed archive read through the file interface. A stored
// entry is read from the archive file at each read. A packed entry of more
// than one 64 KiB block starts inflating on the archive's reader when it is
// opened, and each read waits only for the bytes it asks for; one of a
// single block, or any when the reader has no free slot or does not run, is
// inflated whole by its first read instead (not at the open, which the file
// system makes under its lock). A single block gives the reader
// nothing to overlap (its job starts inflating once the block is read), and
// handing it to the reader thread and on to a job costs two wake-ups, most
// of a millisecond on a busy machine against tens of microseconds for the
// inflate: the game's start opens about a hundred such files, scripts,
// shaders and tables, one after another. A packed entry
// that cannot be read or inflated stays open with its size but gives no
// bytes, and is named once per run with its archive through the core message
// sink. Archives are read-only: OpenWrite fails. Positions past the end
// are allowed; reads there give 0 bytes.
//
// Made by the archive (CPackedArchive::OpenEntry), owned by the stream that
// reads it, used by one thread at a time. The archive outlives it.
class CFilePacked : public IFile
{
public:
    explicit CFilePacked(CPackedArchive* archive);
    // Closes the entry first.
    ~CFilePacked() override;

    // Opens the entry of the archive with that index (from FindEntry);
    // path is what GetPath reports. Closes an open entry first.
    bool OpenIndex(int32_t index, const String& path);

    bool OpenWrite(String path, bool keepExisting) override;
    // Opens the entry of the archive with that path (case and "/" against
    // "\" do not matter).
    bool OpenRead(String path) override;
    uint32_t Read(void* buffer, uint32_t count) override;
    uint32_t Write(const void* buffer, uint32_t count) override;
    // True; waits until a packed entry's request is let go of.
    bool Close() override;
    bool Flush() override;
    uint32_t GetSize() override;
    uint64_t GetCreationTime() override;
    uint64_t GetAccessTime() override;
    uint64_t GetWriteTime() override;
    bool SeekEnd() override;
    // Unchecked: a negative offset puts the position far past the end.
    bool Seek(int32_t offset) override;
    bool SeekRelative(int32_t offset) override;
    int64_t Tell() override;
    bool IsOpen() override;
    bool IsEOF() override;
    bool IsPacked() const override;

    // The reader slot of an open packed entry; -1 when its first read
    // inflates it or the entry is stored.
    int32_t GetRequestSlot() const { return m_slot; }

private:
    bool IsPackedEntry() const;
    // Names the entry and its archive once in a run: it does not inflate.
    void ReportDamage() const;

    CPackedArchive* m_archive;
    int32_t m_entry = -1;
    int32_t m_slot = -1;
    uint32_t m_position = 0;
    // A packed entry inflated by its first read, and whether that worked.
    std::unique_ptr<uint8_t[]> m_whole;
    bool m_wholeSound = false;
};
