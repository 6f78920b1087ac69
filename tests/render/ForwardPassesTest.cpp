// The forward passes and overlays: translucent buckets and masks, the
// refraction rectangle, outlines, the HUD and its refraction copy, the held
// frame and the restart image; the 2D-animation targets; the screen passes.
#include "FrameFixture.h"

#include "console/definitions/RendererVars.h"
#include "resources/TextureRes.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace
{
// Counts only draws of three vertices from vertex 0, which is what a record from Add issues while
// its base vertex stays 0. Full-screen copies use other arguments, so comparing this with
// Count("Draw") separates the records from the helper draws.
size_t RecordDraws(const gpu_test::CGpuLogReader& log)
{
    size_t n = 0;
    for (const gpu::SCallRecord& call : log.Calls())
        n += call.operation == "Draw" && call.arguments == "3 0";
    return n;
}
} // namespace

TEST_F(FrameTest, TranslucentsDrawTheWeaponBucketsOnlyWithTheWeaponFlag)
{
    // Seven records carry mask 2 alone. The two added next have bit 0 in their masks (1 and 3),
    // which makes nine records in all.
    for (uint32_t bucket : {29u, 30u, 31u, 32u, 33u, 34u, 35u})
        Add(bucket).passMask = 2;
    Add(29).passMask = 1;
    Add(35).passMask = 3;
    Frame();
    struct SCase
    {
        uint32_t flags;
        size_t draws;
    };
    // 0xFFFE lacks bit 0 and expects 2 draws, matching the two records whose mask has bit 0.
    // 0xFFFF expects all nine. Both cases draw the same submitted frame, so only the flags differ.
    for (const SCase& c : {SCase{0xFFFE, 2}, SCase{0xFFFF, 9}})
    {
        StartLog();
        r->DrawTranslucents(c.flags, 0);
        EXPECT_EQ(RecordDraws(Calls()), c.draws) << std::hex << c.flags;
    }
    r_draw_translucents_gun.SetInt(0);
    r_draw_translucents_gun2.SetInt(0);
    StartLog();
    r->DrawTranslucents(0xFFFF, 0);
    // Nine records less the one in bucket 30 and the one in bucket 31. The variables take effect
    // on the next draw call, without another Frame.
    EXPECT_EQ(RecordDraws(Calls()), 7u) << "buckets 30 and 31 off";
}

