/*
 * Passes opening, seeking, reading and closing to the hooks, handing back the handle and user data
 * that the open hook gave. The members are set only when an open succeeds, so Seek and Read need
 * that first.
 */
#include "platform/audio/HookFile.h"

namespace audio
{

HookFile::~HookFile()
{
    if (m_handle)
        m_hooks.close(m_handle, m_userData);
}

RESULT HookFile::Open(const std::string& name)
{
    uint32_t size = 0;
    void* handle = nullptr;
    void* userData = nullptr;
    RESULT result = m_hooks.open(name.c_str(), 0, &size, &handle, &userData);
    if (result != OK)
        return result;
    if (!handle)
        return ERR_FILE_NOTFOUND;
    m_handle = handle;
    m_userData = userData;
    m_size = size;
    return OK;
}

RESULT HookFile::Seek(uint32_t position)
{
    return m_hooks.seek(m_handle, position, m_userData);
}

bool HookFile::Read(void* destination, uint32_t n)
{
    uint8_t* to = static_cast<uint8_t*>(destination);
    while (n > 0)
    {
        uint32_t got = 0;
        RESULT result = m_hooks.read(m_handle, to, n, &got, m_userData);
        if (got > n)
            return false;
        to += got;
        n -= got;
        // A short read that got something is tried again for the rest, unless the hook also
        // reported an error.
        if (n > 0 && (result != OK || got == 0))
            return false;
    }
    return true;
}

} // namespace audio
