#pragma once
// Shared steps of the libraries' registration code, all through the public
// C API. Every function leaves the stack as it found it.

#include "squirrel.h"

namespace sqstd {

// Sets each function of the list (ended by a null name) as a native closure
// with its parameter check in the table or class at idx.
void registerFunctions(HSQUIRRELVM v, SQInteger idx, const SQRegFunction *list);
// Sets name to the value on top of the stack (popped) in the table or class at idx.
void setSlot(HSQUIRRELVM v, SQInteger idx, const SQChar *name);
// Pushes the registry's value under name; false (nothing pushed) when absent.
bool getRegistryValue(HSQUIRRELVM v, const SQChar *name);

}  // namespace sqstd
