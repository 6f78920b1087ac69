#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "filesystem/IFile.h"

// The bytes of one in-memory file. The file system owns them; every
// CFileVirtual on the file works on this array itself, not on a copy.
using VirtualFileBytes = std::vector<uint8_t>;

// A view with its own position on an in-memory file's bytes, shared with the
// file system's entry; it grows the array in place when writing. The position stays within
// 0..size: seeks clamp and never fail, so a write never leaves a gap. Nothing
// guards the bytes: one thread at a time writes them.
class CFileVirtual : public IFile
{
public:
    // Shares the bytes, which stay alive while this view exists.
    explicit CFileVirtual(std::shared_ptr<VirtualFileBytes> bytes) : m_bytes(std::move(bytes)) {}

    // Accept the path, store nothing, return true.
    bool OpenWrite(String path, bool keepExisting) override;
    bool OpenRead(String path) override;
    uint32_t Read(void* buffer, uint32_t count) override;
    // Overwrites from the position and extends the size as needed (the array
    // grows to exactly what the write needs); returns count.
    uint32_t Write(const void* buffer, uint32_t count) override;
    bool Close() override;
    bool Flush() override;
    uint32_t GetSize() override;
    uint64_t GetCreationTime() override;
    uint64_t GetAccessTime() override;
    uint64_t GetWriteTime() override;
    bool SeekEnd() override;
    bool Seek(int32_t offset) override;
    bool SeekRelative(int32_t offset) override;
    int64_t Tell() override;
    // An in-memory file of size 0 reports itself as not open (a file made
    // for writing is registered with one byte, see CreateVirtualFile).
    bool IsOpen() override;
    bool IsEOF() override;

private:
    bool SeekClamped(int64_t position);

    std::shared_ptr<VirtualFileBytes> m_bytes;
    uint32_t m_position = 0;
};
