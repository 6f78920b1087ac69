#pragma once
// A ZIP container read from bytes in memory (a save or "profile.bin" read
// whole, or a container built in memory). Only what our containers and
// ordinary ZIP tools produce is accepted: stored and deflated entries, with
// or without data descriptors, an optional archive comment; no encryption,
// zip64 or multi-disk archives.
//
// Every offset, size and name length is checked against the bytes before it
// is used; an entry whose declared size is above kMaxEntrySize is refused
// before anything is allocated for it; an entry is only handed out after its
// sizes and CRC-32 matched. A failed step says why (a short English phrase
// for the caller's one message).
//
// Use, as minizip's reader: Open, then LocateFile or GoToFirstFile /
// GoToNextFile, GetCurrentFileInfo, OpenCurrentFile, ReadCurrentFile,
// CloseCurrentFile. The bytes are not owned and must outlive the reader.
// One thread at a time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CZipReader
{
public:
    // The save system's container cap: the size of its work buffer.
    static constexpr size_t kMaxEntrySize = 10485760;

    struct SFileInfo
    {
        std::string name;
        uint16_t method = 0;
        uint16_t flags = 0;
        uint32_t crc = 0;
        size_t compressedSize = 0;
        size_t size = 0;
        size_t localOffset = 0;
    };

    // Reads the end record and the whole directory; false (with why) when
    // any of it is missing, outside the bytes or of a kind not supported.
    // An empty container (no entries) opens.
    bool Open(const uint8_t* bytes, size_t size);
    const char* GetError() const { return m_error; }

    size_t GetFileCount() const { return m_files.size(); }
    // Makes the entry of that name current, names compared without regard
    // to ASCII case; false when there is none (not an error).
    bool LocateFile(const std::string& name);
    // The first entry (false for an empty container) and the next one
    // (false after the last).
    bool GoToFirstFile();
    bool GoToNextFile();
    // The current entry's directory record; null before an entry is chosen.
    const SFileInfo* GetCurrentFileInfo() const;

    // Checks the current entry's local header against the directory,
    // unpacks it whole and checks its sizes and CRC-32; false (with why)
    // on any mismatch. The entry's bytes then come out of ReadCurrentFile.
    bool OpenCurrentFile();
    // Copies at most n of the unpacked bytes not read yet; the count copied
    // (0 at the end or without an open entry).
    size_t ReadCurrentFile(void* buffer, size_t n);
    // The whole unpacked entry (valid until the entry is closed).
    const std::vector<uint8_t>& GetCurrentFileBytes() const { return m_content; }
    void CloseCurrentFile();

private:
    bool Fail(const char* why);
    bool ReadDirectory(size_t endRecord);
    bool Unpack(const SFileInfo& info, const uint8_t* data);

    const uint8_t* m_bytes = nullptr;
    size_t m_size = 0;
    std::vector<SFileInfo> m_files;
    size_t m_current = SIZE_MAX;
    std::vector<uint8_t> m_content;
    size_t m_readPosition = 0;
    bool m_fileOpen = false;
    const char* m_error = "";
};
