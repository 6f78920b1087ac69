#pragma once

#include <ostream>
#include <string>

#include "core/String.h"

// Lets test failures show a String's text instead of its bytes.
inline void PrintTo(const String& text, std::ostream* out)
{
    *out << '"' << text.c_str() << '"';
}

// A String of a std::string's text.
inline String Str(const std::string& text)
{
    return String(text.c_str());
}
