/*
 * Puts one operating-system file handle behind the IFile interface. Both ways of opening go
 * through Open, which sets handle and path together, and Close resets both, so NO_FILE is the one
 * sign of a closed file. Reads, writes, seeks and queries test for it first and give a neutral
 * answer instead of passing it to the platform layer.
 */
#include "filesystem/FileStd.h"

#include <cerrno>

#include <string>

#include "filesystem/TextView.h"

namespace
{
constexpr uint8_t kModeRead = 0;
constexpr uint8_t kModeCreate = 1;
constexpr uint8_t kModeKeep = 2;

// Creates every folder named by a prefix of path that ends before a
// separator. An empty prefix (a leading separator) and a drive alone ("c:")
// name no folder to create.
bool CreateFoldersAlong(std::string_view path)
{
    // For "c:\logs\a\b.txt" this creates "c:\logs" and then "c:\logs\a"; the file name has no
    // separator after it and is left alone. CreateFolder has to succeed for a folder that exists,
    // or the walk would end at the first one.
    for (size_t i = 0; i < path.size(); ++i)
    {
        if (path[i] != '\\' && path[i] != '/')
            continue;
        if (i == 0 || (i == 2 && path[1] == ':'))
            continue;
        std::string prefix(path.substr(0, i));
        if (!QNSys::CreateFolder(prefix.c_str()))
            return false;
    }
    return true;
}
} // namespace

CFileStd::~CFileStd()
{
    if (IsOpen())
        Close();
}

bool CFileStd::Open(const String& path, uint8_t mode)
{
    if (IsOpen())
        Close();
    m_handle = QNSys::FileOpen(CText(path), mode);
    // A failed read is not retried: new folders could not make the missing file appear.
    if (!IsOpen() && mode != kModeRead)
    {
        // errno keeps the system's reason for the failure: the retry's when
        // the folders were made, else the first open's.
        const int error = errno;
        if (CreateFoldersAlong(View(path)))
            m_handle = QNSys::FileOpen(CText(path), mode);
        else
            errno = error;
    }
    m_path = IsOpen() ? path : String();
    return IsOpen();
}

bool CFileStd::OpenWrite(String path, bool keepExisting)
{
    return Open(path, keepExisting ? kModeKeep : kModeCreate);
}

bool CFileStd::OpenRead(String path)
{
    return Open(path, kModeRead);
}

uint32_t CFileStd::Read(void* buffer, uint32_t count)
{
    if (!IsOpen() || count == 0)
        return 0;
    return QNSys::FileRead(m_handle, buffer, count);
}

uint32_t CFileStd::Write(const void* buffer, uint32_t count)
{
    if (!IsOpen() || count == 0)
        return 0;
    return QNSys::FileWrite(m_handle, buffer, count);
}

bool CFileStd::Close()
{
    if (!IsOpen())
        return false;
    bool closed = QNSys::FileClose(m_handle);
    // The handle is dropped even when closing failed, so the destructor or a later Open does not
    // close it a second time.
    m_handle = QNSys::NO_FILE;
    m_path = String();
    return closed;
}

bool CFileStd::Flush()
{
    return IsOpen() && QNSys::FileFlush(m_handle);
}

uint32_t CFileStd::GetSize()
{
    if (!IsOpen())
        return kUnknownSize;
    return QNSys::FileGetSize(m_handle);
}

uint64_t CFileStd::GetCreationTime()
{
    return IsOpen() ? QNSys::FileGetCreationTime(m_handle) : 0;
}

uint64_t CFileStd::GetAccessTime()
{
    return IsOpen() ? QNSys::FileGetAccessTime(m_handle) : 0;
}

uint64_t CFileStd::GetWriteTime()
{
    return IsOpen() ? QNSys::FileGetWriteTime(m_handle) : 0;
}

bool CFileStd::SeekEnd()
{
    // The last argument is the origin: 0 the start, 1 the current position, 2 the end. A negative
    // result means failure.
    return IsOpen() && QNSys::FileSeek(m_handle, 0, 2) >= 0;
}

bool CFileStd::Seek(int32_t offset)
{
    return IsOpen() && QNSys::FileSeek(m_handle, int64_t(offset), 0) >= 0;
}

bool CFileStd::SeekRelative(int32_t offset)
{
    return IsOpen() && QNSys::FileSeek(m_handle, int64_t(offset), 1) >= 0;
}

int64_t CFileStd::Tell()
{
    if (!IsOpen())
        return -1;
    // Moving by zero bytes from the current position reports it without changing it.
    return QNSys::FileSeek(m_handle, 0, 1);
}

bool CFileStd::IsOpen()
{
    return m_handle != QNSys::NO_FILE;
}

bool CFileStd::IsEOF()
{
    int32_t position = int32_t(Tell());
    int32_t size = int32_t(GetSize());
    // A closed file has position -1 and so is not at its end, whatever its size reads as.
    return position >= 0 && position == size;
}
