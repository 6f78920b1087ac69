#pragma once

// The storage, growth, search and case rules shared by the narrow and wide
// text buffers (CStringBuffer, CUniStringBuffer). A buffer is a pointer to its
// characters, its length counting the terminating zero, and its capacity;
// the empty text has length 1. Storage comes from MemAllocTagged with tag 12
// and goes back through MemFree (borrowed text aside: see Borrowed).
// Positions are signed character indexes; -1 means none. A buffer belongs to
// one thread at a time.
//
// Derived is the concrete buffer (results are returned as Derived), Ch its
// character type. Case changes and classifications touch ASCII only.

#include "core/Memory.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

template <typename Derived, typename Ch>
class TCharBuffer
{
public:
    static constexpr int32_t kTag = 12;

    // The empty text: a 2-character block holding the terminator.
    TCharBuffer() { Allocate(2, 1); }

    // count characters from text (count < 0: up to its terminator); null is
    // the empty text. The capacity equals the length.
    TCharBuffer(const Ch* text, int32_t count)
    {
        if (!text)
            count = 0;
        else if (count < 0)
            count = int32_t(TextLength(text));
        Allocate(uint32_t(count) + 1, uint32_t(count) + 1);
        if (count > 0)
            std::memcpy(m_data, text, size_t(count) * sizeof(Ch));
    }

    // A buffer over count characters and their terminator at text, in a
    // block its holder keeps and frees (a string body keeps its text in its
    // own block). The buffer never frees it, and moves the text to a block
    // of its own before any change. GetCapacity() is 0 meanwhile.
    struct Borrowed
    {
    };
    TCharBuffer(Borrowed, Ch* text, int32_t count) : m_data(text), m_length(uint32_t(count) + 1), m_capacity(0) {}

    // The copy's capacity equals its length.
    TCharBuffer(const TCharBuffer& other) : TCharBuffer(other.GetText(), other.GetCharCount()) {}

    TCharBuffer(TCharBuffer&& other) noexcept
        : m_data(other.m_data), m_length(other.m_length), m_capacity(other.m_capacity)
    {
        other.m_data = nullptr;
        other.m_length = other.m_capacity = 0;
    }

    // Reuses the block when it is large enough.
    TCharBuffer& operator=(const TCharBuffer& other)
    {
        if (this != &other)
            AssignRun(other.GetText(), uint32_t(other.GetCharCount()));
        return *this;
    }

