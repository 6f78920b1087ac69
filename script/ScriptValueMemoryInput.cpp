/*
 * Reads from a memory block with bounds checks: a read delivers all its bytes or none.
 */
#include "script/ScriptValueMemoryInput.h"

#include <cstring>

CScriptValueMemoryInput::CScriptValueMemoryInput(const void* data, size_t length)
    : m_start(static_cast<const uint8_t*>(data)),
      m_end(m_start + (data ? length : 0)),
      m_cursor(m_start)
{
}

bool CScriptValueMemoryInput::Read(void* buffer, size_t count)
{
    if (count > GetRemaining())
    {
        // A failed read uses up the rest, so later reads of one byte or more fail too, until
        // Rewind.
        m_cursor = m_end;
        return false;
    }
    if (count > 0)
        std::memcpy(buffer, m_cursor, count);
    m_cursor += count;
    return true;
}
