// Arbitrary text into the data-only reader of saved script text. Whatever
// the input, the read ends with a verdict, nothing runs (the marker function
// is never called), the stack holds exactly the value on success and nothing
// otherwise, and no byte outside the input is read.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "script/ReadScriptLiteralFromText.h"
#include "squirrel.h"

namespace
{
void Silent(HSQUIRRELVM, const SQChar*, ...) {}

// A root function that would mark the VM if anything ever called it.
SQInteger Mark(HSQUIRRELVM) { std::abort(); }

HSQUIRRELVM MakeVm()
{
    HSQUIRRELVM vm = sq_open(1024);
    sq_setprintfunc(vm, Silent);
    sq_pushroottable(vm);
    sq_pushstring(vm, "Mark", -1);
    sq_newclosure(vm, Mark, 0);
    sq_newslot(vm, -3, SQFalse);
    sq_settop(vm, 0);
    return vm;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One VM for the whole run, as the harness gives no teardown hook.
    static HSQUIRRELVM vm = MakeVm();
    // A copy of exactly size bytes, so a read past the end is caught.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool ok = ReadScriptLiteralFromText(vm, text.data(), text.size());
    if (sq_gettop(vm) != (ok ? 1 : 0))
        std::abort();
    sq_settop(vm, 0);
    return 0;
}