    TCharBuffer& operator=(TCharBuffer&& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_length, other.m_length);
        std::swap(m_capacity, other.m_capacity);
        return *this;
    }

    ~TCharBuffer() { FreeBlock(); }

    // The terminated characters; a moved-from buffer gives the empty text.
    const Ch* GetText() const { return m_data ? m_data : EmptyText(); }
    // Length counting the terminator (1 for the empty text).
    uint32_t GetLength() const { return m_length; }
    // Number of characters, without the terminator.
    int32_t GetCharCount() const { return m_length ? int32_t(m_length) - 1 : 0; }
    uint32_t GetCapacity() const { return m_capacity; }
    bool IsEmpty() const { return m_length <= 1; }
    Ch operator[](int32_t index) const { return m_data[index]; }

    // Replaces the text (null: the empty text). Grows to exactly the needed
    // size when the block is too small; shrinking keeps the capacity.
    void Assign(const Ch* text) { AssignRun(text, text ? uint32_t(TextLength(text)) : 0); }

    // Raises the capacity to exactly n characters when it is below n.
    void Reserve(uint32_t n)
    {
        OwnText();
        if (m_capacity < n)
            Grow(n);
    }

    // Appends one character; a full buffer grows to capacity * 2 + 2. A zero
    // character is stored like any other and ends the visible text.
    void AppendChar(Ch c)
    {
        OwnText();
        if (m_length == 0)
            AssignRun(nullptr, 0);
        if (m_capacity == m_length)
            Grow(m_capacity * 2 + 2);
        m_data[m_length - 1] = c;
        m_data[m_length] = 0;
        ++m_length;
    }

    // Appends count characters of text (count < 0: up to its terminator); a
    // buffer without room grows to (capacity + count) * 2. text must not
    // point into this buffer.
    void Append(const Ch* text, int32_t count = -1)
    {
        if (!text)
            return;
        if (count < 0)
            count = int32_t(TextLength(text));
        OwnText();
        if (m_length == 0)
            AssignRun(nullptr, 0);
        if (m_capacity < m_length + uint32_t(count))
            Grow((m_capacity + uint32_t(count)) * 2);
        std::memcpy(m_data + m_length - 1, text, size_t(count) * sizeof(Ch));
        m_length += uint32_t(count);
        m_data[m_length - 1] = 0;
    }

    void Append(const Derived& other) { Append(other.GetText(), other.GetCharCount()); }

    // New buffers (capacity = length): this text followed by the other text.
    Derived operator+(const Ch* text) const { return Concat(text, text ? int32_t(TextLength(text)) : 0); }
    Derived operator+(const Derived& other) const { return Concat(other.GetText(), other.GetCharCount()); }
    Derived operator+(Ch c) const { return Concat(&c, c ? 1 : 0); }

    // Copies with 'a'..'z' raised, respectively 'A'..'Z' lowered.
    Derived ToUpper() const
    {
        Derived out(static_cast<const Derived&>(*this));
        for (int32_t i = 0; i < out.GetCharCount(); ++i)
            if (out.m_data[i] >= 'a' && out.m_data[i] <= 'z')
                out.m_data[i] = Ch(out.m_data[i] - 'a' + 'A');
        return out;
    }

    Derived ToLower() const
    {
        Derived out(static_cast<const Derived&>(*this));
        for (int32_t i = 0; i < out.GetCharCount(); ++i)
            if (out.m_data[i] >= 'A' && out.m_data[i] <= 'Z')
                out.m_data[i] = Ch(out.m_data[i] - 'A' + 'a');
        return out;
    }

    // The smallest index >= start where sequence[0, count) lies wholly in the
    // text. start < 0 counts as 0; a start at or past the terminator gives
    // -1; an empty sequence is found at start.
    int32_t Find(const Ch* sequence, int32_t count, int32_t start = 0) const
    {
        int32_t length = GetCharCount();
        if (start < 0)
            start = 0;
        if (start >= length)
            return -1;
        for (int32_t i = start; i + count <= length; ++i)
            if (count <= 0 || std::memcmp(m_data + i, sequence, size_t(count) * sizeof(Ch)) == 0)
                return i;
        return -1;
    }

    int32_t Find(const Derived& sequence, int32_t start = 0) const
    {
        return Find(sequence.GetText(), sequence.GetCharCount(), start);
    }

    // The largest index <= start where the sequence occurs. start -1, or one
    // beyond the last index where the sequence could begin, counts as that
    // index; any other negative start gives -1.
    int32_t FindReverse(const Ch* sequence, int32_t count, int32_t start = -1) const
    {
        int32_t last = GetCharCount() - (count > 0 ? count : 0);
        if (last < 0)
            return -1;
        if (start == -1 || start > last)
            start = last;
        if (start < 0)
            return -1;
        for (int32_t i = start; i >= 0; --i)
            if (count <= 0 || std::memcmp(m_data + i, sequence, size_t(count) * sizeof(Ch)) == 0)
                return i;
        return -1;
    }

    // The first index >= start holding c; start < 0 counts as 0, a start at
    // or past the terminator gives -1.
    int32_t FindChar(Ch c, int32_t start = 0) const
    {
        int32_t length = GetCharCount();
        if (start < 0)
            start = 0;
        for (int32_t i = start; i < length; ++i)
            if (m_data[i] == c)
                return i;
        return -1;
    }

    // The last index <= start holding c; start -1 or beyond the last
    // character counts as the last character, another negative start gives -1.
    int32_t FindCharReverse(Ch c, int32_t start = -1) const
    {
        int32_t last = GetCharCount() - 1;
        if (start == -1 || start > last)
            start = last;
        for (int32_t i = start; i >= 0; --i)
            if (m_data[i] == c)
                return i;
        return -1;
    }

    // Every occurrence of find[0, findCount) at or after start, found left to
    // right without overlap, replaced by with; no occurrence or an empty find
    // gives a plain copy. A negative start counts as 0.
    Derived Replace(const Ch* find, int32_t findCount, const Ch* with, int32_t withCount, int32_t start = 0) const
    {
        if (findCount <= 0)
            return static_cast<const Derived&>(*this);
        if (withCount < 0)
            withCount = 0;
        int32_t matches = 0;
        for (int32_t at = Find(find, findCount, start); at >= 0; at = Find(find, findCount, at + findCount))
            ++matches;
        if (matches == 0)
            return static_cast<const Derived&>(*this);
        Derived out(Uninitialised{}, GetCharCount() + matches * (withCount - findCount));
        Ch* dst = out.m_data;
        int32_t from = 0;
        for (int32_t at = Find(find, findCount, start); at >= 0; at = Find(find, findCount, at + findCount))
        {
            std::memcpy(dst, m_data + from, size_t(at - from) * sizeof(Ch));
            dst += at - from;
            if (withCount > 0)
                std::memcpy(dst, with, size_t(withCount) * sizeof(Ch));
            dst += withCount;
            from = at + findCount;
        }
        std::memcpy(dst, m_data + from, size_t(GetCharCount() - from) * sizeof(Ch));
        return out;
    }
    Derived Replace(const Derived& find, const Derived& with, int32_t start = 0) const
    {
        return Replace(find.GetText(), find.GetCharCount(), with.GetText(), with.GetCharCount(), start);
    }

    // Replaces the text with Replace's result; false (buffer unchanged) when
    // that equals the current text.
    bool ReplaceAll(const Derived& find, const Derived& with, int32_t start = 0)
    {
        Derived replaced = Replace(find, with, start);
        if (Compare(replaced, *this) == 0)
            return false;
        static_cast<Derived&>(*this) = std::move(replaced);
        return true;
    }

    // The rule of every Mid over a text of length characters: the run of
    // count characters from start (count -1: to the end). A count below -1,
    // or start + count below 0, gives false (the empty text); a negative
    // start counts as 0 without reducing the count; a start at or past the
    // end gives false; a count reaching past the end is cut. On true, start
    // and count name a run inside the text.
    static bool ClampRun(int32_t length, int32_t& start, int32_t& count)
    {
        if (count < -1 || (count != -1 && start + count < 0))
            return false;
        if (start < 0)
            start = 0;
        if (start >= length)
            return false;
        if (count == -1 || count > length - start)
            count = length - start;
        return true;
    }

    // The run of count characters from start, by ClampRun's rule.
    Derived Mid(int32_t start, int32_t count = -1) const
    {
        if (!ClampRun(GetCharCount(), start, count))
            return Derived();
        return Derived(m_data + start, count);
    }

    // Without leading and trailing characters below 33 (space and control
    // characters; narrow bytes from 0x80 up stay).
    Derived Trim() const
    {
        int32_t begin = 0;
        int32_t end = GetCharCount();
        while (begin < end && IsBlank(m_data[begin]))
            ++begin;
        while (end > begin && IsBlank(m_data[end - 1]))
            --end;
        return Derived(m_data + begin, end - begin);
    }

    // Text order of the intern tables: shorter first, then the first
    // differing character (signed bytes for narrow text, unsigned units for
    // wide text).
    static int Compare(const TCharBuffer& a, const TCharBuffer& b)
    {
        if (a.m_length != b.m_length)
            return a.m_length < b.m_length ? -1 : 1;
        for (uint32_t i = 0; i + 1 < a.m_length; ++i)
            if (a.m_data[i] != b.m_data[i])
                return Derived::CharLess(a.m_data[i], b.m_data[i]) ? -1 : 1;
        return 0;
    }

    bool operator==(const TCharBuffer& other) const { return Compare(*this, other) == 0; }
    bool operator!=(const TCharBuffer& other) const { return Compare(*this, other) != 0; }
    bool operator<(const TCharBuffer& other) const { return Compare(*this, other) < 0; }

    static size_t TextLength(const Ch* text)
    {
        size_t n = 0;
        while (text[n])
            ++n;
        return n;
    }

