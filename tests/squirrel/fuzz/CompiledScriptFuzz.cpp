// Arbitrary bytes as a compiled script stream. A stream that is accepted
// holds a closure that writes back to a stream which reads again to the same
// bytes. Nothing is run.

#include <cstddef>
#include <cstdint>

#include "SqFuzzStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One VM for the run (opening one cost more than most reads); each input
    // leaves its stack empty again.
    static const HSQUIRRELVM vm = SqFuzz::OpenQuietVM();
    if (SqFuzz::ReadClosure(vm, data, size))
    {
        const std::vector<uint8_t> written = SqFuzz::WriteTop(vm);
        sq_pop(vm, 1);
        SqFuzz::CheckRoundTrip(vm, written);
    }
    sq_settop(vm, 0);
    return 0;
}
