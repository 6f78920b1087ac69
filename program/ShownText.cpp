/*
 * Turns drawn UTF-16 text into UTF-8 by cutting it into runs that are wholly inside or wholly
 * outside key caps. Each run is converted by itself, and cap runs are then trimmed and bracketed.
 */
#include "program/ShownText.h"

namespace
{
// The top byte of an attribute decides: 0x05000000 gives 5, a cap; 0 and 33 are none. Null
// attributes give 0, so nothing is bracketed.
bool InCap(const uint32_t* attributes, size_t i)
{
    const uint32_t value = attributes != nullptr ? attributes[i] >> 24 : 0;
    return value >= 1 && value <= 32;
}

// U+20AC, for example, takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
        out += char(c);
    else if (c < 0x800)
        out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 0x3F));
    else if (c < 0x10000)
        out += char(0xE0 | (c >> 12)), out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
    else
        out += char(0xF0 | (c >> 18)), out += char(0x80 | ((c >> 12) & 0x3F)), out += char(0x80 | ((c >> 6) & 0x3F)),
            out += char(0x80 | (c & 0x3F));
}

// The units [from, to) with fillers as blanks.
std::string Plain(const char16_t* units, size_t from, size_t to)
{
    std::string out;
    for (size_t i = from; i < to; ++i)
    {
        char32_t c = units[i] == u'\u00AC' ? U' ' : char32_t(units[i]);
        // A pair of surrogates is one character; a lone one shows as U+FFFD.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < to && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        AppendUtf8(out, c);
    }
    return out;
}
} // namespace

std::string ShownText(const char16_t* units, size_t count, const uint32_t* attributes)
{
    std::string out;
    for (size_t i = 0; i < count;)
    {
        size_t end = i + 1;
        const bool cap = InCap(attributes, i);
        // Only cap or no cap is compared, so neighbouring units with values 3 and 5 share one pair
        // of brackets.
        while (end < count && InCap(attributes, end) == cap)
            ++end;
        std::string piece = Plain(units, i, end);
        if (cap)
        {
            // " E " gives "[E]"; a run of blanks alone gives "[]".
            const size_t first = piece.find_first_not_of(' ');
            piece = first == std::string::npos ? "[]" : "[" + piece.substr(first, piece.find_last_not_of(' ') - first + 1) + "]";
        }
        out += piece;
        i = end;
    }
    return out;
}
