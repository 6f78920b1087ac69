#pragma once

#include <cstdint>

// The smallest writing stream core code needs to save its own binary records
// (bit sets) without depending on the file system. The file system's writer
// container has the same two operations, so it can serve as one directly.
class IByteWriter
{
public:
    virtual ~IByteWriter() = default;

    // Whether the underlying file is open; nothing can be written otherwise.
    virtual bool IsOpen() const = 0;
    // Writes count bytes of buffer and returns how many were written; a failure
    // shows only as a smaller count.
    virtual uint32_t Write(const void* buffer, uint32_t count) = 0;
};
