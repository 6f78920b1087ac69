/*
 * Cuts 8-bit text at separators and builds buffers from characters, numbers and strings. Both
 * splitting functions locate the separator with Find and copy the text around it into new buffers.
 * The number conversions print into a stack array first and build the returned buffer from that.
 */
#include "core/StringBuffer.h"

#include "core/String.h"

#include <cstdio>

int32_t CStringBuffer::Split(const CStringBuffer& separator, TDynArray<CStringBuffer>& pieces) const
{
    int32_t count = 0;
    int32_t from = 0;
    int32_t step = separator.GetCharCount();
    if (step > 0)
    {
        // from stands just past the last match, so matches never overlap: "a,,b" split at ","
        // finds 1 and 2, gives "a", "" and "b", and returns 3.
        for (int32_t at = Find(separator, 0); at >= 0; at = Find(separator, from))
        {
            pieces.PushBack(CStringBuffer(GetText() + from, at - from));
            ++count;
            from = at + step;
        }
    }
    int32_t rest = GetCharCount() - from;
    // A text ending in the separator leaves rest at 0 and still gives a last, empty piece. The
    // clamp keeps negative lengths out of the constructor, where -1 means up to the terminator.
    pieces.PushBack(CStringBuffer(GetText() + from, rest > 0 ? rest : 0));
    return count + 1;
}

bool CStringBuffer::SplitFirst(const CStringBuffer& separator, CStringBuffer& left, CStringBuffer& right) const
{
    if (separator.IsEmpty())
        return false;
    int32_t at = Find(separator, 0);
    if (at < 0)
        return false;
    int32_t after = at + separator.GetCharCount();
    left = CStringBuffer(GetText(), at);
    right = CStringBuffer(GetText() + after, GetCharCount() - after);
    return true;
}

CStringBuffer CStringBuffer::FromChar(char c)
{
    return CStringBuffer(&c, c ? 1 : 0);
}

CStringBuffer CStringBuffer::FromInt(int32_t value)
{
    // The longest value, "-2147483648", takes 11 characters and a terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return CStringBuffer(text);
}

CStringBuffer CStringBuffer::FromUInt(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u", value);
    return CStringBuffer(text);
}

CStringBuffer CStringBuffer::FromFloat(float value, int32_t precision, bool trim)
{
    if (precision == -1)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%g", double(value));
        return CStringBuffer(text);
    }
    if (precision < 0)
        precision = 0;
    if (precision > 100)
        precision = 100;
    char format[16];
    // Builds the format for the second print: precision 2 gives "%.2f".
    std::snprintf(format, sizeof format, "%%.%if", precision);
    // Wide enough for FLT_MAX's 39 integer digits, the sign, the point and
    // the decimals.
    char text[160];
    std::snprintf(text, sizeof text, format, double(value));
    // Without a point the zeros belong to the number: "100" stays whole, while "2.50" becomes
    // "2.5" and "3.00" becomes "3".
    if (trim && std::strchr(text, '.'))
    {
        size_t n = std::strlen(text);
        while (n > 0 && text[n - 1] == '0')
            text[--n] = 0;
        if (n > 0 && text[n - 1] == '.')
            text[--n] = 0;
    }
    return CStringBuffer(text);
}

CStringBuffer CStringBuffer::FromString(const String& text)
{
    return CStringBuffer(text.GetText(), text.Length());
}
