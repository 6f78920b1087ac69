#pragma once

#include <cstddef>

// Where a binary script value is read from: a memory block or a file. An
// input knows how many bytes remain, so that the reader can refuse sizes the
// rest of the input cannot hold before it allocates anything.
class IScriptValueInput
{
public:
    virtual ~IScriptValueInput() = default;

    // Copies exactly count bytes and moves past them. A read that the rest of
    // the input cannot supply copies nothing usable and returns false; it
    // never reads past the end of the input.
    virtual bool Read(void* buffer, size_t count) = 0;
    // Bytes left to read.
    virtual size_t GetRemaining() const = 0;
    // Back to the first byte. Only valid while no more than the first four
    // bytes were read (version detection reads the magic, then comes back).
    virtual void Rewind() = 0;
};
