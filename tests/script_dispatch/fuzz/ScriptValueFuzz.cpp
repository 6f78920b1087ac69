// Arbitrary bytes into the memory reader, on a VM with classes of each body
// kind. Whatever the input, the read must end with a verdict, the stack as
// it was (plus the value on success) and no access outside the input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "script/ReadScriptValueFromMemory.h"
#include "squirrel.h"

namespace
{
    const char* kClasses = R"(
class A { x = 1; y = "s"; z = null; }
class B { v = 0; constructor() { v = 1; }
          function Deserialize(t) { if (typeof t == "table" && "v" in t) v = t.v; } }
class N { __ci = 1; }
class S { function Serialize() { return 1; } }
)";

    void Silent(HSQUIRRELVM, const SQChar*, ...) {}

    HSQUIRRELVM MakeVm()
    {
        HSQUIRRELVM vm = sq_open(1024);
        sq_setprintfunc(vm, Silent);
        if (SQ_FAILED(sq_compilebuffer(vm, kClasses, SQInteger(std::char_traits<char>::length(kClasses)),
                                       "fuzz", SQFalse)))
            std::abort();
        sq_pushroottable(vm);
        if (SQ_FAILED(sq_call(vm, 1, SQFalse, SQFalse)))
            std::abort();
        sq_settop(vm, 0);
        return vm;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One VM for the whole run, as the harness gives no teardown hook.
    static HSQUIRRELVM vm = MakeVm();
    bool ok = ReadScriptValueFromMemory(vm, data, size);
    if (sq_gettop(vm) != (ok ? 1 : 0))
        std::abort();
    sq_settop(vm, 0);
    return 0;
}
