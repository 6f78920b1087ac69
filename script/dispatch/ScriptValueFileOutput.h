#pragma once

#include "filesystem/FileWriterContainer.h"
#include "script/dispatch/IScriptValueOutput.h"

// Writes straight to an open file stream, which the output holds a handle
// of. A write of more than 4 GiB at once, to a closed stream or one that
// takes fewer bytes than offered, reports false.
class CScriptValueFileOutput : public IScriptValueOutput
{
public:
    explicit CScriptValueFileOutput(FileWriterPtr writer) : m_writer(writer) {}

    bool Write(const void* bytes, size_t count) override;

private:
    FileWriterPtr m_writer;
};
