#pragma once

#include "core/AVLtree.h"
#include "core/CharBuffer.h"

#include <cstdint>

// A growable UTF-16 text buffer (16-bit units, whatever wchar_t is here):
// the text of every wide string body and the key of the wide intern table.
// Length and capacity count 16-bit units. See TCharBuffer for the rules.
class CUniStringBuffer : public TCharBuffer<CUniStringBuffer, char16_t>
{
public:
    using TCharBuffer::TCharBuffer;

    CUniStringBuffer() = default;
    // The text up to its terminator; null is the empty text.
    CUniStringBuffer(const char16_t* text) : TCharBuffer(text, -1) {}

    // A copy with the first character raised if it is 'a'..'z' and every
    // later 'A'..'Z' lowered.
    CUniStringBuffer Capitalize() const;

    // Classifications for numeric input fields; all false for the empty text.
    // IsInteger: an optional leading '-' then digits only ("-" passes).
    bool IsInteger() const;
    // IsDigits: digits only.
    bool IsDigits() const;
    // IsNumber: an optional leading '-', then digits and at most one '.'
    // ("-", "." and "-." pass).
    bool IsNumber() const;

    // As the narrow forms, in 16-bit units.
    static CUniStringBuffer FromChar(char16_t c);
    static CUniStringBuffer FromInt(int32_t value);
    static CUniStringBuffer FromUInt(uint32_t value);
    static CUniStringBuffer FromFloat(float value, int32_t precision, bool trim);
    // Widens ASCII/Latin-1 text one byte to one unit.
    static CUniStringBuffer FromLatin1(const char* text, int32_t count = -1);

    static bool CharLess(char16_t a, char16_t b) { return a < b; }
};

template <>
struct TAVLKeyOrder<CUniStringBuffer>
{
    static int Compare(const CUniStringBuffer& a, const CUniStringBuffer& b)
    {
        return CUniStringBuffer::Compare(a, b);
    }
};
