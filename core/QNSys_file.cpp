#include "core/QNSys.h"
#include "core/QNSysPath.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

int ToDescriptor(QNSys::Handle file)
{
    return static_cast<int>(file);
}

bool IsOpen(QNSys::Handle file)
{
    return file != QNSys::NO_FILE && file <= static_cast<QNSys::Handle>(INT32_MAX);
}

uint32_t SizeOf(const struct stat& info)
{
    if (S_ISDIR(info.st_mode))
        return 0;
    // Sizes of 4 GiB and more cannot be told in 32 bits: say unknown rather
    // than a wrong small size.
    if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) >= 0xFFFFFFFFull)
        return QNSys::UNKNOWN_SIZE;
    return static_cast<uint32_t>(info.st_size);
}

// The sharing rule of FileOpen on an open descriptor: a reader takes the
// shared lock, a writer the exclusive one, so readers share a file and a
// writer has it alone. The lock belongs to this open (its open file
// description), so a second open in the same process is refused as one in
// another process is; it goes when the descriptor closes or the process ends.
// Refused at once, never waited for: false, errno EBUSY, only when another
// open holds a lock that conflicts. A file system that keeps no locks
// (ENOLCK, EINVAL, EOPNOTSUPP) does not stop the open: the file opens as it
// would without the rule.
bool TakeSharingLock(int descriptor, bool writer)
{
    int result;
    do
        result = flock(descriptor, (writer ? LOCK_EX : LOCK_SH) | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0 || errno != EWOULDBLOCK)
        return true;
    errno = EBUSY;
    return false;
}

// Mode 1's emptying, once the lock is held. Only a regular file has content
// to drop (open's O_TRUNC ignores a pipe or a device as well).
bool Empty(int descriptor)
{
    struct stat info;
    if (fstat(descriptor, &info) != 0)
        return false;
    return !S_ISREG(info.st_mode) || ftruncate(descriptor, 0) == 0;
}

}  // namespace

namespace QNSys
{

Handle FileOpen(const char* path, uint8_t mode)
{
    int flags;
    switch (mode)
    {
    case 0: flags = O_RDONLY; break;
    // Mode 1 empties the file only once it holds the lock: a file that
    // another open holds keeps its content.
    case 1:
    case 2: flags = O_WRONLY | O_CREAT; break;
    default: return NO_FILE;
    }
    const std::string resolved = detail::LinuxPath(path);
    if (resolved.empty())
        return NO_FILE;
    int descriptor;
    do
        descriptor = open(resolved.c_str(), flags | O_CLOEXEC, 0666);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return NO_FILE;
    if (!TakeSharingLock(descriptor, mode != 0) || (mode == 1 && !Empty(descriptor)))
    {
        // The caller reads the reason from errno; closing must not change it.
        const int error = errno;
        close(descriptor);
        errno = error;
        return NO_FILE;
    }
    if (mode == 0)
        posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    return static_cast<Handle>(descriptor);
}

bool FileClose(Handle file)
{
    return IsOpen(file) && close(ToDescriptor(file)) == 0;
}

bool FileFlush(Handle file)
{
    return IsOpen(file) && fsync(ToDescriptor(file)) == 0;
}

uint32_t FileGetSize(Handle file)
{
    struct stat info;
    if (!IsOpen(file) || fstat(ToDescriptor(file), &info) != 0)
        return UNKNOWN_SIZE;
    return SizeOf(info);
}

int64_t FileSeek(Handle file, int64_t distance, uint8_t origin)
{
    if (!IsOpen(file))
        return -1;
    const int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    const off_t position = lseek(ToDescriptor(file), static_cast<off_t>(distance), whence);
    return position < 0 ? -1 : static_cast<int64_t>(position);
}

uint32_t FileRead(Handle file, void* buffer, uint32_t count)
{
    if (!IsOpen(file))
        return 0;
    char* into = static_cast<char*>(buffer);
    uint32_t done = 0;
    while (done < count)
    {
        const ssize_t got = read(ToDescriptor(file), into + done, count - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<uint32_t>(got);
    }
    return done;
}

uint32_t FileWrite(Handle file, const void* buffer, uint32_t count)
{
    if (!IsOpen(file))
        return 0;
    const char* from = static_cast<const char*>(buffer);
    uint32_t done = 0;
    while (done < count)
    {
        const ssize_t put = write(ToDescriptor(file), from + done, count - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break;
        done += static_cast<uint32_t>(put);
    }
    return done;
}

uint64_t FileGetCreationTime(Handle file)
{
    struct statx info;
    if (!IsOpen(file) || statx(ToDescriptor(file), "", AT_EMPTY_PATH, STATX_BTIME, &info) != 0 ||
        !(info.stx_mask & STATX_BTIME))
        return 0;
    return detail::ToFileTime(info.stx_btime.tv_sec, info.stx_btime.tv_nsec);
}

uint64_t FileGetAccessTime(Handle file)
{
    struct stat info;
    if (!IsOpen(file) || fstat(ToDescriptor(file), &info) != 0)
        return 0;
    return detail::ToFileTime(info.st_atim.tv_sec, info.st_atim.tv_nsec);
}

uint64_t FileGetWriteTime(Handle file)
{
    struct stat info;
    if (!IsOpen(file) || fstat(ToDescriptor(file), &info) != 0)
        return 0;
    return detail::ToFileTime(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
}

uint64_t GetFileWriteTime(const char* path)
{
    struct stat info;
    if (stat(detail::LinuxPath(path).c_str(), &info) != 0)
        return 0;
    return detail::ToFileTime(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
}

uint32_t GetFileSize(const char* path)
{
    struct stat info;
    if (stat(detail::LinuxPath(path).c_str(), &info) != 0)
        return UNKNOWN_SIZE;
    return SizeOf(info);
}

bool FileExists(const char* path)
{
    struct stat info;
    return stat(detail::LinuxPath(path).c_str(), &info) == 0;
}

bool FileDelete(const char* path)
{
    const std::string resolved = detail::LinuxPath(path);
    struct stat info;
    // A link is removed itself; a folder is not a file.
    if (lstat(resolved.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return false;
    return unlink(resolved.c_str()) == 0;
}

}  // namespace QNSys
