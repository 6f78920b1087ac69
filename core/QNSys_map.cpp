/*
 * Maps a whole regular file read-only and unmaps it again. Each failure leaves a null view with
 * size 0, a pair that FileUnmap ignores, so callers can pass back whatever they got.
 */
#include "core/QNSysMap.h"

#include <sys/mman.h>
#include <sys/stat.h>

namespace QNSys
{

const void* FileMapRead(Handle file, uint32_t& size)
{
    size = 0;
    if (file == NO_FILE || file > Handle(INT32_MAX))
        return nullptr;
    const int descriptor = static_cast<int>(file);
    struct stat info;
    // An empty file is refused here because mmap rejects a zero length.
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        uint64_t(info.st_size) >= 0xFFFFFFFFull)
        return nullptr;
    void* view = mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, descriptor, 0);
    if (view == MAP_FAILED)
        return nullptr;
    size = uint32_t(info.st_size);
    return view;
}

void FileUnmap(const void* view, uint32_t size)
{
    if (view != nullptr && size != 0)
        munmap(const_cast<void*>(view), size);
}

} // namespace QNSys
