#include "core/WideFormat.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace
{
class Output
{
public:
    Output(char16_t* buffer, int32_t size) : m_buffer(buffer), m_size(size) {}

    void Put(char16_t c)
    {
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

struct Spec
{
    bool left = false;
    char flags[8] = {};
    int flagCount = 0;
    int width = -1;
    int precision = -1;
    enum Length { None, Char, Short, Long, LongLong, Size, Max, PtrDiff, LongDouble } length = None;
};

constexpr int kMaxField = 400;

int Clamp(int value) { return value > kMaxField ? kMaxField : value; }

// Pads text of count units to the spec's width.
template <typename Ch>
void PutPadded(Output& out, const Spec& spec, const Ch* text, int32_t count)
{
    int32_t pad = spec.width > count ? spec.width - count : 0;
    if (!spec.left)
        out.Fill(u' ', pad);
    for (int32_t i = 0; i < count; ++i)
        out.Put(char16_t(std::make_unsigned_t<Ch>(text[i])));
    if (spec.left)
        out.Fill(u' ', pad);
}

template <typename Ch>
void PutText(Output& out, const Spec& spec, const Ch* text)
{
    static const Ch null[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
    if (!text)
        text = null;
    int32_t count = 0;
    while (text[count] && (spec.precision < 0 || count < spec.precision))
        ++count;
    PutPadded(out, spec, text, count);
}

// Formats one numeric conversion through the narrow printf.
template <typename T>
void PutNumber(Output& out, const Spec& spec, const char* length, char conversion, T value)
{
    char format[32];
    int n = 0;
    format[n++] = '%';
    for (int i = 0; i < spec.flagCount; ++i)
        format[n++] = spec.flags[i];
    if (spec.width >= 0)
        n += std::snprintf(format + n, sizeof format - n, "%d", Clamp(spec.width));
    if (spec.precision >= 0)
        n += std::snprintf(format + n, sizeof format - n, ".%d", Clamp(spec.precision));
    n += std::snprintf(format + n, sizeof format - n, "%s%c", length, conversion);
    char text[kMaxField * 2 + 400];
    std::snprintf(text, sizeof text, format, value);
    out.PutNarrow(text);
}
}  // namespace

int32_t WideFormatV(char16_t* buffer, int32_t size, const char16_t* format, va_list args)
{
    Output out(buffer, size);
    if (!format)
        return out.Finish();
    va_list ap;
    va_copy(ap, args);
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
        Spec spec;
        for (;; ++p)
        {
            if (*p == u'-')
                spec.left = true;
            else if (*p != u'+' && *p != u' ' && *p != u'#' && *p != u'0')
                break;
            if (spec.flagCount < 5)
                spec.flags[spec.flagCount++] = char(*p);
        }
        if (*p == u'*')
        {
            spec.width = va_arg(ap, int);
            if (spec.width < 0)
            {
                spec.left = true;
                spec.flags[spec.flagCount < 5 ? spec.flagCount++ : 4] = '-';
                spec.width = -spec.width;
            }
            ++p;
        }
        else
        {
            for (; *p >= u'0' && *p <= u'9'; ++p)
                spec.width = Clamp((spec.width < 0 ? 0 : spec.width) * 10 + (*p - u'0'));
        }
        if (*p == u'.')
        {
            ++p;
            spec.precision = 0;
            if (*p == u'*')
            {
                spec.precision = va_arg(ap, int);
                ++p;
            }
            else
            {
                for (; *p >= u'0' && *p <= u'9'; ++p)
                    spec.precision = Clamp(spec.precision * 10 + (*p - u'0'));
            }
        }
        bool narrowText = false;
        bool wideText = false;
        switch (*p)
        {
        case u'h':
            ++p;
            spec.length = Spec::Short;
            narrowText = true;
            if (*p == u'h')
            {
                spec.length = Spec::Char;
                ++p;
            }
            break;
        case u'l':
            ++p;
            spec.length = Spec::Long;
            wideText = true;
            if (*p == u'l')
            {
                spec.length = Spec::LongLong;
                ++p;
            }
            break;
        case u'L':
            ++p;
            spec.length = Spec::LongDouble;
            break;
        case u'z':
            ++p;
            spec.length = Spec::Size;
            break;
        case u'j':
            ++p;
            spec.length = Spec::Max;
            break;
        case u't':
            ++p;
            spec.length = Spec::PtrDiff;
            break;
        case u'I':
            ++p;
            if (p[0] == u'6' && p[1] == u'4')
            {
                spec.length = Spec::LongLong;
                p += 2;
            }
            else if (p[0] == u'3' && p[1] == u'2')
            {
                spec.length = Spec::None;
                p += 2;
            }
            else
            {
                spec.length = Spec::Size;
            }
            break;
        default:
            break;
        }

        char16_t conversion = *p;
        if (conversion)
            ++p;
        switch (conversion)
        {
        case u'd':
        case u'i':
        {
            long long value;
            switch (spec.length)
            {
            case Spec::Char: value = (signed char)va_arg(ap, int); break;
            case Spec::Short: value = (short)va_arg(ap, int); break;
            case Spec::Long: value = va_arg(ap, long); break;
            case Spec::LongLong: value = va_arg(ap, long long); break;
            case Spec::Size: value = (long long)va_arg(ap, size_t); break;
            case Spec::Max: value = (long long)va_arg(ap, intmax_t); break;
            case Spec::PtrDiff: value = (long long)va_arg(ap, ptrdiff_t); break;
            default: value = va_arg(ap, int); break;
            }
            PutNumber(out, spec, "ll", char(conversion), value);
            break;
        }
        case u'u':
        case u'x':
        case u'X':
        case u'o':
        {
            unsigned long long value;
            switch (spec.length)
            {
            case Spec::Char: value = (unsigned char)va_arg(ap, unsigned); break;
            case Spec::Short: value = (unsigned short)va_arg(ap, unsigned); break;
            case Spec::Long: value = va_arg(ap, unsigned long); break;
            case Spec::LongLong: value = va_arg(ap, unsigned long long); break;
            case Spec::Size: value = va_arg(ap, size_t); break;
            case Spec::Max: value = (unsigned long long)va_arg(ap, uintmax_t); break;
            case Spec::PtrDiff: value = (unsigned long long)va_arg(ap, ptrdiff_t); break;
            default: value = va_arg(ap, unsigned); break;
            }
            PutNumber(out, spec, "ll", char(conversion), value);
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
            if (spec.length == Spec::LongDouble)
                PutNumber(out, spec, "L", char(conversion), va_arg(ap, long double));
            else
                PutNumber(out, spec, "", char(conversion), va_arg(ap, double));
            break;
        case u'p':
        {
            char text[24];
            std::snprintf(text, sizeof text, "%016llX", (unsigned long long)(uintptr_t)va_arg(ap, void*));
            PutPadded(out, spec, text, 16);
            break;
        }
        case u'c':
        {
            char16_t c = char16_t(va_arg(ap, int));
            if (narrowText)
                c = char16_t((unsigned char)c);
            PutPadded(out, spec, &c, 1);
            break;
        }
        case u's':
            if (narrowText)
                PutText(out, spec, va_arg(ap, const char*));
            else
                PutText(out, spec, va_arg(ap, const char16_t*));
            break;
        case u'S':
            if (wideText)
                PutText(out, spec, va_arg(ap, const char16_t*));
            else
                PutText(out, spec, va_arg(ap, const char*));
            break;
        default:
            // Unknown conversion: copied as it stands.
            for (const char16_t* q = start; q < p; ++q)
                out.Put(*q);
            break;
        }
    }
    va_end(ap);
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
