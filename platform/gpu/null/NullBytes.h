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
// Copies share made bytes until one of them is written: a copy nothing reads
// byte by byte (a movie plane copied from its staging twin every frame)
// moves no bytes. The block a copy gives up waits as the spare of the block
// it now shares, so the next write of either takes it instead of allocating:
// a steady upload, staging map then copy, allocates nothing and copies
// nothing.
//
// Threads: as the null device, one call at a time.

#include "platform/gpu/null/NullZeroPages.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace gpu
{

class CNullBytes
{
public:
    // size zero bytes.
    explicit CNullBytes(size_t size = 0);
    // Copies keep the other's pattern, or share its bytes once made.
    CNullBytes(const CNullBytes& other);
    CNullBytes& operator=(const CNullBytes& other);
    CNullBytes(CNullBytes&&) noexcept = default;
    CNullBytes& operator=(CNullBytes&&) noexcept = default;

    size_t Size() const { return m_size; }
    // True while the bytes are only a pattern.
    bool IsUniform() const { return m_patternSize != 0; }

    // The bytes, made from the pattern when they are still uniform (free
    // for zeros the first time: the block starts zeroed). The writable
    // bytes are this object's own (shared bytes are copied first); the
    // read-only ones may be a copy's. Once made and own they stay at the
    // same place until this object is assigned a different size, shares a
    // copy's bytes or is destroyed: a later Fill or Zero keeps the memory (so
    // a steady frame allocates nothing) and the next call makes the bytes in
    // it again.
    std::span<uint8_t> Bytes();
    std::span<const uint8_t> Bytes() const;
    // Own bytes for a caller that writes every one of them: shared bytes are
    // not copied first and a pattern is not made, so what they read before
    // the writes is left unspecified (earlier bytes of this object or of a
    // copy, or zeros).
    std::span<uint8_t> BytesToOverwrite();
    // The other's bytes copied into this object's own memory, which stays
    // where it is when the size does not change (a mapped pointer into it
    // sees the copy); a pattern stays one.
    void CopyFrom(const CNullBytes& other);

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
    struct SBlock
    {
        CNullZeroPages pages;
        // True while nothing has been written to the pages since they were
        // zeroed.
        bool zero = true;
        // A block a copy gave up when it came to share this one; unused.
        std::shared_ptr<SBlock> spare;
    };

    // Widens the pattern to size bytes; false (and the bytes made) when the
    // pattern does not repeat into it.
    bool WidenPattern(uint32_t size);

    // A block of the full size that no copy shares: the one held when it is
    // that already (bytes kept), else the shared block's spare or a new
    // zeroed one (bytes not kept).
    SBlock& OwnBlock() const;

    static constexpr uint32_t MAX_PATTERN = 16;

    size_t m_size = 0;
    // 0 once the bytes are made.
    mutable uint32_t m_patternSize = 1;
    uint8_t m_pattern[MAX_PATTERN] = {};
    mutable std::shared_ptr<SBlock> m_block;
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
