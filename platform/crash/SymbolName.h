#pragma once

// The qualified name of a mangled C++ symbol ("_ZN3foo3BarC2Ev" gives
// "foo::Bar::Bar"), without parameters or template arguments, for the crash
// report's stack lines. Written for signal handlers: no heap, no locale.
// Covers plain and nested names, constructors and destructors and the
// anonymous namespace; anything else (templates, operators, substitutions,
// local entities) is left to the caller.

#include <cstddef>

namespace crash
{

// Writes the name into out (cut to size, terminated) and returns true;
// false, with out untouched, for a name it does not read.
bool DemangleQualifiedName(const char* mangled, char* out, size_t size);

} // namespace crash
