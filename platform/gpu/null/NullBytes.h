#pragma once

// The bytes of one null-device buffer or subresource, kept as one repeated
// pattern (a texel, or a zero byte) for as long as they are uniform. New
// objects, clears of whole targets and discards then cost nothing per byte,
// and an object nothing reads or writes byte by byte never takes its memory:
// the program's frames clear their targets and draw, which the null device
// only records. The bytes are made the first time something needs them
// (maps, copies, tests reading them) and stay made until the next uniform
// fill. Bytes made from a zero pattern are zeroed pages (NullZeroPages.h):
// a large buffer mapped to write a few vertices takes only the pages written.
//
// Threads: as the null device, one call at a time.

#include "platform/gpu/null/NullZeroPages.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace gpu
{

class CNullBytes
{
public:
    // size zero bytes.
    explicit CNullBytes(size_t size = 0);
    // Copies keep the other's pattern, or its bytes once made.
    CNullBytes(const CNullBytes& other);
    CNullBytes& operator=(const CNullBytes& other);
    CNullBytes(CNullBytes&&) noexcept = default;
    CNullBytes& operator=(CNullBytes&&) noexcept = default;

    size_t Size() const { return m_size; }
    // True while the bytes are only a pattern.
    bool IsUniform() const { return m_patternSize != 0; }

    // The bytes, made from the pattern when they are still uniform (free
    // for zeros the first time: the block starts zeroed). Once
    // made they stay at the same place until this object is assigned a
    // different size or destroyed: a later Fill or Zero keeps the memory (so
    // a steady frame allocates nothing) and the next call makes the bytes in
    // it again.
    std::span<uint8_t> Bytes();
    std::span<const uint8_t> Bytes() const;

    // Every byte zero.
    void Zero();
    // The whole size becomes copies of texel (size bytes, 1 to 16). When the
    // size is not a whole number of texels the bytes are filled at once,
    // the tail keeping its old bytes.
    void Fill(const uint8_t* texel, uint32_t size);
    // Calls change(texel) on every texel of size bytes: on the pattern alone
    // while the bytes are uniform, else on each whole texel in place.
    template <typename Change>
    void ChangeTexels(uint32_t size, Change&& change);

private:
    // Widens the pattern to size bytes; false (and the bytes made) when the
    // pattern does not repeat into it.
    bool WidenPattern(uint32_t size);

    // The block for the bytes, of the full size, allocated if it is not.
    void Allocate() const;

    static constexpr uint32_t MAX_PATTERN = 16;

    size_t m_size = 0;
    // 0 once the bytes are made.
    mutable uint32_t m_patternSize = 1;
    uint8_t m_pattern[MAX_PATTERN] = {};
    mutable CNullZeroPages m_block;
    // True while nothing has been written to the block since it was zeroed.
    mutable bool m_blockZero = false;
};

template <typename Change>
void CNullBytes::ChangeTexels(uint32_t size, Change&& change)
{
    if (size == 0)
        return;
    if (IsUniform() && WidenPattern(size))
    {
        change(m_pattern);
        return;
    }
    const std::span<uint8_t> bytes = Bytes();
    for (size_t offset = 0; offset + size <= bytes.size(); offset += size)
        change(bytes.data() + offset);
}

} // namespace gpu
