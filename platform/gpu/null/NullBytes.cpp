#include "platform/gpu/null/NullBytes.h"

#include <algorithm>
#include <cstring>

namespace gpu
{

CNullBytes::CNullBytes(size_t size)
    : m_size(size)
{
}

std::vector<uint8_t>& CNullBytes::Bytes()
{
    return const_cast<std::vector<uint8_t>&>(static_cast<const CNullBytes*>(this)->Bytes());
}

const std::vector<uint8_t>& CNullBytes::Bytes() const
{
    if (m_patternSize == 0)
        return m_bytes;
    m_bytes.resize(m_size);
    if (m_size > 0)
    {
        // The filled part doubles with each copy: a few large copies, not one
        // per texel.
        const size_t first = std::min<size_t>(m_size, m_patternSize);
        std::memcpy(m_bytes.data(), m_pattern, first);
        for (size_t filled = first; filled < m_size;)
        {
            const size_t chunk = std::min(filled, m_size - filled);
            std::memcpy(m_bytes.data() + filled, m_bytes.data(), chunk);
            filled += chunk;
        }
    }
    m_patternSize = 0;
    return m_bytes;
}

void CNullBytes::Zero()
{
    m_pattern[0] = 0;
    m_patternSize = 1;
    m_bytes.clear();
}

void CNullBytes::Fill(const uint8_t* texel, uint32_t size)
{
    if (size == 0)
        return;
    if (size <= MAX_PATTERN && m_size % size == 0)
    {
        std::memcpy(m_pattern, texel, size);
        m_patternSize = size;
        m_bytes.clear();
        return;
    }
    std::vector<uint8_t>& bytes = Bytes();
    for (size_t offset = 0; offset + size <= bytes.size(); offset += size)
        std::memcpy(bytes.data() + offset, texel, size);
}

bool CNullBytes::WidenPattern(uint32_t size)
{
    const uint32_t length = m_patternSize;
    if (length == size)
        return true;
    if (size > MAX_PATTERN || size % length != 0 || m_size % size != 0)
    {
        Bytes();
        return false;
    }
    for (uint32_t i = length; i < size; ++i)
        m_pattern[i] = m_pattern[i % length];
    m_patternSize = size;
    return true;
}

} // namespace gpu
