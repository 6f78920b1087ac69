// The command and release streams: every id played as its table says, the
// order of the two streams, what a damaged chunk does, and writers on
// several threads.
#include "RendererFixture.h"

#include "render/RenderCommands.h"
#include "support/RecordingMessageSink.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>

namespace
{
// Copies each argument's object bytes one after another, in argument order and without padding, so
// the argument types alone fix the layout. Pack(uint16_t(5), uint16_t(6)) gives 4 bytes,
// Pack(handle, 8u) with a 16-bit handle gives 6. Write the width out at the call: a plain int
// would add four bytes.
template <typename... T>
std::vector<uint8_t> Pack(T... values)
{
    std::vector<uint8_t> bytes;
    (
        [&bytes](auto value) {
            const auto* raw = reinterpret_cast<const uint8_t*>(&value);
            bytes.insert(bytes.end(), raw, raw + sizeof(value));
        }(values),
        ...);
    return bytes;
}

class CRecordingVideo : public IRenderVideoPlayer
{
public:
    void RegisterInstance(uint32_t id, uint64_t instance) override { Add("register", id, float(instance)); }
    void DeleteInstance(uint32_t id) override { Add("delete", id, 0); }
    // Index 283 needs at least 284 bytes behind the pointer. The play row sends 288, which leaves
    // exactly 284 after the four-byte id.
    void PlayInstance(uint32_t id, const uint8_t* request) override { Add("play", id, float(request[283])); }
    void StopInstance(uint32_t id, float fade) override { Add("stop", id, fade); }
    void PauseInstance(uint32_t id) override { Add("pause", id, 0); }
    void ResumeInstance(uint32_t id) override { Add("resume", id, 0); }
    void SeekInstance(uint32_t id, float seconds) override { Add("seek", id, seconds); }
    void SetInstanceOpacity(uint32_t id, float opacity) override { Add("opacity", id, opacity); }
    void FrameFlip() override { ++flips; }

    std::vector<std::string> calls;
    int flips = 0;

private:
    // Flattens a call into "name id value" so a check is one string comparison. The value is cut
    // to an integer, and a 64-bit instance has already passed through float, so use small whole
    // numbers: 77 survives, 2.5 would be recorded as 2.
    void Add(const char* name, uint32_t id, float value)
    {
        calls.push_back(std::string(name) + " " + std::to_string(id) + " " + std::to_string(int(value)));
    }
};

class RenderStreams : public RendererTest
{
public:
    // The player is in place before a test body calls Make(). One recorder serves every renderer a
    // test makes, so its calls pile up and checks look at calls.back().
    RenderStreams() { video = &recordingVideo; }

    // Waits until the streaming thread has finished n loads, then lets a
    // frame deliver them.
    void DeliverLoads(uint32_t n)
    {
        // The deadline keeps a stuck load from hanging the run. Running out of time reports
        // nothing here, and the frame is played either way. n is the total to reach, not a number
        // of further loads.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (renderer->GetAsyncIO().GetLoadsDone() < n && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Frame();
    }

    CRecordingVideo recordingVideo;
};

// One row of the command table. payload runs before the command is sent and may queue commands of
// its own; check runs after the frame that played it.
struct SCommandCase
{
    const char* name;
    uint32_t id;
    // Prepares records; returns the payload.
    std::function<std::vector<uint8_t>(CRenderer&)> payload;
    std::function<void(RenderStreams&, CRenderer&)> check;
};
} // namespace

