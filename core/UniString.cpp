/*
 * Interns 16-bit texts, so that equal texts share one body, and builds the UniString handles that
 * refer to those bodies. The constructors send null or empty input to the body of Empty() and bind
 * other text through the table, widening narrow text first. Binding needs the table and the empty
 * string to exist already, which ReadyUniStringTable ensures.
 */
#include "core/UniString.h"

#include "core/InternTable.h"
#include "core/String.h"

#include <cstring>

namespace
{
using UniStringTable = TInternTable<CUniStringBuffer, UniString::CStringContainer>;
}  // namespace

UniString::CStringContainer::CStringContainer(char16_t* text, int32_t count)
    : m_text(CUniStringBuffer::Borrowed{}, text, count)
{
}

UniString::CStringContainer::~CStringContainer()
{
    // m_text is still alive here, since members are destroyed only after the destructor's body, so
    // the table can be given the text to remove.
    UniStringTable::Get().Remove(m_text);
}

UniString::CStringContainer* UniString::CStringContainer::Intern(const CUniStringBuffer& text)
{
    return UniStringTable::Get().Intern(text.GetText(), text.GetCharCount());
}

const UniString& UniString::Empty()
{
    // Allocated and never deleted, so the reference stays valid even while other globals are
    // destroyed at exit.
    static const UniString* empty = new UniString(UniStringTable::Get().GetEmptyBody());
    return *empty;
}

namespace
{
// The table and the empty string are built on first use; building them takes
// the handle lock, so it must never start while that lock is held.
UniStringTable& ReadyUniStringTable()
{
    // Called only for its effect: the first call builds the empty string, and with it the table,
    // before the caller goes on to Bind.
    UniString::Empty();
    return UniStringTable::Get();
}
}  // namespace

UniString::UniString()
    : m_body(Empty().m_body)
{
}

UniString::UniString(const char16_t* text)
    : UniString(text, text ? int32_t(CUniStringBuffer::TextLength(text)) : 0)
{
}

UniString::UniString(const char16_t* text, int32_t count)
{
    if (!text || count <= 0)
    {
        m_body = Empty().m_body;
        return;
    }
    UniStringTable& table = ReadyUniStringTable();
    table.Bind(m_body, text, count);
}

UniString::UniString(const CUniStringBuffer& text)
{
    if (text.GetLength() <= 1)
    {
        m_body = Empty().m_body;
        return;
    }
    UniStringTable& table = ReadyUniStringTable();
    table.Bind(m_body, text.GetText(), text.GetCharCount());
}

// &c points at a single character with no terminator after it, so the count must be passed along.
// A zero character gives the empty string.
UniString::UniString(char16_t c)
    : UniString(&c, c ? 1 : 0)
{
}

void UniString::InternLatin1(const char* text, int32_t count)
{
    if (!text || count <= 0)
    {
        m_body = Empty().m_body;
        return;
    }
    // Names and labels fit on the stack: only longer texts are widened on
    // the heap (even an empty buffer allocates).
    constexpr int32_t kStackUnits = 256;
    // A text of exactly 256 characters still fits on the stack; 257 is the first length to take
    // the heap path.
    if (count > kStackUnits)
    {
        const CUniStringBuffer wide = CUniStringBuffer::FromLatin1(text, count);
        UniStringTable& table = ReadyUniStringTable();
        table.Bind(m_body, wide.GetText(), count);
        return;
    }
    char16_t wide[kStackUnits];
    // Latin-1 codes equal the first 256 Unicode code points, so widening is enough. The unsigned
    // cast prevents sign extension: byte 0xE9 must become 0x00E9, not 0xFFE9.
    for (int32_t i = 0; i < count; ++i)
        wide[i] = char16_t((unsigned char)text[i]);
    UniStringTable& table = ReadyUniStringTable();
    table.Bind(m_body, wide, count);
}

UniString::UniString(const char* text)
{
    // strlen must not see null, so null is passed on with length 0 and ends up as the empty
    // string.
    InternLatin1(text, text ? int32_t(std::strlen(text)) : 0);
}

UniString::UniString(const String& text)
{
    InternLatin1(text.GetText(), text.Length());
}

void ShutdownUniStringTable()
{
    UniStringTable::Get().Shutdown();
}

uint32_t GetUniStringBucket(const CUniStringBuffer& text)
{
    // Works from the text alone, through a static function of the table type, so the text need not
    // be interned.
    return UniStringTable::BucketOf(text);
}

uint32_t GetUniStringBucketSize(uint32_t bucket)
{
    CMutexLock lock(GetHandleLock());
    return UniStringTable::Get().BucketCount(bucket);
}
