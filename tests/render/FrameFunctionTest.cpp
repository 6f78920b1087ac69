// The frame function: the pass order per view (from the markers and the
// target bindings), one and two views, the frame flags, the full-screen
// video under and over the scene, and the letterbox bars.
#include "FrameFixture.h"

#include <algorithm>
#include <functional>

namespace
{
// A video player that has a full-screen video and remembers each draw's
// layer (true: under the scene).
class CFullscreenVideo : public IRenderVideoPlayer
{
public:
    bool DrawFullscreen(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, float, bool under, uint32_t) override
    {
        layers.push_back(under);
        return playing;
    }
    std::vector<bool> layers;
    bool playing = true;
};

// The passes of one view after the G-buffer and lighting of all views.
const std::vector<std::string> kViewPasses = {"Ambient occlusion", "Compose", "Occlusion queries",
                                              "Translucent",       "Post-processing", "Overlay",
                                              "HUD",               "Console"};
std::vector<std::string> FramePasses(uint32_t views)
{
    std::vector<std::string> passes(views, "G-buffer");
    passes.push_back("Deferred lighting");
    for (uint32_t v = 0; v < views; ++v)
        passes.insert(passes.end(), kViewPasses.begin(), kViewPasses.end());
    return passes;
}
} // namespace

TEST_F(FrameTest, OneViewDrawsItsPassesInTheFrameOrder)
{
    sceneShown = true;
    StartLog();
    Frame();
    const gpu_test::CGpuLogReader log = LastFrame();
    EXPECT_EQ(Markers(log), FramePasses(1));
    // The scene target and its depth are cleared before any pass; the
    // frame ends with the held-frame step and the Present.
    const size_t firstPass = log.IndexOf("BeginEvent");
    EXPECT_LT(log.IndexOf("ClearDepthStencilView"), firstPass);
    EXPECT_EQ(log.Arguments("ClearRenderTargetView").substr(log.Arguments("ClearRenderTargetView").size() - 7),
              "0 0 0 1");
    EXPECT_EQ(log.Operations().back(), "Present");
    // The final blit of the scene target onto the back buffer is the one
    // draw between the overlay and the HUD.
    const size_t overlayEnd = EndOfPass(log, "Overlay");
    EXPECT_LT(log.IndexOf("Draw", overlayEnd), log.IndexOf("BeginEvent", overlayEnd));
}

// The half-size depth is the offscreen runs' depth target and nothing
// else's: the translucent pass draws it only when one of its buckets holds
// an offscreen record.
TEST_F(FrameTest, TheTranslucentPassDownsamplesTheDepthOnlyForAnOffscreenRun)
{
    struct Case
    {
        uint32_t bucket; // 0: no offscreen record
        size_t downsamples;
    };
    for (const Case& c : {Case{0, 0}, Case{BUCKET_TRANSLUCENT, 1}, Case{BUCKET_TRANSLUCENT_35, 1}})
    {
        sceneShown = true;
        SetCamera();
        if (c.bucket != 0)
        {
            SDrawRecord& record = Add(c.bucket);
            record.flags = 4;
            record.boundsMin[2] = 4.0f;
            record.boundsMax[2] = 6.0f;
        }
        StartLog();
        Frame();
        const std::vector<std::string> markers = Markers(LastFrame());
        EXPECT_EQ(size_t(std::count(markers.begin(), markers.end(), "Downsample depth")), c.downsamples) << c.bucket;
        r->GetMainFrame().GetRenderList(0).Reset();
    }
}

TEST_F(FrameTest, TwoViewsClearBothFirstThenRunEveryPassPerView)
{
    sceneShown = true;
    r->GetMainFrame().camera.stereo = true;
    StartLog();
    Frame();
    const gpu_test::CGpuLogReader log = LastFrame();
    EXPECT_EQ(Markers(log), FramePasses(2));
    size_t clears = 0;
    for (size_t i = 0; i < log.IndexOf("BeginEvent"); ++i)
        clears += log.Calls()[i].operation == "ClearRenderTargetView";
    EXPECT_GE(clears, 2u) << "both views' scene clears come before the first pass";
    EXPECT_EQ(r->GetFrameView().endView, 2u);
}

