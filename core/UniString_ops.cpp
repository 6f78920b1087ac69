#include "core/UniString.h"

#include "core/String.h"
#include "core/WideFormat.h"

#include <cstdarg>

UniString UniString::operator+(const UniString& other) const
{
    if (other.IsEmpty())
        return *this;
    return UniString(GetBuffer() + other.GetBuffer());
}

UniString UniString::operator+(const char16_t* text) const
{
    if (!text || !*text)
        return *this;
    return UniString(GetBuffer() + text);
}

UniString UniString::operator+(char16_t c) const
{
    return UniString(GetBuffer() + c);
}

UniString UniString::Mid(int32_t start, int32_t count) const
{
    if (!CUniStringBuffer::ClampRun(Length(), start, count))
        return Empty();
    if (start == 0 && count == Length())
        return *this;
    return UniString(GetText() + start, count);
}

bool UniString::SplitFirst(const UniString& separator, UniString& left, UniString& right) const
{
    if (separator.IsEmpty())
        return false;
    int32_t at = GetBuffer().Find(separator.GetBuffer(), 0);
    if (at < 0)
        return false;
    int32_t after = at + separator.Length();
    left = UniString(GetText(), at);
    right = UniString(GetText() + after, Length() - after);
    return true;
}

UniString UniString::Replace(const UniString& find, const UniString& with, int32_t start) const
{
    const CUniStringBuffer& text = GetBuffer();
    int32_t findCount = find.Length();
    if (findCount == 0)
        return *this;
    int32_t at = text.Find(find.GetBuffer(), start);
    if (at < 0)
        return *this;
    CUniStringBuffer out;
    int32_t from = 0;
    for (; at >= 0; at = text.Find(find.GetBuffer(), at + findCount))
    {
        out.Append(GetText() + from, at - from);
        out.Append(with.GetText(), with.Length());
        from = at + findCount;
    }
    out.Append(GetText() + from, Length() - from);
    return UniString(out);
}

bool UniString::ReplaceAll(const UniString& find, const UniString& with, int32_t start)
{
    UniString replaced = Replace(find, with, start);
    if (replaced == *this)
        return false;
    *this = replaced;
    return true;
}

UniString UniString::Trim() const
{
    const CUniStringBuffer& text = GetBuffer();
    if (text.IsEmpty())
        return *this;
    if (text[0] >= 33 && text[text.GetCharCount() - 1] >= 33)
        return *this;
    return UniString(text.Trim());
}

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