TEST_F(FrameTest, TheRefractionRectangleFollowsTheRecordAndItsRules)
{
    SetCamera();
    SDrawRecord& hud = Add(41);
    hud.boundsMin[0] = -10.0f;
    hud.boundsMin[1] = -10.0f;
    hud.boundsMax[0] = 50.0f;
    hud.boundsMax[1] = 40.0f;
    SDrawRecord& behind = Add(29);
    behind.boundsMin[2] = -9.0f;
    behind.boundsMax[2] = -8.0f;
    Frame();
    // Records are read back from the submitted block. Their indices follow the order of the Add
    // calls: bucket 41 is record 0, bucket 29 is record 1.
    const SDrawRecord& hudRecord = r->GetRenderFrame().lists[0].GetRecord(0);
    const SDrawRecord& behindRecord = r->GetRenderFrame().lists[0].GetRecord(1);
    const float W14 = float(r->GetRenderTarget(14).width);
    const float H14 = float(r->GetRenderTarget(14).height);
    const float OH = float(r->GetOutputHeight());
    const float RW = float(r->GetRenderWidth());
    const float RH = float(r->GetRenderHeight());
    // Copies the four floats (left, top, right, bottom), so a saved result keeps its values when a
    // later copy changes the renderer's rectangle.
    auto rect = [this] { return std::vector<float>(r->GetRefractionRect(), r->GetRefractionRect() + 4); };

    // HUD bounds are pixels with y up, padded by 3 and clamped to the
    // back buffer.
    StartLog();
    r->CopyRefraction(41, 0, &hudRecord);
    // In x, -10..50 pads to -13..53, clamps to 0..53 and is inset by one pixel to 1..52. In y, the
    // top is OH - 43 + 1 after the flip, and the bottom, OH + 13, clamps to OH and becomes OH - 1.
    // All are divided by the size of target 14, not of the source.
    EXPECT_EQ(rect(), (std::vector<float>{1 / W14, (OH - 40 - 3 + 1) / H14, 52 / W14, (OH - 1) / H14}));
    EXPECT_EQ(Calls().Count("Draw"), 1u) << "the copy";
    // A projection that fails copies the whole source (target 13).
    r->CopyRefraction(29, 0, &behindRecord);
    // The record lies at z -9..-8, behind a camera that looks down +z. The full rectangle uses the
    // render size here, whereas bucket 41 is measured against the output size.
    EXPECT_EQ(rect(), (std::vector<float>{1 / W14, 1 / H14, (RW - 1) / W14, (RH - 1) / H14}));
    // A rectangle of no area is not copied but still sets the rectangle.
    SDrawRecord edge = hudRecord;
    // The padding turns both x bounds into output width and output width + 6. The clamp brings the
    // second back to the output width, so nothing is left to copy, and the one-pixel inset then
    // gives the left edge of width + 1. The change is made on a copy, leaving the submitted record
    // alone.
    edge.boundsMin[0] = edge.boundsMax[0] = float(r->GetOutputWidth() + 3);
    StartLog();
    r->CopyRefraction(41, 0, &edge);
    EXPECT_EQ(Calls().Count("Draw"), 0u);
    EXPECT_EQ(rect()[0], float(r->GetOutputWidth() + 1) / W14);
    // Forcing the full copy.
    r_refraction_force_fs_copy.SetInt(1);
    r->CopyRefraction(41, 0, &hudRecord);
    // Same record as in the first case, but its bounds no longer count: the top is 1 instead of OH
    // - 42.
    EXPECT_EQ(rect()[3], (OH - 1) / H14);
    EXPECT_EQ(rect()[1], 1 / H14);
    // Refraction off: nothing is copied and the rectangle stays.
    r_refraction.SetInt(0);
    // Holds the rectangle of the forced copy, the last one that was set.
    const std::vector<float> before = rect();
    StartLog();
    r->CopyRefraction(29, 0, nullptr);
    EXPECT_EQ(Calls().Count("Draw"), 0u);
    EXPECT_EQ(rect(), before);
}

TEST_F(FrameTest, OutlinesNeedOneProjectableRecord)
{
    SetCamera();
    SDrawRecord& behind = Add(26);
    behind.boundsMin[2] = -9.0f;
    behind.boundsMax[2] = -8.0f;
    Frame();
    StartLog();
    r->DrawOutlines(0);
    EXPECT_EQ(RecordDraws(Calls()), 0u) << "the only record cannot be projected";

    // The camera and the records belong to the main block that Frame submits, so both are set up
    // again for the second frame. Two draws below, not three, show that the first frame's record
    // does not carry over.
    SetCamera();
    SDrawRecord& again = Add(26);
    again.boundsMin[2] = -9.0f;
    again.boundsMax[2] = -8.0f;
    SDrawRecord& seen = Add(26);
    seen.boundsMin[2] = 4.0f;
    seen.boundsMax[2] = 5.0f;
    Frame();
    StartLog();
    r->DrawOutlines(0);
    // The projection test decides for the bucket as a whole: one visible record is enough, and the
    // record behind the camera is then drawn too.
    EXPECT_EQ(RecordDraws(Calls()), 2u) << "the whole bucket draws into the mask";
}

TEST_F(FrameTest, TheHudCopiesTheBackBufferForItsRefractionBucket)
{
    Add(39);
    Add(40);
    Add(43);
    Frame();
    StartLog();
    r->DrawHUD(0);
    gpu_test::CGpuLogReader log = Calls();
    EXPECT_EQ(RecordDraws(log), 3u);
    // Three record draws plus one full-screen draw that RecordDraws does not count.
    EXPECT_EQ(log.Count("Draw"), 4u) << "and the copy";
    // The copy is clipped to target 14 (render size here, a tenth of the
    // output).
    EXPECT_EQ(r->GetRefractionRect()[2], float(r->GetRenderTarget(14).width - 1) / float(r->GetRenderTarget(14).width));
    r_draw_hud.SetInt(0);
    StartLog();
    r->DrawHUD(0);
    EXPECT_EQ(Calls().Count("Draw"), 0u) << "no HUD, no copy";
}