TEST_F(RenderStreams, EveryCommandAndReleaseIdPlaysItsEffect)
{
    // Static, so the captureless lambdas can name it: payload stores the handle its check reads
    // back. Rows run one at a time, and each row that uses it assigns it first.
    static uint16_t handle = 0;
    static CTestResource resource("a\\picture.dds");
    const std::vector<SCommandCase> cases = {
        {"texture load", RC_TEXTURE_LOAD,
         [](CRenderer& r) {
             // A remapped texture asks for nothing by itself.
             handle = r.PrepareTexture(resource, String("a\\picture.dds"), kTextureLoadFromFile, 1, String());
             return Pack(handle);
         },
         [](RenderStreams& t, CRenderer& r) {
             // The command only marks the texture as requested; the load itself ends on another
             // thread, so it is waited for before the row's renderer is shut down.
             EXPECT_EQ(r.FindTexture(handle)->requested.load(), 1u);
             t.DeliverLoads(1);
         }},
        {"constant buffer", RC_CONSTANT_BUFFER_CREATE,
         [](CRenderer& r) {
             handle = r.CreateConstantBuffer(16);   // itself a command 3 of 16 bytes
             // Six bytes: the 16-bit handle, then the new size. It plays after the 16-byte
             // creation queued above it, so finding 32 shows that the later command replaced the
             // size.
             return Pack(handle, uint32_t(32));
         },
         [](RenderStreams&, CRenderer& r) {
             EXPECT_TRUE(r.FindConstantBuffer(handle)->buffer);
             EXPECT_EQ(r.FindConstantBuffer(handle)->size, 32u);
         }},
        {"debug marker", RC_DEBUG_MARKER, [](CRenderer&) { return std::vector<uint8_t>(1032, 'x'); },
         [](RenderStreams&, CRenderer&) {}},
        {"screenshot request", RC_SCREENSHOT,
         [](CRenderer&) { return Pack(512u, 256u, 1u, 0u, 7u, 8u, 9u); },
         [](RenderStreams&, CRenderer& r) {
             // The job took it (the picture itself comes with the screenshots).
             EXPECT_FALSE(r.HasPendingScreenshot());
             // First and last of the seven 32-bit words, so a request copied short would show.
             EXPECT_EQ(r.GetScreenshotRequest()[0], 512u);
             EXPECT_EQ(r.GetScreenshotRequest()[6], 9u);
         }},
        {"stereo", RC_STEREO, [](CRenderer&) { return Pack(1u, 5u); }, [](RenderStreams&, CRenderer&) {}},
        {"screenshot view", RC_SCREENSHOT_VIEW, [](CRenderer&) { return std::vector<uint8_t>(112, 0x5A); },
         [](RenderStreams&, CRenderer& r) { EXPECT_EQ(r.GetScreenshotView()[111], 0x5A); }},
        {"video register", RC_VIDEO_REGISTER, [](CRenderer&) { return Pack(3u, uint64_t(77)); },
         [](RenderStreams& t, CRenderer&) { EXPECT_EQ(t.recordingVideo.calls.back(), "register 3 77"); }},
        {"video delete", RC_VIDEO_DELETE, [](CRenderer&) { return Pack(3u); },
         [](RenderStreams& t, CRenderer&) { EXPECT_EQ(t.recordingVideo.calls.back(), "delete 3 0"); }},
        {"video play", RC_VIDEO_PLAY,
         [](CRenderer&) {
             // The id, then 284 bytes of 9 as the request; the recorder reports the last of them.
             std::vector<uint8_t> bytes = Pack(4u);
             bytes.resize(288, 9);
             return bytes;
         },
         [](RenderStreams& t, CRenderer&) { EXPECT_EQ(t.recordingVideo.calls.back(), "play 4 9"); }},
        {"video stop", RC_VIDEO_STOP, [](CRenderer&) { return Pack(4u, 2.0f); },
         [](RenderStreams& t, CRenderer&) { EXPECT_EQ(t.recordingVideo.calls.back(), "stop 4 2"); }},
        {"video pause", RC_VIDEO_PAUSE, [](CRenderer&) { return Pack(4u); },
         [](RenderStreams& t, CRenderer&) { EXPECT_EQ(t.recordingVideo.calls.back(), "pause 4 0"); }},
        {"video resume", RC_VIDEO_RESUME, [](CRenderer&) { return Pack(4u); },
         [](RenderStreams& t, CRenderer&) { EXPECT_EQ(t.recordingVideo.calls.back(), "resume 4 0"); }},
        {"video seek", RC_VIDEO_SEEK, [](CRenderer&) { return Pack(4u, 3.0f); },
         [](RenderStreams& t, CRenderer&) { EXPECT_EQ(t.recordingVideo.calls.back(), "seek 4 3"); }},
        {"video opacity", RC_VIDEO_OPACITY, [](CRenderer&) { return Pack(4u, 1.0f); },
         [](RenderStreams& t, CRenderer&) { EXPECT_EQ(t.recordingVideo.calls.back(), "opacity 4 1"); }},
        {"texture remap", RC_TEXTURE_REMAP, [](CRenderer&) { return Pack(uint16_t(5), uint16_t(6)); },
         [](RenderStreams&, CRenderer& r) {
             // A failed ASSERT returns from this lambda only, so the loop still shuts the renderer
             // down and goes on with the next row.
             ASSERT_EQ(r.GetRemapTable().Count(), 1u);
             EXPECT_EQ(r.GetRemapTable()[0].second, 6u);
         }},
        {"constant data", RC_CONSTANT_DATA,
         [](CRenderer& r) {
             handle = r.CreateConstantBuffer(8);
             // Handle, byte count, then the eight data bytes the count announces.
             return Pack(handle, 8u, uint64_t(0x1122334455667788ull));
         },
         [](RenderStreams& t, CRenderer& r) {
             const std::vector<uint8_t> bytes = t.BufferBytes(r.FindConstantBuffer(handle)->buffer);
             ASSERT_EQ(bytes.size(), 16u) << "whole registers";
             // The value lies lowest byte first, so 0x88 is at offset 0 and 0x11 at offset 7. The
             // buffer asked for 8 bytes but holds 16, and only the first half is written.
             EXPECT_EQ(bytes[0], 0x88);
             EXPECT_EQ(bytes[7], 0x11);
         }},
        {"anisotropy", RC_ANISOTROPY, [](CRenderer&) { return std::vector<uint8_t>(); },
         [](RenderStreams& t, CRenderer&) { EXPECT_EQ(t.LastFrame().Count("CreateSamplerState"), 10u); }},
        {"gamma", RC_GAMMA, [](CRenderer&) { return Pack(0.5f); },
         [](RenderStreams&, CRenderer& r) { EXPECT_FLOAT_EQ(r.GetInverseGamma(), 2.0f); }},
    };
    // A new command id without a row fails here. Only the number of rows is compared, so two rows
    // with the same id would go unnoticed.
    ASSERT_EQ(cases.size() + 1, size_t(kRenderCommandCount));   // command 6 is never sent: read here all the same
    for (const SCommandCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        // A fresh renderer for each row keeps state from leaking between them; the remap row, for
        // one, expects exactly one entry in the table.
        CRenderer& r = Make();
        StartLog();
        // Must come before SendCommand: a payload that creates a buffer queues that creation,
        // which has to stand ahead of the row's own command in the stream.
        const std::vector<uint8_t> payload = row.payload(r);
        r.SendCommand(row.id, payload.data(), uint32_t(payload.size()));
        Frame();
        row.check(*this, r);
        renderer->Shutdown();
        renderer.reset();
    }
}

