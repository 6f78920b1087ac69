#pragma once

// Bit array over 64-bit words whose single bits may be set and cleared from any
// number of threads at once (the transform hierarchy's dirty flags). Bit i is bit
// (i mod 64) of word i / 64. Storage comes from the "?BitSet" memory tag, grows
// and never shrinks. Resize, and reading while others write, are the owner's to
// order; Test is a plain (relaxed) read. Bit indices are not checked against the count.

#include <cstdint>

class CBitSet64
{
public:
    CBitSet64() = default;
    CBitSet64(const CBitSet64&) = delete;
    CBitSet64& operator=(const CBitSet64&) = delete;
    ~CBitSet64();

    // Sets the bit count; when more words are needed than allocated, the storage
    // grows to exactly that many words, the new ones zero.
    void Resize(uint32_t bitCount);

    // A relaxed load: no ordering, but a defined read while other threads set
    // and clear bits of the same word.
    bool Test(uint32_t bit) const { return (__atomic_load_n(&m_words[bit >> 6], __ATOMIC_RELAXED) >> (bit & 63)) & 1u; }
    // Word w (below GetWordCount()), read the same way.
    uint64_t GetWord(uint32_t word) const { return __atomic_load_n(&m_words[word], __ATOMIC_RELAXED); }
    // Set or clear one bit with an atomic read-modify-write of its word (a full
    // barrier); return the word as it was before.
    uint64_t SetAtomic(uint32_t bit);
    uint64_t UnsetAtomic(uint32_t bit);

    uint32_t GetBitCount() const { return m_bits; }
    uint32_t GetWordCount() const { return m_wordCount; }

private:
    uint64_t* m_words = nullptr;
    uint32_t m_wordCount = 0;
    uint32_t m_bits = 0;
};
