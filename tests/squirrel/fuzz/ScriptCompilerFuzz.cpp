// Arbitrary text through the script compiler: source that compiles gives a
// closure whose compiled stream reads back and writes again to the same
// bytes. Nothing is run.

#include <cstddef>
#include <cstdint>

#include "SqFuzzStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One VM for the run (opening one cost more than most compiles); each
    // input leaves its stack empty again.
    static const HSQUIRRELVM vm = SqFuzz::OpenQuietVM();
    if (SQ_SUCCEEDED(sq_compilebuffer(vm, reinterpret_cast<const SQChar*>(data), SQInteger(size), "fuzz", SQTrue)))
    {
        const std::vector<uint8_t> written = SqFuzz::WriteTop(vm);
        sq_pop(vm, 1);
        SqFuzz::CheckRoundTrip(vm, written);
    }
    sq_settop(vm, 0);
    return 0;
}