TEST_F(FrameTest, FlagsWithoutBitsOneAndTwoDrawNoOverlayHudOrConsole)
{
    sceneShown = true;
    Frame();
    r->GetRenderFrame().letterbox = 1;
    StartLog();
    r->PrepareFrame();
    r->RenderFrame(0xFFF0);
    const gpu_test::CGpuLogReader log = Calls();
    std::vector<std::string> passes = FramePasses(1);
    passes.resize(passes.size() - 3);
    EXPECT_EQ(Markers(log), passes);
    // The final blit still draws (the only draw after the passes).
    EXPECT_EQ(CountFrom(log, "Draw", EndOfPass(log, "Post-processing")), 1u);
}

TEST_F(FrameTest, WithoutAmbientOcclusionOnlyItsPassIsLeftOut)
{
    sceneShown = true;
    Frame();
    std::vector<std::vector<std::string>> runs;
    for (int ssao : {1, 0})
    {
        r_ssao.SetInt(ssao);
        StartLog();
        Frame();
        runs.push_back(Markers(LastFrame()));
    }
    std::vector<std::string> without = runs[0];
    without.erase(std::find(without.begin(), without.end(), "Ambient occlusion"));
    EXPECT_EQ(runs[1], without);
}

TEST_F(FrameTest, AnEmptySceneClearsTheBackBufferAndDrawsOnlyTheStepsAfterPostProcessing)
{
    // Without an overlay record the scene target is left alone: the back
    // buffer is cleared to opaque black and nothing is drawn.
    Frame();
    StartLog();
    Frame();
    gpu_test::CGpuLogReader log = LastFrame();
    EXPECT_EQ(Markers(log), (std::vector<std::string>{"HUD", "Console"}));
    EXPECT_EQ(CountFrom(log, "ClearRenderTargetView", 0), 1u);
    const std::string clear = log.Arguments("ClearRenderTargetView");
    EXPECT_EQ(clear.substr(clear.size() - 7), "0 0 0 1");
    EXPECT_EQ(CountFrom(log, "ClearDepthStencilView", 0), 0u);
    EXPECT_EQ(CountFrom(log, "Draw", 0), 0u);
    EXPECT_EQ(log.Operations().back(), "Present");

    // An overlay record is drawn into the cleared black scene target, which
    // the final blit then copies to the back buffer.
    Frame();
    Add(BUCKET_OVERLAY_37);
    StartLog();
    Frame();
    log = LastFrame();
    EXPECT_EQ(Markers(log), (std::vector<std::string>{"Overlay", "HUD", "Console"}));
    EXPECT_EQ(CountFrom(log, "ClearDepthStencilView", 0), 1u);
    EXPECT_EQ(CountFrom(log, "Draw", 0), 2u);
}