TEST_F(FrameTest, TheHeldFrameShowsOnceCapturedAndStaysCaptured)
{
    struct SStep
    {
        int32_t mode;
        size_t draws;
        bool captured;
    };
    // dn_icon is not loaded here: the busy indicator stays away.
    const SStep steps[] = {{0, 0, false}, {2, 0, false}, {1, 2, true}, {2, 1, true}, {0, 0, true}, {3, 1, true}};
    // The steps depend on their order, because the capture lives in the renderer and not in the
    // frame block. Mode 2 draws nothing before the mode 1 step and once after it, and mode 0 draws
    // nothing yet keeps the capture.
    for (const SStep& step : steps)
    {
        // Set before Frame, since the mode reaches the render side with the submitted block.
        r->GetMainFrame().heldFrameMode = step.mode;
        Frame();
        StartLog();
        r->DrawHeldFrame();
        const gpu_test::CGpuLogReader log = Calls();
        EXPECT_EQ(log.Count("Draw"), step.draws) << "mode " << step.mode;
        EXPECT_EQ(r->HasCapturedHeldFrame(), step.captured);
        if (step.draws > 0)
        {
            EXPECT_NE(log.Arguments("ClearRenderTargetView").find("1 1 0 1"), std::string::npos);
        }
    }
}

