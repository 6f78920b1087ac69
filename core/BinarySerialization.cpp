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

void StoreU32(uint8_t* p, uint32_t value)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
    p[3] = uint8_t(value >> 24);
}

uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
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
    if (n > m_size - m_position)
    {
        m_position = m_size;
        return false;
    }
    if (n > 0)
        std::memcpy(bytes, m_data + m_position, n);
    m_position += n;
    return true;
}

// ---- Writer

uint8_t* CMemoryWriter::Grow(uint32_t n)
{
    const size_t needed = size_t(m_length) + n;
    if (needed > m_buffer.size())
        m_buffer.resize(std::max<size_t>(needed * 2, 256));
    return m_buffer.data() + m_length;
}

void CMemoryWriter::BeginBlock()
{
    m_openBlocks.push_back(m_length);
    WriteU32(kBlockMarker);
    WriteU32(kBlockMarker);
}

void CMemoryWriter::EndBlock()
{
    if (m_openBlocks.empty())
        return;
    const uint32_t start = m_openBlocks.back();
    m_openBlocks.pop_back();
    StoreU32(m_buffer.data() + start + 4, m_length - start);
}

void CMemoryWriter::WriteU8(uint8_t value)
{
    *Grow(1) = value;
    m_length += 1;
}

void CMemoryWriter::WriteU32(uint32_t value)
{
    StoreU32(Grow(4), value);
    m_length += 4;
}

void CMemoryWriter::WriteF32(float value) { WriteU32(FloatBits(value)); }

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
    m_length = 0;
    m_openBlocks.clear();
}

// ---- Reader

void CMemoryReader::SetData(const uint8_t* data, uint32_t size)
{
    m_data = data;
    m_size = data != nullptr ? size : 0;
    m_position = 0;
    m_blockEnds.clear();
    m_error = false;
}

uint32_t CMemoryReader::GetRemaining() const
{
    const uint32_t end = m_blockEnds.empty() ? m_size : m_blockEnds.back();
    return end > m_position ? end - m_position : 0;
}

bool CMemoryReader::Take(uint32_t n)
{
    if (m_error || n > GetRemaining())
    {
        m_error = true;
        return false;
    }
    return true;
}

bool CMemoryReader::EnterBlock()
{
    if (!Take(kBlockHeaderSize))
        return false;
    const uint32_t marker = LoadU32(m_data + m_position);
    const uint32_t size = LoadU32(m_data + m_position + 4);
    // Inside the enclosing limit: size <= what is left from the marker on.
    if (marker != kBlockMarker || size < kBlockHeaderSize || size > GetRemaining())
    {
        m_error = true;
        return false;
    }
    m_blockEnds.push_back(m_position + size);
    m_position += kBlockHeaderSize;
    return true;
}

void CMemoryReader::LeaveBlock()
{
    if (m_blockEnds.empty())
        return;
    m_position = m_blockEnds.back();
    m_blockEnds.pop_back();
}

bool CMemoryReader::ReadU8(uint8_t& value)
{
    if (!Take(1))
        return false;
    value = m_data[m_position++];
    return true;
}

bool CMemoryReader::ReadU32(uint32_t& value)
{
    if (!Take(4))
        return false;
    value = LoadU32(m_data + m_position);
    m_position += 4;
    return true;
}

bool CMemoryReader::ReadI32(int32_t& value)
{
    uint32_t bits;
    if (!ReadU32(bits))
        return false;
    value = int32_t(bits);
    return true;
}

bool CMemoryReader::ReadF32(float& value)
{
    uint32_t bits;
    if (!ReadU32(bits))
        return false;
    std::memcpy(&value, &bits, sizeof(value));
    return true;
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
        m_position = start;
        return false;
    }
    const char* characters = reinterpret_cast<const char*>(m_data + m_position);
    const void* zero = std::memchr(characters, 0, count);
    text = characters;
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
    m_blockEnds.clear();
    if (position > m_size)
    {
        m_error = true;
        return false;
    }
    m_position = position;
    return true;
}
} // namespace BinarySerialization
