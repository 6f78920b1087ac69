// The AVI segment reader: which layouts open, the read-ahead into the ring
// (chunks in order with their bytes, split at the ring's end, loops, no job
// past the end), the chunk larger than the ring, and Close while a job waits.
// libavformat reads the writer's files as an outside check of both.
#include "VideoTestClips.h"

#include "media/AviReader.h"
#include "support/RecordingMessageSink.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace
{
// Reads chunks from..count - 1 of the open reader in order (releasing each), checking
// its bytes; the number of wrapped chunks met.
uint32_t ReadAll(CAviReader& reader, const std::vector<std::vector<uint8_t>>& chunks, uint32_t count,
                 uint32_t from = 0)
{
    // Counted so that a caller can prove its clip really went round the ring.
    uint32_t wrapped = 0;
    for (uint32_t n = from; n < count; ++n)
    {
        SAviChunk chunk;
        uint32_t index = 0;
        if (!reader.GetChunk(n, true, chunk, index))
        {
            ADD_FAILURE() << "chunk " << n << " missing";
            return wrapped;
        }
        // Chunk numbers keep rising when a clip loops, so the expected bytes are found by
        // remainder: chunk 7 of a clip of 5 is chunk 2 again.
        const std::vector<uint8_t>& expected = chunks[n % chunks.size()];
        // firstPart bytes lie at the chunk's own place; for a wrapped chunk the remaining size -
        // firstPart bytes lie at the start of the ring. Both parts are copied out before the
        // release gives their space back.
        std::vector<uint8_t> bytes(chunk.data, chunk.data + chunk.firstPart);
        if (chunk.wrapped)
        {
            ++wrapped;
            bytes.insert(bytes.end(), reader.GetRing(), reader.GetRing() + (chunk.size - chunk.firstPart));
        }
        EXPECT_EQ(chunk.number, n);
        EXPECT_EQ(bytes, expected) << "chunk " << n;
        reader.ReleaseChunk(chunk, index);
    }
    return wrapped;
}

struct SLayoutCase
{
    const char* name;
    moviegen::SAviLayout layout;
    bool opens;
};

// Starts from the default layout and changes one thing, so each case differs from the plain file
// in a single point. The lambdas capture nothing and therefore convert to this function pointer.
moviegen::SAviLayout With(void (*change)(moviegen::SAviLayout&))
{
    moviegen::SAviLayout layout;
    change(layout);
    return layout;
}
} // namespace

class AviReaderTest : public VideoClipTest
{
};

TEST_F(AviReaderTest, LayoutsOpenOrAreRefusedWithOneMessage)
{
    // Headers longer than needed open and shorter ones are refused, as with 64 and 48 bytes for
    // the main header. The JUNK chunk may be absent, but another code in its place is refused. An
    // audio stream is accepted only behind the video.
    const SLayoutCase cases[] = {
        {"plain", {}, true},
        {"no INFO list", With([](auto& l) { l.info = false; }), false},
        {"no JUNK", With([](auto& l) { l.junk = false; }), true},
        {"another chunk for JUNK", With([](auto& l) { l.junkCode = "PADS"; }), false},
        {"audio before video", With([](auto& l) { l.audioStream = 1; }), false},
        {"audio after video", With([](auto& l) { l.audioStream = 2; }), true},
        {"long main header", With([](auto& l) { l.mainHeaderBytes = 64; }), true},
        {"short main header", With([](auto& l) { l.mainHeaderBytes = 48; }), false},
        {"long stream header", With([](auto& l) { l.streamHeaderBytes = 64; }), true},
        {"short stream header", With([](auto& l) { l.streamHeaderBytes = 52; }), false},
        {"long format", With([](auto& l) { l.formatBytes = 44; }), true},
        {"short format", With([](auto& l) { l.formatBytes = 36; }), false},
        {"0 frames", With([](auto& l) { l.totalFrames = 0; }), false},
        {"empty movi", With([](auto& l) { l.emptyMovi = true; }), false},
        {"no frame rate", With([](auto& l) { l.rate = 0; }), false},
    };
    const auto chunks = NumberedChunks(12, 50);
    for (const SLayoutCase& c : cases)
    {
        const std::string path = std::string("layout/") + c.name + ".avi";
        AddAvi(path, chunks, c.layout);
        // A new sink for each case, made before the reader, so the count below covers this one
        // Open: no line on success, exactly one on refusal.
        CRecordingMessageSink sink;
        CAviReader reader(files, thread);
        EXPECT_EQ(reader.Open(String(path.c_str()), false), c.opens) << c.name;
        EXPECT_EQ(sink.lines.size(), c.opens ? 0u : 1u) << c.name;
        if (c.opens)
        {
            EXPECT_EQ(reader.GetTotalFrames(), 12u) << c.name;
            // Opening is not enough: a layout that shifts the offsets would show up here as wrong
            // bytes.
            ReadAll(reader, chunks, 12);
        }
    }
    CRecordingMessageSink sink;
    CAviReader reader(files, thread);
    EXPECT_FALSE(reader.Open(String("layout/missing.avi"), false));
    EXPECT_EQ(sink.lines.size(), 1u);
}

