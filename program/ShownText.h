#pragma once
// A drawn text as the reports write it, the way a player reads it: the
// filler U+00AC as a blank, and each run the font draws as a key's cap or a
// pad button (character attributes 1 to 32) as its name in brackets,
// "[E]" (the run's padding blanks left out). UTF-8.

#include <cstdint>
#include <string>

// units: count UTF-16 units; attributes: one per unit, or null.
std::string ShownText(const char16_t* units, size_t count, const uint32_t* attributes);
