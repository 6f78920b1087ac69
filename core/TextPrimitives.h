#pragma once

// Functions on plain zero-terminated texts, and the abbreviated number
// formatting of the menus. All pure; any thread.

#include <cstdint>

// 0 when equal, otherwise -1 when a's first differing character is smaller
// than b's, else 1. Case-sensitive compares signed bytes; otherwise both
// characters pass through tolower first. Null reads as the empty text.
int StringCompare(const char* a, const char* b, bool caseSensitive);

// The same for 16-bit texts, characters compared unsigned; case folding
// touches 'A'..'Z' only.
int WideStringCompare(const char16_t* a, const char16_t* b, bool caseSensitive);

// Copies source into destination, which holds size characters: the result is
// always terminated and cut to size - 1 characters. size 0 (or a null
// destination) writes nothing; a null source gives the empty text. Returns
// destination.
char* StringCopySafe(char* destination, uint32_t size, const char* source);
char16_t* WideStringCopySafe(char16_t* destination, uint32_t size, const char16_t* source);

// Appends source after destination's text within size characters, always
// terminated. A destination with no terminator inside size is cut to
// size - 1 characters first. Returns destination.
char* StringAppendSafe(char* destination, uint32_t size, const char* source);
char16_t* WideStringAppendSafe(char16_t* destination, uint32_t size, const char16_t* source);

// value abbreviated with the unit (a float): below the unit the integer
// itself; otherwise value / unit^k with two decimals and K, M, G or T, all in
// single precision (12345 with unit 1000 gives "12.35K"). Writes at most
// size characters including the terminator into text and returns it.
char16_t* FormatByteSizeW(int64_t value, char16_t* text, uint32_t size, float unit);
