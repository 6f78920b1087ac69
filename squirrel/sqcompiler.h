// Compiler: source text to a function prototype (the script's main function,
// taking 'this' and varargs). Compile-time constants ('const', 'enum') go
// into the shared const table as they are declared, and identifiers found
// there are folded into literals.
#pragma once
#include "sqobject.h"

#include <string>

struct SQVM;

// On failure returns false with error text, line and column filled in.
bool Compile(SQVM *vm, SQLEXREADFUNC rg, SQUserPointer up, const SQChar *sourcename, SQObjectPtr &out,
             std::string &error, SQInteger &line, SQInteger &column);
