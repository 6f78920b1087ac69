#pragma once

#include <cstdint>

// The smallest reading stream core code needs to load its own binary records
// (bit sets) without depending on the file system. The file system's reader
// container has the same two operations, so it can serve as one directly.
class IByteReader
{
public:
    virtual ~IByteReader() = default;

    // Whether the underlying file is open; nothing can be read otherwise.
    virtual bool IsOpen() const = 0;
    // Copies up to count bytes into buffer and returns how many came; a short
    // or closed stream shows only as a smaller count.
    virtual uint32_t Read(void* buffer, uint32_t count) = 0;
};
