#pragma once

// printf-style formatting of 16-bit (UTF-16) text, independent of the C
// library's wide printf (whose wchar_t is 32 bits here).
//
// Conversions: %s wide text (%ls too; %hs and %S narrow text), %c a wide
// character (%hc narrow), %d %i %u %x %X %o with the length modifiers h hh l
// ll z j t and I I32 I64, %f %F %e %E %g %G %a %A, %p (16 upper-case hex
// digits, as the original platform prints pointers), %%. Flags - + space #
// 0, widths and precisions as digits or '*'. A null text argument prints
// "(null)". An unknown conversion is copied as it stands. Narrow text
// widens byte by byte (Latin-1).
//
// The output is always terminated when size > 0 and never written past
// buffer[size - 1]; a longer result is cut. Pure; any thread.

#include <cstdarg>
#include <cstdint>

// Returns the number of units written, without the terminator.
int32_t WideFormatV(char16_t* buffer, int32_t size, const char16_t* format, va_list args);
int32_t WideFormat(char16_t* buffer, int32_t size, const char16_t* format, ...);
