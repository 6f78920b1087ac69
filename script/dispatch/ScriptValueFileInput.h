#pragma once

#include <cstddef>
#include <cstdint>

#include "filesystem/FileReaderContainer.h"
#include "script/IScriptValueInput.h"

// A binary script value read from a file stream, which the input holds a
// handle of. What remains is known from the file's length. The first four
// bytes are read ahead and kept, so that version detection can come back to
// the first byte without seeking.
class CScriptValueFileInput : public IScriptValueInput
{
public:
    // A closed stream gives an input with nothing to read.
    explicit CScriptValueFileInput(FileReaderPtr reader);

    bool Read(void* buffer, size_t count) override;
    size_t GetRemaining() const override;
    void Rewind() override { m_headCursor = 0; }

private:
    FileReaderPtr m_reader;
    uint8_t m_head[4] = {};
    size_t m_headCount = 0;
    size_t m_headCursor = 0;
    // Bytes of the file after the head not yet read.
    size_t m_rest = 0;
};
