/*
 * Implements String operations for case, formatting, joining, paths and conversion to and from
 * numbers, booleans and vectors. They return their results and leave the source string unchanged.
 * GetFileName, GetDirectory and StripExtension first turn backslashes into slashes through
 * Normalised, then cut at the last '/' or '.'. Parsing rests on sscanf and strtol, while printing
 * goes through Format or the CStringBuffer conversions.
 */
#include "core/String.h"

#include "core/CoreStrings.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

String String::ToLower() const
{
    const char* text = GetText();
    // Looks for a capital first, so a text without 'A' to 'Z' returns this same string and builds
    // no new buffer. Other bytes never trigger the conversion.
    for (int32_t i = 0; i < Length(); ++i)
        if (text[i] >= 'A' && text[i] <= 'Z')
            return String(GetBuffer().ToLower());
    return *this;
}

String String::Format(const char* format, ...)
{
    char text[8192];
    va_list args;
    // A null format gives the empty text.
    if (format == nullptr)
        return Empty();
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // A negative result means that formatting failed, and text can't be relied on.
    if (n < 0)
        return Empty();
    // vsnprintf returns the length the whole text would have had, not what it stored, so a result
    // of 8192 or more is cut to the 8191 characters that fit before the terminator.
    return String(text, n < int(sizeof text) ? n : int(sizeof text) - 1);
}

String String::Join(const String& separator, const String* strings, int32_t count)
{
    if (count <= 0 || !strings)
        return Empty();
    if (count == 1)
        return strings[0];
    // Adds up the final length so that the buffer is reserved once: three 2-character strings with
    // a 1-character separator give 2 + 6 = 8, and one more is reserved.
    int32_t total = separator.Length() * (count - 1);
    for (int32_t i = 0; i < count; ++i)
        total += strings[i].Length();
    CStringBuffer out;
    out.Reserve(uint32_t(total) + 1);
    for (int32_t i = 0; i < count; ++i)
    {
        if (i > 0)
            out.Append(separator.GetText(), separator.Length());
        out.Append(strings[i].GetText(), strings[i].Length());
    }
    return String(out);
}

int32_t String::SplitToSet(const String& separator, TSet<String>& set) const
{
    TDynArray<CStringBuffer> pieces;
    int32_t count = GetBuffer().Split(separator.GetBuffer(), pieces);
    for (const CStringBuffer& piece : pieces)
        set.Insert(String(piece));
    // Counts the pieces and not the set's members, so repeats count too: "a,b,a" split at ","
    // returns 3.
    return count;
}

bool String::EndsWith(const String& other) const
{
    if (other.IsEmpty() || other.Length() > Length())
        return false;
    int32_t at = GetBuffer().Find(other.GetBuffer(), 0);
    return at >= 0 && at + other.Length() == Length();
}

namespace
{
String Normalised(const String& path)
{
    // Both strings are made on the first call and reused by later ones.
    static const String backslash("\\");
    static const String slash("/");
    return path.Replace(backslash, slash);
}
}  // namespace

String String::GetFileName() const
{
    String path = Normalised(*this);
    int32_t at = path.GetBuffer().FindCharReverse('/');
    // "a/b.txt" has its last slash at 1 and gives "b.txt"; a path without a slash is a file name
    // as a whole.
    return at < 0 ? path : path.Mid(at + 1);
}

String String::GetDirectory() const
{
    String path = Normalised(*this);
    int32_t at = path.GetBuffer().FindCharReverse('/');
    // The slash itself is dropped: "a/b.txt" gives "a". A path without a slash has no directory
    // and gives the empty text.
    return at < 0 ? Empty() : path.Mid(0, at);
}

String String::StripExtension() const
{
    String path = Normalised(*this);
    int32_t at = path.GetBuffer().FindCharReverse('.');
    return at < 0 ? path : path.Mid(0, at);
}

String String::GetFileNameWithoutExtension() const
{
    return StripExtension().GetFileName();
}

