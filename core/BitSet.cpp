/*
 * Manages the word storage behind a bit array and the operations that work on whole sets. Resize
 * is where storage is allocated: the sizing constructor, Assign, AssignAndAndNot and Load call it
 * before they write words. m_owns decides whether words may be freed or reallocated here, and it
 * is 1 in the empty state too. Save writes the count and then the words, and Load reads them in
 * that order.
 */
#include "core/BitSet.h"

#include "core/Memory.h"

#include <cstring>
#include <utility>

CBitSet::CBitSet(uint32_t bitCount)
{
    Resize(bitCount);
}

CBitSet::CBitSet(uint32_t* words, uint32_t bitCount)
    : m_words(words), m_storage(WordBytesFor(bitCount)), m_owns(0), m_bits(bitCount)
{
}

CBitSet::CBitSet(const CBitSet& other)
{
    Assign(other);
}

CBitSet& CBitSet::operator=(const CBitSet& other)
{
    if (this != &other)
    {
        // Copies are owning: a wrapped set is replaced by storage of its own.
        if (!m_owns)
            Clear();
        Assign(other);
    }
    return *this;
}

CBitSet::CBitSet(CBitSet&& other) noexcept
    : m_words(other.m_words), m_storage(other.m_storage), m_owns(other.m_owns), m_bits(other.m_bits)
{
    // The source becomes an empty owning set, so its destructor cannot free the words that moved
    // here.
    other.m_words = nullptr;
    other.m_storage = 0;
    other.m_owns = 1;
    other.m_bits = 0;
}

CBitSet& CBitSet::operator=(CBitSet&& other) noexcept
{
    if (this != &other)
    {
        // Clearing first means the swaps hand other the empty owning state.
        Clear();
        std::swap(m_words, other.m_words);
        std::swap(m_storage, other.m_storage);
        std::swap(m_owns, other.m_owns);
        std::swap(m_bits, other.m_bits);
    }
    return *this;
}

CBitSet::~CBitSet()
{
    if (m_owns)
        MemFree(m_words);
}

void CBitSet::Clear()
{
    if (m_owns)
        MemFree(m_words);
    m_words = nullptr;
    m_storage = 0;
    m_owns = 1;
    m_bits = 0;
}

void CBitSet::Resize(uint32_t bitCount)
{
    // Whole words are counted in bytes: 33 bits need 8.
    const uint32_t needed = WordBytesFor(bitCount);
    if (m_storage < needed)
    {
        uint32_t* words;
        if (m_owns)
        {
            words = static_cast<uint32_t*>(MemReallocTagged(m_words, needed, MEMTAG_BITSET));
        }
        else
        {
            // Growing external words would reallocate memory this set does not own.
            words = static_cast<uint32_t*>(MemAllocTagged(needed, MEMTAG_BITSET));
            if (m_storage > 0)
                std::memcpy(words, m_words, m_storage);
            m_owns = 1;
        }
        // m_storage must still hold the old size here. Growing from 32 to 33 bits keeps bytes 0 to
        // 3 and zeroes bytes 4 to 7.
        std::memset(reinterpret_cast<uint8_t*>(words) + m_storage, 0, needed - m_storage);
        m_words = words;
        m_storage = needed;
    }
    m_bits = bitCount;
}

void CBitSet::SetAll()
{
    // The fill covers m_storage, not m_bits, so bits that a later Resize brings back into the
    // count are set as well.
    if (m_storage > 0)
        std::memset(m_words, 0xFF, m_storage);
}

void CBitSet::ClearAll()
{
    if (m_storage > 0)
        std::memset(m_words, 0, m_storage);
}

void CBitSet::Assign(const CBitSet& other)
{
    if (this == &other)
        return;
    // A wrapped set with enough storage stays wrapped, and the copy below then writes into the
    // external words. Copy assignment calls Clear beforehand to avoid that.
    Resize(other.m_bits);
    const uint32_t bytes = WordBytesFor(other.m_bits);
    if (bytes > 0)
        std::memcpy(m_words, other.m_words, bytes);
}

void CBitSet::AssignAndAndNot(const CBitSet& a, const CBitSet& b, const CBitSet& c)
{
    const uint32_t bits = b.m_bits < a.m_bits ? b.m_bits : a.m_bits;
    // The result is no larger than a or b, so resizing never moves this set's
    // words when it is one of them; when it is c, c's words are read through this
    // set after the resize and the new words read as zero.
    const uint32_t cWords = c.m_storage / 4;
    Resize(bits);
    const uint32_t words = WordBytesFor(bits) / 4;
    for (uint32_t w = 0; w < words; ++w)
    {
        const uint32_t cw = w < cWords ? c.m_words[w] : 0u;
        // With b = 1110, c = 0111 and a = 0010 in binary, b and c share 0110, and removing a
        // leaves 0100.
        m_words[w] = b.m_words[w] & cw & ~a.m_words[w];
    }
}

bool CBitSet::Save(IByteWriter& writer) const
{
    if (!writer.IsOpen())
        return false;
    const uint32_t count = m_bits;
    if (writer.Write(&count, 4) != 4)
        return false;
    const uint32_t bytes = WordBytesFor(m_bits);
    if (bytes == 0)
        return true;
    return writer.Write(m_words, bytes) == bytes;
}

bool CBitSet::Load(IByteReader& reader)
{
    if (!reader.IsOpen())
        return false;
    uint32_t count = 0;
    if (reader.Read(&count, 4) != 4)
        return false;
    // The words are read straight into the storage, so it must fit the new count first. After a
    // short read, the words that did not arrive keep what they held.
    Resize(count);
    const uint32_t bytes = WordBytesFor(count);
    if (bytes == 0)
        return true;
    return reader.Read(m_words, bytes) == bytes;
}
