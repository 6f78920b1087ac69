#pragma once
// The kit serialiser's byte streams over engine files: CPhysicsStreamReader
// reads through a file reader (from its preloaded memory, else from the
// file), CPhysicsStreamWriter writes through a file writer. Both borrow the
// engine handle, which the caller keeps alive for the stream's lifetime; a
// stream lives on the stack of the code that loads or saves, is used by that
// one thread and takes no lock.
//
// Short reads report the bytes actually delivered, so a truncated file shows
// to the serialiser as a short read and its load fails.

#include "filesystem/FileReaderContainer.h"
#include "filesystem/FileWriterContainer.h"

#include <cstdint>
#include <vector>

class CPhysicsStreamReader
{
public:
    explicit CPhysicsStreamReader(const FileReaderPtr& reader) : m_reader(reader) {}

    // Whether the file is open.
    bool IsOk() const;
    // Up to count bytes; returns the number delivered.
    uint32_t Read(void* buffer, uint32_t count);
    // Moves count bytes forward (clamped to the end in preloaded memory);
    // returns count.
    uint32_t Skip(uint32_t count);
    // Reads as Read does, then puts the position back.
    uint32_t Peek(void* buffer, uint32_t count);
    // Keeps the current position, and seeks back to it when one was saved
    // (no effect otherwise).
    void SavePosition();
    void ReturnToSavedPosition();
    // The serialiser is never offered seeking on this stream.
    bool SupportsSeekTell() const { return false; }

    // Everything up to the end, for the serialiser, which parses whole
    // files held in memory.
    std::vector<uint8_t> ReadRest();

private:
    const FileReaderPtr& m_reader;
    int64_t m_savedPosition = -1;
};

class CPhysicsStreamWriter
{
public:
    enum class EWhence
    {
        Set,
        Current,
        End,
    };

    // The position starts at the file's current position.
    explicit CPhysicsStreamWriter(const FileWriterPtr& writer);

    bool IsOk() const { return true; }
    // Writes count bytes through the file; the position grows by count
    // whatever the file took; returns count.
    uint32_t Write(const void* buffer, uint32_t count);
    void Flush() {}
    bool SupportsSeekTell() const { return true; }
    // Set: to the absolute offset; Current: relative, added to the
    // position. End is refused (false, nothing changes).
    bool Seek(int32_t offset, EWhence whence);
    int32_t Tell() const { return m_position; }

private:
    const FileWriterPtr& m_writer;
    int32_t m_position = 0;
};
