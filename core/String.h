#pragma once

// Interned text. String holds 8-bit text, UniString (core/UniString.h)
// UTF-16 text. Every distinct text exists once per type, in a counted body
// registered in a process-wide intern table; a string is a Ptr to its body.
// So:
// - equality and map order are body addresses: one pointer comparison, no
//   text read; maps keyed by strings iterate in an order that is fixed
//   within a run but neither alphabetical nor the same between runs;
// - a body's text never changes; operations return new strings, or the same
//   body when the result is known to be unchanged (the empty string, an
//   empty right operand, an empty find text);
// - text is built in a CStringBuffer and interned once at the end.
// Strings may be made, copied and released on any thread: interning, count
// changes and a body's removal at its last release all run inside the
// process-wide handle lock. The empty text has a body too, held for the
// whole run, so a String is never null.
//
// Narrow and wide text convert one character to one character: Latin-1 both
// ways, '?' for a wide character above 0xFF.

#include "core/DynArray.h"
#include "core/InternedString.h"
#include "core/Memory.h"
#include "core/Ptr.h"
#include "core/RefCountedObject.h"
#include "core/StringBuffer.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "core/Vec4.h"

#include <cstddef>
#include <cstdint>

class UniString;
template <typename Buffer, typename Body>
class TInternTable;

class String : public TInternedString<String, CStringBuffer, char>
{
public:
    // The body: one per distinct text, allocated on first construction of
    // the text and destroyed (leaving the table) at its last release.
    // The intern table makes it, in one block with its text.
    class CStringContainer : public CRefCountedObject
    {
    public:
        ~CStringContainer() override;

        const char* GetText() const override { return m_text.GetText(); }
        const char* GetClassName() const override { return "CStringContainer"; }
        const CStringBuffer& GetBuffer() const { return m_text; }

        // The block of the body and its text.
        static void operator delete(void* block) { MemFree(block); }

        // Find-or-create of the body of text; the caller holds the handle
        // lock and takes its reference before releasing it.
        static CStringContainer* Intern(const CStringBuffer& text);

    private:
        friend class TInternTable<CStringBuffer, CStringContainer>;
        // Count 0, over count characters of text and their terminator, which
        // lie right after the body in its block.
        CStringContainer(char* text, int32_t count);

        CStringBuffer m_text;
    };

    // The empty string.
    String();
    // The interned text up to its terminator; null gives the empty string.
    String(const char* text);
    // count characters of text (zeros included); count <= 0 or null text
    // gives the empty string.
    String(const char* text, int32_t count);
    // The buffer's text; a buffer of length 1 gives the empty string.
    String(const CStringBuffer& text);
    // One character; the zero character gives the empty string.
    explicit String(char c);
    // Wide text narrowed (Latin-1, '?' above 0xFF); null or empty gives the
    // empty string.
    explicit String(const char16_t* text);
    explicit String(const UniString& text);

    // The one empty string (body held for the whole run).
    static const String& Empty();

    // The terminated text; valid while this string (or another handle to
    // the same body) lives. Never null. Must not be changed.
    const char* GetText() const { return m_body->GetText(); }
    const char* c_str() const { return GetText(); }
    // Length without the terminator.
    int32_t Length() const { return m_body->GetBuffer().GetCharCount(); }
    bool IsEmpty() const { return Length() == 0; }
    const CStringBuffer& GetBuffer() const { return m_body->GetBuffer(); }
    CStringContainer* GetBody() const { return m_body.Get(); }

    // Identity: equal texts have one body.
    bool operator==(const String& other) const { return m_body.Get() == other.m_body.Get(); }
    bool operator!=(const String& other) const { return m_body.Get() != other.m_body.Get(); }
    // Map order: body addresses.
    bool operator<(const String& other) const { return m_body.Get() < other.m_body.Get(); }

    // Concatenation, Mid, SplitFirst, Replace, ReplaceAll and Trim: see
    // TInternedString.

