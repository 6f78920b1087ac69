#pragma once

// A growable in-memory byte stream of tagged chunks, written by one side and
// read back by another: each chunk is an 8-byte header {u32 id, u32 payload
// size} (little-endian, packed) followed by the payload, with no gaps.
//
// The stream has no lock: writers serialise themselves, and reading starts
// only after writing for the round has ended. Pointers into the buffer (from
// ReadInPlace) stay valid until the next BeginChunk or Reserve.
//
// Bounds: BeginChunk reserves the whole payload, so WriteBytes never grows
// the buffer; a write beyond the declared payload, or a read beyond the
// written data, is refused (nothing copied, false or null returned) rather
// than run past the buffer.

#include <cstdint>

class CChunkStream
{
public:
    static constexpr int32_t kTag = 23;
    static constexpr uint32_t kHeaderSize = 8;

    // Allocates capacity bytes; positions and bytes left start at 0.
    explicit CChunkStream(uint32_t capacity);
    ~CChunkStream();
    CChunkStream(const CChunkStream&) = delete;
    CChunkStream& operator=(const CChunkStream&) = delete;

    // Forgets the content; the buffer and its capacity stay.
    void Rewind();

    // Makes room for the header and the whole payload (growing to the larger
    // of twice the capacity and what is needed), writes the header and
    // returns it as one value, id in the low half.
    uint64_t BeginChunk(uint32_t id, uint32_t payloadSize);

    // Copies length bytes at the write position. False, and nothing written,
    // when they exceed what is left of the chunk's declared payload. A null
    // source is allowed when length is 0.
    bool WriteBytes(const void* source, uint32_t length);

    // Closes the chunk (the size was fixed by BeginChunk).
    void EndChunk() {}

    // Reads the next header: false at the end of the data (a partial header
    // is never read); otherwise id is set and the chunk's payload is next.
    bool ReadChunkHeader(uint32_t& id);

    // Copies length bytes from the read position. False, and nothing read,
    // when they go beyond the written data.
    bool ReadBytes(void* destination, uint32_t length);

    // The bytes at the read position, advanced past without copying; null
    // when they go beyond the written data.
    const uint8_t* ReadInPlace(uint32_t length);

    void EndReadChunk() {}

    // Reallocates to exactly capacity bytes, content kept (cut when smaller
    // than what was written).
    void Reserve(uint32_t capacity);

    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetWritePosition() const { return m_writePosition; }
    uint32_t GetReadPosition() const { return m_readPosition; }
    uint32_t GetChunkBytesLeft() const { return m_chunkBytesLeft; }
    const uint8_t* GetData() const { return m_data; }

private:
    uint8_t* m_data = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_writePosition = 0;
    uint32_t m_readPosition = 0;
    uint32_t m_chunkBytesLeft = 0;
};
