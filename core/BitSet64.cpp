/*
 * Grows the 64-bit word storage and changes single bits atomically.
 */
#include "core/BitSet64.h"

#include "core/Memory.h"
#include "core/QNSys.h"

#include <cstring>

CBitSet64::~CBitSet64()
{
    MemFree(m_words);
}

void CBitSet64::Resize(uint32_t bitCount)
{
    const uint32_t needed = uint32_t((uint64_t(bitCount) + 63) / 64);
    if (m_wordCount < needed)
    {
        // Reallocation may move the words, so no other thread may use the set meanwhile.
        m_words = static_cast<uint64_t*>(MemReallocTagged(m_words, size_t(needed) * 8, MEMTAG_BITSET));
        std::memset(m_words + m_wordCount, 0, size_t(needed - m_wordCount) * 8);
        m_wordCount = needed;
    }
    m_bits = bitCount;
}

// The platform's atomics work on signed words; the bit patterns are the same.
uint64_t CBitSet64::SetAtomic(uint32_t bit)
{
    int64_t* word = reinterpret_cast<int64_t*>(&m_words[bit >> 6]);
    // The one must be 64 bits wide, since the shift reaches 63. Bit 70 is bit 6 of word 1.
    return uint64_t(QNSys::AtomicOr64(word, int64_t(uint64_t(1) << (bit & 63))));
}

uint64_t CBitSet64::UnsetAtomic(uint32_t bit)
{
    int64_t* word = reinterpret_cast<int64_t*>(&m_words[bit >> 6]);
    return uint64_t(QNSys::AtomicAnd64(word, int64_t(~(uint64_t(1) << (bit & 63)))));
}
