#pragma once

// The conversions between a control's value and its text form. Text is
// UTF-16 and read by the C library's number rules, independent of the
// platform's wchar_t and locale: a number is read from the text's start
// (after blanks: space, tab, line feed, vertical tab, form feed, carriage
// return) as far as it goes, and a text with no number at its start reads
// as 0. Numbers become text as "%d", "%u" and "%g". Every conversion of a
// value that does not fit its target saturates (a NaN becomes 0), so no
// input reaches undefined behaviour. Pure; any thread.

#include "core/UniString.h"

#include <cstdint>

// Base-10 string-to-long of a 32-bit long: blanks, an optional sign, then
// digits; saturated to the int32 range.
int32_t ParseControlLong(const char16_t* text);
// String-to-double: blanks, an optional sign, digits with an optional point
// and fraction, then an optional exponent (e or E, optional sign, digits;
// used only when digits follow). No digits at all reads 0. Too large a
// magnitude reads as an infinity, too small as 0.
double ParseControlDouble(const char16_t* text);
// ParseControlDouble narrowed to float (an infinity beyond the float range).
float ParseControlFloat(const char16_t* text);

// float -> int32: x + 0.5 truncated toward zero, saturated; NaN gives 0.
int32_t RoundFloatToInt(float value);
// float -> int32 truncated toward zero, saturated; NaN gives 0.
int32_t TruncateFloatToInt(float value);
// float -> uint32: x + 0.5 as a 64-bit integer truncated toward zero
// (saturated to the int64 range; NaN gives 0), its low 32 bits.
uint32_t RoundFloatToUIntBits(float value);
// float -> uint32: truncated toward zero as a 64-bit integer (saturated; NaN
// gives 0), its low 32 bits.
uint32_t TruncateFloatToUIntBits(float value);
// A text counts as true unless it is empty or exactly "0".
bool TextToBool(const UniString& text);
// Whether two floats differ by the less-or-greater test: a NaN on either side
// never counts as a difference.
inline bool FloatsDiffer(float a, float b)
{
    return a < b || a > b;
}

UniString IntToText(int32_t value);
UniString UIntToText(uint32_t value);
// "%g".
UniString FloatToText(float value);
UniString BoolToText(bool value);
