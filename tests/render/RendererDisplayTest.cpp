// Start-up, shutdown, display changes and the device reset as ordered call
// lists; the display settings, HUD region and texture quality rules; the
// window and the full-screen option lists on fixtures.
#include "RendererFixture.h"

#include "filesystem/localisation/FileSystemLocalizationFiles.h"
#include "filesystem/localisation/Localization.h"
#include "render/frame/AspectClass.h"
#include "resources/TextureRes.h"
#include "support/UniFileWriter.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace
{
// Wraps a search from the start of the log. Where order matters, the start-up test calls IndexOf
// directly with the index of an earlier hit as a second argument.
size_t FirstOf(const gpu_test::CGpuLogReader& log, const char* operation)
{
    return log.IndexOf(operation);
}

// A raw 512 x 256 picture: the one image the renderer makes without a
// decoder.
std::vector<uint8_t> RawPicture()
{
    // Four bytes for each texel make 524288 bytes, all of the same value, with no header in front.
    return std::vector<uint8_t>(512 * 256 * 4, 0x40);
}

// Polls the counter of finished loads once a millisecond. n is compared with the counter as it
// stands, so loads that finished before the call count too. After ten seconds it returns without
// reporting a failure, and the caller's own checks on the loaded object have to show it.
void WaitForLoads(CRenderer& r, uint32_t n)
{
    // The steady clock keeps the limit at ten seconds even when the system time is changed during
    // the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (r.GetAsyncIO().GetLoadsDone() < n && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
} // namespace

// Checks the order of start-up by a chain of searches in one GPU log, then the window calls, then
// which render targets exist and how large they are.
TEST_F(RendererTest, StartUpMakesWindowDeviceSwapChainTargetsAndBuiltInsInOrder)
{
    // The log is switched on before Make, because Make runs Init and the calls under test happen
    // in there.
    StartLog();
    CRenderer& r = Make();
    const gpu_test::CGpuLogReader log = Calls();
    // An ASSERT, since the comparisons below mean nothing without a device creation in the log.
    ASSERT_LT(FirstOf(log, "CreateDevice"), log.Size());
    const size_t swapChain = FirstOf(log, "CreateSwapChain");
    // The search begins at the swap chain's index, so a texture made before the swap chain is not
    // the one found. The queries are then looked for from here in the same way.
    const size_t targets = log.IndexOf("CreateTexture2D", swapChain);
    const size_t queries = log.IndexOf("CreateQuery", targets);
    EXPECT_LT(FirstOf(log, "CreateDevice"), swapChain);
    EXPECT_LT(swapChain, targets) << "targets follow the swap chain";
    EXPECT_LT(targets, queries);
    EXPECT_LT(queries, log.IndexOf("CreateBuffer", queries)) << "built-ins and flare buffers come last";
    // Guards the two indexed reads that follow; a shorter log ends the test here instead of
    // reading past its end.
    ASSERT_GE(window.Log().size(), 2u);
    EXPECT_EQ(window.Log()[0], "CreateWindow Corvane 100 100 1280 720");
    EXPECT_EQ(window.Log()[1], "ShowWindow Corvane 5");
    EXPECT_EQ(host.mouseUpdates, 1);
    EXPECT_EQ(r.GetOutputWidth(), 1280u) << "a fixed-size window takes the full-screen mode's size";
    EXPECT_TRUE(r.GetAsyncIO().IsRunning());
    // The targets the table makes, and the ones it never makes.
    for (uint32_t id : {0u, 1u, 2u, 3u, 4u, 6u, 7u, 10u, 12u, 23u, 26u, 27u, 29u})
        EXPECT_TRUE(r.GetRenderTarget(id).texture) << id;
    for (uint32_t id : {5u, 8u, 9u, 11u, 28u})
        EXPECT_FALSE(r.GetRenderTarget(id).texture) << id;
    // 128 agrees with the r_shadows_res the rig sets, and it is also the lowest side ShadowMapSide
    // gives.
    EXPECT_EQ(r.GetRenderTarget(3).width, 128u);
    EXPECT_EQ(r.GetRenderTarget(2).width, 127u) << "a tenth of the output, truncated";
    // Half of 127 is 63.5, which truncates to 63.
    EXPECT_EQ(r.GetRenderTarget(6).width, 63u);
    EXPECT_EQ(r.GetRenderTarget(25).width, 1280u);
    EXPECT_EQ(r.GetRenderTarget(26).width, 2048u);
    EXPECT_TRUE(r.GetFullScreenQuad().buffers[0]);
    EXPECT_NE(r.GetFlareBuffer(0), 0u);
    EXPECT_EQ(r.GetDynamicGeometry().Count(), 0u) << "the owner uploads the flare buffers";
}

// Brings the renderer down after a drawn frame and counts what is left: no device, no live GPU
// object, no outputs, and exactly two window calls, hide and then destroy.
TEST_F(RendererTest, ShutdownReleasesEverythingItMade)
{
    CRenderer& r = Make();
    Frame();
    r.FlushFrame(true);
    r.ReleaseFlareBuffers();
    // Releases travel in a stream that a submission plays, so a second flush follows
    // ReleaseFlareBuffers to play what it queued before Shutdown.
    r.FlushFrame(true);
    // Drops the lines from start-up, so that the exact count of two below covers the shutdown
    // alone.
    window.ClearLog();
    r.Shutdown();
    EXPECT_FALSE(device.HasDevice());
    EXPECT_EQ(gpu.device.GetLiveObjectCount(), 0u);
    EXPECT_EQ(r.GetOutputs().Count(), 0u);
    ASSERT_EQ(window.Log().size(), 2u);
    EXPECT_EQ(window.Log()[0], "ShowWindow Corvane 0");
    EXPECT_EQ(window.Log()[1], "DestroyWindow Corvane");
    // The rig's destructor shuts the renderer down once more after this test, so repeated calls
    // have to stay harmless.
    r.Shutdown();   // twice does nothing
}

TEST_F(RendererTest, ShadowMapSideIsAPowerOfTwoWithinItsLimits)
{
    // A side is rounded up to a power of two and kept within 128 and 8192. 2048 stays as it is
    // while 2049 goes to 4096; 100 and -1 are raised to 128; 9000 would round up to 16384 and is
    // held at 8192.
    const std::pair<int32_t, uint32_t> cases[] = {{3000, 4096}, {2048, 2048}, {100, 128}, {-1, 128}, {9000, 8192},
                                                  {2049, 4096}};
    for (const auto& [resolution, side] : cases)
        EXPECT_EQ(CRenderer::ShadowMapSide(resolution), side) << resolution;
}

// Request 1 restarts the video on the same device. Handles noted before the restart are compared
// with those after it: an equal handle means the object was kept, a different one that it was made
// again.
TEST_F(RendererTest, AVideoRestartKeepsTexturesAndBuffers)
{
    AddFile("pictures\\save_image", RawPicture());
    CRenderer& r = Make();
    CTestResource picture;
    const uint16_t texture = r.PrepareTexture(picture, String("pictures\\save_image"), kTextureLoadFromFile, 0, String());
    const uint16_t constants = r.CreateConstantBuffer(64);
    Frame();
    // The load is waited for between two submissions, and the view is looked at only after the
    // second one.
    WaitForLoads(r, 1);
    Frame();
    const gpu::ShaderResourceViewHandle view = r.FindTexture(texture)->mainImage.view;
    ASSERT_TRUE(view);
    const gpu::BufferHandle buffer = r.FindConstantBuffer(constants)->buffer;
    const gpu::TextureHandle target = r.GetRenderTarget(2).texture;
    r.RequestDisplayChange(1);
    Frame();
    // The argument picks the counter: false for restarts that keep the device, as here, and true
    // for full ones, as the next test reads it.
    EXPECT_EQ(r.GetDisplayChanges(false), 1u);
    EXPECT_EQ(r.FindTexture(texture)->mainImage.view, view);
    EXPECT_EQ(r.FindConstantBuffer(constants)->buffer, buffer);
    EXPECT_NE(r.GetRenderTarget(2).texture, target) << "targets are made anew";
    // The host is told of a restored device only after a full restart; the next test expects 1
    // here.
    EXPECT_EQ(host.restored, 0);
}

// Request 2 replaces the device, so the texture, the streamed mesh, the constant buffer and the
// vertex pool must all come back under the ids they had. The ids are kept by the test; the handles
// behind them change.
TEST_F(RendererTest, AFullRestartRemakesEveryObjectAndWaitsForItsLoads)
{
    AddFile("pictures\\save_image", RawPicture());
    // 16 bytes, then 4 vertices of 32 bytes and 6 indices of 2 bytes: 16 + 128 + 12 = 156 bytes.
    // The counts must agree with the 4 and 6 passed to PrepareStreamedGeometry.
    std::vector<uint8_t> mesh(16 + 4 * 32 + 6 * 2, 3);
    AddFile("meshes\\box.qnm", mesh);
    CRenderer& r = Make();
    CTestResource picture;
    CTestResource box;
    const uint16_t texture = r.PrepareTexture(picture, String("pictures\\save_image"), kTextureLoadFromFile, 0, String());
    const uint16_t geometry = r.PrepareStreamedGeometry(box, String("meshes\\box.qnm"), 0, 4, 6);
    const uint16_t constants = r.CreateConstantBuffer(64);
    const uint16_t indices[3] = {0, 1, 2};
    const uint16_t pool = r.CreateGeometryBuffer(3, 100, 3, indices, true, false);
    Frame();
    // Two loads: the picture and the mesh. The constant buffer and the pool are filled from memory
    // and read no file.
    WaitForLoads(r, 2);
    Frame();
    ASSERT_TRUE(r.FindTexture(texture)->mainImage.view);
    ASSERT_TRUE(r.IsGeometryReady(geometry));
    const gpu::ShaderResourceViewHandle oldView = r.FindTexture(texture)->mainImage.view;

    r.RequestDisplayChange(2);
    // One submission has to do the whole restart. There is no WaitForLoads after it, so the checks
    // below would fail if the renderer went on before its own loads were done.
    Frame();
    EXPECT_EQ(r.GetDisplayChanges(true), 1u);
    EXPECT_EQ(host.restored, 1);
    // Every listed object exists again, on the new device, before the frame
    // goes on: the loads were waited for.
    EXPECT_TRUE(r.FindTexture(texture)->mainImage.view);
    EXPECT_NE(r.FindTexture(texture)->mainImage.view, oldView);
    // A changed handle alone would not show that it belongs to the new device, so the device is
    // asked as well.
    EXPECT_TRUE(gpu.device.IsLive(r.FindTexture(texture)->mainImage.view));
    EXPECT_TRUE(r.IsGeometryReady(geometry));
    EXPECT_TRUE(gpu.device.IsLive(r.FindGeometry(geometry)->ring.buffers[0]));
    EXPECT_TRUE(gpu.device.IsLive(r.FindConstantBuffer(constants)->buffer));
    EXPECT_TRUE(r.IsGeometryReady(pool));
    // The pool is checked over its whole ring of buffers, because a remake with fewer live buffers
    // would still pass a look at the first one.
    for (const gpu::BufferHandle& buffer : r.FindGeometry(pool)->ring.buffers)
        EXPECT_TRUE(gpu.device.IsLive(buffer)) << "a vertex pool comes back as a pool";
    EXPECT_TRUE(gpu.device.IsLive(r.FindGeometry(pool)->indexBuffer));
    int32_t counters[3];
    r.GetStreamingCounters(counters);
    EXPECT_EQ(counters[0], 0);
}

// Between re-creating the device and re-making its objects the player sees
// the restarting image: one picture drawn and presented of its own; a
// plain video restart shows none.
TEST_F(RendererTest, AFullRestartPresentsTheRestartingImage)
{
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    const std::filesystem::path folder =
        std::filesystem::path(files.GetOsRootFolder().GetText()) / ("data_reset_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::vector<uint8_t> picture = RawPicture();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the index below is built.
    std::ofstream(folder / "hud_restarting_video.dds", std::ios::binary)
        .write(reinterpret_cast<const char*>(picture.data()), std::streamsize(picture.size()));
    // Only the last part of the path is passed, as the folder lies directly under the file
    // system's root. The index is built before the renderer is made, so the picture can be found
    // by the time of the restart.
    files.BuildFileIndex(CTextureRes::kTextureFileIndex, CTextureRes::kTextureExtensions,
                         String(folder.filename().string().c_str()));
    CRenderer& r = Make();
    Frame();
    // Request 1 presents once, for the submitted frame itself. Request 2 presents twice: the
    // restarting image and then that frame.
    const struct
    {
        uint32_t request;
        uint64_t presents;
    } rows[] = {{1, 1}, {2, 2}};
    for (const auto& row : rows)
    {
        // The counter runs on from row to row, so each row compares the difference and not the
        // total.
        const uint64_t before = gpu.backend.GetFramesPresented();
        r.RequestDisplayChange(row.request);
        Frame();
        EXPECT_EQ(gpu.backend.GetFramesPresented() - before, row.presents) << row.request;
    }
    // The checks above are EXPECTs, which do not leave the test, so a wrong count still gets as
    // far as removing the folder.
    std::filesystem::remove_all(folder);
}

// Without the driver's stereo (no library here, and never a stereo handle)
// a request changes neither the renderer's flags nor the variable that
// mirrors them, before or after a device reset, which clears both.
TEST_F(RendererTest, StereoStaysOffWhenTheDriverHasNone)
{
    CRenderer& r = Make();
    EXPECT_FALSE(r.IsStereoSupported());
    EXPECT_FALSE(r.IsStereoActive());
    // The variable is compared with its value before the request, so the test does not depend on
    // what its default is.
    const int32_t before = r_stereo_enable.GetInt();
    r.SetStereoActive(true);
    EXPECT_FALSE(r.IsStereoActive());
    EXPECT_EQ(r_stereo_enable.GetInt(), before);
    r.RequestDisplayChange(2);
    Frame();
    ASSERT_EQ(r.GetDisplayChanges(true), 1u);
    // The requests are repeated after the reset, on and off, because re-creating the device runs
    // through the stereo set-up again.
    r.SetStereoActive(true);
    r.SetStereoActive(false);
    EXPECT_FALSE(r.IsStereoSupported());
    EXPECT_FALSE(r.IsStereoActive());
    EXPECT_EQ(r_stereo_enable.GetInt(), before);
}

TEST_F(RendererTest, AFailingFullScreenSwapChainLeavesTheGameWindowed)
{
    r_fullscreen.SetInt(1);
    // Lets one swap chain creation fail. It is set before Make, so it hits the full-screen
    // attempt, and the second attempt, windowed, succeeds. r_fullscreen is written back to 0 so
    // that the variable agrees with the window.
    gpu.backend.Failures().swapChain = 1;
    CRenderer& r = Make();
    EXPECT_EQ(r_fullscreen.GetInt(), 0);
    EXPECT_FALSE(r.IsFullScreen());
    EXPECT_TRUE(device.HasSwapChain());
    EXPECT_TRUE(device.GetSwapChainDesc().windowed);
}

TEST_F(RendererTest, TheHudRegionIsTheSafeRegionOfTheOutput)
{
    r_fullscreen_modes.SetString(String("1280x720"));
    CRenderer& r = Make();
    // A region is left, top, width and height, centred in the output. 0.9 gives 1152 x 648 with
    // margins of 64 and 36. For 0.8 the exact margins are 128 and 72, but 0.8f lies slightly above
    // 0.8, so they come out just below and truncate to 127 and 71.
    const struct
    {
        float ratio;
        int32_t region[4];
    } cases[] = {{0.8f, {127, 71, 1024, 576}}, {1.0f, {0, 0, 1280, 720}}, {0.9f, {64, 36, 1152, 648}}};
    for (const auto& row : cases)
    {
        host.ratio = row.ratio;
        // The ratio is asked of the host in this call, so a changed ratio shows in the region only
        // after it.
        r.UpdateHudRegion();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(r.GetHudRegion()[i], row.region[i]) << row.ratio << " " << i;
    }
}

// Calls ReadDisplaySettings directly on one running renderer, row by row, and compares the output
// and render sizes it derives from the variables.
TEST_F(RendererTest, DisplaySettingsFollowTheirVariables)
{
    CRenderer& r = Make();
    // In the first row the window's 800 x 600 is ignored for the mode's 1280 x 720, and a scale of
    // 50 percent renders at 640 x 360. The second row differs by the quiet flag and stays at 800 x
    // 600. Widths and heights below one, from the window variables or from "0x0", become 1280 x
    // 720.
    const struct
    {
        const char* name;
        int fixed;
        int width, height;
        const char* modes;
        int scale;
        bool quiet;
        uint32_t output[2];
        uint32_t render[2];
    } cases[] = {
        {"fixed size reads the mode", 1, 800, 600, "1280x720", 50, false, {1280, 720}, {640, 360}},
        {"quiet keeps the window size", 1, 800, 600, "1280x720", 100, true, {800, 600}, {800, 600}},
        {"resizable reads the window size", 0, 1024, 600, "1280x720", 100, false, {1024, 600}, {1024, 600}},
        {"sizes below one take the defaults", 0, 0, -5, "", 100, false, {1280, 720}, {1280, 720}},
        {"an empty mode text takes the defaults", 1, 0, 0, "0x0", 100, false, {1280, 720}, {1280, 720}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        // Each row sets all five variables, so none depends on what the row before left behind.
        r_win_fixed_size.SetInt(row.fixed);
        r_win_width.SetInt(row.width);
        r_win_height.SetInt(row.height);
        r_fullscreen_modes.SetString(String(row.modes));
        r_resolution_scale.SetInt(row.scale);
        // Start-up and earlier rows have raised the counter already; one read must add exactly one
        // event, a quiet one too.
        const int events = host.viewportEvents;
        r.ReadDisplaySettings(row.quiet);
        EXPECT_EQ(r.GetOutputWidth(), row.output[0]);
        EXPECT_EQ(r.GetOutputHeight(), row.output[1]);
        EXPECT_EQ(r.GetRenderWidth(), row.render[0]);
        EXPECT_EQ(r.GetRenderHeight(), row.render[1]);
        EXPECT_EQ(host.viewportEvents, events + 1);
    }
}

TEST_F(RendererTest, TheWindowStyleFollowsTheMode)
{
    const struct
    {
        int mode;
        int fixed;
        const char* created;
    } cases[] = {
        {0, 1, "CreateWindow Corvane 100 100 1280 720"},
        {0, 0, "CreateWindow Corvane 100 100 1280 720"},
        {1, 1, "CreateWindow Corvane 0 0 1280 720"},
    };
    for (const auto& row : cases)
    {
        r_fullscreen.SetInt(row.mode);
        r_win_fixed_size.SetInt(row.fixed);
        // Cleared before Make, so that the first line of the log is the creation of this row's
        // window.
        window.ClearLog();
        CRenderer& r = Make();
        ASSERT_FALSE(window.Log().empty());
        EXPECT_EQ(window.Log()[0], row.created) << row.mode << row.fixed;
        const win::DWORD style = r.GetWindow()->style;
        // A full-screen window is a popup without a frame to drag. The sizing frame appears in one
        // combination only: windowed and not of fixed size.
        EXPECT_EQ((style & win::WS_POPUP) != 0, row.mode != 0);
        EXPECT_EQ((style & win::WS_THICKFRAME) != 0, row.mode == 0 && row.fixed == 0) << "resizable";
        EXPECT_EQ(win::IsWindowFullScreen(r.GetWindow()) != 0, row.mode != 0);
        // The old renderer must be gone before the next Make. Make builds the new object before
        // the assignment to the pointer destroys the old one, so for a moment two renderers would
        // share one device and window layer.
        renderer->Shutdown();
        renderer.reset();
    }
}

// A window that reaches past the work area is first moved and, if it still does not fit, made
// smaller. The output size and the swap chain must follow the window.
TEST_F(RendererTest, AWindowFitsTheDesktopsWorkArea)
{
    // The fixed-size window takes the mode's 1280 x 720 at (100, 100).
    const struct
    {
        const char* name;
        // The rectangle holds edges, not sizes. With 1300 x 800 the window moves to 1300 - 1280 =
        // 20 and 800 - 720 = 80. With {0, 30, 1024, 700} the height left is 700 - 30 = 670, so the
        // window becomes 1024 x 670 at (0, 30).
        win::RECT area;
        const char* placed;   // the window's SetWindowPos, or "" for none
        uint32_t width, height;
    } cases[] = {
        {"room enough", {0, 0, 1920, 1080}, "", 1280, 720},
        {"reaching past the right and lower edges: moved in", {0, 0, 1300, 800}, "SetWindowPos Corvane 20 80 1280 720",
         1280, 720},
        {"larger than the area: made smaller, and the output with it", {0, 30, 1024, 700},
         "SetWindowPos Corvane 0 30 1024 670", 1024, 670},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        window.SetWorkArea(row.area);
        window.ClearLog();
        CRenderer& r = Make();
        const std::vector<std::string>& log = window.Log();
        // Takes the first placement in the log. If there is none the result is an empty string,
        // which is what the first row expects.
        const auto placed = std::find_if(log.begin(), log.end(),
                                         [](const std::string& line) { return line.rfind("SetWindowPos", 0) == 0; });
        EXPECT_EQ(placed == log.end() ? std::string() : *placed, row.placed);
        EXPECT_EQ(r.GetOutputWidth(), row.width);
        EXPECT_EQ(r.GetOutputHeight(), row.height);
        EXPECT_EQ(r.GetRenderTarget(25).width, row.width) << "the swap chain has the window's size";
        renderer->Shutdown();
        renderer.reset();
    }
}

TEST_F(RendererTest, LeavingFullScreenMovesTheWindowToTheDesktopOrigin)
{
    r_fullscreen.SetInt(1);
    CRenderer& r = Make();
    r_fullscreen.SetInt(0);
    // Only the calls of the change itself remain in the log; the variable set above has no effect
    // until the request is taken up by Frame.
    window.ClearLog();
    r.RequestDisplayChange(1);
    Frame();
    const std::vector<std::string>& log = window.Log();
    ASSERT_FALSE(log.empty());
    EXPECT_NE(std::find(log.begin(), log.end(), "SetWindowFullScreen Corvane 0"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "SetWindowPos Corvane 0 0 1280 720"), log.end())
        << "not at r_win_pos_x, r_win_pos_y";
    EXPECT_FALSE(win::IsWindowFullScreen(r.GetWindow()));
}

TEST_F(RendererTest, FullScreenReplacesTheDefaultRefreshRateByTheSizesFirst)
{
    r_fullscreen.SetInt(1);
    r_fullscreen_modes.SetString(String("1920x1080"));
    r_fullscreen_refreshes.SetString(String("0/1"));
    CRenderer& r = Make();
    // The default rate "0/1" is replaced in the variable itself by the first rate listed for 1920
    // x 1080, 60000/1001 or about 59.94 Hz. The preferred rate is kept apart and stays at 60/1.
    EXPECT_STREQ(r_fullscreen_refreshes.GetPChar(), "60000/1001");
    EXPECT_EQ(r.GetRefreshRate(), (SRefreshRate{60000, 1001}));
    EXPECT_EQ(r.GetPreferredRefreshRate(), (SRefreshRate{60, 1}));
    // A size the output does not list falls back to its largest mode.
    r_fullscreen_modes.SetString(String("1000x1000"));
    r.ReadDisplaySettings(false);
    // Runs after ReadDisplaySettings, which takes the size from the text; this call then matches
    // it with the listed modes and writes the chosen one back to the variable.
    r.SelectFullScreenMode();
    EXPECT_STREQ(r_fullscreen_modes.GetPChar(), "1920x1080");
    EXPECT_EQ(r.GetOutputWidth(), 1920u);
}

TEST(AspectClass, RatiosFallIntoTheirClasses)
{
    // The classes rise with the ratio: 1.25 and 1.33 give 0, 1.6 and 1.67 give 1, 1.78 gives 2 and
    // 2.37 gives 3. A height of zero must not fail and counts as the widest class.
    const struct
    {
        uint32_t width, height, aspect;
    } cases[] = {{1920, 1080, 2}, {1680, 1050, 1}, {1280, 1024, 0}, {1280, 768, 1}, {2560, 1080, 3},
                 {1024, 768, 0},  {1440, 900, 1},  {1600, 900, 2},  {1280, 0, 3}};
    for (const auto& row : cases)
        EXPECT_EQ(AspectClass(row.width, row.height), row.aspect) << row.width << "x" << row.height;
}

namespace
{
// Changes the first adapter and its first output and leaves the rest of the default fixture alone.
// The shift by 20 turns MiB into bytes.
gpu::SNullFixture Machine(uint64_t videoMiB, std::vector<gpu::ModeDesc> modes)
{
    gpu::SNullFixture fixture = gpu::SNullFixture::Default();
    fixture.adapters[0].dedicatedVideoMemory = videoMiB << 20;
    fixture.adapters[0].outputs[0].modes = std::move(modes);
    return fixture;
}

class RendererMachineTest : public RendererTest, public ::testing::WithParamInterface<std::pair<uint64_t, int>>
{
protected:
    // GoogleTest sets the parameter before it constructs the fixture, so GetParam can be used
    // while the base class is initialised. The pair is the video memory in MiB and the quality
    // expected from it.
    RendererMachineTest() : RendererTest(Machine(GetParam().first, {gpu_test::Mode(1920, 1080, 60)})) {}
};
} // namespace

TEST_P(RendererMachineTest, TextureQualityComesFromVideoMemory)
{
    // -1 asks the renderer to choose; a quality set beforehand is kept, as
    // ASetTextureQualityIsNeverChanged shows.
    r_texture_quality.SetInt(-1);
    Make();
    EXPECT_EQ(r_texture_quality.GetInt(), GetParam().second);
    // The choice becomes the variable's default as well, which is why the rig saves the defaults
    // and puts them back.
    EXPECT_EQ(r_texture_quality.GetDefault(), r_texture_quality.GetString());
}

// 1499 and 1500 lie on the two sides of the step from quality 1 to 0. With no video memory the
// quality is 2 and start-up still succeeds; RendererNoMemoryTest clears the shared memory too, and
// there it ends.
INSTANTIATE_TEST_SUITE_P(Memory, RendererMachineTest,
                         ::testing::Values(std::pair<uint64_t, int>{950, 1}, std::pair<uint64_t, int>{1499, 1},
                                           std::pair<uint64_t, int>{1500, 0}, std::pair<uint64_t, int>{0, 2},
                                           std::pair<uint64_t, int>{4096, 0}));

TEST_F(RendererTest, ASetTextureQualityIsNeverChanged)
{
    r_texture_quality.SetInt(2);
    Make();
    EXPECT_EQ(r_texture_quality.GetInt(), 2);
}

namespace
{
class Renderer169Test : public RendererTest
{
protected:
    // Four modes but three sizes, as 1920 x 1080 is listed at 50 and at 60 Hz. All three sizes
    // fall into aspect class 2.
    Renderer169Test()
        : RendererTest(Machine(1024, {gpu_test::Mode(1280, 720, 60), gpu_test::Mode(1600, 900, 60),
                                      gpu_test::Mode(1920, 1080, 50), gpu_test::Mode(1920, 1080, 60)}))
    {
    }
};

} // namespace

TEST_F(Renderer169Test, AMonitorOfOneAspectOffersOneAspectAndItsModes)
{
    std::filesystem::create_directories("data/localisation_unicode");
    // The "2" that ends the first key is the aspect class, the same text as the option's value
    // checked below.
    WriteUniFile("data/localisation_unicode/Options.uni",
                 u"AddStringTable(\n"
                 u"    UI_option_video_full_screen_aspect_2 = \"16:9\"\n"
                 u"    UI_option_video_full_screen_refresh_rate_default = \"Default\"\n"
                 u")\n");
    CFileSystemLocalizationFiles localisationFiles(files);
    CLocalization localisation(&localisationFiles);
    ASSERT_TRUE(localisation.Load(String("Options")));
    // Set before Make, because the option labels are looked up while the renderer builds its
    // lists.
    SetLocalization(&localisation);
    r_fullscreen_modes.SetString(String());
    Make();
    // The localisation is a local object behind a global pointer. It is taken out before the
    // ASSERTs below, any of which may leave the test early and destroy it.
    SetLocalization(nullptr);
    const CVarDescriptor& aspects = r_fullscreen_aspect.GetDescriptor();
    ASSERT_EQ(aspects.options.Count(), 1u);
    EXPECT_EQ(String(aspects.options[0].first), String("2"));
    EXPECT_EQ(String(aspects.options[0].second), String("16:9"));
    const CVarDescriptor& modes = r_fullscreen_modes.GetDescriptor();
    // The two 1920 x 1080 modes make one entry, since the list is of sizes and the rates have a
    // list of their own.
    ASSERT_EQ(modes.options.Count(), 3u);
    EXPECT_EQ(String(modes.options[2].first), String("1920x1080"));
    EXPECT_STREQ(r_fullscreen_modes.GetDefault().GetText(), "1920x1080") << "the largest mode";
    EXPECT_STREQ(r_fullscreen_modes.GetPChar(), "1280x720") << "an empty value takes the first option";
    const CVarDescriptor& refreshes = r_fullscreen_refreshes.GetDescriptor();
    // The rates belong to the selected 1280 x 720: the default entry and 60 Hz. The 50 Hz mode
    // exists only at 1920 x 1080 and is not offered.
    ASSERT_EQ(refreshes.options.Count(), 2u);
    EXPECT_EQ(String(refreshes.options[0].first), String("0/1"));
    EXPECT_EQ(String(refreshes.options[0].second), String("Default"));
    EXPECT_EQ(String(refreshes.options[1].second), String("60.00Hz"));
    const CVarDescriptor& monitors = r_fullscreen_monitor.GetDescriptor();
    ASSERT_EQ(monitors.options.Count(), 1u);
    EXPECT_EQ(String(monitors.options[0].first), String("0"));
}

namespace
{
class RendererNoMemoryTest : public RendererTest
{
protected:
    // The base class needs its fixture before this constructor's body runs, so a lambda called on
    // the spot prepares it.
    RendererNoMemoryTest()
        : RendererTest([] {
              gpu::SNullFixture fixture = gpu::SNullFixture::Default();
              fixture.adapters[0].dedicatedVideoMemory = 0;
              fixture.adapters[0].sharedSystemMemory = 0;
              return fixture;
          }())
    {
    }
};
} // namespace

TEST_F(RendererNoMemoryTest, AnAdapterWithoutMemoryIsNoDevice)
{
    // Make ends the process, so GoogleTest runs it in a child process and compares the exit code
    // and the error text. In the parent the renderer is never made, and the rig's destructor
    // allows for a null pointer.
    EXPECT_EXIT(Make(), ::testing::ExitedWithCode(1), "DirectX 10 device not found!");
}
