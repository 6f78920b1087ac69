#pragma once

// The file system's counted streams seen through the two core stream
// interfaces, for code that reads or writes without knowing the file system
// (the XML and key/value writers, the ".uni" reader). Each adapter holds its
// stream's handle, so the file stays open as long as the adapter lives.

#include "core/IByteReader.h"
#include "core/IByteWriter.h"
#include "filesystem/FileReaderContainer.h"
#include "filesystem/FileWriterContainer.h"

class CFileReaderByteReader : public IByteReader
{
public:
    explicit CFileReaderByteReader(FileReaderPtr reader) : m_reader(std::move(reader)) {}
    bool IsOpen() const override { return m_reader && m_reader->IsOpen(); }
    uint32_t Read(void* buffer, uint32_t count) override { return IsOpen() ? m_reader->Read(buffer, count) : 0; }

private:
    FileReaderPtr m_reader;
};

class CFileWriterByteWriter : public IByteWriter
{
public:
    explicit CFileWriterByteWriter(FileWriterPtr writer) : m_writer(std::move(writer)) {}
    bool IsOpen() const override { return m_writer && m_writer->IsOpen(); }
    uint32_t Write(const void* buffer, uint32_t count) override
    {
        return IsOpen() ? m_writer->Write(buffer, count) : 0;
    }

private:
    FileWriterPtr m_writer;
};
