#pragma once

#include <cstddef>

// Where the binary script-value writer puts its bytes: a memory buffer, a
// file, or the pending save's script-state buffer (implemented by the save
// system over its own buffer).
class IScriptValueOutput
{
public:
    virtual ~IScriptValueOutput() = default;

    // Appends count bytes. False when not all of them could be kept.
    virtual bool Write(const void* bytes, size_t count) = 0;
};
