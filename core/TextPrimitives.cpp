/*
 * Compares, copies and appends zero-terminated narrow and wide texts, and shortens large numbers
 * with a unit letter. Copying and appending are each written once as a template, to which the
 * public narrow and wide functions forward. Appending finds the end of the existing text and
 * leaves the rest to the copy.
 */
#include "core/TextPrimitives.h"

#include "core/WideFormat.h"

#include <cctype>

int StringCompare(const char* a, const char* b, bool caseSensitive)
{
    if (!a)
        a = "";
    if (!b)
        b = "";
    for (;; ++a, ++b)
    {
        // tolower is only defined for unsigned char values and EOF, hence the cast. The
        // case-sensitive path compares signed values, so bytes from 0x80 up are negative and sort
        // before all others, even the terminator.
        int ca = caseSensitive ? (signed char)*a : std::tolower((unsigned char)*a);
        int cb = caseSensitive ? (signed char)*b : std::tolower((unsigned char)*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        // Both characters are equal here, so the end of a is also the end of b.
        if (!*a)
            return 0;
    }
}

int WideStringCompare(const char16_t* a, const char16_t* b, bool caseSensitive)
{
    static const char16_t empty = 0;
    if (!a)
        a = &empty;
    if (!b)
        b = &empty;
    auto fold = [caseSensitive](char16_t c) -> uint32_t {
        if (!caseSensitive && c >= u'A' && c <= u'Z')
            return c - u'A' + u'a';
        return c;
    };
    for (;; ++a, ++b)
    {
        uint32_t ca = fold(*a);
        uint32_t cb = fold(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (!*a)
            return 0;
    }
}

namespace
{
template <typename Ch>
Ch* CopySafe(Ch* destination, uint32_t size, const Ch* source)
{
    if (!destination || size == 0)
        return destination;
    uint32_t i = 0;
    // i + 1 < size reserves the last place for the terminator: size 4 and "hello" give "hel".
    if (source)
        for (; i + 1 < size && source[i]; ++i)
            destination[i] = source[i];
    destination[i] = 0;
    return destination;
}

template <typename Ch>
Ch* AppendSafe(Ch* destination, uint32_t size, const Ch* source)
{
    if (!destination || size == 0)
        return destination;
    uint32_t length = 0;
    // Stops at size - 1 at the latest, so CopySafe gets a size of at least 1 and can always
    // terminate. With "abc" in a size of 8, 5 places remain: four characters and the terminator.
    while (length + 1 < size && destination[length])
        ++length;
    CopySafe(destination + length, size - length, source);
    return destination;
}
}  // namespace

char* StringCopySafe(char* destination, uint32_t size, const char* source)
{
    return CopySafe(destination, size, source);
}

char16_t* WideStringCopySafe(char16_t* destination, uint32_t size, const char16_t* source)
{
    return CopySafe(destination, size, source);
}

char* StringAppendSafe(char* destination, uint32_t size, const char* source)
{
    return AppendSafe(destination, size, source);
}

char16_t* WideStringAppendSafe(char16_t* destination, uint32_t size, const char16_t* source)
{
    return AppendSafe(destination, size, source);
}

char16_t* FormatByteSizeW(int64_t value, char16_t* text, uint32_t size, float unit)
{
    if (!text || size == 0)
        return text;
    // The formatter takes a signed count, which a larger size would turn negative.
    int32_t n = int32_t(size > 0x7fffffff ? 0x7fffffff : size);
    float a = value < 0 ? -float(value) : float(value);
    float u = unit;
    float v = float(value);
    // The magnitude picks the letter, so negative values scale like positive ones. A value equal
    // to a limit moves up: with unit 1000, 1000 gives "1.00K". The choice comes before rounding,
    // so 999999 gives "1000.00K" and not "1.00M".
    if (a < u)
        WideFormat(text, n, u"%lli", (long long)value);
    else if (a < u * u)
        WideFormat(text, n, u"%.2fK", double(v / u));
    else if (a < u * u * u)
        WideFormat(text, n, u"%.2fM", double(v / (u * u)));
    else if (a < u * u * u * u)
        WideFormat(text, n, u"%.2fG", double(v / (u * u * u)));
    else
        WideFormat(text, n, u"%.2fT", double(v / (u * u * u * u)));
    return text;
}
