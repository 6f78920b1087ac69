#pragma once

#include <cstddef>
#include <cstdint>

#include "script/IScriptValueInput.h"

// A binary script value held in a memory block {start, end, cursor}. The
// block is the caller's and must outlive the input; nothing is read outside
// [start, start + length).
class CScriptValueMemoryInput : public IScriptValueInput
{
public:
    CScriptValueMemoryInput(const void* data, size_t length);

    bool Read(void* buffer, size_t count) override;
    size_t GetRemaining() const override { return size_t(m_end - m_cursor); }
    void Rewind() override { m_cursor = m_start; }

private:
    const uint8_t* m_start;
    const uint8_t* m_end;
    const uint8_t* m_cursor;
};
