#pragma once

// Texts of the menu tests as std::u16string, so that failures print them.

#include "core/UniString.h"

#include <string>

inline std::u16string AsU16(const UniString& text) { return std::u16string(text.GetText(), size_t(text.Length())); }

// Narrow text widened byte by byte.
inline std::u16string Widen(const char* text)
{
    std::u16string out;
    for (const char* c = text; *c; ++c)
        out += char16_t((unsigned char)*c);
    return out;
}