String String::GetExtension() const
{
    int32_t at = GetBuffer().FindCharReverse('.');
    // Starts after the last dot, so "a.tar.gz" gives "gz".
    return at < 0 ? Empty() : Mid(at + 1);
}

bool String::ToBool() const
{
    // The core group's texts: read without the group built (tests, early
    // start-up) and without a string of their own.
    const String lower = ToLower();
    const auto is = [&lower](ECoreString word) {
        const char* text = CoreStrings.GetText(word);
        const size_t length = std::strlen(text);
        // The lengths must agree before memcmp runs, which rules out mere prefixes and keeps the
        // read inside both texts.
        return size_t(lower.Length()) == length && std::memcmp(lower.GetText(), text, length) == 0;
    };
    if (is(ECoreString::t) || is(ECoreString::True))
        return true;
    if (is(ECoreString::f) || is(ECoreString::False))
        return false;
    // Any other text counts as a decimal number: "2" and "-1" are true, "0" is false, and so is a
    // text that doesn't start with a number, since strtol then returns 0.
    return std::strtol(GetText(), nullptr, 10) != 0;
}

uint32_t String::ToUInt() const
{
    // Stays 0 when the text doesn't start with a number, because sscanf then stores nothing.
    unsigned value = 0;
    std::sscanf(GetText(), "%u", &value);
    return value;
}

uint32_t String::ToHex() const
{
    if (IsEmpty())
        return 0;
    const char* text = GetText();
    // One leading '#' is skipped, as in colour notation: "#FF" gives 255.
    if (*text == '#')
        ++text;
    unsigned value = 0;
    std::sscanf(text, "%x", &value);
    return value;
}

Vec2 String::ToVec2() const
{
    Vec2 v;
    // Reading stops at the first mismatch, and components not reached keep what default
    // construction left in them. The same holds for ToVec3 and ToVec4.
    std::sscanf(GetText(), "(%g,%g)", &v.x, &v.y);
    return v;
}

Vec3 String::ToVec3() const
{
    Vec3 v;
    std::sscanf(GetText(), "(%g,%g,%g)", &v.x, &v.y, &v.z);
    return v;
}

Vec4 String::ToVec4() const
{
    Vec4 v;
    std::sscanf(GetText(), "(%g,%g,%g,%g)", &v.x, &v.y, &v.z, &v.w);
    return v;
}

bool String::ParseVec4(float& x, float& y, float& z, float& w) const
{
    // sscanf counts the numbers stored, so the closing parenthesis isn't required. On false, the
    // outputs read before the mismatch have already been overwritten.
    return std::sscanf(GetText(), "(%g,%g,%g,%g)", &x, &y, &z, &w) == 4;
}

String String::FromVec2(const Vec2& v)
{
    // %g keeps six significant digits, so 0.1234567 is written as 0.123457 and reading it back
    // with ToVec2 can differ slightly.
    return Format("(%g,%g)", double(v.x), double(v.y));
}

String String::FromVec3(const Vec3& v)
{
    return Format("(%g,%g,%g)", double(v.x), double(v.y), double(v.z));
}

String String::FromVec4(const Vec4& v)
{
    return Format("(%g,%g,%g,%g)", double(v.x), double(v.y), double(v.z), double(v.w));
}

String String::FromHex(uint32_t value)
{
    // Pads with spaces, not zeros: 255 gives six spaces and "FF". ToHex still reads this, as %x
    // skips leading white space.
    return Format("%8X", value);
}

String String::FromBool(bool value)
{
    static const String yes("true"), no("false");
    return value ? yes : no;
}

String String::FromInt(int32_t value)
{
    return String(CStringBuffer::FromInt(value));
}

String String::FromUInt(uint32_t value)
{
    return String(CStringBuffer::FromUInt(value));
}

String String::FromFloat(float value, int32_t precision, bool trim)
{
    return String(CStringBuffer::FromFloat(value, precision, trim));
}
