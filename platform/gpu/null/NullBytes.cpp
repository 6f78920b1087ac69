/*
 * Holds a run of bytes either as a short repeating pattern or as a reference-counted block that
 * copies may share. A non-zero m_patternSize means the pattern counts and the contents of any
 * block still held are stale; zero means the block has the bytes. Zero and Fill go to the pattern,
 * Bytes goes to the block even on a const object, and OwnBlock supplies an unshared block before
 * anything is written.
 */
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
    // A block of another size is of no use here, neither for later bytes nor as a spare.
    if (m_size != other.m_size)
        m_block.reset();
    m_size = other.m_size;
    m_patternSize = other.m_patternSize;
    std::memcpy(m_pattern, other.m_pattern, MAX_PATTERN);
    // When the other is uniform the block stays, so that its memory can be used again once the
    // pattern is made.
    if (m_patternSize == 0 && other.m_block != nullptr && m_block != other.m_block)
    {
        // The block this object gives up waits as the spare of the one it
        // shares now: the next write of either takes it.
        if (m_block != nullptr && m_block.use_count() == 1 && other.m_block->spare == nullptr)
        {
            // Dropping the block's own spare first keeps spares from forming a chain that holds
            // ever more memory.
            m_block->spare.reset();
            other.m_block->spare = std::move(m_block);
        }
        m_block = other.m_block;
    }
    return *this;
}

CNullBytes::SBlock& CNullBytes::OwnBlock() const
{
    if (m_block != nullptr && m_block.use_count() == 1 && m_block->pages.Size() == m_size)
        return *m_block;
    std::shared_ptr<SBlock> own;
    // The spare is taken before m_block is replaced, as that drops this object's hold on the block
    // carrying it. It comes with old bytes, and its zero flag says whether they need clearing.
    if (m_block != nullptr && m_block->spare != nullptr && m_block->spare.use_count() == 1 &&
        m_block->spare->pages.Size() == m_size)
        own = std::move(m_block->spare);
    else
    {
        own = std::make_shared<SBlock>();
        own->pages = CNullZeroPages(m_size);
    }
    m_block = std::move(own);
    return *m_block;
}

std::span<uint8_t> CNullBytes::Bytes()
{
    if (m_patternSize == 0 && m_block != nullptr && m_block.use_count() > 1)
    {
        // Writes through the span must not show in the copies that share
        // the bytes.
        const std::shared_ptr<SBlock> shared = m_block;
        // OwnBlock swaps m_block for a block with unrelated contents; shared keeps the old one at
        // hand for the copy.
        SBlock& own = OwnBlock();
        std::memcpy(own.pages.Bytes().data(), shared->pages.Bytes().data(), m_size);
        own.zero = false;
        return own.pages.Bytes();
    }
    const std::span<const uint8_t> bytes = static_cast<const CNullBytes*>(this)->Bytes();
    return {const_cast<uint8_t*>(bytes.data()), bytes.size()};
}

std::span<const uint8_t> CNullBytes::Bytes() const
{
    // A moved-from object can have neither pattern nor block, and then gives an empty span.
    if (m_patternSize == 0)
        return m_block != nullptr ? m_block->pages.Bytes() : std::span<const uint8_t>();
    SBlock& block = OwnBlock();
    uint8_t* const bytes = block.pages.Bytes().data();
    const bool zero = std::all_of(m_pattern, m_pattern + m_patternSize, [](uint8_t b) { return b == 0; });
    if (zero)
    {
        // A new block is already zero; one that was handed out before must be cleared again.
        if (!block.zero)
            block.pages.Rezero();
    }
    else if (m_size > 0)
    {
        // The filled part doubles with each copy: a few large copies, not one
        // per texel.
        const size_t first = std::min<size_t>(m_size, m_patternSize);
        std::memcpy(bytes, m_pattern, first);
        for (size_t filled = first; filled < m_size;)
        {
            // A 4-byte texel over 20 bytes fills 4, 8, 16 and then the last 4. Each copy starts at
            // a whole texel, so the pattern stays in step.
            const size_t chunk = std::min(filled, m_size - filled);
            std::memcpy(bytes + filled, bytes, chunk);
            filled += chunk;
        }
    }
    // Once handed out the bytes may be written through the span.
    block.zero = false;
    m_patternSize = 0;
    return block.pages.Bytes();
}

std::span<uint8_t> CNullBytes::BytesToOverwrite()
{
    SBlock& own = OwnBlock();
    // Without this a later Zero would trust the flag and show the caller's bytes as zeros.
    own.zero = false;
    m_patternSize = 0;
    return own.pages.Bytes();
}

void CNullBytes::CopyFrom(const CNullBytes& other)
{
    if (this == &other)
        return;
    if (other.IsUniform() || other.m_size == 0)
    {
        *this = other;
        return;
    }
    if (m_size != other.m_size)
    {
        m_block.reset();
        m_size = other.m_size;
    }
    const std::span<const uint8_t> source = other.Bytes();
    // If both shared a block, this object moves to another one and source stays valid through
    // other.
    const std::span<uint8_t> own = BytesToOverwrite();
    std::memcpy(own.data(), source.data(), m_size);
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
    // For example, 10 bytes and a 4-byte texel cannot be a pattern: the loop below writes offsets
    // 0 and 4 and leaves the last two bytes.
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
    // Needs a pattern, as length is a divisor. A length of 1 widens to 4 by repetition, but 8 to 4
    // fails because its halves may differ.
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
