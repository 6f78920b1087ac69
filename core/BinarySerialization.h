#pragma once
// Nested-block binary records, as saved game data stores them: a block is
// the u32 marker 0xFEFEFEFE, a u32 size (the whole block, these 8 bytes
// included) and its contents; blocks nest. Values are little-endian u8 and
// u32 (also carrying i32 and f32 bit for bit); a string is a u32 count L
// (characters and one terminating zero) then L bytes; a U32 array is a u32
// byte count 4n then n words. No alignment or padding anywhere.
//
// CMemoryWriter builds a record in memory; CMemoryReader reads one it does
// not own and never trusts it: every read checks the data's end and the
// innermost open block's end. A read that cannot be done whole leaves its
// target unchanged and sets a sticky error flag, after which every read
// fails: what follows a damage is never read as if it were sound. Counts
// are checked against the bytes present before anything is allocated.
//
// IWriter and IReader are the byte streams a whole store goes through (the
// save container's entry).
//
// Pure memory work, no locks: one object per thread.

#include "core/String.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace BinarySerialization
{
constexpr uint32_t kBlockMarker = 0xFEFEFEFEu;
// Marker and size.
constexpr uint32_t kBlockHeaderSize = 8;

class IWriter
{
public:
    virtual ~IWriter() = default;
    // Appends n bytes; false when they could not all be written.
    virtual bool Write(const void* bytes, uint32_t n) = 0;
};

class IReader
{
public:
    virtual ~IReader() = default;
    // Reads exactly n bytes into bytes; false when fewer are left (bytes
    // then undefined).
    virtual bool Read(void* bytes, uint32_t n) = 0;
};

// An IWriter appending to a byte vector it does not own, and an IReader
// over a byte range it does not own: a store's image in memory.
class CVectorWriter final : public IWriter
{
public:
    explicit CVectorWriter(std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    bool Write(const void* bytes, uint32_t n) override;

private:
    std::vector<uint8_t>& m_bytes;
};

class CRangeReader final : public IReader
{
public:
    CRangeReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Read(void* bytes, uint32_t n) override;
    size_t GetPosition() const { return m_position; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

// Where one saved state lies in a store's data, and its hash.
struct SerializerIndex
{
    uint32_t offset = 0;
    uint32_t length = 0;
    uint32_t hash = 0;
};

class CMemoryWriter
{
public:
    // Opens a block: its header is written now, its size when it ends.
    void BeginBlock()
    {
        m_openBlocks.push_back(m_length);
        WriteU32(kBlockMarker);
        WriteU32(kBlockMarker);
    }
    // Closes the innermost open block (nothing when none is open).
    void EndBlock()
    {
        if (m_openBlocks.empty())
            return;
        const uint32_t start = m_openBlocks.back();
        m_openBlocks.pop_back();
        const uint32_t size = m_length - start;
        uint8_t* p = m_buffer.data() + start + 4;
        p[0] = uint8_t(size);
        p[1] = uint8_t(size >> 8);
        p[2] = uint8_t(size >> 16);
        p[3] = uint8_t(size >> 24);
    }
    void WriteU8(uint8_t value)
    {
        *Grow(1) = value;
        m_length += 1;
    }
    void WriteU32(uint32_t value)
    {
        uint8_t* p = Grow(4);
        p[0] = uint8_t(value);
        p[1] = uint8_t(value >> 8);
        p[2] = uint8_t(value >> 16);
        p[3] = uint8_t(value >> 24);
        m_length += 4;
    }
    void WriteI32(int32_t value) { WriteU32(uint32_t(value)); }
    void WriteF32(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        WriteU32(bits);
    }
    void WriteBytes(const void* bytes, uint32_t n);
    void WriteString(const String& text);
    // The same for length characters of text (no String made).
    void WriteString(const char* text, uint32_t length);
    // The byte count, then the values.
    void WriteU32Array(const uint32_t* values, uint32_t count);
    void WriteF32Array(const float* values, uint32_t count);

    const uint8_t* GetData() const { return m_buffer.data(); }
    uint32_t GetLength() const { return m_length; }
    uint32_t GetOpenBlocks() const { return uint32_t(m_openBlocks.size()); }
    // A scratch copy that is only ever read back may leave out what no
    // reader compares: writers of such words (hashes) write 0 instead of
    // computing them when this is false.
    void SetWantsHashes(bool wants) { m_wantsHashes = wants; }
    bool WantsHashes() const { return m_wantsHashes; }
    // Room for bytes more without growing.
    void Reserve(uint32_t bytes) { Grow(bytes); }
    // Empty again, no block open.
    void Clear();

private:
    // Room for n more bytes: the buffer grows to about twice what is
    // needed, so appending costs no allocation most of the time.
    uint8_t* Grow(uint32_t n)
    {
        return size_t(m_length) + n <= m_buffer.size() ? m_buffer.data() + m_length : GrowBuffer(n);
    }
    uint8_t* GrowBuffer(uint32_t n);

    // Capacity bytes, of which the first m_length are written.
    std::vector<uint8_t> m_buffer;
    uint32_t m_length = 0;
    std::vector<uint32_t> m_openBlocks;
    bool m_wantsHashes = true;
};

class CMemoryReader
{
public:
    CMemoryReader() = default;
    // data must outlive the reader (or the next SetData).
    CMemoryReader(const uint8_t* data, uint32_t size) { SetData(data, size); }
    // A new range at position 0, no block open, no error.
    void SetData(const uint8_t* data, uint32_t size);

    // True when a sound block header starts at the position: the marker, a
    // size of at least 8 and an end inside the data and the enclosing
    // block. The block is then open and the position after its header.
    // False (and the error flag) otherwise.
    bool EnterBlock()
    {
        const uint32_t at = m_position;
        uint32_t marker, size;
        if (!ReadU32(marker) || !ReadU32(size))
            return false;
        // The size counts from the marker and must stay inside the limit.
        if (marker != kBlockMarker || size < kBlockHeaderSize || size > m_limit - at)
        {
            m_position = at;
            m_error = true;
            return false;
        }
        m_blockEnds.push_back(at + size);
        m_limit = at + size;
        return true;
    }
    // The position goes to the innermost block's end (what was not read is
    // skipped) and the block closes; nothing when none is open.
    void LeaveBlock()
    {
        if (m_blockEnds.empty())
            return;
        m_position = m_blockEnds.back();
        m_blockEnds.pop_back();
        m_limit = m_blockEnds.empty() ? m_size : m_blockEnds.back();
    }

    bool ReadU8(uint8_t& value)
    {
        if (!Take(1))
            return false;
        value = m_data[m_position++];
        return true;
    }
    bool ReadU32(uint32_t& value)
    {
        if (!Take(4))
            return false;
        const uint8_t* p = m_data + m_position;
        value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        m_position += 4;
        return true;
    }
    bool ReadI32(int32_t& value)
    {
        uint32_t bits;
        if (!ReadU32(bits))
            return false;
        value = int32_t(bits);
        return true;
    }
    bool ReadF32(float& value)
    {
        uint32_t bits;
        if (!ReadU32(bits))
            return false;
        std::memcpy(&value, &bits, sizeof(value));
        return true;
    }
    bool ReadBytes(void* bytes, uint32_t n);
    // The characters up to the first zero of the L counted bytes; the
    // position moves by L.
    bool ReadString(String& text);
    // The same without making a String: text points into the data (valid
    // while it lives), length stops at the first zero.
    bool ReadString(const char*& text, uint32_t& length);
    // The array becomes byte count / 4 words (a count that is no multiple
    // of 4, or more bytes than are left, fails without allocating).
    bool ReadU32Array(std::vector<uint32_t>& values);
    bool ReadF32Array(std::vector<float>& values);
    // Moves over n bytes.
    bool Skip(uint32_t n);

    // Moves to an offset of the data, closing every block (no error reset).
    // Offsets past the end fail with the error flag.
    bool Seek(uint32_t position);
    uint32_t GetPosition() const { return m_position; }
    uint32_t GetSize() const { return m_size; }
    // Bytes readable before the data's or the innermost block's end.
    uint32_t GetRemaining() const { return m_limit > m_position ? m_limit - m_position : 0; }
    uint32_t GetOpenBlocks() const { return uint32_t(m_blockEnds.size()); }
    bool HasError() const { return m_error; }

private:
    // True when n more bytes can be read (and no error came before);
    // otherwise sets the error.
    bool Take(uint32_t n)
    {
        if (!m_error && n <= GetRemaining())
            return true;
        m_error = true;
        return false;
    }

    const uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
    uint32_t m_position = 0;
    // The innermost block's end, or the size.
    uint32_t m_limit = 0;
    std::vector<uint32_t> m_blockEnds;
    bool m_error = false;
};
} // namespace BinarySerialization
