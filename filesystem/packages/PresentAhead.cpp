/*
 * Hands out a buffer's stretches through one atomic counter, so threads share the work without a
 * lock.
 */
#include "filesystem/packages/PresentAhead.h"

#include <algorithm>

#include "core/QNSysMemory.h"

CPresentAhead::CPresentAhead(uint8_t* buffer, uint32_t size) : m_buffer(buffer), m_size(size)
{
}

void CPresentAhead::Cover(uint32_t end)
{
    while (m_claimed.load() < end && MakeNextPresent())
    {
    }
}

bool CPresentAhead::MakeNextPresent()
{
    // For 1.5 MiB the claims start at 0, 1 MiB and 2 MiB; the last is refused.
    const uint64_t start = m_claimed.fetch_add(kPrefaultStretch);
    if (start >= m_size)
        return false;
    QNSys::PrefaultForWrite(m_buffer + start, std::min<uint64_t>(kPrefaultStretch, m_size - start));
    return true;
}
