#pragma once

// Compiled streams in memory for the fuzz targets: the closure on the stack
// top written to bytes, and bytes read back as a closure. Nothing is run.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "squirrel.h"

namespace SqFuzz
{
struct SReadCursor
{
    const uint8_t* data;
    size_t size;
    size_t position = 0;
};

inline SQInteger Read(SQUserPointer cursor, SQUserPointer destination, SQInteger size)
{
    auto* in = static_cast<SReadCursor*>(cursor);
    if (size <= 0 || size_t(size) > in->size - in->position)
        return -1;
    std::memcpy(destination, in->data + in->position, size_t(size));
    in->position += size_t(size);
    return size;
}

inline SQInteger Write(SQUserPointer bytes, SQUserPointer source, SQInteger size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(bytes);
    const uint8_t* first = static_cast<const uint8_t*>(source);
    out->insert(out->end(), first, first + size);
    return size;
}

inline void Silent(HSQUIRRELVM, const SQChar*, ...) {}

// A VM that prints nothing and reports no compile error, for a whole run.
inline HSQUIRRELVM OpenQuietVM()
{
    HSQUIRRELVM vm = sq_open(1024);
    sq_setprintfunc(vm, Silent);
    sq_setcompilererrorhandler(vm, [](HSQUIRRELVM, const SQChar*, const SQChar*, SQInteger, SQInteger) {});
    return vm;
}

// The closure on the stack top as a compiled stream; the stack is unchanged.
// A closure the VM made or accepted must always write.
inline std::vector<uint8_t> WriteTop(HSQUIRRELVM vm)
{
    std::vector<uint8_t> bytes;
    if (SQ_FAILED(sq_writeclosure(vm, Write, &bytes)))
        std::abort();
    return bytes;
}

// Reads bytes as a closure onto the stack; false leaves the stack as it was.
inline bool ReadClosure(HSQUIRRELVM vm, const uint8_t* data, size_t size)
{
    SReadCursor cursor{data, size};
    const SQInteger top = sq_gettop(vm);
    const bool read = SQ_SUCCEEDED(sq_readclosure(vm, Read, &cursor));
    if (sq_gettop(vm) != top + (read ? 1 : 0))
        std::abort();
    return read;
}

// A stream written from a closure reads back, and writes again to the
// same bytes.
inline void CheckRoundTrip(HSQUIRRELVM vm, const std::vector<uint8_t>& written)
{
    if (!ReadClosure(vm, written.data(), written.size()))
        std::abort();
    if (WriteTop(vm) != written)
        std::abort();
    sq_pop(vm, 1);
}
}
