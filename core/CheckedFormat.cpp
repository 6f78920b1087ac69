#include "core/CheckedFormat.h"

#include "core/WideFormat.h"

#include <cstddef>
#include <string>

namespace
{
constexpr int32_t kFormatLimit = 16383;

enum class ELength { None, Char, Short, Long, LongLong, Size, Max, PtrDiff, LongDouble };

// One conversion as the wide formatter reads it.
struct SField
{
    const char16_t* start = nullptr;  // its '%'
    const char16_t* end = nullptr;    // after its conversion character
    const char16_t* lengthAt = nullptr;  // where its length modifier starts
    int32_t stars = 0;                // '*' widths and precisions
    ELength length = ELength::None;
    bool narrowText = false;          // 'h': %s and %c narrow
    bool wideText = false;            // 'l': %S wide
    char16_t conversion = 0;
};

// The same grammar as the wide formatter's (core/WideFormat.cpp), without
// taking arguments, so that both agree on where a conversion ends and how
// many arguments it takes.
SField ScanField(const char16_t* start)
{
    SField field;
    field.start = start;
    const char16_t* p = start + 1;
    while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0')
        ++p;
    // A width or precision: "*" (taken from an argument) or digits.
    const auto skipNumber = [&field, &p] {
        if (*p == u'*')
        {
            ++field.stars;
            ++p;
            return;
        }
        while (*p >= u'0' && *p <= u'9')
            ++p;
    };
    skipNumber();
    if (*p == u'.')
    {
        ++p;
        skipNumber();
    }
    field.lengthAt = p;
    switch (*p)
    {
    case u'h':
        ++p;
        field.length = ELength::Short;
        field.narrowText = true;
        if (*p == u'h')
        {
            field.length = ELength::Char;
            ++p;
        }
        break;
    case u'l':
        ++p;
        field.length = ELength::Long;
        field.wideText = true;
        if (*p == u'l')
        {
            field.length = ELength::LongLong;
            ++p;
        }
        break;
    case u'L': ++p; field.length = ELength::LongDouble; break;
    case u'z': ++p; field.length = ELength::Size; break;
    case u'j': ++p; field.length = ELength::Max; break;
    case u't': ++p; field.length = ELength::PtrDiff; break;
    case u'I':
        ++p;
        if (p[0] == u'6' && p[1] == u'4')
        {
            field.length = ELength::LongLong;
            p += 2;
        }
        else if (p[0] == u'3' && p[1] == u'2')
        {
            p += 2;
        }
        else
        {
            field.length = ELength::Size;
        }
        break;
    default:
        break;
    }
    field.conversion = *p;
    field.end = *p ? p + 1 : p;
    return field;
}

// The kind of argument a conversion takes; None for those printed as they
// stand ("%n", "%p", unknown ones).
enum class ETakes { None, Integer, Float, Text };

ETakes Takes(char16_t conversion)
{
    switch (conversion)
    {
    case u'd': case u'i': case u'u': case u'x': case u'X': case u'o': case u'c':
        return ETakes::Integer;
    case u'f': case u'F': case u'e': case u'E': case u'g': case u'G': case u'a': case u'A':
        return ETakes::Float;
    case u's': case u'S':
        return ETakes::Text;
    default:
        return ETakes::None;
    }
}

bool Matches(ETakes takes, const SFormatArg& arg)
{
    switch (takes)
    {
    case ETakes::Integer: return arg.kind == SFormatArg::EKind::Integer;
    case ETakes::Float: return arg.kind == SFormatArg::EKind::Float;
    case ETakes::Text:
        return arg.kind == SFormatArg::EKind::WideText || arg.kind == SFormatArg::EKind::NarrowText;
    default: return false;
    }
}

class CWriter
{
public:
    CWriter(std::u16string& out, const std::u16string& fieldFormat, const int* stars, int32_t starCount)
        : m_out(out), m_fieldFormat(fieldFormat), m_stars(stars), m_starCount(starCount)
    {
    }

