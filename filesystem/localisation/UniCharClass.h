#pragma once

// Character classes of the ".uni" lexer, from tables of our own: the C
// library's wide classification depends on the process locale, and a file
// must read the same whatever the locale. The tables cover the scripts a
// language file uses (Latin, Greek, Cyrillic, Armenian, Hebrew, Arabic,
// Thai, Hangul, kana and CJK ideographs).

bool IsUniLetter(char16_t c);
bool IsUniDigit(char16_t c);
bool IsUniSpace(char16_t c);
