#pragma once

// The number arguments natives read off the VM's stack themselves, as the
// VM converts them; anything that is not a number reads 0.

#include "squirrel.h"

namespace ScriptApiNatives
{
inline float FloatAt(HSQUIRRELVM vm, SQInteger index)
{
    SQFloat value = 0.0f;
    sq_getfloat(vm, index, &value);
    return float(value);
}
} // namespace ScriptApiNatives