// Releases one record of each of four kinds and looks at it on both sides of the frame that plays
// the releases.
TEST_F(RenderStreams, ReleasesFreeTheirRecordsAfterTheFrameDrew)
{
    CRenderer& r = Make();
    CTestResource texture("tex");
    CTestResource shader("shader");
    CTestResource mesh("mesh");
    const uint16_t t = r.PrepareTexture(texture, String("a\\tex.dds"), kTextureLoadFromFile, 0, String());
    const uint8_t code[4] = {1, 2, 3, 4};
    const uint16_t s = r.CreateShaderProgram(shader, SShaderProgramCode{4, 4, code, code});
    const uint16_t g = r.PrepareStreamedGeometry(mesh, String("a\\mesh.qnm"), 0, 4, 6);
    const uint16_t c = r.CreateConstantBuffer(16);
    // Plays the creations on their own, so the releases below fall into a later frame.
    Frame();
    r.QueueTextureRelease(t);
    r.ReleaseShaderProgram(s);
    r.ReleaseGeometryBuffer(g);
    r.ReleaseConstantBuffer(c);
    int32_t counters[3];
    r.GetStreamingCounters(counters);
    // Four releases are queued but the counter reads 2, because the shader and the constant buffer
    // do not take part in it.
    EXPECT_EQ(counters[1], 2) << "texture and geometry releases are counted until played";
    EXPECT_EQ(r.FindShader(s)->allocated.load(), 1u) << "queued releases wait for the frame";
    Frame();
    // A handle can still be looked up after its release: the record stays, with allocated back at
    // 0 and its device objects let go.
    EXPECT_EQ(r.FindTexture(t)->allocated.load(), 0u);
    EXPECT_EQ(r.FindShader(s)->allocated.load(), 0u);
    EXPECT_FALSE(r.FindShader(s)->vertexShader);
    EXPECT_EQ(r.FindGeometry(g)->allocated.load(), 0u);
    EXPECT_EQ(r.FindConstantBuffer(c)->allocated.load(), 0u);
    EXPECT_FALSE(r.FindConstantBuffer(c)->buffer);
    r.GetStreamingCounters(counters);
    EXPECT_EQ(counters[1], 0);
}

