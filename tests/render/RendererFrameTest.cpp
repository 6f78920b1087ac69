// Frame submission and the render job: the job's steps, flushing, display
// requests and re-activation at the submission, the frame clocks, jobs that
// never overlap and frames that allocate nothing once warm.
#include "RendererFixture.h"

#include "app/JobManager.h"
#include "render/DynamicVertexPool.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>


// Follows one constant buffer through a frame: its update is played ahead of the drawing, and its
// release, queued in the same frame, only after the Present.
TEST_F(RendererTest, TheRenderJobPlaysCommandsThenDrawsPresentsAndReleases)
{
    CRenderer& r = Make();
    const uint16_t buffer = r.CreateConstantBuffer(16);
    // This frame runs before the log is on, so its calls stay out of the order checked below.
    Frame();
    StartLog();
    // The buffer's id with its low byte first, then the count 4 in four bytes, then the four data
    // bytes: 2 + 4 + 4 = 10.
    const uint8_t bytes[6 + 4] = {uint8_t(buffer), uint8_t(buffer >> 8), 4, 0, 0, 0, 1, 2, 3, 4};
    r.SendCommand(17, bytes, sizeof(bytes));
    r.ReleaseConstantBuffer(buffer);
    Frame();
    // Keeps only the named operations in the order they were made, so other calls between them do
    // not disturb the comparison.
    const std::vector<std::string> order = LastFrame().Operations({"Map", "ClearState", "PSSetSamplers", "Present"});
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), "Map") << "commands play first";
    EXPECT_EQ(order[1], "ClearState") << "then the frame begins";
    EXPECT_EQ(order.back(), "Present");
    EXPECT_EQ(LastFrame().Count("PSSetSamplers"), 10u);
    // The release played after the Present, in the same job.
    EXPECT_EQ(r.FindConstantBuffer(buffer)->allocated.load(), 0u);
    EXPECT_EQ(r.GetRenderedFrames(), 2u);
}

TEST_F(RendererTest, FlushFramePlaysBothStreamsWithoutDrawingAndStopsStreaming)
{
    CRenderer& r = Make();
    const uint16_t buffer = r.CreateConstantBuffer(16);
    StartLog();
    r.ReleaseConstantBuffer(buffer);
    const uint64_t presented = gpu.backend.GetFramesPresented();
    // With true the submission plays the queued commands and releases but neither draws nor
    // presents, and the streaming thread is stopped. The frame count stays at 0.
    r.FlushFrame(true);
    EXPECT_EQ(gpu.backend.GetFramesPresented(), presented);
    // Calls reads the log of the frame still open, because without a Present no frame was
    // completed for LastFrame to return.
    EXPECT_EQ(Calls().Count("ClearState"), 0u) << "no frame was begun";
    EXPECT_EQ(r.FindConstantBuffer(buffer)->allocated.load(), 0u) << "the release played";
    EXPECT_EQ(r.GetRenderedFrames(), 0u);
    EXPECT_FALSE(r.GetAsyncIO().IsRunning());
    // The next frames draw again.
    Frame();
    Frame();
    EXPECT_EQ(r.GetRenderedFrames(), 2u);
}

TEST_F(RendererTest, ADisplayRequestTakesEffectAtItsOwnSubmission)
{
    CRenderer& r = Make();
    Frame();
    r.RequestDisplayChange(1);
    // Two requests before one submission make a single change: the request is a state that the
    // submission takes up, not a queue.
    r.RequestDisplayChange(1);
    const uint64_t drawn = r.GetRenderedFrames();
    Frame();
    EXPECT_EQ(r.GetDisplayChanges(false), 1u);
    EXPECT_EQ(r.GetFramesSinceDisplayChange(), 1u) << "the frame drawn is the first after the change";
    EXPECT_EQ(r.GetRenderedFrames(), drawn + 1);
    // A further frame without a request shows that the change is not carried out again.
    Frame();
    EXPECT_EQ(r.GetDisplayChanges(false), 1u) << "the flip cleared the request";
}

TEST_F(RendererTest, ReactivationWithAFailingSwapChainFallsBackToAWindow)
{
    r_fullscreen.SetInt(1);
    CRenderer& r = Make();
    ASSERT_TRUE(r.IsFullScreen());
    Frame();
    // Set after Make, so the full-screen start-up succeeds and the failure meets the swap chain
    // made for the re-activation.
    gpu.backend.Failures().swapChain = 1;
    r.RequestReactivation();
    Frame();
    EXPECT_EQ(r_fullscreen.GetInt(), 0);
    EXPECT_FALSE(r.IsFullScreen());
    EXPECT_TRUE(device.HasSwapChain()) << "the second try made a windowed one";
    EXPECT_TRUE(r.GetRenderTarget(2).texture);
    // A windowed renderer ignores the flag.
    r.RequestReactivation();
    // With the log emptied, a single window call in the next frame would show that the flag had
    // been acted on.
    window.ClearLog();
    Frame();
    EXPECT_TRUE(window.Log().empty());
}

