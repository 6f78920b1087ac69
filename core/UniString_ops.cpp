/*
 * Cuts, joins, formats and reads wide strings. Join and Format assemble the full text first and
 * make a UniString from it at the end, so partial results are never interned.
 */
#include "core/UniString.h"

#include "core/String.h"
#include "core/WideFormat.h"

#include <cstdarg>

int32_t UniString::Split(const UniString& separator, TDynArray<UniString>& pieces) const
{
    int32_t count = 0;
    int32_t from = 0;
    int32_t step = separator.Length();
    if (step > 0)
    {
        for (int32_t at = GetBuffer().Find(separator.GetBuffer(), 0); at >= 0;
             at = GetBuffer().Find(separator.GetBuffer(), from))
        {
            // With u"a,,b" and u"," the matches at 1 and 2 give u"a" and an empty piece; the tail
            // u"b" follows the loop, and 3 is returned.
            pieces.PushBack(UniString(GetText() + from, at - from));
            ++count;
            from = at + step;
        }
    }
    pieces.PushBack(UniString(GetText() + from, Length() - from));
    return count + 1;
}

UniString UniString::Format(const char16_t* format, ...)
{
    char16_t text[16384];
    va_list args;
    va_start(args, format);
    int32_t n = WideFormatV(text, 16384, format, args);
    va_end(args);
    return UniString(text, n);
}

UniString UniString::Join(const TDynArray<UniString>& strings, const UniString& separator)
{
    if (strings.Empty())
        return Empty();
    if (strings.Count() == 1)
        return strings[0];
    // The early returns keep Count() - 1 from wrapping. Lengths 3, 4 and 5 with a 2-unit separator
    // total 16; Reserve adds the terminator.
    uint32_t total = uint32_t(separator.Length()) * (strings.Count() - 1);
    for (const UniString& s : strings)
        total += uint32_t(s.Length());
    CUniStringBuffer out;
    out.Reserve(total + 1);
    for (uint32_t i = 0; i < strings.Count(); ++i)
    {
        if (i > 0)
            out.Append(separator.GetText(), separator.Length());
        out.Append(strings[i].GetText(), strings[i].Length());
    }
    return UniString(out);
}

uint32_t UniString::ToHex() const
{
    return String(*this).ToHex();
}
