#include "platform/gpu/null/NullBytes.h"

#include <algorithm>
#include <cstring>

namespace gpu
{

CNullBytes::CNullBytes(size_t size)
    : m_size(size)
{
}

CNullBytes::CNullBytes(const CNullBytes& other)
{
    *this = other;
}

CNullBytes& CNullBytes::operator=(const CNullBytes& other)
{
    if (this == &other)
        return *this;
    if (m_size != other.m_size)
    {
        m_block = CNullZeroPages();
        m_blockZero = false;
    }
    m_size = other.m_size;
    m_patternSize = other.m_patternSize;
    std::memcpy(m_pattern, other.m_pattern, MAX_PATTERN);
    if (m_patternSize == 0 && m_size > 0)
    {
        Allocate();
        std::memcpy(m_block.Bytes().data(), other.m_block.Bytes().data(), m_size);
        m_blockZero = false;
    }
    return *this;
}

void CNullBytes::Allocate() const
{
    if (m_block.Size() == m_size)
        return;
    m_block = CNullZeroPages(m_size);
    m_blockZero = true;
}

std::span<uint8_t> CNullBytes::Bytes()
{
    const std::span<const uint8_t> bytes = static_cast<const CNullBytes*>(this)->Bytes();
    return {const_cast<uint8_t*>(bytes.data()), bytes.size()};
}

std::span<const uint8_t> CNullBytes::Bytes() const
{
    if (m_patternSize == 0)
        return m_block.Bytes();
    Allocate();
    uint8_t* const bytes = m_block.Bytes().data();
    const bool zero = std::all_of(m_pattern, m_pattern + m_patternSize, [](uint8_t b) { return b == 0; });
    if (zero)
    {
        if (!m_blockZero)
            m_block.Rezero();
    }
    else if (m_size > 0)
    {
        // The filled part doubles with each copy: a few large copies, not one
        // per texel.
        const size_t first = std::min<size_t>(m_size, m_patternSize);
        std::memcpy(bytes, m_pattern, first);
        for (size_t filled = first; filled < m_size;)
        {
            const size_t chunk = std::min(filled, m_size - filled);
            std::memcpy(bytes + filled, bytes, chunk);
            filled += chunk;
        }
    }
    // Once handed out the bytes may be written through the span.
    m_blockZero = false;
    m_patternSize = 0;
    return m_block.Bytes();
}

void CNullBytes::Zero()
{
    m_pattern[0] = 0;
    m_patternSize = 1;
}

void CNullBytes::Fill(const uint8_t* texel, uint32_t size)
{
    if (size == 0)
        return;
    if (size <= MAX_PATTERN && m_size % size == 0)
    {
        std::memcpy(m_pattern, texel, size);
        m_patternSize = size;
        return;
    }
    const std::span<uint8_t> bytes = Bytes();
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
