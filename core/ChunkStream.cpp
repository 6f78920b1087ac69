/*
 * Keeps chunks in one flat buffer, with a write position and a read position that move
 * independently. Writing goes BeginChunk, then WriteBytes until the declared payload is used up;
 * reading goes ReadChunkHeader, then ReadBytes or ReadInPlace. Both sides share one count of bytes
 * left in the chunk, so their calls must not be interleaved.
 */
#include "core/ChunkStream.h"

#include "core/Memory.h"

#include <cstring>

namespace
{
void PutU32(uint8_t* at, uint32_t value)
{
    // Shifting fixes the byte order whatever the host's, and byte access needs no alignment:
    // 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

uint32_t GetU32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}
}  // namespace

CChunkStream::CChunkStream(uint32_t capacity)
    : m_data(static_cast<uint8_t*>(MemAllocTagged(capacity, kTag)))
    , m_capacity(capacity)
{
}

CChunkStream::~CChunkStream()
{
    MemFree(m_data);
}

void CChunkStream::Rewind()
{
    m_writePosition = 0;
    m_readPosition = 0;
    m_chunkBytesLeft = 0;
}

uint64_t CChunkStream::BeginChunk(uint32_t id, uint32_t payloadSize)
{
    // Summed in 64 bits, so a huge payloadSize cannot wrap round and pass the checks below.
    uint64_t needed = uint64_t(m_writePosition) + payloadSize + kHeaderSize;
    if (needed > 0xffffffffu)
        ReportFatalError("Out of memory");
    if (needed > m_capacity)
    {
        uint64_t doubled = uint64_t(m_capacity) * 2;
        uint64_t grown = doubled > needed ? doubled : needed;
        // With capacity 16, position 12 and payload 10, needed is 30 and the buffer grows to 32.
        // If doubling would overflow 32 bits, the exact need is used instead.
        Reserve(uint32_t(grown > 0xffffffffu ? needed : grown));
    }
    PutU32(m_data + m_writePosition, id);
    PutU32(m_data + m_writePosition + 4, payloadSize);
    // Only the header is skipped here; a payload written short makes the next header start early,
    // and readers lose their place.
    m_writePosition += kHeaderSize;
    m_chunkBytesLeft = payloadSize;
    return uint64_t(id) | uint64_t(payloadSize) << 32;
}

bool CChunkStream::WriteBytes(const void* source, uint32_t length)
{
    if (length > m_chunkBytesLeft)
        return false;
    // An empty payload may come with a null source; memcpy must not see it.
    if (length != 0)
        std::memcpy(m_data + m_writePosition, source, length);
    m_writePosition += length;
    m_chunkBytesLeft -= length;
    return true;
}

bool CChunkStream::ReadChunkHeader(uint32_t& id)
{
    if (uint64_t(m_readPosition) + kHeaderSize > m_writePosition)
        return false;
    id = GetU32(m_data + m_readPosition);
    m_chunkBytesLeft = GetU32(m_data + m_readPosition + 4);
    m_readPosition += kHeaderSize;
    return true;
}

bool CChunkStream::ReadBytes(void* destination, uint32_t length)
{
    const uint8_t* bytes = ReadInPlace(length);
    if (!bytes)
        return false;
    if (length != 0)
        std::memcpy(destination, bytes, length);
    return true;
}

const uint8_t* CChunkStream::ReadInPlace(uint32_t length)
{
    if (uint64_t(m_readPosition) + length > m_writePosition)
        return nullptr;
    const uint8_t* bytes = m_data + m_readPosition;
    m_readPosition += length;
    // Reads are bounded by the written data, not by the chunk, so the count stops at 0 instead of
    // wrapping.
    m_chunkBytesLeft = length > m_chunkBytesLeft ? 0 : m_chunkBytesLeft - length;
    return bytes;
}

void CChunkStream::Reserve(uint32_t capacity)
{
    m_data = static_cast<uint8_t*>(MemReallocTagged(m_data, capacity, kTag));
    m_capacity = capacity;
    // After a shrink, this restores read position <= write position <= capacity.
    if (m_writePosition > capacity)
        m_writePosition = capacity;
    if (m_readPosition > m_writePosition)
        m_readPosition = m_writePosition;
}