TEST_F(FrameTest, TheRestartImageShowsOnlyWhenItsFileExists)
{
    // The baseline for both halves: without the file the call must not present at all, and with it
    // exactly one frame is presented.
    const uint64_t presented = gpu.backend.GetFramesPresented();
    StartLog();
    r->ShowRestartingVideo();
    EXPECT_EQ(Calls().Count("Draw"), 0u);
    EXPECT_EQ(gpu.backend.GetFramesPresented(), presented);

    // A raw 512 x 256 picture is a texture without a decoder.
    const std::filesystem::path folder =
        std::filesystem::path(files.GetOsRootFolder().GetText()) / ("data_restart_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "hud_restarting_video.dds", std::ios::binary)
        .write(std::string(512 * 256 * 4, '\x40').data(), 512 * 256 * 4);
    // The index has to be rebuilt after the file is written, as the image is looked up there by
    // its name without extension.
    files.BuildFileIndex(CTextureRes::kTextureFileIndex, CTextureRes::kTextureExtensions,
                         String(folder.filename().string().c_str()));
    // Stops here if the lookup fails, so that a file set-up problem is not mistaken for a drawing
    // failure.
    ASSERT_FALSE(files.FindInFileIndex(CTextureRes::kTextureFileIndex, String("hud_restarting_video")).IsEmpty())
        << folder;
    StartLog();
    r->ShowRestartingVideo();
    const gpu_test::CGpuLogReader log = LastFrame();   // the Present closed it
    std::filesystem::remove_all(folder);
    EXPECT_EQ(log.Count("Draw"), 1u);
    EXPECT_EQ(log.Arguments("Draw"), "4 0");
    EXPECT_EQ(gpu.backend.GetFramesPresented(), presented + 1);
}

TEST_F(FrameTest, TextRunsClearTheirAreaInEitherCornerOrder)
{
    const uint32_t W = r->GetRenderTarget(26).width;
    const uint32_t H = r->GetRenderTarget(26).height;
    ASSERT_GT(W, 0u);
    // The near edges are truncated, while the far edges get 1.5 added before truncation, which
    // rounds and takes in one more pixel. For W = 1024 the width is int(513.5) - 256 = 257, and
    // for H = 512 the height is int(385.5) - 256 = 129.
    const std::string expected = std::to_string(W / 4) + " " + std::to_string(H / 2) + " " +
                                 std::to_string(uint32_t(float(W) * 0.5f + 1.5f) - W / 4) + " " +
                                 std::to_string(uint32_t(float(H) * 0.75f + 1.5f) - H / 2) + " 0 1";
    struct SCase
    {
        SRenderTextRun run;
        int partial;
        std::string clearedViewport;   // empty: no partial clear
        bool wholeClear;
    };
    // The second run is the first with its corners swapped and must clear the same area. The last
    // two have equal x values, so there is no area for a partial clear, but the whole clear still
    // happens.
    const SCase cases[] = {
        {{0, 0, 0.25f, 0.5f, 0.5f, 0.75f}, 1, expected, false},
        {{0, 0, 0.5f, 0.75f, 0.25f, 0.5f}, 1, expected, false},
        {{0, 0, 1.0f, 0.2f, 1.0f, 0.7f}, 1, "", false},
        {{0, 0, 1.0f, 0.2f, 1.0f, 0.7f}, 0, "", true},
    };
    for (const SCase& c : cases)
    {
        r_animatix_text_partial_clear.SetInt(c.partial);
        StartLog();
        r->DrawAnimatixText(c.run);
        const gpu_test::CGpuLogReader log = Calls();
        // A partial clear is a draw inside a viewport, while a whole clear is a
        // ClearRenderTargetView call. The two counts therefore tell which path ran.
        EXPECT_EQ(log.Count("Draw"), c.clearedViewport.empty() ? 0u : 1u);
        if (!c.clearedViewport.empty())
        {
            EXPECT_EQ(log.Arguments("RSSetViewports", 0), c.clearedViewport);
        }
        EXPECT_EQ(log.Count("ClearRenderTargetView"), c.wholeClear ? 1u : 0u);
    }
}

TEST(PanelPlacement, HudPanelsAndPanelsWithMarginsGetTheirPlaceInTargetTwentyFive)
{
    SRenderPanel hud{};
    hud.left = 10.0f;
    hud.right = 110.5f;
    hud.top = 5.0f;
    hud.bottom = 55.0f;
    const SPanelPlacement h = CRenderer::PlacePanel(hud, 40, 1280, 720);
    // The panel is 100.5 wide and its pixel size is truncated to 100. The projection checked below
    // still divides by the exact 100.5.
    EXPECT_EQ(h.w, 100u);
    EXPECT_EQ(h.th, 50u);
    EXPECT_EQ(std::vector<float>(h.out.d, h.out.d + 4), (std::vector<float>{1 / 1280.0f, 1 / 720.0f, 0, 0}));
    EXPECT_EQ(h.projection[1], -1.0f);
    EXPECT_FLOAT_EQ(h.projection[0], 2.0f / 100.5f);

    SRenderPanel panel{};
    panel.width = 100.0f;
    panel.height = 50.0f;
    panel.right = 100.0f;
    panel.bottom = 50.0f;
    panel.margins = 1;
    panel.effectMargin = 1;
    panel.effectSizeX = 0.1f;
    panel.effectSizeY = -0.2f;
    panel.depthRange = 4.0f;
    panel.depthOffset = 1.0f;
    // The bit pattern of 1.0f, which comes out as the float e[0].
    panel.valueA = 0x3F800000u;
    panel.values[3] = 6.0f;
    const SPanelPlacement p = CRenderer::PlacePanel(panel, 47, 1280, 720);
    // Margins: ceil(100 x 0.2 + 1) = 21 and ceil(50 x 0.2 + 1) = 11.
    EXPECT_EQ(p.tw, 142u);
    // Both margins are added on both sides: 100 + 2 x 21 = 142 and 50 + 2 x 11 = 72.
    EXPECT_EQ(p.th, 72u);
    // The product reduces to 1 / 1280, so one panel unit still covers one pixel of the target. The
    // two offsets after it skip the left and top margins.
    EXPECT_FLOAT_EQ(p.out.d[0], 142.0f / 1280 / 100 * (100.0f / 142));
    EXPECT_FLOAT_EQ(p.out.d[2], 21.0f / 1280);
    EXPECT_FLOAT_EQ(p.out.d[3], 11.0f / 720);
    // Elements 6 and 7 are the effect sizes times the panel size, 0.1 x 100 and -0.2 x 50, over
    // the output size; the sign is kept. Elements 10 and 11 are the share of the target used,
    // margins included, and values[3] ends up last.
    const float e[16] = {1.0f, 0, 0, 0, 0.5f, -0.5f, 10.0f / 1280, -10.0f / 720, 0, 0, 142.0f / 1280, 72.0f / 720,
                         0, 0, 0, 6};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(p.out.e[i], e[i]) << "E " << i;

    // Wider than the output: the margins still fit, the panel shrinks.
    panel.width = 2000.0f;
    // The margin is now ceil(2000 x 0.2 + 1) = 401, so 2802 pixels would be needed and the width
    // is capped at 1280. That leaves 1280 - 802 = 478 pixels for the content, while right - left
    // is still 100 units.
    const SPanelPlacement wide = CRenderer::PlacePanel(panel, 47, 1280, 720);
    EXPECT_EQ(wide.tw, 1280u);
    EXPECT_FLOAT_EQ(wide.projection[0], 2.0f / 100 * (1280.0f - 2 * 401) / 1280);
}

TEST_F(FrameTest, AZeroSizePanelRendersNothingButStillPlacesItself)
{
    SRenderPanel panel{};
    panel.right = 10.0f;
    panel.bottom = 10.0f;
    panel.height = 10.0f;
    SPanelOutput out;
    // A marker value: finding 0 afterwards proves that the placement was written although no
    // target was bound.
    out.d[0] = 99.0f;
    StartLog();
    r->RenderPanelToTarget(panel, 47, 0, out);
    EXPECT_EQ(Calls().Count("Draw"), 0u);
    EXPECT_EQ(Calls().Count("OMSetRenderTargets"), 0u);
    EXPECT_EQ(out.d[0], 0.0f);
}

TEST(ScreenPasses, TheStretchClampRectangleKeepsEdgesOnTheBorder)
{
    const SScreenRect whole = StretchBlitClampRect(SPixelRect{0, 0, 64, 32}, 64, 32);
    EXPECT_EQ(std::vector<float>({whole.left, whole.top, whole.right, whole.bottom}),
              (std::vector<float>{0, 0, 1, 1}));
    // Inner edges move in by half a texel, to texel centres, so bilinear filtering at the edge
    // does not blend in texels from outside the rectangle.
    const SScreenRect inner = StretchBlitClampRect(SPixelRect{8, 4, 32, 16}, 64, 32);
    EXPECT_EQ(std::vector<float>({inner.left, inner.top, inner.right, inner.bottom}),
              (std::vector<float>{8.5f / 64, 4.5f / 32, 31.5f / 64, 15.5f / 32}));
    // An edge at size - 1 counts as on the border.
    const SScreenRect edge = StretchBlitClampRect(SPixelRect{8, 0, 63, 31}, 64, 32);
    // 63 is kept as 63 / 64. It is neither pulled in to 62.5 / 64 nor moved out to 1.
    EXPECT_EQ(edge.right, 63.0f / 64);
    EXPECT_EQ(edge.bottom, 31.0f / 32);
}

TEST_F(FrameTest, BlitSetsTheViewportAndMirrorsTheTextureRectangle)
{
    const CRenderTarget& source = r->GetRenderTarget(13);
    const float w = float(source.width);
    const float h = float(source.height);
    const SPixelRect rect{2, 3, 10, 20};
    // The rectangle is normalized by the source's size. Mirroring swaps left with right and top
    // with bottom, so the image is turned on both axes.
    const SScreenRect plain = BlitTextureRect(rect, source, false);
    const SScreenRect mirrored = BlitTextureRect(rect, source, true);
    EXPECT_EQ(std::vector<float>({plain.left, plain.top, plain.right, plain.bottom}),
              (std::vector<float>{2 / w, 3 / h, 10 / w, 20 / h}));
    EXPECT_EQ(std::vector<float>({mirrored.left, mirrored.top, mirrored.right, mirrored.bottom}),
              (std::vector<float>{10 / w, 20 / h, 2 / w, 3 / h}));
    StartLog();
    r->Blit(14, 13, rect, true, 2);
    const gpu_test::CGpuLogReader log = Calls();
    // The viewport is position and size, 10 - 2 = 8 by 20 - 3 = 17. Mirroring changes only the
    // texture rectangle, not where the blit lands.
    EXPECT_EQ(log.Arguments("RSSetViewports"), "2 3 8 17 0 1");
    EXPECT_EQ(log.Count("Draw"), 1u);
}
