/*
 * Turns narrow, wide and single-character input into handles on shared text bodies. Empty input
 * takes the body of the one empty string; other text is bound through the intern table, wide text
 * being narrowed first. A body takes itself out of the table when destroyed.
 */
#include "core/String.h"

#include "core/InternTable.h"
#include "core/UniString.h"

namespace
{
using StringTable = TInternTable<CStringBuffer, String::CStringContainer>;

// One byte per character: Latin-1, '?' for what does not fit.
CStringBuffer Narrow(const char16_t* text, int32_t count)
{
    CStringBuffer out;
    out.Reserve(uint32_t(count) + 1);
    // Different wide texts can become one string: U+0100 and U+0101 both turn into '?'.
    for (int32_t i = 0; i < count; ++i)
        out.AppendChar(text[i] <= 0xFF ? char(text[i]) : '?');
    return out;
}
}  // namespace

String::CStringContainer::CStringContainer(char* text, int32_t count)
    : m_text(CStringBuffer::Borrowed{}, text, count)
{
}

String::CStringContainer::~CStringContainer()
{
    // m_text is still alive in the destructor's body, so it can serve as the key.
    StringTable::Get().Remove(m_text);
}

String::CStringContainer* String::CStringContainer::Intern(const CStringBuffer& text)
{
    return StringTable::Get().Intern(text.GetText(), text.GetCharCount());
}

const String& String::Empty()
{
    // Uses the body constructor because String() itself calls Empty() and would re-enter this
    // initialisation. Never deleted, so its reference lasts through exit.
    static const String* empty = new String(StringTable::Get().GetEmptyBody());
    return *empty;
}

namespace
{
// The table and the empty string are built on first use; building them takes
// the handle lock, so it must never start while that lock is held.
StringTable& ReadyStringTable()
{
    String::Empty();
    return StringTable::Get();
}
}  // namespace

String::String()
    : m_body(Empty().m_body)
{
}

String::String(const char* text)
    : String(text, text ? int32_t(CStringBuffer::TextLength(text)) : 0)
{
}

String::String(const char* text, int32_t count)
{
    if (!text || count <= 0)
    {
        m_body = Empty().m_body;
        return;
    }
    StringTable& table = ReadyStringTable();
    table.Bind(m_body, text, count);
}

String::String(const CStringBuffer& text)
{
    // The length counts the terminator, so 1 means no characters.
    if (text.GetLength() <= 1)
    {
        m_body = Empty().m_body;
        return;
    }
    StringTable& table = ReadyStringTable();
    table.Bind(m_body, text.GetText(), text.GetCharCount());
}

// The count is passed because no terminator follows c.
String::String(char c)
    : String(&c, c ? 1 : 0)
{
}

String::String(const char16_t* text)
    : String(text ? Narrow(text, int32_t(CUniStringBuffer::TextLength(text))) : CStringBuffer())
{
}

String::String(const UniString& text)
    : String(Narrow(text.GetText(), text.Length()))
{
}

void ShutdownStringTable()
{
    StringTable::Get().Shutdown();
}

uint32_t GetStringBucket(const CStringBuffer& text)
{
    return StringTable::BucketOf(text);
}

uint32_t GetStringBucketSize(uint32_t bucket)
{
    // Other threads may intern or release texts meanwhile, which changes the count.
    CMutexLock lock(GetHandleLock());
    return StringTable::Get().BucketCount(bucket);
}
