#pragma once

#include <string_view>

#include "core/String.h"

// Bridges between interned strings and std::string_view, which the file
// system uses to cut and compare path text before interning the result once.

inline std::string_view View(const String& text)
{
    return std::string_view(text.c_str(), size_t(text.Length()));
}

inline const char* CText(const String& text)
{
    return text.c_str();
}

inline String MakeString(std::string_view text)
{
    return String(text.data(), int32_t(text.size()));
}

// Map order of strings: interned identity, never the characters.
struct StringIdentityLess
{
    bool operator()(const String& a, const String& b) const { return a < b; }
};

inline bool IdentityLess(const String& a, const String& b)
{
    return a < b;
}