TEST_F(RendererTest, TheFrameTakesRealOrGameTimes)
{
    CRenderer& r = Make();
    // The first pair is the game's time and step, the second the real ones. With realTime the
    // frame carries the second pair in both places: 50 and 0.016 replace 10 and 0.02.
    const float times[4] = {10.0f, 0.02f, 50.0f, 0.016f};
    std::copy(times, times + 4, host.times);
    for (bool realTime : {false, true})
    {
        Frame(realTime);
        // Without a job manager the frame is complete when Frame returns, and the flip has made
        // the submitted block the render frame.
        const float* frame = r.GetRenderFrame().frameTimes;
        EXPECT_FLOAT_EQ(frame[0], realTime ? 50.0f : 10.0f);
        EXPECT_FLOAT_EQ(frame[1], realTime ? 0.016f : 0.02f);
        EXPECT_FLOAT_EQ(frame[2], 50.0f);
        EXPECT_FLOAT_EQ(frame[3], 0.016f);
    }
}

TEST_F(RendererTest, WithoutTheWeaponTheFrameDropsPassBitZero)
{
    CRenderer& r = Make();
    for (int weapon : {1, 0})
    {
        r_draw_weapon.SetInt(weapon);
        Frame();
        // Only bit 0 differs: 0xFFFF with the weapon and 0xFFFE without it.
        EXPECT_EQ(r.GetLastPassMask(), weapon != 0 ? 0xFFFFu : 0xFFFEu);
    }
}

namespace
{
// Counts how many render jobs run at once; the flip (main thread) must see
// none running.
class COverlapProbe : public IRenderVideoPlayer
{
public:
    void RegisterInstance(uint32_t, uint64_t) override
    {
        // fetch_add returns the value before the addition, so anything but zero means another job
        // is inside at this moment.
        if (running.fetch_add(1) != 0)
            overlaps.fetch_add(1);
        plain += 1;   // a race here is what the thread sanitizer would see
        running.fetch_sub(1);
    }
    void FrameFlip() override
    {
        // The flip only looks at the counter and does not raise it; a job seen here is running
        // while the main thread exchanges the blocks.
        if (running.load() != 0)
            overlaps.fetch_add(1);
        plain += 1;
    }
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};
    int plain = 0;
};
} // namespace

TEST_F(RendererTest, SubmissionsOnWorkersNeverOverlap)
{
    // Locals are destroyed before the rig's destructor runs, so the test has to destroy the
    // renderer itself at the end or it would outlive the probe and the workers.
    COverlapProbe probe;
    // Make copies this pointer into the renderer's services, so it must be set first.
    video = &probe;
    CJobManager jobs;
    // With more than one worker two jobs could really run at once if a submission did not wait for
    // the one before.
    jobs.StartWorkers(3);
    CRenderer& r = Make(true, &jobs);
    // 12 bytes match the two arguments the probe receives: 4 for the first and 8 for the second.
    const uint8_t payload[12] = {};
    for (int i = 0; i < 200; ++i)
    {
        r.SendCommand(8, payload, sizeof(payload));
        Frame();
    }
    r.FlushFrame(false);
    EXPECT_EQ(probe.overlaps.load(), 0);
    // 200 submitted frames and one more from FlushFrame(false), which draws, unlike
    // FlushFrame(true).
    EXPECT_EQ(r.GetRenderedFrames(), 201u);
    // The renderer goes before the probe and the workers it was given.
    renderer.reset();
    jobs.StopThreads();
}

namespace
{
// Where the render job ran: the thread of each frame's command 8.
class CJobThreadProbe : public IRenderVideoPlayer
{
public:
    // An ordinary member written on the thread of the job. The test reads it only after
    // WaitForRenderJob, which puts the write before the read.
    void RegisterInstance(uint32_t, uint64_t) override { thread = std::this_thread::get_id(); }
    std::thread::id thread;
};
} // namespace

// The job runs beside the next frame on a worker unless the main loop
// sleeps out more than twice what the last job took; then in place.
TEST_F(RendererTest, TheJobRunsInPlaceOnlyWhileTheFrameSleepsOutMoreThanTwiceItsTime)
{
    CJobThreadProbe probe;
    video = &probe;
    CJobManager jobs;
    jobs.StartWorkers(1);
    CRenderer& r = Make(true, &jobs);
    const uint8_t payload[12] = {};
    struct SCase
    {
        double slack;
        bool inPlace;
    };
    // A frame's job on the null device takes well over a nanosecond and
    // well under half a second.
    for (const SCase c : {SCase{0.0, false}, SCase{1.0, true}, SCase{1e-9, false}, SCase{1.0, true}})
    {
        SCOPED_TRACE(c.slack);
        // Set before the submission, where the choice of thread is made. Slack goes back and forth
        // between the rows to show that the choice is made anew for each frame.
        r.SetFrameSlack(c.slack);
        r.SendCommand(8, payload, sizeof(payload));
        Frame();
        r.WaitForRenderJob();
        EXPECT_EQ(probe.thread == std::this_thread::get_id(), c.inPlace);
    }
    renderer.reset();
    jobs.StopThreads();
}

