#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "script/dispatch/IScriptValueOutput.h"

// Collects the written bytes in memory, so that a value can be serialised
// whole before its file or save buffer is touched.
class CScriptValueMemoryOutput : public IScriptValueOutput
{
public:
    bool Write(const void* bytes, size_t count) override;

    const uint8_t* GetData() const { return m_bytes.data(); }
    size_t GetSize() const { return m_bytes.size(); }
    void Clear() { m_bytes.clear(); }

private:
    std::vector<uint8_t> m_bytes;
};
