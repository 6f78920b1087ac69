#include "filesystem/packages/InflateStream.h"

#include <algorithm>

CInflateStream::CInflateStream(uint8_t* output, uint32_t size, CPresentAhead* present)
    : m_output(output),
      m_size(size),
      m_ownPresent(output, size),
      m_present(present != nullptr ? present : &m_ownPresent)
{
    m_initialised = inflateInit2(&m_stream, 15) == Z_OK;
    m_failed = !m_initialised;
}

CInflateStream::~CInflateStream()
{
    if (m_initialised)
        inflateEnd(&m_stream);
}

bool CInflateStream::Fail()
{
    m_failed = true;
    return false;
}

bool CInflateStream::Feed(const uint8_t* input, uint32_t length, bool last,
                          const std::function<void(uint32_t)>& onProgress)
{
    if (m_failed)
        return false;
    if (m_ended)
        return length == 0 ? true : Fail();

    m_stream.next_in = const_cast<Bytef*>(input);
    m_stream.avail_in = length;
    for (;;)
    {
        // With the output full, a one-byte scratch window shows whether the
        // stream would produce more than the entry's size.
        uint8_t scratch = 0;
        const uint32_t room = std::min(kInflateStep, m_size - m_produced);
        const uint32_t window = room != 0 ? room : 1;
        m_present->Cover(m_produced + room);
        m_stream.next_out = room != 0 ? m_output + m_produced : &scratch;
        m_stream.avail_out = window;

        const uint32_t inputBefore = m_stream.avail_in;
        const int result = inflate(&m_stream, last ? Z_FINISH : Z_NO_FLUSH);
        const uint32_t made = window - m_stream.avail_out;
        const uint32_t consumed = inputBefore - m_stream.avail_in;
        if (room == 0 && made != 0)
            return Fail();
        m_produced += made;
        const bool ended = result == Z_STREAM_END;
        // Z_BUF_ERROR also answers every unfinished call with Z_FINISH, so
        // both results go on as long as something moved.
        if (!ended && result != Z_OK && result != Z_BUF_ERROR)
            return Fail();
        if (ended && (m_stream.avail_in != 0 || m_produced != m_size))
            return Fail();
        // Bytes of a step that failed are never reported, and the step that
        // fills the output is held back until the stream has ended cleanly:
        // only then is it known that no byte more follows.
        const uint32_t reportable = ended || m_produced < m_size ? m_produced : m_reported;
        if (reportable != m_reported && onProgress)
            onProgress(reportable - m_reported);
        m_reported = reportable;
        if (ended)
        {
            m_ended = true;
            return true;
        }
        if (made != 0 || consumed != 0)
            continue;
        if (m_stream.avail_in == 0 && !last)
            return true;
        // No progress with input left, or the last block ended before the
        // stream did.
        return Fail();
    }
}

bool InflateBuffer(uint32_t size, const uint8_t* packed, uint32_t packedLength, uint8_t* destination)
{
    CInflateStream stream(destination, size);
    uint32_t offset = 0;
    do
    {
        const uint32_t length = std::min(kPackedBlock, packedLength - offset);
        const bool last = offset + length == packedLength;
        if (!stream.Feed(packed + offset, length, last, {}))
            return false;
        offset += length;
    } while (offset < packedLength);
    return stream.IsComplete();
}
