#pragma once

// CAviReader: one AVI segment of a movie. Open checks the file's RIFF layout
// (RIFF "AVI ", the header list with the main header and one stream list per
// stream, the video stream's header and bitmap format, an "INFO" list, an
// optional "JUNK" chunk, the "movi" list of "00dc" chunks) and takes the
// headers; then every compressed frame ("chunk") is read ahead by one
// CReadAviJob on "decompressThread" into a ring buffer, up to 200 chunks read
// or in flight. Chunk numbers grow without end for a looping segment: every
// multiple of the frame count starts again at the first chunk.
//
// Damaged files: every size and count is checked before use; a refused file
// makes Open false with one line through the message sink.
//
// Threads: Open, GetChunk, ReleaseChunk and Close are called by the owner's
// thread (the render job); the jobs run on the decompress thread. The ring is
// shared without a lock: a job writes only into space it took from the
// atomic free space, and the owner gives space back only after copying a
// chunk out. The read buffer and the file are used by the jobs alone.

#include "app/IJob.h"
#include "filesystem/FileReaderContainer.h"
#include "media/AviFormat.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CAviReader;
class CFileSystem;
class CVideoPlayerDecompressThread;

// Reads one chunk into the reader's ring (decompress thread).
class CReadAviJob final : public IJob
{
public:
    CReadAviJob(CAviReader& reader, uint32_t number);
    bool Run() override;
    const char* GetName() const override { return "CReadAviJob"; }
    uint32_t GetColor() const override { return 0xFF00FF7Fu; }

    SAviChunk chunk;
    std::atomic<int32_t> cancel{0};

private:
    CAviReader& m_reader;
};

class CAviReader
{
public:
    static constexpr uint32_t kMaxChunksAhead = 200;
    static constexpr uint32_t kReadBufferSize = 0x80000;
    // The ring holds this many average chunks, and never more than
    // kMaxRingSize bytes (a damaged frame count cannot ask for more).
    static constexpr uint32_t kRingChunks = 300;
    static constexpr uint32_t kMaxRingSize = 256u << 20;

    // thread: where the jobs run; it must outlive every open segment.
    CAviReader(CFileSystem& fileSystem, CVideoPlayerDecompressThread& thread);
    ~CAviReader();
    CAviReader(const CAviReader&) = delete;
    CAviReader& operator=(const CAviReader&) = delete;

    // Opens the segment (closing any open one). False, with one line through
    // the message sink, for a missing file, a layout mismatch, a short read,
    // 0 frames, an empty "movi" list or sizes beyond the file.
    bool Open(const String& path, bool loop);
    // Cancels the pending jobs, waits for them to end, and frees everything.
    void Close();
    bool IsOpen() const { return m_ring != nullptr; }

    // The ready chunk of that number and its index among the ready chunks.
    // A chunk whose read failed (a damaged chunk, or one larger than the
    // ring) comes with size 0. Without wait: false when it is not read yet. With wait: schedules jobs
    // up to it and sleeps until its job has ended; false when it failed or
    // the number is past the end of a segment that does not loop.
    bool GetChunk(uint32_t number, bool wait, SAviChunk& chunk, uint32_t& index);
    // Gives the ready chunks 0 to index (this one included) back to the
    // ring, then schedules jobs up to 200 chunks ahead.
    void ReleaseChunk(const SAviChunk& chunk, uint32_t index);

    const SAviMainHeader& GetMainHeader() const { return m_mainHeader; }
    const SAviStreamHeader& GetStreamHeader() const { return m_streamHeader; }
    const SAviBitmapFormat& GetFormat() const { return m_format; }
    uint32_t GetTotalFrames() const { return m_mainHeader.totalFrames; }
    bool IsLooping() const { return m_loop; }
    uint32_t GetRingSize() const { return m_ringSize; }
    uint32_t GetFreeSpace() const { return uint32_t(m_freeSpace.load()); }
    // Jobs queued or running, and chunks read but not released.
    uint32_t GetPendingJobs() const { return uint32_t(m_jobs.size()); }
    uint32_t GetReadyChunks() const { return uint32_t(m_ready.size()); }
    uint32_t GetNextChunk() const { return m_nextChunk; }
    // Every job scheduled so far has ended (tests, benchmarks).
    bool IsReadAheadIdle() const;
    uint8_t* GetRing() { return m_ring.get(); }

private:
    friend class CReadAviJob;

    bool Refuse(const String& path, const char* why);
    bool ReadExactly(void* bytes, uint32_t size);
    bool SeekTo(uint64_t position);
    bool ReadRecord(void* record, uint32_t recordSize, uint32_t payloadSize);
    // Schedules count jobs from nextChunk on, queued in one go.
    void ScheduleJobs(uint32_t count);
    void CollectFinishedJobs();
    bool FindReady(uint32_t number, SAviChunk& chunk, uint32_t& index);

    // Job side (decompress thread).
    bool RunJob(CReadAviJob& job);
    void RefillReadBuffer();
    uint32_t BufferedRead(void* destination, uint32_t size);
    void SkipByte();

    CFileSystem& m_fileSystem;
    CVideoPlayerDecompressThread& m_thread;
    FileReaderPtr m_file;
    bool m_loop = false;
    SAviMainHeader m_mainHeader{};
    SAviStreamHeader m_streamHeader{};
    SAviBitmapFormat m_format{};
    uint32_t m_frameDataStart = 0;
    uint32_t m_fileSize = 0;
    uint32_t m_filePosition = 0;

    std::vector<SAviChunk> m_ready;
    std::vector<std::unique_ptr<CReadAviJob>> m_jobs;
    uint32_t m_nextChunk = 0;

    // Ring of m_ringSize bytes and a '#' marker.
    std::unique_ptr<uint8_t[]> m_ring;
    uint32_t m_ringSize = 0;
    uint32_t m_writePosition = 0;
    std::atomic<int32_t> m_freeSpace{0};

    // Read buffer of kReadBufferSize bytes and a '#' marker.
    // Kept from one segment to the next.
    std::unique_ptr<uint8_t[]> m_readBuffer;
    uint32_t m_bytesHeld = 0;
    int32_t m_readPosition = -1;
};
