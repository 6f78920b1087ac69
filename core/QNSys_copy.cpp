#include "core/QNSys.h"
#include "core/QNSysCopy.h"
#include "core/QNSysPath.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

QNSys::CopyCheckpoint g_flushedCopyCheckpoint = nullptr;

class CDescriptor
{
public:
    explicit CDescriptor(int descriptor)
        : m_descriptor(descriptor)
    {
    }
    ~CDescriptor()
    {
        if (m_descriptor >= 0)
            close(m_descriptor);
    }
    CDescriptor(const CDescriptor&) = delete;
    CDescriptor& operator=(const CDescriptor&) = delete;

    int Get() const { return m_descriptor; }
    bool Close()
    {
        const int descriptor = m_descriptor;
        m_descriptor = -1;
        return close(descriptor) == 0;
    }

private:
    int m_descriptor;
};

bool CopyContent(int from, int to, off_t size)
{
    off_t left = size;
    while (left > 0)
    {
        const ssize_t copied = copy_file_range(from, nullptr, to, nullptr, static_cast<size_t>(left), 0);
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied <= 0)
            break;
        left -= copied;
    }
    if (left == 0)
        return true;

    // Where the kernel cannot copy between these files, copy through a buffer
    // from where it stopped.
    if (lseek(from, size - left, SEEK_SET) < 0 || lseek(to, size - left, SEEK_SET) < 0)
        return false;
    char buffer[65536];
    for (;;)
    {
        const ssize_t got = read(from, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        ssize_t done = 0;
        while (done < got)
        {
            const ssize_t put = write(to, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += put;
        }
    }
}

// Puts a finished file in place, never over an existing one.
bool LinkWithoutReplacing(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // The file system cannot rename without replacing: a hard link also
    // refuses an existing name.
    if (link(from.c_str(), to.c_str()) != 0)
        return false;
    unlink(from.c_str());
    return true;
}

// Makes the folder's entries durable (a rename is only on disk once its
// folder is).
bool FlushFolder(const std::string& folder)
{
    CDescriptor descriptor(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return descriptor.Get() >= 0 && fsync(descriptor.Get()) == 0;
}

// Copies a regular file into a temporary file beside the target and renames
// it into place, so the target appears whole or not at all. flush: the
// temporary is synced before the rename and the folder after it.
bool CopyResolved(const std::string& source, const std::string& target, bool overwrite, bool flush = false)
{
    struct stat existing;
    if (!overwrite && lstat(target.c_str(), &existing) == 0)
        return false;

    CDescriptor from(open(source.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info;
    if (from.Get() < 0 || fstat(from.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;

    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary = folder + "." + name + ".XXXXXX";
    CDescriptor to(mkostemp(temporary.data(), O_CLOEXEC));
    if (to.Get() < 0)
        return false;

    const timespec times[2] = {info.st_atim, info.st_mtim};
    bool copied = CopyContent(from.Get(), to.Get(), info.st_size) && fchmod(to.Get(), info.st_mode & 07777) == 0 &&
                  futimens(to.Get(), times) == 0;
    if (copied && flush)
        copied = fsync(to.Get()) == 0 && (g_flushedCopyCheckpoint == nullptr || g_flushedCopyCheckpoint());
    copied = to.Close() && copied;
    if (copied)
        copied = overwrite ? rename(temporary.c_str(), target.c_str()) == 0 : LinkWithoutReplacing(temporary, target);
    if (!copied)
    {
        // The caller reads the system's reason from errno.
        const int error = errno;
        unlink(temporary.c_str());
        errno = error;
        return false;
    }
    // The file is in place; a folder that cannot be synced is reported as a
    // failure, since the rename may not survive a crash.
    return !flush || FlushFolder(folder);
}

}  // namespace

namespace QNSys
{

bool FileCopy(const char* source, const char* target, bool overwrite)
{
    const std::string from = detail::LinuxPath(source);
    const std::string to = detail::LinuxPath(target);
    if (from.empty() || to.empty())
        return false;
    return CopyResolved(from, to, overwrite);
}

bool FileCopyFlushed(const char* source, const char* target)
{
    const std::string from = detail::LinuxPath(source);
    const std::string to = detail::LinuxPath(target);
    if (from.empty() || to.empty())
        return false;
    return CopyResolved(from, to, true, true);
}

void SetFlushedCopyCheckpoint(CopyCheckpoint checkpoint)
{
    g_flushedCopyCheckpoint = checkpoint;
}

bool FileMove(const char* source, const char* target)
{
    const std::string from = detail::LinuxPath(source);
    const std::string to = detail::LinuxPath(target);
    if (from.empty() || to.empty())
        return false;
    struct stat info;
    if (lstat(from.c_str(), &info) != 0)
        return false;
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EINVAL || errno == ENOSYS)
    {
        // No atomic refusal on this file system: files go through a hard
        // link; folders are checked first.
        if (S_ISREG(info.st_mode))
            return LinkWithoutReplacing(from, to);
        struct stat existing;
        return lstat(to.c_str(), &existing) != 0 && rename(from.c_str(), to.c_str()) == 0;
    }
    if (errno != EXDEV || !S_ISREG(info.st_mode))
        return false;
    // Across file systems a file moves by copy and delete.
    if (!CopyResolved(from, to, false))
        return false;
    if (unlink(from.c_str()) != 0)
    {
        unlink(to.c_str());
        return false;
    }
    return true;
}

}  // namespace QNSys
