#pragma once

// The operations String and UniString share, written once over their
// character type (the buffers share TCharBuffer the same way). Derived is
// the string class, Buffer its text buffer and Ch its character; Derived
// provides GetBuffer, GetText, Length, IsEmpty, Empty() and the constructors
// from (text, count) and from a buffer. Every result is interned, or is this
// string itself when the result is known to be it.

#include <cstdint>
#include <type_traits>

template <class Derived, class Buffer, class Ch>
class TInternedString
{
public:
    // Concatenation. An empty right operand (or a null text) gives this
    // string itself without interning.
    Derived operator+(const Derived& other) const
    {
        if (other.IsEmpty())
            return Self();
        return Derived(Self().GetBuffer() + other.GetBuffer());
    }
    Derived operator+(const Ch* text) const
    {
        if (!text || !*text)
            return Self();
        return Derived(Self().GetBuffer() + text);
    }
    Derived operator+(Ch c) const { return Derived(Self().GetBuffer() + c); }

    // count characters from start (count -1: to the end). A count below -1,
    // or start + count below 0, gives the empty string; a negative start
    // counts as 0 without reducing the count; a start past the last
    // character gives the empty string; a count past the end is cut.
    Derived Mid(int32_t start, int32_t count = -1) const
    {
        const Derived& self = Self();
        if (!Buffer::ClampRun(self.Length(), start, count))
            return Derived::Empty();
        if (start == 0 && count == self.Length())
            return self;
        return Derived(self.GetText() + start, count);
    }

    // At the first occurrence of separator: left and right get the text
    // before and after it, true. Otherwise false, both outputs untouched.
    bool SplitFirst(const Derived& separator, Derived& left, Derived& right) const
    {
        const Derived& self = Self();
        if (separator.IsEmpty())
            return false;
        const int32_t at = self.GetBuffer().Find(separator.GetBuffer(), 0);
        if (at < 0)
            return false;
        const int32_t after = at + separator.Length();
        left = Derived(self.GetText(), at);
        right = Derived(self.GetText() + after, self.Length() - after);
        return true;
    }

    // Every non-overlapping occurrence of find at or after start replaced by
    // with, searching left to right; an empty find or no occurrence gives
    // this string itself.
    Derived Replace(const Derived& find, const Derived& with, int32_t start = 0) const
    {
        const Derived& self = Self();
        if (find.IsEmpty() || self.GetBuffer().Find(find.GetBuffer(), start) < 0)
            return self;
        return Derived(self.GetBuffer().Replace(find.GetBuffer(), with.GetBuffer(), start));
    }

    // Replace in place; true when this string changed.
    bool ReplaceAll(const Derived& find, const Derived& with, int32_t start = 0)
    {
        Derived& self = static_cast<Derived&>(*this);
        Derived replaced = Replace(find, with, start);
        if (replaced == self)
            return false;
        self = replaced;
        return true;
    }

    // Without leading and trailing characters below 33 (narrow bytes from
    // 0x80 up are kept).
    Derived Trim() const
    {
        const Derived& self = Self();
        const Buffer& text = self.GetBuffer();
        if (text.IsEmpty())
            return self;
        if (!IsBlank(text[0]) && !IsBlank(text[text.GetCharCount() - 1]))
            return self;
        return Derived(text.Trim());
    }

private:
    const Derived& Self() const { return static_cast<const Derived&>(*this); }
    static bool IsBlank(Ch c) { return uint32_t(std::make_unsigned_t<Ch>(c)) < 33; }
};