    // The conversion with its '*' values and the value, through the wide
    // formatter itself, so its text is exactly UniString::Format's.
    template <class T>
    void Write(T value)
    {
        char16_t buffer[kFormatLimit + 1];
        int32_t n = 0;
        if (m_starCount == 0)
            n = WideFormat(buffer, kFormatLimit + 1, m_fieldFormat.c_str(), value);
        else if (m_starCount == 1)
            n = WideFormat(buffer, kFormatLimit + 1, m_fieldFormat.c_str(), m_stars[0], value);
        else
            n = WideFormat(buffer, kFormatLimit + 1, m_fieldFormat.c_str(), m_stars[0], m_stars[1], value);
        m_out.append(buffer, size_t(n));
    }

private:
    std::u16string& m_out;
    const std::u16string& m_fieldFormat;
    const int* m_stars;
    int32_t m_starCount;
};

void WriteInteger(CWriter& writer, const SField& field, int64_t value)
{
    // The type the formatter reads for this length, as a caller of Format
    // would pass it.
    if (field.conversion == u'c')
    {
        writer.Write(int(value));
        return;
    }
    switch (field.length)
    {
    case ELength::Long: writer.Write(long(value)); break;
    case ELength::LongLong: writer.Write((long long)value); break;
    case ELength::Size: writer.Write(size_t(value)); break;
    case ELength::Max: writer.Write(intmax_t(value)); break;
    case ELength::PtrDiff: writer.Write(ptrdiff_t(value)); break;
    default: writer.Write(int(value)); break;
    }
}

void WriteText(std::u16string& out, const SField& field, const SFormatArg& arg, const int* stars, int32_t starCount)
{
    // Text of either width goes through the wide "%s" with the field's
    // flags, width and precision: narrow text widens byte by byte, as the
    // formatter's own narrow conversions do.
    std::u16string fieldFormat(field.start, field.lengthAt);
    fieldFormat += u's';
    CWriter writer(out, fieldFormat, stars, starCount);
    if (arg.kind == SFormatArg::EKind::WideText || arg.narrow == nullptr)
    {
        writer.Write(arg.kind == SFormatArg::EKind::WideText ? arg.wide : static_cast<const char16_t*>(nullptr));
        return;
    }
    std::u16string widened;
    for (const char* c = arg.narrow; *c; ++c)
        widened += char16_t((unsigned char)*c);
    writer.Write(widened.c_str());
}
} // namespace

UniString FormatChecked(const char16_t* format, std::span<const SFormatArg> args)
{
    if (format == nullptr)
        return UniString();
    std::u16string out;
    size_t next = 0;
    for (const char16_t* p = format; *p && out.size() <= size_t(kFormatLimit);)
    {
        if (*p != u'%')
        {
            out += *p++;
            continue;
        }
        if (p[1] == u'%')
        {
            out += u'%';
            p += 2;
            continue;
        }
        const SField field = ScanField(p);
        p = field.end;
        // The formatter takes the '*' values even for a conversion it then
        // copies; so does this, so later arguments keep their places.
        const ETakes takes = Takes(field.conversion);
        const size_t needed = size_t(field.stars) + (takes != ETakes::None ? 1 : 0);
        bool fits = takes != ETakes::None && next + needed <= args.size();
        int stars[2] = {0, 0};
        for (int32_t i = 0; fits && i < field.stars; ++i)
        {
            fits = args[next + size_t(i)].kind == SFormatArg::EKind::Integer;
            stars[i] = int(args[next + size_t(i)].integer);
        }
        if (fits)
            fits = Matches(takes, args[next + size_t(field.stars)]);
        const size_t taken = next + needed <= args.size() ? needed : args.size() - next;
        if (!fits)
        {
            out.append(field.start, field.end);
            next += taken;
            continue;
        }
        const SFormatArg& value = args[next + size_t(field.stars)];
        next += needed;
        if (takes == ETakes::Text)
        {
            WriteText(out, field, value, stars, field.stars);
            continue;
        }
        const std::u16string fieldFormat(field.start, field.end);
        CWriter writer(out, fieldFormat, stars, field.stars);
        if (takes == ETakes::Integer)
            WriteInteger(writer, field, value.integer);
        else if (field.length == ELength::LongDouble)
            writer.Write((long double)value.real);
        else
            writer.Write(value.real);
    }
    if (out.size() > size_t(kFormatLimit))
        out.resize(size_t(kFormatLimit));
    return UniString(out.c_str(), int32_t(out.size()));
}