TEST_F(FrameTest, AnythingTheScenePassesWouldShowRunsThemAll)
{
    struct SCase
    {
        const char* what;
        std::function<void(SRenderFrameData&)> make;
        bool passes;
    };
    const std::vector<SCase> cases = {
        {"a G-buffer record", [this](SRenderFrameData&) { Add(9); }, true},
        {"a translucent record", [this](SRenderFrameData&) { Add(BUCKET_TRANSLUCENT); }, true},
        {"a shadow-map record", [this](SRenderFrameData&) { Add(BUCKET_SHADOW_CASCADES); }, true},
        {"a light", [](SRenderFrameData& f) { f.AddLightRecord(); }, true},
        {"a lens flare", [](SRenderFrameData& f) { uint32_t i; f.AddFlareRecord(i); }, true},
        {"a video under the scene", [](SRenderFrameData& f) { f.videoUnderScene = 1; }, true},
        {"sun shafts", [](SRenderFrameData& f) { f.scene.sunShafts = 1; }, true},
        {"film grain", [](SRenderFrameData& f) { f.scene.noise = 1; }, true},
        {"colour grading", [](SRenderFrameData& f) { f.scene.colourGrading = 1; }, true},
        {"depth of field", [](SRenderFrameData& f) { f.scene.depthOfField = 1; }, true},
        {"an overlay record", [this](SRenderFrameData&) { Add(BUCKET_OVERLAY_37); }, false},
        {"a HUD record", [this](SRenderFrameData&) { Add(BUCKET_HUD); }, false},
        {"a console record", [this](SRenderFrameData&) { Add(BUCKET_CONSOLE); }, false},
        {"a vignette (black stays black)", [](SRenderFrameData& f) { f.scene.vignette = 1; }, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Frame();
        c.make(r->GetMainFrame());
        StartLog();
        Frame();
        const std::vector<std::string> markers = Markers(LastFrame());
        EXPECT_EQ(std::count(markers.begin(), markers.end(), "Post-processing"), c.passes ? 1 : 0);
        EXPECT_EQ(std::count(markers.begin(), markers.end(), "G-buffer"), c.passes ? 1 : 0);
        // The scene block is the renderer's to rewrite every frame.
        r->GetRenderFrame().scene = SSceneFrameBlock();
        r->GetRenderFrame().videoUnderScene = 0;
    }
}

TEST(FrameVideo, AVideoUnderTheSceneIsNeverDrawnOverIt)
{
    for (bool under : {true, false})
    {
        CFullscreenVideo video;
        CRendererRig rig;
        rig.sceneShown = true;
        rig.video = &video;
        CRenderer& r = rig.Make();
        r.GetMainFrame().videoUnderScene = under ? 1 : 0;
        rig.StartLog();
        rig.Frame();
        EXPECT_EQ(video.layers, std::vector<bool>{under});
        const gpu_test::CGpuLogReader log = rig.LastFrame();
        if (!under)
        {
            // A drawn video has filled the bars itself: no bar is cleared.
            EXPECT_EQ(FrameTest::CountFrom(log, "Draw", FrameTest::EndOfPass(log, "Post-processing")), 1u)
                << "only the final blit";
        }
    }
}

TEST(FrameLetterbox, BarsFillExactlyTheMarginsAroundTheHudRegion)
{
    for (float ratio : {1.0f, 0.8f})
    {
        CRendererRig rig;
        rig.host.ratio = ratio;
        CRenderer& r = rig.Make();
        ASSERT_EQ(r.GetOutputWidth(), 1280u);
        const int32_t* hud = r.GetHudRegion();
        const int x = hud[0], y = hud[1], w = hud[2], h = hud[3];
        auto viewport = [](int left, int top, int right, int bottom) {
            return std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(right - left) + " " +
                   std::to_string(bottom - top) + " 0 1";
        };
        std::vector<std::string> expected;
        if (ratio != 1.0f)
        {
            ASSERT_GT(x, 0);
            ASSERT_GT(y, 0);
            // The side bars run the whole height: the corners are covered.
            expected = {viewport(0, 0, x, 720), viewport(x + w, 0, 1280, 720), viewport(x, 0, x + w, y),
                        viewport(x, y + h, x + w, 720)};
        }
        r.GetMainFrame().letterbox = 1;
        rig.Frame();
        rig.StartLog();
        r.FillLetterbox();
        const gpu_test::CGpuLogReader log = rig.Calls();
        std::vector<std::string> viewports;
        for (size_t i = 0; i < log.Count("RSSetViewports"); ++i)
            viewports.push_back(log.Arguments("RSSetViewports", i));
        EXPECT_EQ(viewports, expected) << "ratio " << ratio;
        EXPECT_EQ(log.Count("Draw"), expected.size());
    }
}

TEST_F(FrameTest, AFullFrameDrawsEachBucketAtItsPlace)
{
    SetCamera();
    SRenderFrameData& frame = r->GetMainFrame();
    const uint16_t perDraw = MakeProgram("shaders\\per_draw", 32, {{'=', 0}});
    // One record per bucket; its base vertex names the bucket in the log.
    for (uint32_t bucket = 0; bucket < kDrawBucketCount; ++bucket)
    {
        SDrawRecord& record = Add(bucket);
        record.baseVertex = int32_t(bucket);
        record.boundsMin[2] = 4.0f;
        record.boundsMax[2] = 5.0f;
        record.shaderProgram = perDraw;
        record.constantBlock = frame.GetRenderList(0).BeginShaderConstants(r->FindShader(perDraw));
        frame.GetRenderList(0).EndShaderConstants();
    }
    uint32_t panel = 0;
    SRenderPanel& p = frame.AddPanelRender(panel);
    p = SRenderPanel{};
    p.first = 0;
    p.count = 1;
    p.width = p.right = 64.0f;
    p.height = p.bottom = 32.0f;
    p.depthRange = 1.0f;
    uint32_t run = 0;
    frame.AddTextRun(run) = SRenderTextRun{0, 1, 0.0f, 0.0f, 0.5f, 0.5f};
    frame.lights.PushBack(SRenderLight{});
    frame.heldFrameMode = 1;
    // The HUD record of bucket 39 shows the panel, bucket 42's the text.
    frame.GetRenderList(0).GetRecord(39).panel = panel;
    frame.GetRenderList(0).GetRecord(42).textRun = run;
    StartLog();
    Frame();
    const gpu_test::CGpuLogReader log = LastFrame();
    std::vector<int> order;
    for (const gpu::SCallRecord& call : log.Calls())
    {
        int count = 0;
        int start = 0;
        if (call.operation == "Draw" && std::sscanf(call.arguments.c_str(), "%d %d", &count, &start) == 2 &&
            count == 3)
            order.push_back(start);
    }
    // The G-buffer (weapon buckets first, then the world, the skybox and
    // the decals), the compose pass, the occlusion queries, translucents
    // (32 last, with the weapon), the post-processing overlay and outlines,
    // the overlay, the HUD with its panel and text slices drawn first, the
    // console. The shadow-caster buckets (45, 46) are drawn by shadow maps.
    EXPECT_EQ(order, (std::vector<int>{7,  5,  14, 6,  8,  9,  10, 28, 11, 13, 12, 15, 18, 16, 17, 24, 19, 20,
                                       27, 21, 22, 23, 25, 29, 30, 31, 33, 34, 35, 32, 36, 26, 37, 38, 47, 39,
                                       40, 41, 48, 42, 43, 44}));
    EXPECT_EQ(Markers(log).back(), "Console");
    EXPECT_TRUE(r->HasCapturedHeldFrame());
    // Every record drew after its per-draw block's upload (one per record
    // with a block of its program's size).
    EXPECT_GE(log.Count("Unmap"), order.size());
}

namespace
{
// A back buffer that the render size fills (no scaling): the scene
// target's twin.
class FullSizeFrameTest : public FrameTest
{
protected:
    void SetUp() override
    {
        r_resolution_scale.SetInt(100);
        FrameTest::SetUp();
    }
    std::string View(uint32_t target) const
    {
        return gpu::DescribeObject(gpu.device.GetObject(r->GetRenderTarget(target).renderTargetView));
    }
};
} // namespace

// When the back buffer is the scene target's size and format, the scene is
// drawn into the back buffer itself and the full-screen copy between the
// overlay and the HUD is left out; a scaled render size keeps the copy.
TEST_F(FullSizeFrameTest, TheSceneIsDrawnIntoTheBackBufferWhenItIsTheSceneTargetsTwin)
{
    ASSERT_EQ(r->GetRenderWidth(), r->GetOutputWidth());
    const std::string back = View(TARGET_BACK_BUFFER);
    const std::string scene = View(TARGET_SCENE);
    for (const bool twin : {true, false})
    {
        SCOPED_TRACE(twin ? "the back buffer is the twin" : "the render size is half the output");
        if (!twin)
        {
            r_resolution_scale.SetInt(50);
            r->ReadDisplaySettings(false);
            r->CreateRenderTargets();
        }
        sceneShown = true;
        Frame();
        StartLog();
        Frame();
        const gpu_test::CGpuLogReader log = LastFrame();
        EXPECT_EQ(Markers(log), FramePasses(1));
        // The first binding is the frame-start clear's, the last one inside
        // post-processing the tone map's output.
        const std::string cleared = log.Arguments("OMSetRenderTargets");
        EXPECT_EQ(cleared.substr(0, cleared.find(' ')), twin ? back : View(TARGET_SCENE));
        const size_t overlayEnd = EndOfPass(log, "Overlay");
        const size_t hud = StartOfPass(log, "HUD");
        size_t draws = 0;
        for (size_t i = overlayEnd; i < hud; ++i)
            draws += log.Calls()[i].operation == "Draw";
        EXPECT_EQ(draws, twin ? 0u : 1u);
        // The targets are in their places again after the frame.
        EXPECT_EQ(View(TARGET_BACK_BUFFER), back);
        if (twin)
            EXPECT_EQ(View(TARGET_SCENE), scene);
        EXPECT_EQ(log.Operations().back(), "Present");
    }
}
