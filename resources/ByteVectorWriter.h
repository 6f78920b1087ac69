#pragma once

#include "core/String.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Appends little-endian values to a byte vector: the image of a file that
// the caller writes out whole.
class CByteVectorWriter
{
public:
    void Write(const void* data, size_t count)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), bytes, bytes + count);
    }

    template <typename T>
    void WriteValue(const T& value)
    {
        Write(&value, sizeof(T));
    }

    // u32 byte length, then the bytes without terminator.
    void WriteString(const String& text)
    {
        uint32_t length = static_cast<uint32_t>(text.Length());
        WriteValue(length);
        Write(text.GetText(), length);
    }

    std::vector<uint8_t>& Bytes() { return m_bytes; }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};
