#include "core/QNSysMemory.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace QNSys
{

void PrefaultForWrite(void* data, size_t size)
{
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t start = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(page - 1);
    if (data == nullptr || end <= start)
        return;
    // Only pages wholly inside the buffer, so no neighbouring allocation is
    // touched; kernels without the request answer EINVAL, which leaves the
    // pages to fault as they would have.
    madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
}

} // namespace QNSys