TEST_F(RenderStreams, ALoadAndItsReleaseInOneFrameLeaveTheLoadCounterAsItWas)
{
    CRenderer& r = Make();
    r.GetAsyncIO().Pause();   // the request stays queued until the release cancels it
    int32_t before[3];
    // Taken before PrepareTexture, so the comparison below covers both the load's count and its
    // cancellation, whatever the counter started at.
    r.GetStreamingCounters(before);
    CTestResource texture("tex");
    const uint16_t t = r.PrepareTexture(texture, String("a\\tex.dds"), kTextureLoadFromFile, 0, String());
    // Queued before any Frame, so the load and its release are played by the same one.
    r.QueueTextureRelease(t);
    Frame();
    int32_t after[3];
    r.GetStreamingCounters(after);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(r.GetAsyncIO().GetPendingTextureCount(), 0u);
    r.GetAsyncIO().Resume();
}

TEST_F(RenderStreams, DamagedChunksNeverDesynchroniseTheStream)
{
    CRenderer& r = Make();
    const uint16_t buffer = r.CreateConstantBuffer(4);
    // Plays the buffer's creation first, so the record and its size are known when the oversized
    // data arrives.
    Frame();
    StartLog();
    // An unknown id with a payload, a command 19 too short for its float,
    // a command 17 announcing more than the buffer holds and more than it
    // carries, a size-0 command: each is skipped or cut, and the chunk
    // after each still plays.
    r.SendCommand(99, "abcdef", 6);
    // Two bytes where the float needs four.
    r.SendCommand(RC_GAMMA, "xy", 2);
    // Announces 1000 bytes but carries 8, for a buffer of 4. Only 0xAABBCCDD may arrive; 0xEE has
    // to be cut off.
    const std::vector<uint8_t> oversized = Pack(buffer, 1000u, 0xAABBCCDDu, 0xEEu);
    r.SendCommand(RC_CONSTANT_DATA, oversized.data(), uint32_t(oversized.size()));
    const uint32_t before = r.GetMainFrame().commands.GetWritePosition();
    r.SendCommand(RC_ANISOTROPY, nullptr, 0);
    EXPECT_EQ(r.GetMainFrame().commands.GetWritePosition() - before, 8u) << "a size-0 command is its header";
    // The sound command at the end: 1 / 0.25 gives the 4.0 below only if the reader found every
    // chunk boundary before it.
    r.QueueGammaChange(0.25f);
    Frame();
    EXPECT_FLOAT_EQ(r.GetInverseGamma(), 4.0f);
    std::vector<uint8_t> bytes = BufferBytes(r.FindConstantBuffer(buffer)->buffer);
    ASSERT_EQ(bytes.size(), 16u);
    // The buffer is one whole 16-byte register. Its first 8 bytes show the four that were copied
    // and the four after them still zero.
    bytes.resize(8);
    EXPECT_EQ(bytes, Pack(0xAABBCCDDu, 0u)) << "min(n, buffer size) bytes are copied";
    EXPECT_EQ(LastFrame().Count("CreateSamplerState"), 10u);
}

// The rows fix the limits at 0.1 and 2.0: 0.05 is raised to 0.1 and inverts to 10, 3.0 is lowered
// to 2.0 and inverts to 0.5. NaN fails every comparison, so a clamp has to be written such that it
// lands on the lower limit, as the fourth row expects.
TEST_F(RenderStreams, GammaIsClampedBeforeItsInverse)
{
    CRenderer& r = Make();
    const struct
    {
        float gamma;
        float inverse;
    } cases[] = {{0.05f, 10.0f}, {3.0f, 0.5f}, {1.0f, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 10.0f},
                 {-4.0f, 10.0f}};
    for (const auto& row : cases)
    {
        r.QueueGammaChange(row.gamma);
        Frame();
        EXPECT_FLOAT_EQ(r.GetInverseGamma(), row.inverse) << row.gamma;
    }
}

