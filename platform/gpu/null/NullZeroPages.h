#pragma once

// A block of bytes that reads as zeros until written, and that takes no
// memory for the parts nobody writes: large blocks are anonymous pages the
// system maps on first touch, so a large dynamic buffer mapped for a few
// vertices costs a few pages, not a fill of the whole size. Small blocks come
// from the C library's zeroed allocation.
//
// Threads: one call at a time per block.

#include <cstddef>
#include <cstdint>
#include <span>

namespace gpu
{

class CNullZeroPages
{
public:
    CNullZeroPages() = default;
    // size zero bytes; a block of zero bytes holds no memory. Throws
    // std::bad_alloc when the system has no memory for it.
    explicit CNullZeroPages(size_t size);
    ~CNullZeroPages();
    CNullZeroPages(const CNullZeroPages&) = delete;
    CNullZeroPages& operator=(const CNullZeroPages&) = delete;
    CNullZeroPages(CNullZeroPages&& other) noexcept;
    CNullZeroPages& operator=(CNullZeroPages&& other) noexcept;

    size_t Size() const { return m_size; }
    std::span<uint8_t> Bytes() { return {m_data, m_size}; }
    std::span<const uint8_t> Bytes() const { return {m_data, m_size}; }

    // Every byte zero again; the block stays where it is (pointers into it
    // stay valid). Written like any bytes: a block in use every frame (a
    // discarded dynamic buffer) keeps its pages instead of faulting them in
    // again.
    void Rezero();

private:
    // From this size on the block is its own pages.
    static constexpr size_t PAGED_FROM = size_t(128) << 10;

    void Release();

    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    bool m_paged = false;
};

} // namespace gpu