    // 'A'..'Z' lowered; the same body when nothing changes.
    String ToLower() const;

    // The string used as a key of the translation table: the text the
    // installed translator (core/StringTranslator.h) gives for it; without
    // one, the key itself widened.
    UniString Translate() const;

    // printf-style formatting (the C library's) into 8192 characters; a
    // longer result is cut to 8191 characters, never written past the
    // buffer. Pointers print as the original platform printed them with
    // "%016llX" and (unsigned long long)(uintptr_t)p, sizes with "%zu".
    static String Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // The count strings with separator between each two. No strings: the
    // empty string; one: that string itself. Measures first, interns once.
    static String Join(const String& separator, const String* strings, int32_t count);
    static String Join(const String& separator, const TDynArray<String>& strings)
    {
        return Join(separator, strings.Data(), int32_t(strings.Count()));
    }

    // Inserts every piece between occurrences of separator (empty pieces
    // included) into set and returns the number of pieces (duplicates
    // count). An empty separator is never found: one piece, the text.
    int32_t SplitToSet(const String& separator, TSet<String>& set) const;

    // True when the FIRST occurrence of other ends exactly at the end of this
    // string: "data\x\data\x\" does not end with "data\x\" by this rule. An
    // empty other, or one longer than this string, gives false.
    bool EndsWith(const String& other) const;

    // Path pieces; each first turns every '\' into '/'.
    // The text after the last '/' (the whole text without one).
    String GetFileName() const;
    // The text before the last '/' (the empty string without one).
    String GetDirectory() const;
    // The text before the last '.' anywhere in the path ("a.b/c" gives "a");
    // the whole text without one.
    String StripExtension() const;
    // GetFileName of StripExtension ("dir.old/file" gives "dir").
    String GetFileNameWithoutExtension() const;
    // The text after the last '.' of the whole string, unnormalised
    // ("data\a.b\file" gives "b\file"); the empty string without one.
    String GetExtension() const;

    // Conversions from text. Values the text does not supply read as 0.
    // "t"/"true" true, "f"/"false" false (any case); otherwise whether the
    // leading decimal integer is non-zero ("abc" false).
    bool ToBool() const;
    // The text read as "%u".
    uint32_t ToUInt() const;
    // After one optional leading '#', read as "%x"; the empty string gives 0.
    uint32_t ToHex() const;
    // "(%g,%g)", "(%g,%g,%g)", "(%g,%g,%g,%g)" into the components in order;
    // components the text does not supply are 0.
    Vec2 ToVec2() const;
    Vec3 ToVec3() const;
    Vec4 ToVec4() const;
    // Reads "(%g,%g,%g,%g)"; values read before a mismatch are stored. True
    // only when all four were read.
    bool ParseVec4(float& x, float& y, float& z, float& w) const;

    // Conversions to text, interned.
    static String FromVec2(const Vec2& v);
    static String FromVec3(const Vec3& v);
    static String FromVec4(const Vec4& v);
    // "%8X": upper-case hex right-aligned in 8 characters, padded with spaces.
    static String FromHex(uint32_t value);
    static String FromBool(bool value);
    static String FromInt(int32_t value);
    static String FromUInt(uint32_t value);
    // As CStringBuffer::FromFloat.
    static String FromFloat(float value, int32_t precision = -1, bool trim = false);

private:
    explicit String(CStringContainer* body) : m_body(body) {}

    Ptr<CStringContainer> m_body;
};

// Exit-time teardown of the narrow intern table: every body still alive is
// destroyed whatever its count. Call once, after every String is released,
// from the program's exit sequence only (never from tests).
void ShutdownStringTable();

// The intern table's bucket of a text (MurmurHash2 of at most 128 bytes,
// modulo 8191), and how many texts it holds now. For tests and diagnostics.
uint32_t GetStringBucket(const CStringBuffer& text);
uint32_t GetStringBucketSize(uint32_t bucket);
