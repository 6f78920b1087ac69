// The frame function: the pass order per view (from the markers and the
// target bindings), one and two views, the frame flags, the full-screen
// video under and over the scene, and the letterbox bars.
#include "FrameFixture.h"

#include <algorithm>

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

const std::vector<std::string> kMenuPasses = {"Occlusion queries", "Translucent", "Overlay", "HUD", "Console"};
} // namespace

TEST_F(FrameTest, OneViewDrawsItsPassesInTheFrameOrder)
{
    StartLog();
    Frame();
    const gpu_test::CGpuLogReader log = LastFrame();
    EXPECT_EQ(Markers(log), kMenuPasses);
    // The scene target and its depth are cleared before any pass; the
    // frame ends with the held-frame step and the Present.
    const size_t firstPass = log.IndexOf("BeginEvent");
    EXPECT_LT(log.IndexOf("ClearDepthStencilView"), firstPass);
    EXPECT_EQ(log.Arguments("ClearRenderTargetView").substr(log.Arguments("ClearRenderTargetView").size() - 7),
              "0 0 0 1");
    EXPECT_EQ(log.Operations().back(), "Present");
    // The final blit of the scene target onto the back buffer draws after
    // the overlay and before the HUD.
    size_t overlayEnd = log.IndexOf("EndEvent", log.IndexOf("BeginEvent", firstPass + 1));
    overlayEnd = log.IndexOf("EndEvent", overlayEnd + 1);
    EXPECT_LT(overlayEnd, log.IndexOf("Draw", overlayEnd));
}

TEST_F(FrameTest, TwoViewsClearBothFirstThenRunEveryPassPerView)
{
    r->GetMainFrame().camera.stereo = true;
    StartLog();
    Frame();
    const gpu_test::CGpuLogReader log = LastFrame();
    std::vector<std::string> twice = kMenuPasses;
    twice.insert(twice.end(), kMenuPasses.begin(), kMenuPasses.end());
    EXPECT_EQ(Markers(log), twice);
    size_t clears = 0;
    for (size_t i = 0; i < log.IndexOf("BeginEvent"); ++i)
        clears += log.Calls()[i].operation == "ClearRenderTargetView";
    EXPECT_GE(clears, 2u) << "both views' scene clears come before the first pass";
    EXPECT_EQ(r->GetFrameView().endView, 2u);
}

TEST_F(FrameTest, FlagsWithoutBitsOneAndTwoDrawNoOverlayHudOrConsole)
{
    Frame();
    r->GetRenderFrame().letterbox = 1;
    StartLog();
    r->PrepareFrame();
    r->RenderFrame(0xFFF0);
    const gpu_test::CGpuLogReader log = Calls();
    EXPECT_EQ(Markers(log), (std::vector<std::string>{"Occlusion queries", "Translucent"}));
    // The final blit still draws (the only draw of an empty frame).
    EXPECT_EQ(log.Count("Draw"), 1u);
}

TEST_F(FrameTest, WithoutAmbientOcclusionNothingElseChanges)
{
    Frame();
    std::vector<std::vector<std::string>> runs;
    for (int ssao : {1, 0})
    {
        r_ssao.SetInt(ssao);
        StartLog();
        Frame();
        runs.push_back(LastFrame().Operations());
    }
    EXPECT_EQ(runs[0], runs[1]);
}

TEST(FrameVideo, AVideoUnderTheSceneIsNeverDrawnOverIt)
{
    for (bool under : {true, false})
    {
        CFullscreenVideo video;
        CRendererRig rig;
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
            EXPECT_EQ(log.Count("Draw"), 1u) << "only the final blit";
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
