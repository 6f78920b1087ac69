// Control values as text and back, by the C library's number rules but on
// UTF-16 text and without the C library's wide functions (whose wchar_t is
// 32 bits here and whose decimal point follows the locale).
#include "ui/controls/ControlValueText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
bool IsBlank(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

const char16_t* SkipBlanks(const char16_t* text)
{
    // The terminating zero is not a blank, so an all-blank text stops at its end.
    while (IsBlank(*text))
        ++text;
    return text;
}
} // namespace

int32_t ParseControlLong(const char16_t* text)
{
    if (text == nullptr)
        return 0;
    text = SkipBlanks(text);
    bool negative = false;
    // At most one sign is taken: in "+-5" the minus that follows is no digit, so the result is 0.
    if (*text == u'+' || *text == u'-')
        negative = *text++ == u'-';
    // Accumulate the magnitude, stopping the growth once it passes every
    // value the result can hold.
    int64_t magnitude = 0;
    // 2147483648, the magnitude of the lowest int32, which is one more than the highest.
    const int64_t limit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    // The test comes before the growth, so the magnitude never passes 2147483648 * 10 + 9, far
    // inside int64. "-99999999999" stops growing at 9999999999 and ends as the int32 minimum.
    for (; IsDigit(*text); ++text)
        if (magnitude <= limit)
            magnitude = magnitude * 10 + (*text - u'0');
    // The sign goes on before the clamping, so "-2147483648" comes through exactly while
    // "2147483648" becomes 2147483647.
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

double ParseControlDouble(const char16_t* text)
{
    if (text == nullptr)
        return 0.0;
    text = SkipBlanks(text);
    bool negative = false;
    if (*text == u'+' || *text == u'-')
        negative = *text++ == u'-';
    // The number's span, copied narrow (it holds only ASCII by construction).
    char span[512];
    size_t length = 0;
    size_t digits = 0;
    // Holds one byte back for the terminating zero that strtod needs.
    auto put = [&](char16_t c) {
        if (length + 1 < sizeof span)
            span[length++] = char(c);
    };
    for (; IsDigit(*text); ++text, ++digits)
        put(*text);
    if (*text == u'.')
    {
        put(*text++);
        for (; IsDigit(*text); ++text, ++digits)
            put(*text);
    }
    // Digits on both sides of the point count together, so "5." and ".5" are numbers, while "." or
    // a lone sign is not.
    if (digits == 0)
        return 0.0;
    if (*text == u'e' || *text == u'E')
    {
        // Looks ahead without moving text: in "2em" or "3e+" no digit follows, so the exponent is
        // left out and the number is 2 or 3.
        const char16_t* exponent = text + 1;
        if (*exponent == u'+' || *exponent == u'-')
            ++exponent;
        if (IsDigit(*exponent))
        {
            for (; text != exponent; ++text)
                put(*text);
            // A long exponent only saturates; its first digits decide.
            for (int n = 0; IsDigit(*text); ++text, ++n)
                if (n < 6)
                    put(*text);
        }
    }
    span[length] = 0;
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(span, span + length, value);
    // from_chars leaves value unchanged here and does not tell too large from too small; strtod
    // does, giving an infinity for "1e999".
    if (result.ec == std::errc::result_out_of_range)
        value = std::strtod(span, nullptr);
    // The span holds no sign, so it is applied last: "-1e999" becomes minus infinity.
    return negative ? -value : value;
}

float ParseControlFloat(const char16_t* text)
{
    const double value = ParseControlDouble(text);
    // Compared while still a double, because casting a double outside the float range is
    // undefined. "1e39" fits a double but gives an infinity here.
    if (value > double(std::numeric_limits<float>::max()))
        return std::numeric_limits<float>::infinity();
    if (value < -double(std::numeric_limits<float>::max()))
        return -std::numeric_limits<float>::infinity();
    return float(value);
}

int32_t RoundFloatToInt(float value)
{
    // In double the sum is exact where a float sum could round up: 8388609 gives 8388609.5 and
    // then 8388609, not 8388610. Truncation makes 2.5 into 3 but -2.7 into -2.
    const double shifted = double(value) + 0.5;
    if (std::isnan(shifted))
        return 0;
    if (shifted >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (shifted <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return int32_t(shifted);
}

int32_t TruncateFloatToInt(float value)
{
    if (std::isnan(value))
        return 0;
    // As a float this constant is 2147483648. The next float below it is 2147483520, so whatever
    // passes both tests fits the cast.
    if (value >= 2147483647.0f)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

namespace
{
// The value truncated toward zero as a 64-bit integer (saturated; NaN gives
// 0), its low 32 bits.
uint32_t LowBitsOfTruncated(double value)
{
    // A NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    int64_t whole;
    if (value >= 9223372036854775807.0)
        whole = std::numeric_limits<int64_t>::max();
    else if (value <= -9223372036854775808.0)
        whole = std::numeric_limits<int64_t>::min();
    else
        whole = int64_t(value);
    // Negative values wrap: -1.0 gives 4294967295. Values past 32 bits lose their high part:
    // 4294967297.0 gives 1.
    return uint32_t(uint64_t(whole));
}
} // namespace

uint32_t RoundFloatToUIntBits(float value)
{
    // -3 becomes -2.5, truncates to -2 and comes out as 4294967294.
    return LowBitsOfTruncated(double(value) + 0.5);
}

uint32_t TruncateFloatToUIntBits(float value)
{
    return LowBitsOfTruncated(double(value));
}

bool TextToBool(const UniString& text)
{
    // Only the single character counts as false: "00", "0.0" and a blank are all true.
    return !(text.IsEmpty() || (text.Length() == 1 && text.GetText()[0] == u'0'));
}

UniString IntToText(int32_t value)
{
    return UniString::Format(u"%d", value);
}

UniString UIntToText(uint32_t value)
{
    return UniString::Format(u"%u", value);
}

UniString FloatToText(float value)
{
    // "%g" keeps six significant digits, so 1234567 becomes "1.23457e+06" and does not read back
    // as the same value.
    return UniString::Format(u"%g", double(value));
}

UniString BoolToText(bool value)
{
    return UniString(value ? u"1" : u"0");
}
