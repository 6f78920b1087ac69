/*
 * Appends to a growing vector, so successive writes end up back to back.
 */
#include "script/dispatch/ScriptValueMemoryOutput.h"

bool CScriptValueMemoryOutput::Write(const void* bytes, size_t count)
{
    const uint8_t* first = static_cast<const uint8_t*>(bytes);
    m_bytes.insert(m_bytes.end(), first, first + count);
    return true;
}
