#pragma once

#include <ostream>

#include "core/String.h"

// Lets test failures show a String's text instead of its bytes.
inline void PrintTo(const String& text, std::ostream* out)
{
    *out << '"' << text.c_str() << '"';
}
