/*
 * Serves reads first from the up to four head bytes taken in the constructor, then from the stream
 * itself, keeping count of what is left in both. A read that cannot be met in full empties the
 * input.
 */
#include "script/dispatch/ScriptValueFileInput.h"

#include <algorithm>
#include <cstring>

CScriptValueFileInput::CScriptValueFileInput(FileReaderPtr reader) : m_reader(reader)
{
    if (!m_reader.Get() || !m_reader->IsOpen())
        return;
    uint32_t size = m_reader->GetSize();
    if (size == IFile::kUnknownSize)
        return;
    // A 10-byte file gives m_headCount 4 and m_rest 6; a 3-byte file gives 3 and 0.
    m_headCount = m_reader->Read(m_head, uint32_t(std::min<size_t>(size, sizeof(m_head))));
    m_rest = size - m_headCount;
}

size_t CScriptValueFileInput::GetRemaining() const
{
    return (m_headCount - m_headCursor) + m_rest;
}

bool CScriptValueFileInput::Read(void* buffer, size_t count)
{
    if (count > GetRemaining())
    {
        m_headCursor = m_headCount;
        m_rest = 0;
        return false;
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t fromHead = std::min(count, m_headCount - m_headCursor);
    if (fromHead > 0)
        std::memcpy(out, m_head + m_headCursor, fromHead);
    m_headCursor += fromHead;
    size_t fromFile = count - fromHead;
    if (fromFile == 0)
        return true;
    uint32_t got = m_reader->Read(out + fromHead, uint32_t(fromFile));
    // Capped so that the unsigned m_rest cannot wrap below zero.
    m_rest -= std::min<size_t>(got, m_rest);
    if (got != fromFile)
    {
        // The file ended before its length said: nothing more is trusted.
        m_rest = 0;
        return false;
    }
    return true;
}
