#include "filesystem/FileSystem.h"

#include "core/Mutex.h"
#include "core/QNSysCopy.h"
#include "filesystem/TextView.h"

#include <cerrno>

bool CFileSystem::SaveBufferAtomically(const String& path, const void* bytes, uint32_t n)
{
    return SaveBufferWhole(path, bytes, n, false);
}

bool CFileSystem::SaveBufferDurably(const String& path, const void* bytes, uint32_t n)
{
    return SaveBufferWhole(path, bytes, n, true);
}

bool CFileSystem::SaveBufferWhole(const String& path, const void* bytes, uint32_t n, bool durable)
{
    {
        CMutexLock lock(m_mutex);
        // An in-memory file is replaced in one step anyway.
        if (FindVirtualFile(path, nullptr))
            return SaveBufferTo(path, bytes, n);
    }
    const String part = path + ".part";
    // The copy writes its own temporary and renames it over the target, so
    // the target never holds a half-written file.
    bool saved = SaveBufferTo(part, bytes, n);
    if (saved)
        saved = durable ? QNSys::FileCopyFlushed(CText(DiskPath(part)), CText(DiskPath(path)))
                        : CopyFile(part, path, true);
    // The caller reads the system's reason for a failure from errno: the
    // clean-up must not replace it.
    const int error = errno;
    DeleteFile(part);
    errno = error;
    return saved;
}
