#pragma once

// Interned UTF-16 text (16-bit units, char16_t, whatever wchar_t is here):
// the wide twin of String (core/String.h), with the same rules — one body per
// distinct text, identity equality and body-address order, any thread,
// never null. User-visible translated text is UniString.

#include "core/DynArray.h"
#include "core/InternedString.h"
#include "core/Memory.h"
#include "core/Ptr.h"
#include "core/RefCountedObject.h"
#include "core/UniStringBuffer.h"

#include <cstddef>
#include <cstdint>

class String;
template <typename Buffer, typename Body>
class TInternTable;

class UniString : public TInternedString<UniString, CUniStringBuffer, char16_t>
{
public:
    // The intern table makes it, in one block with its text.
    class CStringContainer : public CRefCountedObject
    {
    public:
        ~CStringContainer() override;

        const char* GetText() const override { return "<unicode>"; }
        const char* GetClassName() const override { return "CUnicodeStringContainer"; }
        const CUniStringBuffer& GetBuffer() const { return m_text; }

        // The block of the body and its text.
        static void operator delete(void* block) { MemFree(block); }

        // Find-or-create; the caller holds the handle lock.
        static CStringContainer* Intern(const CUniStringBuffer& text);

    private:
        friend class TInternTable<CUniStringBuffer, CStringContainer>;
        // Count 0, over count characters of text and their terminator, which
        // lie right after the body in its block.
        CStringContainer(char16_t* text, int32_t count);

        CUniStringBuffer m_text;
    };

    // The empty string.
    UniString();
    // The interned text up to its terminator; null gives the empty string.
    UniString(const char16_t* text);
    // count units of text; count <= 0 or null gives the empty string.
    UniString(const char16_t* text, int32_t count);
    // The buffer's text; length 1 gives the empty string.
    UniString(const CUniStringBuffer& text);
    // One character; zero gives the empty string.
    explicit UniString(char16_t c);
    // Narrow text widened byte by byte (Latin-1); null or empty gives the
    // empty string.
    explicit UniString(const char* text);
    explicit UniString(const String& text);

    static const UniString& Empty();

    // The terminated text; valid while a handle to the body lives.
    const char16_t* GetText() const { return m_body->GetBuffer().GetText(); }
    int32_t Length() const { return m_body->GetBuffer().GetCharCount(); }
    bool IsEmpty() const { return Length() == 0; }
    const CUniStringBuffer& GetBuffer() const { return m_body->GetBuffer(); }
    CStringContainer* GetBody() const { return m_body.Get(); }

    bool operator==(const UniString& other) const { return m_body.Get() == other.m_body.Get(); }
    bool operator!=(const UniString& other) const { return m_body.Get() != other.m_body.Get(); }
    bool operator<(const UniString& other) const { return m_body.Get() < other.m_body.Get(); }

    // Concatenation, Mid, SplitFirst, Replace, ReplaceAll and Trim: see
    // TInternedString.

    // Appends every piece between occurrences of separator (empty pieces
    // included) to pieces; returns the number appended, separators found
    // plus one. An empty separator is never found.
    int32_t Split(const UniString& separator, TDynArray<UniString>& pieces) const;

    // printf-style formatting with the wide formatter (core/WideFormat.h)
    // into 16384 units; a longer result is cut to 16383 units.
    static UniString Format(const char16_t* format, ...);

    // The elements with separator between each two: none gives the empty
    // string, one gives that element itself.
    static UniString Join(const TDynArray<UniString>& strings, const UniString& separator);

    // As String::ToHex: after one optional leading '#', read as "%x"; the
    // empty string and text without digits give 0.
    uint32_t ToHex() const;

private:
    explicit UniString(CStringContainer* body) : m_body(body) {}
    // Binds to count bytes of Latin-1 text widened.
    void InternLatin1(const char* text, int32_t count);

    Ptr<CStringContainer> m_body;
};

// Exit-time teardown of the wide intern table (see ShutdownStringTable).
void ShutdownUniStringTable();

// The wide intern table's bucket of a text and its current size (tests).
uint32_t GetUniStringBucket(const CUniStringBuffer& text);
uint32_t GetUniStringBucketSize(uint32_t bucket);
