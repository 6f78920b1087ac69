// The read-ahead job: one chunk from the file, through the 512 KiB read
// buffer, into space taken from the ring (decompress thread).
#include "media/AviReader.h"

#include "core/QNSys.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint32_t kRingWaitMilliseconds = 40;
}

CReadAviJob::CReadAviJob(CAviReader& reader, uint32_t number) : m_reader(reader)
{
    chunk.number = number;
}

bool CReadAviJob::Run()
{
    return m_reader.RunJob(*this);
}

void CAviReader::RefillReadBuffer()
{
    m_bytesHeld = m_file->Read(m_readBuffer.get(), kReadBufferSize);
    m_readPosition = 0;
}

uint32_t CAviReader::BufferedRead(void* destination, uint32_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint32_t copied = 0;
    while (copied < size)
    {
        if (m_readPosition < 0 || uint32_t(m_readPosition) >= m_bytesHeld)
        {
            // A buffer that came back short was the file's end.
            if (m_readPosition >= 0 && m_bytesHeld < kReadBufferSize)
                break;
            RefillReadBuffer();
            if (m_bytesHeld == 0)
                break;
        }
        const uint32_t n = std::min(size - copied, m_bytesHeld - uint32_t(m_readPosition));
        std::memcpy(out + copied, m_readBuffer.get() + m_readPosition, n);
        m_readPosition += int32_t(n);
        copied += n;
    }
    return copied;
}

void CAviReader::SkipByte()
{
    uint8_t pad;
    BufferedRead(&pad, 1);
}

bool CAviReader::RunJob(CReadAviJob& job)
{
    SAviChunk& chunk = job.chunk;
    chunk.size = 0;
    if (job.cancel.load() != 0)
        return false;
    // Every pass through the file starts again at the first chunk.
    if (chunk.number % GetTotalFrames() == 0)
    {
        if (!m_file->Seek(m_frameDataStart))
            return false;
        RefillReadBuffer();
    }
    uint8_t head[8];
    if (BufferedRead(head, 8) != 8 || std::memcmp(head, "00dc", 4) != 0)
        return false;
    const uint32_t size = uint32_t(head[4]) | uint32_t(head[5]) << 8 | uint32_t(head[6]) << 16 |
                          uint32_t(head[7]) << 24;
    // A chunk the ring can never hold fails now instead of waiting for ever.
    if (size == 0 || size > m_ringSize)
        return false;
    while (uint32_t(std::max(m_freeSpace.load(), 0)) < size)
    {
        QNSys::Sleep(kRingWaitMilliseconds);
        if (job.cancel.load() != 0)
            return false;
    }
    m_freeSpace.fetch_sub(int32_t(size));
    uint8_t* ring = m_ring.get();
    const uint32_t start = m_writePosition;
    uint32_t first = size;
    bool wrapped = false;
    uint32_t read = 0;
    uint32_t last = 0;
    if (m_ringSize - start < size)
    {
        wrapped = true;
        first = m_ringSize - start;
        read = BufferedRead(ring + start, first);
        last = BufferedRead(ring, size - first);
        read += last;
    }
    else
    {
        read = last = BufferedRead(ring + start, size);
    }
    if (read != size)
    {
        // A file cut short: the space goes back and nothing is kept.
        m_freeSpace.fetch_add(int32_t(size));
        return false;
    }
    m_writePosition = wrapped ? last : start + last;
    if (m_writePosition == m_ringSize)
        m_writePosition = 0;
    if (size & 1)
        SkipByte();
    chunk.data = ring + start;
    chunk.firstPart = first;
    chunk.wrapped = wrapped;
    chunk.size = size;
    return true;
}
