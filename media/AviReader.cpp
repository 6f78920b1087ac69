// The segment's layout walk and the owner's side of the read-ahead: job
// scheduling, collection, release and close.
#include "media/AviReader.h"

#include "core/MessageSink.h"
#include "core/QNSys.h"
#include "filesystem/FileSystem.h"
#include "media/VideoPlayerDecompressThread.h"

#include <algorithm>
#include <cstring>

namespace
{
// Pause between two looks at a job's status while the owner's thread waits in GetChunk or Close.
constexpr uint32_t kPollMilliseconds = 20;

bool IsCode(const uint8_t* bytes, const char* code)
{
    return std::memcmp(bytes, code, 4) == 0;
}

// Each byte is widened to uint32_t before its shift, since a top byte of 0x80 or more would
// otherwise be shifted into the sign bit of an int. The bytes 38 00 00 00 (hex) give 56.
uint32_t ReadU32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}
} // namespace

CAviReader::CAviReader(CFileSystem& fileSystem, CVideoPlayerDecompressThread& thread)
    : m_fileSystem(fileSystem), m_thread(thread)
{
}

// The jobs hold a reference to this reader, so Close has to see them all ended before the members
// go away.
CAviReader::~CAviReader()
{
    Close();
}

// The constant false lets Open refuse in one return statement. Open's own Close has already
// dropped the ring, so IsOpen stays false after a refusal, though headers read up to that point
// remain in their members.
bool CAviReader::Refuse(const String& path, const char* why)
{
    ReportRefusedFile("Movie", path.c_str(), "not a playable AVI segment: %s", why);
    m_file = FileReaderPtr();
    return false;
}

// The position advances by what was really read, even on a short read, so that it keeps matching
// the file's own.
bool CAviReader::ReadExactly(void* bytes, uint32_t size)
{
    const uint32_t got = m_file->Read(bytes, size);
    m_filePosition += got;
    return got == size;
}

// Takes 64 bits so that callers can add two 32-bit sizes without wrapping past the check. The
// file's size itself is an allowed position; the next ReadExactly then fails.
bool CAviReader::SeekTo(uint64_t position)
{
    if (position > m_fileSize || !m_file->Seek(uint32_t(position)))
        return false;
    m_filePosition = uint32_t(position);
    return true;
}

// A header payload of payloadSize bytes into a record: a longer payload's
// rest is skipped, a shorter one refused.
bool CAviReader::ReadRecord(void* record, uint32_t recordSize, uint32_t payloadSize)
{
    if (payloadSize < recordSize || !ReadExactly(record, recordSize))
        return false;
    // RIFF pads odd payloads with one byte that the size does not count. A payload of 41 bytes for
    // a 40-byte record skips 1 byte of rest and 1 of padding.
    return SeekTo(uint64_t(m_filePosition) + (payloadSize - recordSize) + (payloadSize & 1));
}