// Sends 5 to 6, 5 to 7 and 8 to 9 in one frame. The second overwrites the first in its place, so
// two entries remain, in order of first appearance.
TEST_F(RenderStreams, RemapReplacesAKnownHandleAndAppendsANewOne)
{
    CRenderer& r = Make();
    for (const auto& [texture, replacement] : {std::pair{5, 6}, std::pair{5, 7}, std::pair{8, 9}})
    {
        // The pairs deduce to int; without the casts the payload would be 8 bytes and the 4 sent
        // would hold only the texture number.
        const std::vector<uint8_t> payload = Pack(uint16_t(texture), uint16_t(replacement));
        r.SendCommand(RC_TEXTURE_REMAP, payload.data(), 4);
    }
    Frame();
    ASSERT_EQ(r.GetRemapTable().Count(), 2u);
    EXPECT_EQ(r.GetRemapTable()[0], (std::pair<uint16_t, uint16_t>(5, 7)));
    EXPECT_EQ(r.GetRemapTable()[1], (std::pair<uint16_t, uint16_t>(8, 9)));
}

TEST_F(RenderStreams, AStreamGrowsOnceAndKeepsItsCapacity)
{
    CRenderer& r = Make();
    // With its 8-byte header the chunk takes 70000 bytes, and the next power of two above that is
    // 131072.
    std::vector<uint8_t> big(70000 - 8, 1);
    // An id beyond the known commands: the chunk takes up room in the stream but is skipped when
    // played.
    r.SendCommand(RC_DEBUG_MARKER + 100, big.data(), uint32_t(big.size()));
    EXPECT_EQ(r.GetMainFrame().commands.GetCapacity(), 131072u);
    SRenderFrameData& grown = r.GetMainFrame();
    Frame();
    Frame();
    // After two frames the same frame data is the main one again, which is what lets its stream be
    // inspected a second time.
    EXPECT_EQ(&r.GetMainFrame(), &grown);
    EXPECT_EQ(grown.commands.GetCapacity(), 131072u);
    // Playing rewinds the write position but keeps the memory, so another frame of this size need
    // not grow the stream.
    EXPECT_EQ(grown.commands.GetWritePosition(), 0u);
}

// Four writers append to both streams at once. Sizes are checked before the frame, contents after
// it, since a torn chunk could leave the byte total right.
TEST_F(RenderStreams, WritersOnSeveralThreadsNeverInterleaveChunks)
{
    CRenderer& r = Make();
    constexpr int kThreads = 4;
    constexpr int kChunks = 500;
    std::vector<std::thread> writers;
    for (int w = 0; w < kThreads; ++w)
        writers.emplace_back([&r, w] {
            for (int i = 0; i < kChunks; ++i)
            {
                // Each writer has its own key, 1000 to 1003, so the order between threads does not
                // matter: its own last value, 499, must be the one that stays.
                const std::vector<uint8_t> payload = Pack(uint16_t(1000 + w), uint16_t(i));
                r.SendCommand(RC_TEXTURE_REMAP, payload.data(), 4);
                r.QueueShaderRelease(0);
            }
        });
    // The positions may be read and the frame played only once no writer is left running.
    for (std::thread& writer : writers)
        writer.join();
    CChunkStream& commands = r.GetMainFrame().commands;
    CChunkStream& releases = r.GetMainFrame().releases;
    // 2000 chunks of an 8-byte header and 4 bytes of payload make 24000. A release carries just a
    // 16-bit handle, so 10 bytes each and 20000 in all, with no padding between chunks.
    EXPECT_EQ(commands.GetWritePosition(), uint32_t(kThreads * kChunks * 12));
    EXPECT_EQ(releases.GetWritePosition(), uint32_t(kThreads * kChunks * 10));
    Frame();
    // Each writer's last pair won: every chunk was read whole.
    ASSERT_EQ(r.GetRemapTable().Count(), uint32_t(kThreads));
    for (const auto& entry : r.GetRemapTable())
        EXPECT_EQ(entry.second, kChunks - 1);
}
