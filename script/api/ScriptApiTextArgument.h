#pragma once

// The text arguments of natives, which arrive as C strings that may be
// null: null reads as the empty text, so a native never builds a String
// from a null pointer.

#include "core/String.h"

namespace ScriptApiNatives
{
inline String Text(const char* text) { return String(text ? text : ""); }
} // namespace ScriptApiNatives