TEST_F(AviReaderTest, ReadsAheadInOrderAndSplitsChunksAtTheRingsEnd)
{
    // More bytes than the ring of 300 average chunks: the write position
    // goes round, and chunks that do not fit before the end are split.
    const auto chunks = NumberedChunks(700, 997);
    AddAvi("clip.avi", chunks);
    CAviReader reader(files, thread);
    ASSERT_TRUE(reader.Open(String("clip.avi"), false));
    SAviChunk first;
    uint32_t index = 0;
    ASSERT_TRUE(reader.GetChunk(0, true, first, index));
    reader.ReleaseChunk(first, index);
    // The release filled the read-ahead to 200 chunks.
    EXPECT_EQ(reader.GetNextChunk(), 201u);
    // Starts at 1 because chunk 0 has already been released above.
    EXPECT_GT(ReadAll(reader, chunks, 700, 1), 0u) << "some chunk wrapped round the ring";
}

TEST_F(AviReaderTest, LoopingStartsAgainAtTheFirstChunkAndEndingSchedulesNothingPastTheEnd)
{
    const auto chunks = NumberedChunks(5, 40);
    AddAvi("loop.avi", chunks);
    {
        CAviReader reader(files, thread);
        ASSERT_TRUE(reader.Open(String("loop.avi"), true));
        // 23 chunks of a clip of 5 are four full rounds and three more, so the jump back to the
        // start is crossed four times.
        ReadAll(reader, chunks, 23);
    }
    CAviReader reader(files, thread);
    ASSERT_TRUE(reader.Open(String("loop.avi"), false));
    ReadAll(reader, chunks, 5);
    EXPECT_EQ(reader.GetNextChunk(), 5u);
    SAviChunk chunk;
    uint32_t index = 0;
    // Past the last chunk of a clip that does not loop the reader answers false at once, and no
    // job may be left behind.
    EXPECT_FALSE(reader.GetChunk(5, true, chunk, index));
    EXPECT_EQ(reader.GetPendingJobs(), 0u);
}

TEST_F(AviReaderTest, AChunkLargerThanTheRingFailsAtOnce)
{
    // A frame count far above the chunks makes the average, and the ring,
    // smaller than the first chunk.
    moviegen::SAviLayout layout;
    layout.totalFrames = 100000;
    AddAvi("big.avi", NumberedChunks({5000, 10, 10}), layout);
    CAviReader reader(files, thread);
    ASSERT_TRUE(reader.Open(String("big.avi"), false));
    // Checks the premise: if the ring could hold the 5000 bytes, the rest would prove nothing.
    ASSERT_LT(reader.GetRingSize(), 5000u);
    SAviChunk chunk;
    uint32_t index = 0;
    ASSERT_TRUE(reader.GetChunk(0, true, chunk, index));
    // A failed read is still delivered as a chunk, with size 0, so a waiting caller gets an
    // answer. The free space below shows that it holds no part of the ring.
    EXPECT_EQ(chunk.size, 0u);
    EXPECT_EQ(reader.GetFreeSpace(), reader.GetRingSize());
}

