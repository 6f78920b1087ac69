/*
 * Formats 16-bit text by walking the format string once and sending each unit to a bounded Output.
 * At a '%', ParseField fills a Field and ConvertArgument takes the matching argument. Numbers go
 * through the narrow snprintf and are widened afterwards, while text, characters and pointers are
 * padded here. Arguments are read in format order, so each conversion must take exactly the type
 * its length modifier names, or the later ones are misread.
 */
#include "core/WideFormat.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace
{
// Collects units in the caller's buffer and silently drops those that do not fit. Formatting
// carries on after a cut, and Finish must come last to place the terminator.
class Output
{
public:
    Output(char16_t* buffer, int32_t size) : m_buffer(buffer), m_size(size) {}

    void Put(char16_t c)
    {
        // One place stays free for the terminator: size 4 stores at most 3 units, and size 0 or
        // less stores none.
        if (m_length + 1 < m_size)
            m_buffer[m_length++] = c;
    }
    void Fill(char16_t c, int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            Put(c);
    }
    void PutNarrow(const char* text)
    {
        for (; *text; ++text)
            Put(char16_t((unsigned char)*text));
    }
    int32_t Finish()
    {
        if (m_size > 0)
            m_buffer[m_length] = 0;
        return m_length;
    }

private:
    char16_t* m_buffer;
    int32_t m_size;
    int32_t m_length = 0;
};

// One parsed conversion field. A width or precision of -1 means none was given, which differs from
// a precision of 0.
struct Field
{
    bool left = false;
    char flags[8] = {};
    int flagCount = 0;
    int width = -1;
    int precision = -1;
    enum Length { None, Char, Short, Long, LongLong, Size, Max, PtrDiff, LongDouble } length = None;
    // 'h' makes %s and %c narrow; 'l' makes %S wide.
    bool narrowText = false;
    bool wideText = false;
};

// Cap on width and precision, which bounds the number buffer in PutNumber: the largest double
// under %f has 309 digits before the point, so with sign, point and 400 decimals it needs 711
// characters.
constexpr int kMaxField = 400;

int Clamp(int value) { return value > kMaxField ? kMaxField : value; }

// Pads text of count units to the field width.
template <typename Ch>
void PutPadded(Output& out, const Field& field, const Ch* text, int32_t count)
{
    int32_t pad = field.width > count ? field.width - count : 0;
    if (!field.left)
        out.Fill(u' ', pad);
    // The unsigned cast keeps a narrow byte such as 0xE9 from widening to 0xFFE9 where char is
    // signed.
    for (int32_t i = 0; i < count; ++i)
        out.Put(char16_t(std::make_unsigned_t<Ch>(text[i])));
    if (field.left)
        out.Fill(u' ', pad);
}

template <typename Ch>
void PutText(Output& out, const Field& field, const Ch* text)
{
    static const Ch null[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
    if (!text)
        text = null;
    int32_t count = 0;
    // Precision limits the units taken, and applies to the null text too: "%.3s" with null prints
    // "(nu".
    while (text[count] && (field.precision < 0 || count < field.precision))
        ++count;
    PutPadded(out, field, text, count);
}

// Formats one numeric conversion through the narrow printf.
template <typename T>
void PutNumber(Output& out, const Field& field, const char* length, char conversion, T value)
{
    // The longest rebuilt format has '%', 5 flags, 3 width digits, '.' with 3 digits, "ll", the
    // conversion and the terminator: 17 characters. A "%5d" given 42 becomes "%5lld" and prints
    // three spaces and 42.
    char format[32];
    int n = 0;
    format[n++] = '%';
    for (int i = 0; i < field.flagCount; ++i)
        format[n++] = field.flags[i];
    if (field.width >= 0)
        n += std::snprintf(format + n, sizeof format - n, "%d", Clamp(field.width));
    if (field.precision >= 0)
        n += std::snprintf(format + n, sizeof format - n, ".%d", Clamp(field.precision));
    n += std::snprintf(format + n, sizeof format - n, "%s%c", length, conversion);
    char text[kMaxField * 2 + 400];
    std::snprintf(text, sizeof text, format, value);
    out.PutNarrow(text);
}

// The variable arguments, passed by reference between the steps.
struct SArguments
{
    va_list ap;
};

// Reads the flags, width, precision and length of one field from p (just
// after its '%'); '*' widths and precisions are taken from args. Returns
// where the conversion character stands.
const char16_t* ParseField(const char16_t* p, SArguments& args, Field& field)
{
    for (;; ++p)
    {
        if (*p == u'-')
            field.left = true;
        else if (*p != u'+' && *p != u' ' && *p != u'#' && *p != u'0')
            break;
        // Flags past the fifth are skipped, which bounds the rebuilt format, but a '-' among them
        // still sets left.
        if (field.flagCount < 5)
            field.flags[field.flagCount++] = char(*p);
    }
    if (*p == u'*')
    {
        field.width = va_arg(args.ap, int);
        // A negative '*' width means left-aligned: -8 becomes width 8 with '-' set. The flag must
        // also enter flags, since PutNumber copies those and does not look at left; when five are
        // stored it takes the last place.
        if (field.width < 0)
        {
            field.left = true;
            field.flags[field.flagCount < 5 ? field.flagCount++ : 4] = '-';
            // -INT_MIN does not exist; any width past the cap prints as the cap.
            field.width = field.width < -kMaxField ? kMaxField : -field.width;
        }
        ++p;
    }
    else
    {
        // Clamping after each digit keeps the product from overflowing: 9999 goes 9, 99, 400, 400.
        for (; *p >= u'0' && *p <= u'9'; ++p)
            field.width = Clamp((field.width < 0 ? 0 : field.width) * 10 + (*p - u'0'));
    }
    if (*p == u'.')
    {
        ++p;
        // A '.' without digits means precision 0, so "%.s" prints no text.
        field.precision = 0;
        if (*p == u'*')
        {
            // A negative value from '*' is kept, and the later checks treat it as no precision.
            field.precision = va_arg(args.ap, int);
            ++p;
        }
        else
        {
            for (; *p >= u'0' && *p <= u'9'; ++p)
                field.precision = Clamp(field.precision * 10 + (*p - u'0'));
        }
    }
    switch (*p)
    {
    case u'h':
        ++p;
        field.length = Field::Short;
        field.narrowText = true;
        if (*p == u'h')
        {
            field.length = Field::Char;
            ++p;
        }
        break;
    case u'l':
        ++p;
        field.length = Field::Long;
        field.wideText = true;
        if (*p == u'l')
        {
            field.length = Field::LongLong;
            ++p;
        }
        break;
    case u'L':
        ++p;
        field.length = Field::LongDouble;
        break;
    case u'z':
        ++p;
        field.length = Field::Size;
        break;
    case u'j':
        ++p;
        field.length = Field::Max;
        break;
    case u't':
        ++p;
        field.length = Field::PtrDiff;
        break;
    case u'I':
        ++p;
        if (p[0] == u'6' && p[1] == u'4')
        {
            field.length = Field::LongLong;
            p += 2;
        }
        else if (p[0] == u'3' && p[1] == u'2')
        {
            field.length = Field::None;
            p += 2;
        }
        else
        {
            field.length = Field::Size;
        }
        break;
    default:
        break;
    }

    return p;
}

// Takes the argument of one conversion from args and writes it as field
// says. False, taking nothing, for a conversion it does not know.
bool ConvertArgument(Output& out, const Field& field, char16_t conversion, SArguments& args)
{
    switch (conversion)
    {
    case u'd':
    case u'i':
    {
        // Every signed length is widened to long long, so one "ll" format serves them all.
        long long value;
        switch (field.length)
        {
        // char and short arrive promoted to int, so the cast restores their range: 300 under %hhd
        // prints 44.
        case Field::Char: value = (signed char)va_arg(args.ap, int); break;
        case Field::Short: value = (short)va_arg(args.ap, int); break;
        case Field::Long: value = va_arg(args.ap, long); break;
        case Field::LongLong: value = va_arg(args.ap, long long); break;
        case Field::Size: value = (long long)va_arg(args.ap, size_t); break;
        case Field::Max: value = (long long)va_arg(args.ap, intmax_t); break;
        case Field::PtrDiff: value = (long long)va_arg(args.ap, ptrdiff_t); break;
        default: value = va_arg(args.ap, int); break;
        }
        PutNumber(out, field, "ll", char(conversion), value);
        break;
    }
    case u'u':
    case u'x':
    case u'X':
    case u'o':
    {
        unsigned long long value;
        switch (field.length)
        {
        // Narrowing before widening drops the upper bits: -1 under %hhx prints ff.
        case Field::Char: value = (unsigned char)va_arg(args.ap, unsigned); break;
        case Field::Short: value = (unsigned short)va_arg(args.ap, unsigned); break;
        case Field::Long: value = va_arg(args.ap, unsigned long); break;
        case Field::LongLong: value = va_arg(args.ap, unsigned long long); break;
        case Field::Size: value = va_arg(args.ap, size_t); break;
        case Field::Max: value = (unsigned long long)va_arg(args.ap, uintmax_t); break;
        case Field::PtrDiff: value = (unsigned long long)va_arg(args.ap, ptrdiff_t); break;
        default: value = va_arg(args.ap, unsigned); break;
        }
        PutNumber(out, field, "ll", char(conversion), value);
        break;
    }
    case u'f':
    case u'F':
    case u'e':
    case u'E':
    case u'g':
    case u'G':
    case u'a':
    case u'A':
        // long double is a separate argument type, so it must be read as such and printed with
        // "L".
        if (field.length == Field::LongDouble)
            PutNumber(out, field, "L", char(conversion), va_arg(args.ap, long double));
        else
            PutNumber(out, field, "", char(conversion), va_arg(args.ap, double));
        break;
    case u'p':
    {
        char text[24];
        // Always 16 digits with leading zeros; of the field's settings only width and '-' have an
        // effect.
        std::snprintf(text, sizeof text, "%016llX", (unsigned long long)(uintptr_t)va_arg(args.ap, void*));
        PutPadded(out, field, text, 16);
        break;
    }
    case u'c':
    {
        char16_t c = char16_t(va_arg(args.ap, int));
        if (field.narrowText)
            c = char16_t((unsigned char)c);
        PutPadded(out, field, &c, 1);
        break;
    }
    case u's':
        if (field.narrowText)
            PutText(out, field, va_arg(args.ap, const char*));
        else
            PutText(out, field, va_arg(args.ap, const char16_t*));
        break;
    case u'S':
        if (field.wideText)
            PutText(out, field, va_arg(args.ap, const char16_t*));
        else
            PutText(out, field, va_arg(args.ap, const char*));
        break;
    // The zero that ends the format also lands here when a field is left incomplete.
    default:
        return false;
    }
    return true;
}
}  // namespace

int32_t WideFormatV(char16_t* buffer, int32_t size, const char16_t* format, va_list args)
{
    Output out(buffer, size);
    if (!format)
        return out.Finish();
    SArguments arguments;
    // Reading from a copy leaves the caller's args where it was; the copy needs its own va_end.
    va_copy(arguments.ap, args);
    for (const char16_t* p = format; *p;)
    {
        if (*p != u'%')
        {
            out.Put(*p++);
            continue;
        }
        const char16_t* start = p++;
        if (*p == u'%')
        {
            out.Put(u'%');
            ++p;
            continue;
        }
        // A fresh Field for each '%' keeps flags and widths from carrying over to the next
        // conversion.
        Field field;
        p = ParseField(p, arguments, field);
        const char16_t conversion = *p;
        // The terminator is not stepped over, so a format ending in '%' stops the loop: "100%"
        // prints as written.
        if (conversion)
            ++p;
        // An unknown conversion is copied as it stands.
        if (!ConvertArgument(out, field, conversion, arguments))
        {
            // Copying from start repeats the whole field, so "%5y" comes out as "%5y". A '*' in it
            // has already used up its argument.
            for (const char16_t* q = start; q < p; ++q)
                out.Put(*q);
        }
    }
    va_end(arguments.ap);
    return out.Finish();
}

int32_t WideFormat(char16_t* buffer, int32_t size, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int32_t n = WideFormatV(buffer, size, format, args);
    va_end(args);
    return n;
}