// Warms the renderer up with one fixed workload, notes the capacities and the number of GPU
// objects, and repeats the workload. The vectors the test allocates itself do not enter the
// comparison.
TEST_F(RendererTest, ASecondIdenticalFrameGrowsNothing)
{
    CRenderer& r = Make();
    const uint16_t pool = r.CreateGeometryBuffer(3, 1000, 0, nullptr, true, false);
    auto produce = [&] {
        CDynamicVertexPool vertices(*r.FindGeometry(pool));
        uint32_t first = 0;
        // 500 of the pool's 1000 vertices. ASSERT_NE leaves only the lambda when it fails, not the
        // whole test.
        ASSERT_NE(vertices.Lock(500, first), nullptr);
        vertices.Unlock(0);
        CRenderList& list = r.GetMainFrame().GetRenderList(0);
        for (int i = 0; i < 100; ++i)
            list.AddItem()->geometry = pool;
        std::vector<uint8_t> payload(3000, 7);
        r.SendCommand(4 + 100, payload.data(), uint32_t(payload.size()));
        r.QueueShaderRelease(0);
        Frame();
    };
    // Both blocks and both copies warm up.
    for (int i = 0; i < 4; ++i)
        produce();
    struct SSnapshot
    {
        uint32_t commands[2], releases[2], lists[2], copies[2];
        uint32_t liveObjects;
        // The defaulted comparison covers every member, the arrays element by element, so a field
        // added here is compared without further code.
        bool operator==(const SSnapshot&) const = default;
    };
    auto snapshot = [&] {
        SSnapshot s{};
        SGeometryBuffer& buffer = *r.FindGeometry(pool);
        for (int i = 0; i < 2; ++i)
        {
            SRenderFrameData& frame = i == 0 ? r.GetMainFrame() : r.GetRenderFrame();
            s.commands[i] = frame.commands.GetCapacity();
            s.releases[i] = frame.releases.GetCapacity();
            s.lists[i] = frame.GetRenderList(0).GetCapacity();
        }
        s.copies[0] = buffer.uploadCopy->Capacity();
        s.copies[1] = buffer.writeCopy->Capacity();
        s.liveObjects = gpu.device.GetLiveObjectCount();
        return s;
    };
    const SSnapshot warm = snapshot();
    // Two more frames, not one: the main and the render block change places at a flip, and the
    // snapshot is ordered by role. After an even number each block is back in the place it had in
    // the first snapshot.
    produce();
    produce();
    EXPECT_TRUE(snapshot() == warm);
}

TEST_F(RendererTest, ScreenDrawsPutTheirRectanglesInSlotOneAndDrawTheirShape)
{
    CRenderer& r = Make();
    StartLog();
    // A rectangle is uploaded as half width, centre x, half height, centre y. Here x runs from 0
    // to 1, giving 0.5 and 0.5, and y from 1 to -1, giving -1 and 0. The second one runs from -1
    // to 0 in x, so its centre is -0.5.
    const SScreenRect rect{0.0f, 1.0f, 1.0f, -1.0f};
    const SScreenRect more[1] = {{-1.0f, 0.5f, 0.0f, 0.0f}};
    const float extra[1][4] = {{7, 8, 9, 10}};
    // The first rectangle and the one in the array go up together, followed by the extra values; 4
    // vertices are drawn here and 3 for the triangle.
    r.DrawScreenQuads(rect, more, 1, extra, 1);
    r.DrawScreenTriangle(more, 1, nullptr, 0);
    const gpu_test::CGpuLogReader log = Calls();
    ASSERT_EQ(log.Count("Draw"), 2u);
    EXPECT_NE(log.Arguments("Draw", 0).find("4"), std::string::npos) << log.Arguments("Draw", 0);
    EXPECT_NE(log.Arguments("Draw", 1).find("3"), std::string::npos) << log.Arguments("Draw", 1);
    // The first upload: two rectangles and one extra value, 16 bytes each.
    size_t uploaded = 0;
    for (const gpu::SCallRecord& call : log.Calls())
        if (!call.bytes.empty() && uploaded == 0)
        {
            // Also marks the first upload as found, so the triangle's upload is not compared with
            // these values.
            uploaded = call.bytes.size();
            float values[3][4];
            ASSERT_GE(call.bytes.size(), sizeof(values));
            std::memcpy(values, call.bytes.data(), sizeof(values));
            EXPECT_FLOAT_EQ(values[0][0], 0.5f);
            EXPECT_FLOAT_EQ(values[0][1], 0.5f);
            EXPECT_FLOAT_EQ(values[0][2], -1.0f);
            EXPECT_FLOAT_EQ(values[0][3], 0.0f);
            EXPECT_FLOAT_EQ(values[1][1], -0.5f);
            EXPECT_FLOAT_EQ(values[2][3], 10.0f);
        }
    // Three values of 16 bytes are 48. A larger upload is accepted, and a log without any upload
    // leaves 0 and fails here.
    EXPECT_GE(uploaded, 48u);
}
