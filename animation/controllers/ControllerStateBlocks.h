#pragma once
// The blocks the controller kinds save their own state in, ahead of the
// base controller's data: a u32 marker 0xFEFEFEFE, a u32 size that counts
// the 8-byte header, then the fields, little-endian; blocks nest. Readers
// check every length against the bytes at hand, and a block is always
// left at its recorded end, so fields a newer writer added (or entries a
// reader does not take) are skipped.
//
// Threads: whichever thread saves or loads; no shared state.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

constexpr uint32_t kStateBlockMarker = 0xFEFEFEFEu;
constexpr uint32_t kStateBlockHeader = 8;

class CStateBlockWriter
{
public:
    explicit CStateBlockWriter(std::vector<uint8_t>& out) : m_out(out) {}
    // Opens a block; its position for End.
    size_t Begin()
    {
        const size_t at = m_out.size();
        Put(kStateBlockMarker);
        Put(uint32_t(0));
        return at;
    }
    // Closes the block opened at at: its size from the bytes written since.
    void End(size_t at)
    {
        const uint32_t size = uint32_t(m_out.size() - at);
        std::memcpy(&m_out[at + 4], &size, sizeof(size));
    }
    template <class T>
    void Put(T value)
    {
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        m_out.insert(m_out.end(), bytes, bytes + sizeof(T));
    }

private:
    std::vector<uint8_t>& m_out;
};

class CStateBlockReader
{
public:
    CStateBlockReader(const uint8_t* data, size_t size) : m_at(data), m_end(data + size) {}
    // A well-formed block (marker, size within the bytes at hand) begins here.
    bool AtBlock() const
    {
        uint32_t marker = 0, size = 0;
        if (Left() < kStateBlockHeader)
            return false;
        std::memcpy(&marker, m_at, 4);
        std::memcpy(&size, m_at + 4, 4);
        return marker == kStateBlockMarker && size >= kStateBlockHeader && size <= Left();
    }
    // Enters the block here; its end (for Leave). False (nothing read) when
    // no block begins here.
    bool Enter(const uint8_t*& blockEnd)
    {
        if (!AtBlock())
            return false;
        uint32_t size = 0;
        std::memcpy(&size, m_at + 4, 4);
        blockEnd = m_at + size;
        m_at += kStateBlockHeader;
        return true;
    }
    // Goes to a block's end, whatever was left unread in it.
    void Leave(const uint8_t* blockEnd) { m_at = blockEnd; }
    // False (value untouched) when fewer than sizeof(T) bytes remain before
    // limit (null: the data's end).
    template <class T>
    bool Take(T& value, const uint8_t* limit = nullptr)
    {
        const uint8_t* end = limit != nullptr ? limit : m_end;
        if (m_at > end || size_t(end - m_at) < sizeof(T))
            return false;
        std::memcpy(&value, m_at, sizeof(T));
        m_at += sizeof(T);
        return true;
    }
    const uint8_t* Position() const { return m_at; }
    size_t Left() const { return size_t(m_end - m_at); }

private:
    const uint8_t* m_at;
    const uint8_t* m_end;
};