bool CAviReader::Open(const String& path, bool loop)
{
    // Jobs of the previous segment may still be using the file and the ring, so they must end
    // before either is replaced.
    Close();
    m_file = m_fileSystem.OpenRead(path, false);
    if (!m_file || !m_file->IsOpen())
        return Refuse(path, "the file cannot be opened");
    m_fileSize = m_file->GetSize();
    m_filePosition = 0;
    uint8_t head[12];
    if (!ReadExactly(head, 12) || !IsCode(head, "RIFF") || !IsCode(head + 8, "AVI "))
        return Refuse(path, "no RIFF \"AVI \" header");
    if (!ReadExactly(head, 12) || !IsCode(head, "LIST") || !IsCode(head + 8, "hdrl"))
        return Refuse(path, "no header list");
    // The position already lies behind the four bytes "hdrl", which the list's size includes;
    // hence the - 4 wherever the list's end is computed. With a start of 24 and a size of 300 the
    // list ends at 320.
    const uint32_t headerListStart = m_filePosition;
    const uint32_t headerListSize = ReadU32(head + 4);
    if (headerListSize < 4 || uint64_t(headerListStart) + headerListSize - 4 > m_fileSize)
        return Refuse(path, "the header list runs past the file's end");
    if (!ReadExactly(head, 8) || !IsCode(head, "avih") || !ReadRecord(&m_mainHeader, 56, ReadU32(head + 4)))
        return Refuse(path, "no complete main header");
    bool video = false;
    for (uint32_t stream = 0; stream < m_mainHeader.streams && !video; ++stream)
    {
        if (!ReadExactly(head, 12) || !IsCode(head, "LIST") || !IsCode(head + 8, "strl"))
            return Refuse(path, "a stream list is missing");
        SAviStreamHeader header{};
        if (!ReadExactly(head, 8) || !IsCode(head, "strh") || !ReadRecord(&header, 56, ReadU32(head + 4)))
            return Refuse(path, "a stream header is missing or short");
        if (!ReadExactly(head, 8) || !IsCode(head, "strf"))
            return Refuse(path, "a stream format is missing");
        // Only the video stream's format is read: a stream listed before it
        // would leave the walk inside its format.
        if (std::memcmp(header.type, "vids", 4) != 0)
            return Refuse(path, "a stream other than video comes before the video stream");
        if (!ReadRecord(&m_format, 40, ReadU32(head + 4)))
            return Refuse(path, "the video format is missing or short");
        m_streamHeader = header;
        video = true;
    }
    if (!video)
        return Refuse(path, "no video stream");
    // The walk goes on after the header list, whatever followed the video
    // stream in it.
    if (!SeekTo(uint64_t(headerListStart) + headerListSize - 4))
        return Refuse(path, "the header list runs past the file's end");
    // A size below 4 would not even cover the list type just read, and the seek below would step
    // backwards.
    if (!ReadExactly(head, 12) || !IsCode(head, "LIST") || !IsCode(head + 8, "INFO") || ReadU32(head + 4) < 4)
        return Refuse(path, "no INFO list after the headers");
    const uint32_t infoSize = ReadU32(head + 4);
    if (!SeekTo(uint64_t(m_filePosition) + infoSize - 4 + (infoSize & 1)))
        return Refuse(path, "the INFO list runs past the file's end");
    if (!ReadExactly(head, 8))
        return Refuse(path, "no frame data");
    // After the skip, head holds the next chunk's first 8 bytes, just as it does when there is no
    // JUNK, so the check below serves both cases.
    if (IsCode(head, "JUNK"))
    {
        const uint32_t junk = ReadU32(head + 4);
        if (!SeekTo(uint64_t(m_filePosition) + junk + (junk & 1)) || !ReadExactly(head, 8))
            return Refuse(path, "the JUNK chunk runs past the file's end");
    }
    if (!IsCode(head, "LIST") || !ReadExactly(head + 8, 4) || !IsCode(head + 8, "movi"))
        return Refuse(path, "no \"movi\" list where the frame data belongs");
    const uint32_t moviSize = ReadU32(head + 4);
    // RunJob seeks back here for every chunk number that is a multiple of the frame count.
    m_frameDataStart = m_filePosition;
    const SAviMainHeader& main = m_mainHeader;
    if (main.totalFrames == 0)
        return Refuse(path, "the main header counts 0 frames");
    if (moviSize <= 4)
        return Refuse(path, "the \"movi\" list is empty");
    if (uint64_t(m_frameDataStart) + moviSize - 4 > m_fileSize)
        return Refuse(path, "the \"movi\" list runs past the file's end");
    if (m_streamHeader.scale == 0 || m_streamHeader.rate == 0)
        return Refuse(path, "the video stream has no frame rate");
    if (main.width == 0 || main.height == 0 || main.width > 8192 || main.height > 8192)
        return Refuse(path, "the picture size is 0 or above 8192");

    m_loop = loop;
    // Average chunk size times kRingChunks: a list size of 3000004 with 1000 frames gives 3000 *
    // 300 = 900000 bytes. The product is taken in 64 bits because it can exceed 32, and the cap
    // also keeps the size within the signed m_freeSpace.
    m_ringSize = uint32_t(std::min<uint64_t>(uint64_t(kRingChunks) * (moviSize / main.totalFrames), kMaxRingSize));
    // Neither buffer is cleared: every byte is written before it is read.
    m_ring.reset(new uint8_t[size_t(m_ringSize) + 1]);
    m_ring[m_ringSize] = '#';
    m_writePosition = 0;
    m_freeSpace.store(int32_t(m_ringSize));
    if (!m_readBuffer)
        m_readBuffer.reset(new uint8_t[size_t(kReadBufferSize) + 1]);
    m_readBuffer[kReadBufferSize] = '#';
    m_bytesHeld = 0;
    // -1 marks a buffer never filled for this segment, which BufferedRead tells apart from one
    // read to its end.
    m_readPosition = -1;
    m_ready.reserve(kMaxChunksAhead);
    m_jobs.reserve(kMaxChunksAhead);
    // Nothing is scheduled yet: the read-ahead begins with the first GetChunk that waits.
    m_nextChunk = 0;
    return true;
}

// Jobs are created and queued in chunk order because RunJob reads on from where the job before it
// stopped. The thread gets raw pointers; m_jobs keeps the jobs on the heap, so its growth does not
// move them. A count of 450 goes out as 200, 200 and 50.
void CAviReader::ScheduleJobs(uint32_t count)
{
    if (count == 0)
        return;
    IJob* batch[kMaxChunksAhead];
    uint32_t batched = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        m_jobs.push_back(std::make_unique<CReadAviJob>(*this, m_nextChunk));
        ++m_nextChunk;
        batch[batched++] = m_jobs.back().get();
        if (batched == kMaxChunksAhead)
        {
            m_thread.Enqueue(std::span<IJob* const>(batch, batched));
            batched = 0;
        }
    }
    m_thread.Enqueue(std::span<IJob* const>(batch, batched));
}

