/*
 * Obtains zero-filled memory from one of two sources, chosen by size, and gives it back to the
 * same one: m_paged remembers which. Moves hand over all three fields and leave the source empty,
 * so a block has one owner and is released once.
 */
#include "platform/gpu/null/NullZeroPages.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <utility>

namespace gpu
{

CNullZeroPages::CNullZeroPages(size_t size)
    : m_size(size)
{
    if (size == 0)
        return;
    // PAGED_FROM is 131072 bytes: a block of exactly that size is mapped, one byte less comes from
    // calloc.
    if (size >= PAGED_FROM)
    {
        void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
            throw std::bad_alloc();
        m_data = static_cast<uint8_t*>(pages);
        m_paged = true;
        return;
    }
    m_data = static_cast<uint8_t*>(std::calloc(size, 1));
    if (m_data == nullptr)
        throw std::bad_alloc();
}

CNullZeroPages::~CNullZeroPages()
{
    Release();
}

CNullZeroPages::CNullZeroPages(CNullZeroPages&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0))
    , m_paged(std::exchange(other.m_paged, false))
{
}

CNullZeroPages& CNullZeroPages::operator=(CNullZeroPages&& other) noexcept
{
    if (this != &other)
    {
        Release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_paged = std::exchange(other.m_paged, false);
    }
    return *this;
}

void CNullZeroPages::Rezero()
{
    if (m_data != nullptr)
        std::memset(m_data, 0, m_size);
}

void CNullZeroPages::Release()
{
    // Empty and moved-from blocks have m_paged false and a null pointer, which free accepts, so
    // they need no test here.
    if (m_paged)
        munmap(m_data, m_size);
    else
        std::free(m_data);
    m_data = nullptr;
    m_size = 0;
    m_paged = false;
}

} // namespace gpu
