/*
 * Passes bytes on to the stream, whose 32-bit count sets the limit for one write.
 */
#include "script/dispatch/ScriptValueFileOutput.h"

#include <cstdint>

bool CScriptValueFileOutput::Write(const void* bytes, size_t count)
{
    if (!m_writer.Get() || !m_writer->IsOpen() || count > UINT32_MAX)
        return false;
    return count == 0 || m_writer->Write(bytes, uint32_t(count)) == count;
}
