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
    void BeginBlock();
    // Closes the innermost open block (nothing when none is open).
    void EndBlock();
    void WriteU8(uint8_t value);
    void WriteU32(uint32_t value);
    void WriteI32(int32_t value) { WriteU32(uint32_t(value)); }
    void WriteF32(float value);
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
    // Room for bytes more without growing.
    void Reserve(uint32_t bytes) { Grow(bytes); }
    // Empty again, no block open.
    void Clear();

private:
    // Room for n more bytes: the buffer grows to about twice what is
    // needed, so appending costs no allocation most of the time.
    uint8_t* Grow(uint32_t n);

    // Capacity bytes, of which the first m_length are written.
    std::vector<uint8_t> m_buffer;
    uint32_t m_length = 0;
    std::vector<uint32_t> m_openBlocks;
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
    bool EnterBlock();
    // The position goes to the innermost block's end (what was not read is
    // skipped) and the block closes; nothing when none is open.
    void LeaveBlock();

    bool ReadU8(uint8_t& value);
    bool ReadU32(uint32_t& value);
    bool ReadI32(int32_t& value);
    bool ReadF32(float& value);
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
    uint32_t GetRemaining() const;
    uint32_t GetOpenBlocks() const { return uint32_t(m_blockEnds.size()); }
    bool HasError() const { return m_error; }

private:
    // True when n more bytes can be read (and no error came before);
    // otherwise sets the error.
    bool Take(uint32_t n);

    const uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
    uint32_t m_position = 0;
    std::vector<uint32_t> m_blockEnds;
    bool m_error = false;
};
} // namespace BinarySerialization
