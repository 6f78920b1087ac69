/*
 * Appends little-endian values, strings and arrays to a growing buffer and reads them back with
 * bounds checks. On the writing side a value gets room from Grow, stores its bytes at the returned
 * pointer, and only then m_length advances. On the reading side Take tests the error flag and
 * m_limit before m_position moves; strings and arrays read their count first and put the position
 * back when the body cannot be read. Two small stream classes append raw bytes to a vector and
 * copy them out of a range.
 */
#include "core/BinarySerialization.h"

#include <algorithm>
#include <cstring>

namespace BinarySerialization
{
namespace
{
uint32_t LoadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

// ---- Streams in memory

bool CVectorWriter::Write(const void* bytes, uint32_t n)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    m_bytes.insert(m_bytes.end(), p, p + n);
    return true;
}

bool CRangeReader::Read(void* bytes, uint32_t n)
{
    // m_position never passes m_size, so this subtraction cannot wrap, while m_position + n could.
    if (n > m_size - m_position)
    {
        // Moving to the end makes later reads of one or more bytes fail too.
        m_position = m_size;
        return false;
    }
    if (n > 0)
        std::memcpy(bytes, m_data + m_position, n);
    m_position += n;
    return true;
}

// ---- Writer

uint8_t* CMemoryWriter::GrowBuffer(uint32_t n)
{
    const size_t needed = size_t(m_length) + n;
    // Resizing changes the vector's size, not m_length, which alone tells how much is written. A
    // need of 100 bytes gives 256, a need of 200 gives 400.
    m_buffer.resize(std::max<size_t>(needed * 2, 256));
    return m_buffer.data() + m_length;
}

void CMemoryWriter::WriteBytes(const void* bytes, uint32_t n)
{
    if (n == 0)
        return;
    std::memcpy(Grow(n), bytes, n);
    m_length += n;
}

void CMemoryWriter::WriteString(const String& text) { WriteString(text.GetText(), uint32_t(text.Length())); }

void CMemoryWriter::WriteString(const char* text, uint32_t length)
{
    // The count includes the terminator: "abc" is stored as 4, three characters and a zero, 8
    // bytes in all.
    WriteU32(length + 1);
    WriteBytes(text, length);
    WriteU8(0);
}

void CMemoryWriter::WriteU32Array(const uint32_t* values, uint32_t count)
{
    WriteU32(count * 4);
    for (uint32_t i = 0; i < count; ++i)
        WriteU32(values[i]);
}

void CMemoryWriter::WriteF32Array(const float* values, uint32_t count)
{
    WriteU32(count * 4);
    for (uint32_t i = 0; i < count; ++i)
        WriteF32(values[i]);
}

void CMemoryWriter::Clear()
{
    // The buffer keeps its size, so the next record reuses it.
    m_length = 0;
    m_openBlocks.clear();
}

// ---- Reader

void CMemoryReader::SetData(const uint8_t* data, uint32_t size)
{
    m_data = data;
    m_size = data != nullptr ? size : 0;
    m_position = 0;
    m_limit = m_size;
    m_blockEnds.clear();
    m_error = false;
}

bool CMemoryReader::ReadBytes(void* bytes, uint32_t n)
{
    if (!Take(n))
        return false;
    if (n > 0)
        std::memcpy(bytes, m_data + m_position, n);
    m_position += n;
    return true;
}

bool CMemoryReader::Skip(uint32_t n)
{
    if (!Take(n))
        return false;
    m_position += n;
    return true;
}

bool CMemoryReader::ReadString(String& text)
{
    const char* characters;
    uint32_t length;
    if (!ReadString(characters, length))
        return false;
    text = String(characters, int32_t(length));
    return true;
}

bool CMemoryReader::ReadString(const char*& text, uint32_t& length)
{
    const uint32_t start = m_position;
    uint32_t count;
    if (!ReadU32(count))
        return false;
    if (!Take(count))
    {
        // Only the position goes back to the count; the error set by Take stays.
        m_position = start;
        return false;
    }
    const char* characters = reinterpret_cast<const char*>(m_data + m_position);
    const void* zero = std::memchr(characters, 0, count);
    text = characters;
    // With a count of 5 over 'a', 'b', 0, 'x', 'y' the length is 2, yet the position moves by 5.
    length = zero != nullptr ? uint32_t(static_cast<const char*>(zero) - characters) : count;
    m_position += count;
    return true;
}

bool CMemoryReader::ReadU32Array(std::vector<uint32_t>& values)
{
    const uint32_t start = m_position;
    uint32_t bytes;
    if (!ReadU32(bytes))
        return false;
    if (bytes % 4 != 0 || !Take(bytes))
    {
        // An uneven byte count fails before Take is called, so the flag must be set here.
        m_error = true;
        m_position = start;
        return false;
    }
    values.resize(bytes / 4);
    for (uint32_t& value : values)
    {
        value = LoadU32(m_data + m_position);
        m_position += 4;
    }
    return true;
}

bool CMemoryReader::ReadF32Array(std::vector<float>& values)
{
    // Reading into a separate vector leaves values untouched on failure.
    std::vector<uint32_t> bits;
    if (!ReadU32Array(bits))
        return false;
    values.resize(bits.size());
    if (!bits.empty())
        std::memcpy(values.data(), bits.data(), bits.size() * sizeof(float));
    return true;
}

bool CMemoryReader::Seek(uint32_t position)
{
    // The blocks close even when the seek then fails; the position stays put in that case.
    m_blockEnds.clear();
    m_limit = m_size;
    if (position > m_size)
    {
        m_error = true;
        return false;
    }
    m_position = position;
    return true;
}
} // namespace BinarySerialization
