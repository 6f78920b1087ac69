#include "core/UniString.h"

#include "core/InternTable.h"
#include "core/String.h"

namespace
{
using UniStringTable = TInternTable<CUniStringBuffer, UniString::CStringContainer>;
}  // namespace

UniString::CStringContainer::CStringContainer(const CUniStringBuffer& text)
    : m_text(text)
{
}

UniString::CStringContainer::~CStringContainer()
{
    UniStringTable::Get().Remove(m_text);
}

UniString::CStringContainer* UniString::CStringContainer::Intern(const CUniStringBuffer& text)
{
    return UniStringTable::Get().Intern(text);
}

const UniString& UniString::Empty()
{
    static const UniString* empty = new UniString(UniStringTable::Get().GetEmptyBody());
    return *empty;
}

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
    CUniStringBuffer buffer(text, count);
    CMutexLock lock(GetHandleLock());
    m_body = CStringContainer::Intern(buffer);
}

UniString::UniString(const CUniStringBuffer& text)
{
    if (text.GetLength() <= 1)
    {
        m_body = Empty().m_body;
        return;
    }
    CMutexLock lock(GetHandleLock());
    m_body = CStringContainer::Intern(text);
}

UniString::UniString(char16_t c)
    : UniString(&c, c ? 1 : 0)
{
}

UniString::UniString(const char* text)
    : UniString(CUniStringBuffer::FromLatin1(text))
{
}

UniString::UniString(const String& text)
    : UniString(CUniStringBuffer::FromLatin1(text.GetText(), text.Length()))
{
}

void ShutdownUniStringTable()
{
    UniStringTable::Get().Shutdown();
}

uint32_t GetUniStringBucket(const CUniStringBuffer& text)
{
    return UniStringTable::BucketOf(text);
}

uint32_t GetUniStringBucketSize(uint32_t bucket)
{
    CMutexLock lock(GetHandleLock());
    return UniStringTable::Get().BucketCount(bucket);
}
