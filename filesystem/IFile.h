#pragma once

#include <cstdint>

#include "core/String.h"

// One file as the engine reads and writes it, whatever it is: an operating-
// system file (CFileStd), an in-memory file of the file system (CFileVirtual)
// or an archive entry (supplied by the archive code). Only the file system
// creates file objects; the reader and writer streams own them, close them and
// then delete them.
//
// Failures are results, never messages or exceptions: false from the opens,
// seeks, close and flush; 0 bytes from Read and Write; 0xFFFFFFFF from
// GetSize; 0 from the times; -1 from Tell. Sizes and positions are 32-bit.
// A file object is used by one thread at a time.
class IFile
{
public:
    static constexpr uint32_t kUnknownSize = 0xFFFFFFFFu;

    IFile() = default;
    IFile(const IFile&) = delete;
    IFile& operator=(const IFile&) = delete;
    virtual ~IFile();

    // Opens for writing: keepExisting keeps the content (position 0),
    // otherwise the file is created or truncated. Closes an open file first.
    virtual bool OpenWrite(String path, bool keepExisting) = 0;
    // Opens an existing file for reading. Closes an open file first.
    virtual bool OpenRead(String path) = 0;
    // Bytes copied into buffer; 0 at the end, on failure or when not open.
    virtual uint32_t Read(void* buffer, uint32_t count) = 0;
    // Bytes written; 0 on failure or when not open.
    virtual uint32_t Write(const void* buffer, uint32_t count) = 0;
    // False, changing nothing, when no file is open.
    virtual bool Close() = 0;
    virtual bool Flush() = 0;
    // kUnknownSize when not open or unknown.
    virtual uint32_t GetSize() = 0;
    // File times in 100-nanosecond units since 1601; 0 when not available.
    virtual uint64_t GetCreationTime() = 0;
    virtual uint64_t GetAccessTime() = 0;
    virtual uint64_t GetWriteTime() = 0;
    virtual bool SeekEnd() = 0;
    // Offset from the start.
    virtual bool Seek(int32_t offset) = 0;
    // Offset from the current position.
    virtual bool SeekRelative(int32_t offset) = 0;
    // The position, -1 on failure.
    virtual int64_t Tell() = 0;
    virtual bool IsOpen() = 0;
    virtual bool IsEOF() = 0;
    // True only for archive entries.
    virtual bool IsPacked() const;

    // The path the file was opened with; empty while closed and for
    // in-memory files.
    const String& GetPath() const { return m_path; }

protected:
    String m_path;
};
