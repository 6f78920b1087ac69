#pragma once

#include "core/AVLtree.h"
#include "core/CharBuffer.h"
#include "core/DynArray.h"

#include <cstdint>

class String;

// A growable 8-bit text buffer: the text of every narrow string body, the key
// of the narrow intern table and the working material of text operations.
// Characters are signed bytes; bytes from 0x80 up are never changed by case
// operations nor classified. See TCharBuffer for the storage rules.
class CStringBuffer : public TCharBuffer<CStringBuffer, char>
{
public:
    using TCharBuffer::TCharBuffer;

    CStringBuffer() = default;
    // The text up to its terminator; null is the empty text.
    CStringBuffer(const char* text) : TCharBuffer(text, -1) {}

    // Appends a copy of every piece between occurrences of separator (empty
    // pieces included) to pieces and returns the number of pieces: separators
    // found plus one. An empty separator is never found: one piece, the text.
    int32_t Split(const CStringBuffer& separator, TDynArray<CStringBuffer>& pieces) const;

    // At the first occurrence of separator: left = the text before it, right
    // = the text after it, true. Otherwise false and both left untouched.
    bool SplitFirst(const CStringBuffer& separator, CStringBuffer& left, CStringBuffer& right) const;

    // The one character; zero gives the empty text.
    static CStringBuffer FromChar(char c);
    static CStringBuffer FromInt(int32_t value);
    static CStringBuffer FromUInt(uint32_t value);
    // precision -1: "%g". Otherwise fixed-point with precision decimals
    // (capped at 100); with trim, trailing zeros after a '.' go, and a '.'
    // left at the end too.
    static CStringBuffer FromFloat(float value, int32_t precision, bool trim);
    // A copy of the string's text.
    static CStringBuffer FromString(const String& text);

    static bool CharLess(char a, char b) { return (signed char)a < (signed char)b; }
};

template <>
struct TAVLKeyOrder<CStringBuffer>
{
    static int Compare(const CStringBuffer& a, const CStringBuffer& b) { return CStringBuffer::Compare(a, b); }
};
