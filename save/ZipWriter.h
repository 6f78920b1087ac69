#pragma once
// A ZIP container built in a caller's fixed buffer (the save system's 10 MiB
// work buffer): entries in call order, each deflated at zlib's default level,
// with general-purpose flags 0, the DOS time and date of when it was
// written (SetEntryTime) and no extra fields,
// comments, data descriptors or zip64 records, so that any ZIP reader opens
// it. Nothing is ever written past the buffer: once a piece does not fit the
// writer stops and Close reports the failure, so a container too large for
// the buffer is never mistaken for a whole one.
//
// Use: OpenNewFileInZip, WriteInFileInZip (any number of times),
// CloseFileInZip, ... then Close. One thread at a time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "save/ZipFormat.h"

#include <ctime>

#include <zlib.h>

class CZipWriter
{
public:
    // buffer: capacity bytes, not owned, kept until Close.
    CZipWriter(uint8_t* buffer, size_t capacity);
    ~CZipWriter();
    CZipWriter(const CZipWriter&) = delete;
    CZipWriter& operator=(const CZipWriter&) = delete;

    // Starts an entry (closing an open one first); false when the writer has
    // failed or the name is empty or longer than 65,535 bytes.
    bool OpenNewFileInZip(const std::string& name);
    // Deflates bytes into the open entry; false without an open entry or
    // when the output does not fit.
    bool WriteInFileInZip(const void* bytes, size_t n);
    // Finishes the open entry and fills in its header; false when it did not
    // fit (or none was open).
    bool CloseFileInZip();
    // Closes an open entry, writes the directory and the end record. True
    // with size = the container's byte count when everything fitted; false
    // (size 0) when any piece did not fit or any step failed. The writer
    // takes no more entries afterwards.
    bool Close(size_t& size);

    bool HasFailed() const { return m_failed; }
    // The moment the entries opened from now on carry as their DOS time
    // and date (local time); the writer starts with the moment it was made.
    void SetEntryTime(std::time_t when) { Zip::ToDosTime(when, m_entryDate, m_entryTime); }

private:
    struct SEntry
    {
        std::string name;
        uint32_t crc = 0;
        uint32_t compressedSize = 0;
        uint32_t size = 0;
        uint32_t offset = 0;
        uint16_t date = 0;
        uint16_t time = 0;
    };

    // Reserves n bytes at the end; null (and failed) when they do not fit.
    uint8_t* Reserve(size_t n);
    bool Deflate(int flush);

    uint16_t m_entryDate = 0;
    uint16_t m_entryTime = 0;
    uint8_t* m_buffer;
    size_t m_capacity;
    size_t m_used = 0;
    bool m_failed = false;
    bool m_closed = false;
    bool m_entryOpen = false;
    z_stream m_stream{};
    bool m_streamReady = false;
    SEntry m_current;
    uint64_t m_currentSize = 0;
    std::vector<SEntry> m_entries;
};
