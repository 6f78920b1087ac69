#include "platform/gpu/null/NullBytes.h"

#include <algorithm>
#include <cstring>

namespace gpu
{

CNullBytes::CNullBytes(size_t size)
    : m_size(size), m_pattern(1, 0)
{
}

std::vector<uint8_t>& CNullBytes::Bytes()
{
    return const_cast<std::vector<uint8_t>&>(static_cast<const CNullBytes*>(this)->Bytes());
}

const std::vector<uint8_t>& CNullBytes::Bytes() const
{
    if (m_pattern.empty())
        return m_bytes;
    m_bytes.resize(m_size);
    if (m_size > 0)
    {
        // The filled part doubles with each copy: a few large copies, not one
        // per texel.
        const size_t first = std::min(m_size, m_pattern.size());
        std::memcpy(m_bytes.data(), m_pattern.data(), first);
        for (size_t filled = first; filled < m_size;)
        {
            const size_t chunk = std::min(filled, m_size - filled);
            std::memcpy(m_bytes.data() + filled, m_bytes.data(), chunk);
            filled += chunk;
        }
    }
    m_pattern.clear();
    return m_bytes;
}

void CNullBytes::Zero()
{
    m_pattern.assign(1, 0);
    m_bytes = std::vector<uint8_t>();
}

void CNullBytes::Fill(const uint8_t* texel, uint32_t size)
{
    if (size == 0)
        return;
    if (m_size % size == 0)
    {
        m_pattern.assign(texel, texel + size);
        m_bytes = std::vector<uint8_t>();
        return;
    }
    std::vector<uint8_t>& bytes = Bytes();
    for (size_t offset = 0; offset + size <= bytes.size(); offset += size)
        std::memcpy(bytes.data() + offset, texel, size);
}

bool CNullBytes::WidenPattern(uint32_t size)
{
    const size_t length = m_pattern.size();
    if (length == size)
        return true;
    if (size % length != 0 || m_size % size != 0)
    {
        Bytes();
        return false;
    }
    std::vector<uint8_t> wide(size);
    for (size_t i = 0; i < size; ++i)
        wide[i] = m_pattern[i % length];
    m_pattern = std::move(wide);
    return true;
}

} // namespace gpu