// Stops at the first job still unfinished, even if later ones have ended, so m_ready stays in
// chunk order and ReleaseChunk can treat its front as the oldest data. Failed jobs are collected
// too, with size 0.
void CAviReader::CollectFinishedJobs()
{
    size_t finished = 0;
    while (finished < m_jobs.size())
    {
        const EJobStatus status = m_jobs[finished]->GetStatus();
        if (status != EJS_DONE && status != EJS_FAILED)
            break;
        m_ready.push_back(m_jobs[finished]->chunk);
        ++finished;
    }
    m_jobs.erase(m_jobs.begin(), m_jobs.begin() + ptrdiff_t(finished));
}

// The index holds until the next ReleaseChunk, which erases from the front; collecting only
// appends.
bool CAviReader::FindReady(uint32_t number, SAviChunk& chunk, uint32_t& index)
{
    CollectFinishedJobs();
    for (size_t i = 0; i < m_ready.size(); ++i)
        if (m_ready[i].number == number)
        {
            chunk = m_ready[i];
            index = uint32_t(i);
            return true;
        }
    return false;
}

bool CAviReader::GetChunk(uint32_t number, bool wait, SAviChunk& chunk, uint32_t& index)
{
    if (!IsOpen())
        return false;
    if (FindReady(number, chunk, index))
        return true;
    if (!wait)
        return false;
    if (!m_loop && number >= GetTotalFrames())
        return false;
    // Every chunk in between is scheduled too, as the file is read in sequence: with m_nextChunk
    // at 0, asking for chunk 5 queues six jobs.
    if (m_nextChunk <= number)
        ScheduleJobs(number + 1 - m_nextChunk);
    const CReadAviJob* job = nullptr;
    for (const auto& pending : m_jobs)
        if (pending->chunk.number == number)
            job = pending.get();
    // Collected and released already: nothing to wait for.
    if (job == nullptr)
        return false;
    while (job->GetStatus() != EJS_DONE && job->GetStatus() != EJS_FAILED)
        QNSys::Sleep(kPollMilliseconds);
    // A failed job is collected like a finished one, so the caller gets true with a chunk of size
    // 0 and has to check for it.
    return FindReady(number, chunk, index);
}

bool CAviReader::IsReadAheadIdle() const
{
    for (const auto& job : m_jobs)
        if (job->GetStatus() != EJS_DONE && job->GetStatus() != EJS_FAILED)
            return false;
    return true;
}

void CAviReader::ReleaseChunk(const SAviChunk& chunk, uint32_t index)
{
    // Refuses an index that no longer belongs to this chunk, which would give back space still in
    // use.
    if (index >= m_ready.size() || m_ready[index].number != chunk.number)
        return;
    // Failed chunks add 0, matching RunJob, which keeps no ring space for them, so the sum equals
    // what the jobs took.
    uint32_t given = 0;
    for (uint32_t i = 0; i <= index; ++i)
        given += m_ready[i].size;
    m_ready.erase(m_ready.begin(), m_ready.begin() + ptrdiff_t(index) + 1);
    m_freeSpace.fetch_add(int32_t(given));
    // Jobs and unreleased chunks count together: 150 jobs and 30 ready chunks leave room for 20
    // more. The inner min keeps the subtraction from wrapping when GetChunk has queued beyond the
    // limit.
    uint32_t n = kMaxChunksAhead - std::min<uint32_t>(kMaxChunksAhead, uint32_t(m_jobs.size() + m_ready.size()));
    // Without looping, no job goes past the last frame: with 1000 frames and m_nextChunk at 990,
    // at most 10 are added.
    if (!m_loop)
        n = std::min(n, GetTotalFrames() > m_nextChunk ? GetTotalFrames() - m_nextChunk : 0u);
    ScheduleJobs(n);
}

void CAviReader::Close()
{
    // All jobs are flagged before the first wait, so that one sleeping for ring space gives up and
    // those behind it end without reading.
    for (auto& job : m_jobs)
        job->cancel.store(1);
    for (auto& job : m_jobs)
        while (job->GetStatus() != EJS_DONE && job->GetStatus() != EJS_FAILED)
            QNSys::Sleep(kPollMilliseconds);
    // Only now may the jobs, the file and the ring go, since a running job uses all three. The
    // read buffer and the headers stay.
    m_jobs.clear();
    m_ready.clear();
    if (m_file)
        m_file->Close();
    m_file = FileReaderPtr();
    m_ring.reset();
    m_ringSize = 0;
    m_nextChunk = 0;
}
