#pragma once
// Making the pages of a large fresh buffer present before it is written.
// Every first touch of a fresh page is a fault of its own; on virtual
// machines each fault is a trap to the host, and the faults of a buffer of
// megabytes cost several times the work done in it. Made present in one
// call, the same pages cost a fraction of that.

#include <cstddef>

namespace QNSys
{
// Makes the whole pages inside [data, data + size) present and writable.
// Changes no byte and never fails: where the system cannot do it, the pages
// fault on first touch as before.
void PrefaultForWrite(void* data, size_t size);
} // namespace QNSys
