#pragma once

// A byte writer that collects what is written, for checking exact output.

#include "core/IByteWriter.h"

#include <string>

class CMemoryWriter : public IByteWriter
{
public:
    bool IsOpen() const override { return m_open; }
    uint32_t Write(const void* buffer, uint32_t count) override
    {
        if (!m_open)
            return 0;
        m_bytes.append(static_cast<const char*>(buffer), count);
        return count;
    }

    const std::string& Bytes() const { return m_bytes; }
    void SetOpen(bool open) { m_open = open; }

private:
    std::string m_bytes;
    bool m_open = true;
};
