#pragma once

// Splitting a String into a list of Strings and sorting Strings by text.

#include "core/DynArray.h"
#include "core/String.h"

#include <cstdint>

// Appends the pieces of text between occurrences of separator (matched
// byte-exact as a whole, without overlap) to pieces, which is not cleared
// first, and returns how many it appended: separators found plus one. Empty
// pieces are kept: an empty text gives one empty piece, a leading or
// trailing separator an empty first or last piece. An empty separator is
// never found: one piece, the whole text.
int32_t SplitString(const String& text, const String& separator, TDynArray<String>& pieces);

// Sorts [first, last) in place, ascending by StringCompare without case;
// texts that compare equal keep no particular order. Swaps handles only.
void SortStrings(String* first, String* last);
