#include "filesystem/FileSystem.h"

#include "core/Mutex.h"

bool CFileSystem::SaveBufferAtomically(const String& path, const void* bytes, uint32_t n)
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
    const bool saved = SaveBufferTo(part, bytes, n) && CopyFile(part, path, true);
    DeleteFile(part);
    return saved;
}
