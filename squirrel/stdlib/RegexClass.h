#pragma once
// The script class "regexp" over Regex.

#include "squirrel.h"

namespace sqstd {

// Sets the class "regexp" in the table at idx; the stack is left as found.
void registerRegexpClass(HSQUIRRELVM v, SQInteger idx);

}  // namespace sqstd
