#pragma once

#include "core/String.h"

#include <cstdint>
#include <cstring>

// Bounded little-endian reads over a byte block held in memory (a preloaded
// file). Every read checks the bytes that remain; a short read consumes
// nothing, leaves its output unchanged and returns false, so a reader can
// stop at the first failure. The block is not owned and must outlive the
// reader.
class CByteSpanReader
{
public:
    CByteSpanReader(const uint8_t* data, size_t size) : m_data(data), m_size(data ? size : 0) {}

    size_t Remaining() const { return m_size - m_offset; }
    size_t Offset() const { return m_offset; }
    bool AtEnd() const { return m_offset == m_size; }

    bool Read(void* out, size_t count)
    {
        if (count > Remaining())
            return false;
        if (count)
            std::memcpy(out, m_data + m_offset, count);
        m_offset += count;
        return true;
    }

    template <typename T>
    bool ReadValue(T& out)
    {
        return Read(&out, sizeof(T));
    }

    // The next count bytes, consumed; null (consuming nothing) when fewer remain.
    const uint8_t* Take(size_t count)
    {
        if (count > Remaining())
            return nullptr;
        const uint8_t* bytes = m_data + m_offset;
        m_offset += count;
        return bytes;
    }

    bool Skip(size_t count)
    {
        if (count > Remaining())
            return false;
        m_offset += count;
        return true;
    }

    // A u32 byte length (at most 65536) and that many bytes.
    bool ReadString(String& out)
    {
        uint32_t length = 0;
        size_t start = m_offset;
        if (!ReadValue(length) || length > kMaxStringLength || length > Remaining())
        {
            m_offset = start;
            return false;
        }
        out = String(reinterpret_cast<const char*>(m_data + m_offset), static_cast<int32_t>(length));
        m_offset += length;
        return true;
    }

    // Whether count records of recordSize bytes can still follow: counts
    // from files are checked with this before anything is allocated for them.
    bool CanHold(uint64_t count, uint64_t recordSize) const
    {
        return recordSize == 0 || count <= Remaining() / recordSize;
    }

    const uint8_t* Current() const { return m_data + m_offset; }

    static constexpr uint32_t kMaxStringLength = 65536;

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_offset = 0;
};
