#pragma once

// Bit arrays over 32-bit words. Bit i is bit (i mod 32) of word i / 32. A set
// either owns its words (allocated under the "?BitSet" memory tag, grown and never
// shrunk) or wraps words owned elsewhere. Bits beyond the bit count inside the
// storage are kept as they are: shrinking and growing back restores them, and
// SetAll sets them too. No operation checks bit indices against the bit count;
// callers keep them below it. Not synchronised: one thread at a time.
//
// Saved form (little-endian): u32 bit count n, then the ceil(n / 32) words,
// word 0 first, with the bits beyond n as they are in memory.

#include "core/IByteReader.h"
#include "core/IByteWriter.h"

#include <cstdint>

class CBitSet
{
public:
    // Empty owning set: no words, no storage, no bits.
    CBitSet() = default;
    // Owning set of bitCount bits, all clear.
    explicit CBitSet(uint32_t bitCount);
    // Non-owning set over external words that cover bitCount bits; the words must
    // outlive the set or its Clear.
    CBitSet(uint32_t* words, uint32_t bitCount);
    // A copy owns its words, whichever kind the source was.
    CBitSet(const CBitSet& other);
    CBitSet& operator=(const CBitSet& other);
    CBitSet(CBitSet&& other) noexcept;
    CBitSet& operator=(CBitSet&& other) noexcept;
    ~CBitSet();

    // Frees owned words and returns to the empty owning state; a non-owning set
    // lets go of its external words the same way.
    void Clear();
    // Sets the bit count. Storage grows to exactly the words needed (new bytes
    // zero) and never shrinks. A non-owning set that must grow copies its words
    // into storage of its own first and owns it from then on.
    void Resize(uint32_t bitCount);

    bool Test(uint32_t bit) const { return (m_words[bit >> 5] >> (bit & 31)) & 1u; }
    void Set(uint32_t bit) { m_words[bit >> 5] |= 1u << (bit & 31); }
    void Unset(uint32_t bit) { m_words[bit >> 5] &= ~(1u << (bit & 31)); }
    // Every byte of the storage to 0xFF (also the bits beyond the count).
    void SetAll();
    // Every byte of the storage to 0.
    void ClearAll();

    // Same bit count and bits as other.
    void Assign(const CBitSet& other);
    // this = b AND c AND NOT a, word by word, over min(b's, a's) bit count. Words
    // of c beyond its storage count as zero. Any of a, b, c may be this set.
    void AssignAndAndNot(const CBitSet& a, const CBitSet& b, const CBitSet& c);

    // Writes the saved form; false when the writer is not open or a write came
    // up short.
    bool Save(IByteWriter& writer) const;
    // Reads the saved form, resizing to the stored count; false when the reader
    // is not open, the count is missing or fewer word bytes came than the count
    // needs (the words that did come stay in the set).
    bool Load(IByteReader& reader);

    uint32_t GetBitCount() const { return m_bits; }
    uint32_t GetStorageBytes() const { return m_storage; }
    bool OwnsStorage() const { return m_owns != 0; }
    const uint32_t* GetWords() const { return m_words; }
    uint32_t* GetWords() { return m_words; }

    // Bytes of whole words that cover bitCount bits.
    static uint32_t WordBytesFor(uint32_t bitCount) { return uint32_t((uint64_t(bitCount) + 31) / 32 * 4); }

private:
    uint32_t* m_words = nullptr;
    uint32_t m_storage = 0;
    uint8_t m_owns = 1;
    uint32_t m_bits = 0;
};