protected:
    // For derived constructors that fill the characters themselves: count
    // characters, not yet written, and the terminator.
    struct Uninitialised
    {
    };
    TCharBuffer(Uninitialised, int32_t count) { Allocate(uint32_t(count) + 1, uint32_t(count) + 1); }
    Ch* MutableData() { return m_data; }

    static bool IsBlank(Ch c) { return uint32_t(std::make_unsigned_t<Ch>(c)) < 33; }

    Derived Concat(const Ch* text, int32_t count) const
    {
        int32_t own = GetCharCount();
        Derived out(Uninitialised{}, own + count);
        std::memcpy(out.m_data, GetText(), size_t(own) * sizeof(Ch));
        if (count > 0)
            std::memcpy(out.m_data + own, text, size_t(count) * sizeof(Ch));
        return out;
    }

    void AssignRun(const Ch* text, uint32_t count)
    {
        uint32_t length = count + 1;
        if (length > m_capacity)
        {
            Ch* block = static_cast<Ch*>(MemAllocTagged(uint64_t(length) * sizeof(Ch), kTag));
            FreeBlock();
            m_data = block;
            m_capacity = length;
        }
        if (count > 0)
            std::memmove(m_data, text, size_t(count) * sizeof(Ch));
        m_data[count] = 0;
        m_length = length;
    }

private:
    friend Derived;

    static const Ch* EmptyText()
    {
        static const Ch empty = 0;
        return &empty;
    }

    void Allocate(uint32_t capacity, uint32_t length)
    {
        m_data = static_cast<Ch*>(MemAllocTagged(uint64_t(capacity) * sizeof(Ch), kTag));
        m_capacity = capacity;
        m_length = length;
        std::memset(m_data, 0, size_t(capacity) * sizeof(Ch));
    }

    void Grow(uint32_t capacity)
    {
        Ch* block = static_cast<Ch*>(MemAllocTagged(uint64_t(capacity) * sizeof(Ch), kTag));
        if (m_data)
            std::memcpy(block, m_data, size_t(m_length) * sizeof(Ch));
        FreeBlock();
        m_data = block;
        m_capacity = capacity;
    }

    // Borrowed text is copied to a block of the buffer's own.
    void OwnText()
    {
        if (m_capacity == 0 && m_data)
            Grow(m_length);
    }

    // Borrowed text (capacity 0) is its holder's to free.
    void FreeBlock()
    {
        if (m_capacity != 0)
            MemFree(m_data);
    }

    Ch* m_data = nullptr;
    uint32_t m_length = 0;
    uint32_t m_capacity = 0;
};