TEST_F(AviReaderTest, CloseCancelsAJobWaitingForRingSpace)
{
    // The first 200 chunks are twice the average: they cannot all fit.
    std::vector<uint32_t> sizes(400, 20);
    for (uint32_t i = 0; i < 200; ++i)
        sizes[i] = 4000;
    // The average is (200 * 4000 + 200 * 20) / 400 = 2010 bytes, so a ring of 300 averages holds
    // about 603000, while the first 200 chunks need 800000. The read-ahead must stall after
    // roughly 150 of them.
    AddAvi("wait.avi", NumberedChunks(sizes));
    CAviReader reader(files, thread);
    ASSERT_TRUE(reader.Open(String("wait.avi"), false));
    SAviChunk chunk;
    uint32_t index = 0;
    ASSERT_TRUE(reader.GetChunk(0, true, chunk, index));
    reader.ReleaseChunk(chunk, index);
    // Wait until the reads stall on the full ring.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Less than 4000 bytes free means that the next large chunk cannot be placed. The deadline
    // turns a stall that never comes into a failure instead of an endless loop.
    while (reader.GetFreeSpace() >= 4000 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_LT(reader.GetFreeSpace(), 4000u);
    const auto start = std::chrono::steady_clock::now();
    reader.Close();
    // Nobody releases chunks any more, so a Close that waited for the stalled job to find space
    // would not return.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(reader.IsOpen());
}

TEST_F(AviReaderTest, JobsQueuedAfterTheThreadStoppedFailInsteadOfHanging)
{
    AddAvi("stopped.avi", NumberedChunks(3, 10));
    CAviReader reader(files, thread);
    ASSERT_TRUE(reader.Open(String("stopped.avi"), false));
    // Stopped after Open and before the first GetChunk, which must then come back with the empty
    // chunk of a failed read instead of waiting for a thread that is gone.
    thread.Shutdown();
    SAviChunk chunk;
    uint32_t index = 0;
    EXPECT_TRUE(reader.GetChunk(0, true, chunk, index));
    EXPECT_EQ(chunk.size, 0u);
}

TEST(AviWriterOutsideCheck, LibavformatReadsOneH264StreamWithAPacketPerChunk)
{
    const auto chunks = EncodeClip(64, 48, 10, 0);
    // The process id keeps test runs at the same time from writing to one file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("corv-avi-" + std::to_string(::getpid()) + ".avi")).string();
    ASSERT_TRUE(moviegen::SaveFile(path, moviegen::WriteAvi(chunks, 64, 48, {})));
    AVFormatContext* format = nullptr;
    ASSERT_EQ(avformat_open_input(&format, path.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(format, nullptr), 0);
    ASSERT_EQ(format->nb_streams, 1u);
    const AVStream* stream = format->streams[0];
    EXPECT_EQ(stream->codecpar->codec_id, AV_CODEC_ID_H264);
    EXPECT_EQ(stream->nb_frames, 10);
    EXPECT_EQ(stream->codecpar->width, 64);
    AVPacket* packet = av_packet_alloc();
    size_t read = 0;
    while (av_read_frame(format, packet) == 0)
    {
        // Guards the index should libavformat give more packets than chunks; the count after the
        // loop then reports the difference.
        if (read < chunks.size())
        {
            EXPECT_EQ(std::vector<uint8_t>(packet->data, packet->data + packet->size), chunks[read]) << read;
        }
        ++read;
        // av_read_frame hands over a reference with each packet, which has to be dropped before
        // the packet is used again.
        av_packet_unref(packet);
    }
    EXPECT_EQ(read, chunks.size());
    av_packet_free(&packet);
    avformat_close_input(&format);
    std::remove(path.c_str());
}
