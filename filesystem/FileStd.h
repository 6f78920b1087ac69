#pragma once

#include "core/QNSys.h"
#include "filesystem/IFile.h"

// An operating-system file through the platform layer. Starts closed; an open
// on an open object closes it first, and a failed open leaves it closed with
// an empty path. Opened so that others may read the file at the same time.
class CFileStd : public IFile
{
public:
    CFileStd() = default;
    // Closes a file that is still open (owners normally close first).
    ~CFileStd() override;

    // When the first open fails, creates the folders along the path from the
    // outermost (skipping an empty or drive-only prefix) and tries once more.
    bool OpenWrite(String path, bool keepExisting) override;
    bool OpenRead(String path) override;
    uint32_t Read(void* buffer, uint32_t count) override;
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
    bool IsOpen() override;
    // True when the position is not negative and equals the size.
    bool IsEOF() override;

    // The operating-system file (NO_FILE when closed), for mapping it.
    QNSys::Handle GetHandle() const { return m_handle; }

private:
    bool Open(const String& path, uint8_t mode);

    QNSys::Handle m_handle = QNSys::NO_FILE;
};
