#pragma once

// The checked form of UniString::Format, for formats that come from
// translations and mods: the arguments travel with their kinds, so a format
// can never read an argument that was not passed or read one as another
// kind. Each conversion takes the next argument; a conversion whose argument
// is of another kind, or for which no argument is left, is copied to the
// result as it stands (its argument, when there is one, is still used up so
// the later conversions keep their places). "%n", "%p" and conversions the
// wide formatter does not know are always copied. Well-formed formats give
// exactly UniString::Format's text, with its limit of 16383 units.
//
// Kinds: integers match %d %i %u %x %X %o %c (a '*' width or precision
// takes an integer too); floating values match %f %F %e %E %g %G %a %A;
// texts (wide or narrow) match %s %S %ls %hs. Pure; any thread.

#include "core/String.h"
#include "core/UniString.h"

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>

struct SFormatArg
{
    enum class EKind : uint8_t { Integer, Float, WideText, NarrowText };

    // Every integer type (characters for %c among them); an unsigned value
    // above the signed 64-bit range keeps its bits.
    template <std::integral T>
    SFormatArg(T value) : kind(EKind::Integer), integer(int64_t(value))
    {
    }
    template <std::floating_point T>
    SFormatArg(T value) : kind(EKind::Float), real(double(value))
    {
    }
    // The text must outlive the call; null prints as the formatter's "(null)".
    SFormatArg(const char16_t* text) : kind(EKind::WideText), wide(text) {}
    SFormatArg(const UniString& text) : kind(EKind::WideText), wide(text.GetText()) {}
    SFormatArg(const char* text) : kind(EKind::NarrowText), narrow(text) {}
    SFormatArg(const String& text) : kind(EKind::NarrowText), narrow(text.GetText()) {}

    EKind kind;
    int64_t integer = 0;
    double real = 0.0;
    const char16_t* wide = nullptr;
    const char* narrow = nullptr;
};

// A null format gives the empty text.
UniString FormatChecked(const char16_t* format, std::span<const SFormatArg> args);
inline UniString FormatChecked(const char16_t* format, std::initializer_list<SFormatArg> args)
{
    return FormatChecked(format, std::span<const SFormatArg>(args.begin(), args.size()));
}
inline UniString FormatChecked(const UniString& format, std::initializer_list<SFormatArg> args)
{
    return FormatChecked(format.GetText(), std::span<const SFormatArg>(args.begin(), args.size()));
}
