// The render device: display modes, device creation, the swap chain, frames
// and the driver library.
#include "RenderDeviceFixture.h"
#include "console/definitions/RendererVars.h"
#include "platform/drivers/NvApiLibrary.h"
#include "support/FakeLibrary.h"
#include "support/BuildPaths.h"

using namespace gpu;
using gpu_test::Adapter;
using gpu_test::Mode;

namespace
{
// The expected tables below number the outputs across adapters: the first adapter gives outputs 0
// and 1, the second output 2, the third output 3. The order of the modes within an output matters
// too, because merging looks only at neighbours.
SNullFixture DisplayFixture()
{
    SNullFixture fixture;
    // Output 0: the filter and the merge rules; output 1: nothing accepted.
    SNullAdapter first = Adapter(u"  Adapter One \t",
                                 {{Mode(800, 600, 60), Mode(1024, 768, 499, 10), Mode(1024, 768, 60000, 1001),
                                   Mode(1024, 768, 60), Mode(1024, 768, 60), Mode(1280, 720, 60), Mode(1024, 768, 75),
                                   Mode(1600, 900, 50), Mode(1280, 1024, 60)},
                                  {Mode(800, 600, 60), Mode(1920, 1080, 30)}});
    // The extra 12345 bytes are less than a megabyte, so the reported size must be cut down to
    // 512.
    first.dedicatedVideoMemory = (uint64_t(512) << 20) + 12345;
    first.dedicatedSystemMemory = uint64_t(3) << 20;
    first.sharedSystemMemory = uint64_t(1024) << 20;
    first.outputs[1].desktopRect = Rect{1920, 0, 3840, 1080};
    // A runtime that does not know 11.1, and an adapter that makes no device.
    SNullAdapter second = Adapter(u"Second", {{Mode(1024, 768, 60)}});
    second.knowsLevel11_1 = false;
    SNullAdapter third = Adapter(u"Third", {{Mode(1024, 768, 60)}});
    // With no feature level left, a trial device cannot be made. The output is still listed with
    // its mode, but as not usable.
    third.levels.clear();
    fixture.adapters = {first, second, third};
    return fixture;
}

class DisplayModes : public RenderDeviceTest
{
protected:
    // The adapters are handed to the base class before a test body runs. The tests of this class
    // then enumerate for themselves, so that they can look at the lists or at the failure.
    DisplayModes() : RenderDeviceTest(DisplayFixture()) {}
};
} // namespace

// The blanks and the tab around the first adapter's name must be gone before the output's own name
// is joined to it, which gives "Adapter One DISPLAY1".
TEST_F(DisplayModes, FilterMergeRulesNamesAndUsability)
{
    device.EnumerateDisplayModes(outputs, modes);
    // Fatal on purpose: the loop below reads four outputs by index.
    ASSERT_EQ(outputs.Count(), 4u);
    struct SOutputRow
    {
        const char16_t* name;
        uint32_t maxWidth, maxHeight;
        bool usable;
    };
    // The largest size is one mode's pair, not two separate maxima. Output 0 accepts both 1600 x
    // 900 and 1280 x 1024, and the result is 1600 x 900 rather than 1600 x 1024.
    const SOutputRow outputRows[] = {
        {u"Adapter One DISPLAY1", 1600, 900, true},
        {u"Adapter One DISPLAY2", 0, 0, true},   // nothing accepted: a record all the same
        {u"Second DISPLAY1", 1024, 768, true},   // through the list without 11.1
        {u"Third DISPLAY1", 1024, 768, false},
    };
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(std::u16string(outputs[i].name.GetText()), outputRows[i].name) << i;
        EXPECT_EQ(outputs[i].maxWidth, outputRows[i].maxWidth) << i;
        EXPECT_EQ(outputs[i].maxHeight, outputRows[i].maxHeight) << i;
        EXPECT_EQ(outputs[i].usable, outputRows[i].usable) << i;
    }
    EXPECT_EQ(outputs[0].videoMemoryMB, 512u);
    EXPECT_EQ(outputs[0].systemMemoryMB, 3u);
    EXPECT_EQ(outputs[0].sharedMemoryMB, 1024u);
    EXPECT_EQ(outputs[1].desktopRect[0], 1920);
    EXPECT_EQ(outputs[1].desktopRect[2], 3840);
    // Two outputs of one adapter hold the same adapter object, so whoever releases through the
    // output list has to release it once, not once per output.
    EXPECT_EQ(outputs[0].adapter, outputs[1].adapter);

    struct SModeRow
    {
        uint32_t output, width, height;
        std::vector<SRefreshRate> rates;
    };
    // Output 1 has no row: 800 x 600 is dropped even at 60 Hz, and 1920 x 1080 is dropped at 30
    // Hz. The lower limit of the rate lies above 49.9 Hz and not above 50 Hz, since 1600 x 900 at
    // 50 Hz stays.
    const SModeRow modeRows[] = {
        // 49.9 Hz dropped; 59.94 and 60 merged; the repeated 60 not added.
        {0, 1024, 768, {{60000, 1001}, {60, 1}}},
        {0, 1280, 720, {{60, 1}}},
        // Apart from the first 1024 x 768 record: only consecutive modes merge.
        {0, 1024, 768, {{75, 1}}},
        {0, 1600, 900, {{50, 1}}},
        {0, 1280, 1024, {{60, 1}}},
        {2, 1024, 768, {{60, 1}}},
        {3, 1024, 768, {{60, 1}}},
    };
    // A different count must stop the test here, because the loop would otherwise read past the
    // end of the expected rows.
    ASSERT_EQ(modes.Count(), sizeof(modeRows) / sizeof(modeRows[0]));
    for (uint32_t i = 0; i < modes.Count(); ++i)
    {
        EXPECT_EQ(modes[i].output, modeRows[i].output) << i;
        EXPECT_EQ(modes[i].width, modeRows[i].width) << i;
        EXPECT_EQ(modes[i].height, modeRows[i].height) << i;
        // Compared as whole vectors, so the number of rates and their order count as well as their
        // values.
        EXPECT_EQ(std::vector<SRefreshRate>(modes[i].refreshRates.begin(), modes[i].refreshRates.end()),
                  modeRows[i].rates)
            << i;
    }
}

// Four outputs stand for three adapters here, so releasing one adapter per output would release
// the first one twice.
TEST_F(DisplayModes, ClearingReleasesEachAdapterOnce)
{
    device.EnumerateDisplayModes(outputs, modes);
    EXPECT_EQ(gpu.device.GetLiveCount(ObjectKind::Adapter), 3u);
    // Taken before the clearing, because only refusals that the clearing itself causes may count
    // against it.
    const uint32_t refusals = gpu.device.GetRefusalCount();
    device.ClearDisplayModes(outputs, modes);
    EXPECT_EQ(gpu.device.GetLiveCount(ObjectKind::Adapter), 0u);
    EXPECT_EQ(gpu.device.GetRefusalCount(), refusals) << "no adapter was released twice";
    EXPECT_EQ(outputs.Count(), 0u);
    EXPECT_EQ(modes.Count(), 0u);
}

TEST_F(DisplayModes, ARuntimeThatRefusesLevel11_1StillGetsADevice)
{
    device.EnumerateDisplayModes(outputs, modes);
    // Output 2 belongs to the adapter whose runtime does not know level 11.1. Creation has to try
    // again with a list that starts at 11.0, as the enumeration did when it found the output
    // usable.
    device.CreateDevice(outputs, 2);
    EXPECT_TRUE(device.HasDevice());
    EXPECT_EQ(device.GetFeatureLevel(), FeatureLevel::Level_11_0);
}

using RenderDeviceDeathTest = DisplayModes;

// EXPECT_EXIT runs its statement in a child process, so the exit does not end the test program.
// GoogleTest also runs suites whose names end in DeathTest before the others.
TEST_F(RenderDeviceDeathTest, AFactoryThatCannotBeMadeShowsItsBoxAndEndsWithStatus1)
{
    gpu.backend.Failures().factory = 1;
    // The text is a pattern looked for in the child's error output, so the exit status alone does
    // not pass the test.
    EXPECT_EXIT(device.EnumerateDisplayModes(outputs, modes), ::testing::ExitedWithCode(1),
                "Corvane: Failed to create IDXGIFactory1, Windows Vista SP2 or higher operating system needed!");
}

TEST_F(RenderDeviceDeathTest, ADeviceThatCannotBeMadeEndsWithStatus1Silently)
{
    device.EnumerateDisplayModes(outputs, modes);
    // Output 3 is the adapter without feature levels. The pattern "^$" matches only empty error
    // output, which is how the test tells this silent exit from the one with a box.
    EXPECT_EXIT(device.CreateDevice(outputs, 3), ::testing::ExitedWithCode(1), "^$");
}

TEST_F(RenderDeviceTest, SwapChainIsResizedOnlyForTheSameWindowedWindowAndRate)
{
    struct SCase
    {
        const char* name;
        uint32_t width;
        SRefreshRate rate;
        bool fullScreen;
        bool triple;
        int window;
        bool recreated;
        uint32_t buffers;
    };
    // A resize keeps the buffer count of the existing chain: the second row asks for triple
    // buffering and still has 2 buffers. Only the full-screen row with triple buffering gets 3. A
    // full-screen request makes a new chain even when size, rate and window are unchanged.
    const SCase cases[] = {
        {"resize", 128, {60, 1}, false, false, 0, false, 2},
        {"resize ignores triple buffering", 128, {60, 1}, false, true, 0, false, 2},
        {"other refresh rate", 64, {75, 1}, false, false, 0, true, 2},
        {"other window", 64, {60, 1}, false, false, 1, true, 2},
        {"full screen", 64, {60, 1}, true, false, 0, true, 2},
        {"full screen, triple buffered", 64, {60, 1}, true, true, 0, true, 3},
    };
    Start(false);
    for (const SCase& c : cases)
    {
        // Each case starts from the same windowed chain of 64 x 32 at 60 Hz. It is made before the
        // log starts, so its own calls are not counted.
        ASSERT_TRUE(device.CreateSwapChain(64, 32, {60, 1}, false, false, Window(0))) << c.name;
        StartLog();
        ASSERT_TRUE(device.CreateSwapChain(c.width, 32, c.rate, c.fullScreen, c.triple, Window(c.window))) << c.name;
        const gpu_test::CGpuLogReader calls = Calls();
        EXPECT_EQ(calls.Count("CreateSwapChain"), c.recreated ? 1u : 0u) << c.name;
        EXPECT_EQ(calls.Count("ResizeBuffers"), c.recreated ? 0u : 1u) << c.name;
        EXPECT_EQ(gpu.backend.GetSwapChainDesc().bufferCount, c.buffers) << c.name;
        EXPECT_EQ(gpu.backend.GetSwapChainDesc().mode.width, c.width) << c.name;
        EXPECT_EQ(device.GetSwapChainDesc().windowed, !c.fullScreen) << c.name;
        // DXGI resizes the buffers only after the references to the old ones are gone, so the
        // device has to drop the back buffer and its view and fetch them anew. Both must be live
        // on either path.
        EXPECT_TRUE(gpu.device.IsLive(device.GetBackBuffer())) << c.name;
        EXPECT_TRUE(gpu.device.IsLive(device.GetBackBufferView())) << c.name;
        // The association is made together with a new chain, so a resize gives nothing to look at
        // here.
        if (c.recreated)
        {
            EXPECT_EQ(gpu.backend.GetWindowAssociationFlags(),
                      WINDOW_ASSOCIATION_NO_WINDOW_CHANGES | WINDOW_ASSOCIATION_NO_ALT_ENTER);
        }
        device.LeaveFullScreen();
        // The count runs from the start of the log and so includes the creation. A windowed chain
        // must not call SetFullscreenState at all, and a full-screen one calls it once.
        EXPECT_EQ(Calls().Count("SetFullscreenState"), c.fullScreen ? 1u : 0u) << c.name;
        device.CreateSwapChain(64, 32, {60, 1}, true, false, Window(0));   // forces the next re-creation
    }
}

TEST_F(RenderDeviceTest, AFailedOrOccludedSwapChainLeavesNoBackBuffer)
{
    Start();
    // Pointers to members let both kinds of failure run through the same steps: a creation that
    // fails, and one that reports an occluded window.
    for (uint32_t SNullFailures::*failure : {&SNullFailures::swapChain, &SNullFailures::swapChainOccluded})
    {
        gpu.backend.Failures().*failure = 1;
        // The failure is armed for a creation. Asking for full screen makes sure that a creation
        // takes place, since a windowed request with the same window and rate would only resize
        // the chain.
        EXPECT_FALSE(device.CreateSwapChain(64, 32, {60, 1}, true, false, Window()));
        EXPECT_FALSE(device.GetBackBuffer());
        EXPECT_FALSE(device.GetBackBufferView());
        // The armed failure was used up by the call before, so this one shows that the device
        // recovers without being made again.
        EXPECT_TRUE(device.CreateSwapChain(64, 32, {60, 1}, false, false, Window()));
        EXPECT_TRUE(device.GetBackBuffer());
    }
}

TEST_F(RenderDeviceTest, FrameLatencyIsSetOnlyWhenItChanges)
{
    Start();
    StartLog();
    device.BeginFrame();
    device.BeginFrame();
    // The first frame sets the latency and the second finds it unchanged: one call for two frames.
    EXPECT_EQ(Calls().Count("SetMaximumFrameLatency"), 1u);
    EXPECT_EQ(gpu.backend.GetMaximumFrameLatency(), 1u);
    r_max_frame_latency_d3d11.SetInt(2);
    device.BeginFrame();
    EXPECT_EQ(Calls().Count("SetMaximumFrameLatency"), 2u);
    // The pipeline state is cleared at the start of each of the three frames, whether or not the
    // latency changed.
    EXPECT_EQ(Calls().Count("ClearState"), 3u);
    EXPECT_EQ(device.GetFrameLatency(), 2);
}

TEST_F(RenderDeviceTest, PresentSyncsToTheDisplayOnlyWithVSync)
{
    Start();
    device.Present();
    // An interval of 0 presents at once, and 1 waits for the next vertical blank.
    EXPECT_EQ(gpu.backend.GetLastSyncInterval(), 0u);
    r_vsync.SetInt(1);
    EXPECT_TRUE(device.Present());
    EXPECT_EQ(gpu.backend.GetLastSyncInterval(), 1u);
    EXPECT_EQ(gpu.backend.GetFramesPresented(), 2u);
}

TEST_F(RenderDeviceTest, TextureSyncMarksTheTopLeftPixelThroughARing)
{
    Start();
    const float red[4] = {1, 0, 0, 1};
    // Clears the back buffer to red, presents it and returns the first 8 bytes, which are two
    // pixels of four bytes. The second pixel shows that the sync copy touches the first one only.
    auto frame = [&] {
        gpu.device.ClearRenderTargetView(device.GetBackBufferView(), red);
        device.Present();
        return std::vector<uint8_t>(gpu.backend.GetPresentedImage().begin(), gpu.backend.GetPresentedImage().begin() + 8);
    };
    const std::vector<uint8_t> redPair = {255, 0, 0, 255, 255, 0, 0, 255};
    EXPECT_EQ(frame(), redPair) << "off by default";

    r_texture_sync_enabled.SetInt(1);
    StartLog();
    // Latency 1: one texture, mapped each frame after the previous frame
    // copied from it; its first copy is the transparent black it was made with.
    EXPECT_EQ(frame(), (std::vector<uint8_t>{0, 0, 0, 255, 255, 0, 0, 255}));
    EXPECT_EQ(device.GetSyncIndex(), 0u);
    // Searching backwards from position 0 is a test for a prefix: the first argument of the Map
    // call must be the ring's texture 0.
    EXPECT_EQ(LastFrame().Arguments("Map").rfind("Texture#" + std::to_string(device.GetSyncTexture(0).value), 0), 0u);
    EXPECT_EQ(LastFrame().Count("CopySubresourceRegion"), 1u);

    // The ring has as many textures as the latency has frames. From index 0, a latency of 3 steps
    // to 1, then 2, then back to 0, while a latency of 1 stays at 0.
    r_max_frame_latency_d3d11.SetInt(3);
    frame();
    EXPECT_EQ(device.GetSyncIndex(), 1u);
    frame();
    EXPECT_EQ(device.GetSyncIndex(), 2u);
    frame();
    EXPECT_EQ(device.GetSyncIndex(), 0u);

    // Texture sync is still switched on here. A latency of 0 leaves no ring to step through, so
    // nothing is copied and the first pixel stays red.
    r_max_frame_latency_d3d11.SetInt(0);
    StartLog();
    EXPECT_EQ(frame(), redPair) << "no sync without latency";
    EXPECT_EQ(LastFrame().Count("CopySubresourceRegion"), 0u);
}

TEST_F(RenderDeviceTest, ReleaseLeavesNothingAndMayRunTwice)
{
    Start();
    // Without live objects at this point, the count of 0 after the release would prove nothing.
    EXPECT_GT(gpu.device.GetLiveObjectCount(), 0u);
    device.Release(false);
    EXPECT_EQ(gpu.device.GetLiveObjectCount(), 0u);
    EXPECT_FALSE(gpu.backend.HasDevice());
    EXPECT_TRUE(gpu.device.HasFactory()) << "kept for the re-creation";
    // The second release drops only the factory. If it touched an object that is already gone, the
    // refusal count would rise.
    const uint32_t refusals = gpu.device.GetRefusalCount();
    device.Release(true);
    EXPECT_EQ(gpu.device.GetRefusalCount(), refusals);
    EXPECT_FALSE(gpu.device.HasFactory());
}

TEST_F(RenderDeviceTest, ADeviceIsMadeAgainOnTheSameListsAfterRelease)
{
    Start();
    device.Release(false);
    // The lists filled before the release are used again without another enumeration, so releasing
    // the device must leave their adapters usable.
    device.CreateDevice(outputs, 0);
    EXPECT_TRUE(device.CreateSwapChain(64, 32, {60, 1}, false, false, Window()));
    // The state objects belong to the device and have to be made again with it, not only the swap
    // chain.
    EXPECT_TRUE(gpu.device.IsLive(device.GetBlendState(0)));
}

TEST_F(RenderDeviceTest, AConstantBlockIsUploadedOnlyWhenItsBufferHoldsOtherBytes)
{
    Start();
    StartLog();
    // The size picks the buffer: a and b are both 48 bytes long and share one, while the 200 and
    // 608 byte blocks go elsewhere.
    std::vector<uint8_t> a(48, 1), b(48, 2), large(200, 1), view(608, 3);
    // Steps: the block, its slot, the maps counted after it.
    const struct
    {
        const std::vector<uint8_t>* block;
        uint32_t slot;
        size_t maps;
    } steps[] = {
        {&a, 1, 1},     {&a, 1, 1},        {&b, 1, 2}, {&a, 1, 3}, // back to what it held before: uploaded
        {&large, 1, 4}, {&a, 1, 4},        // another size goes to another buffer; a's still holds a
        {&view, 0, 5},  {&view, 0, 6},     {&large, 1, 6}, // the view block always goes up
    };
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        SCOPED_TRACE(i);
        device.SetConstants(steps[i].slot, steps[i].block->data(), uint32_t(steps[i].block->size()));
        EXPECT_EQ(Calls().Count("Map"), steps[i].maps);
    }
    // The 48-byte buffer holds a's old bytes, which differ from the new ones only at index 47. The
    // comparison must therefore cover the full length.
    a[47] = 2;
    device.SetConstants(1, a.data(), 48);
    EXPECT_EQ(Calls().Count("Map"), 7u) << "a change in the last byte";

    // A device made again knows nothing of the old buffers' bytes.
    device.Release(false);
    device.CreateDevice(outputs, 0);
    StartLog();
    device.SetConstants(1, a.data(), 48);
    // These are the bytes of the last upload before the release. A remembered copy that outlived
    // its buffer would skip the upload and give 0.
    EXPECT_EQ(Calls().Count("Map"), 1u);
}

// The test and CNvApiLibrary load the library from the same path and so share one module: what is
// configured through the test's handle is what the device reads. The test's own handle also keeps
// the log readable after the device has let the library go.
class NvApiDevice : public RenderDeviceTest
{
protected:
    void SetUp() override
    {
        RenderDeviceTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test calls through a
        // null function pointer.
        ASSERT_TRUE(fake.IsLoaded());
        configure = fake.Function<void (*)(int32_t, int32_t, uint32_t, uint32_t)>("Fake_Configure");
        ASSERT_NE(configure, nullptr);
    }
    std::vector<std::string> Log() { return fake.Log(); }

    CFakeLibrary fake{build_paths::kFakeNvapiLibrary};
    void (*configure)(int32_t, int32_t, uint32_t, uint32_t) = nullptr;
};

TEST_F(NvApiDevice, SliStateComesFromTheDriverLibrary)
{
    configure(0, 0, 2, 1);
    CNvApiLibrary nvapi(build_paths::kFakeNvapiLibrary);
    CRenderDevice sli(gpu.device, &nvapi);
    sli.EnumerateDisplayModes(outputs, modes);
    sli.CreateDevice(outputs, 0);
    EXPECT_TRUE(sli.IsNvApiReady());
    // The starting values differ from the expected ones, so a result that is never written is
    // noticed.
    bool active = false, spare = true;
    uint32_t index = 9, groups = 0;
    EXPECT_TRUE(sli.QuerySLIState(active, spare, index, groups));
    EXPECT_TRUE(active);
    EXPECT_FALSE(spare);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(groups, 2u);
    // With SLI on, the frame latency follows the SLI variable (default 3).
    gpu.backend.Log().SetEnabled(true);
    sli.BeginFrame();
    EXPECT_EQ(gpu.backend.GetMaximumFrameLatency(), 3u);

    // Now the driver's query fails. The state falls back to one group, index 0 and SLI off,
    // although 2 and 1 are still configured.
    configure(0, -1, 2, 1);
    sli.QuerySLIState(active, spare, index, groups);
    EXPECT_FALSE(active);
    EXPECT_EQ(groups, 1u);
    EXPECT_EQ(index, 0u);
    sli.Release(true);
    EXPECT_FALSE(sli.IsNvApiReady());
    // The entries come from after the second configure call: one query, then the unloading done by
    // the release.
    EXPECT_EQ(Log(), (std::vector<std::string>{"GetCurrentSLIState 65564 device", "Unload"}));
    sli.ClearDisplayModes(outputs, modes);
}

// Stereo goes through the driver's stereo handle, which the program never
// makes: the driver's state is read, but a switch without a handle never
// reaches the library.
TEST_F(NvApiDevice, StereoIsReadFromTheDriverAndNoSwitchPassesWithoutAHandle)
{
    configure(0, 0, 1, 0);
    const auto stereo = fake.Function<void (*)(uint8_t)>("Fake_ConfigureStereo");
    ASSERT_NE(stereo, nullptr);
    CNvApiLibrary nvapi(build_paths::kFakeNvapiLibrary);
    // This local device hides the fixture's member of the same name, which has no part in this
    // test.
    CRenderDevice device(gpu.device, &nvapi);
    device.EnumerateDisplayModes(outputs, modes);
    device.CreateDevice(outputs, 0);
    bool enabled = false;
    stereo(1);
    EXPECT_TRUE(device.QueryStereoEnabled(enabled));
    EXPECT_TRUE(enabled);
    stereo(0);
    EXPECT_TRUE(device.QueryStereoEnabled(enabled));
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(device.SwitchStereo(nullptr, true));
    EXPECT_FALSE(device.SwitchStereo(nullptr, false));
    // The value behind the address does not matter, since the switch only needs a handle that is
    // not null.
    int handle = 0;
    EXPECT_TRUE(device.SwitchStereo(&handle, true));
    EXPECT_TRUE(device.SwitchStereo(&handle, false));
    // Two reads give two Stereo_IsEnabled entries, so the state is asked for anew each time. The
    // two switches with a null handle left no entry.
    EXPECT_EQ(Log(), (std::vector<std::string>{"Initialize", "Stereo_IsEnabled", "Stereo_IsEnabled",
                                               "Stereo_Activate handle", "Stereo_Deactivate handle"}));
    device.Release(true);
    device.ClearDisplayModes(outputs, modes);

    CRenderDevice without(gpu.device);
    // Set to true first, to show that a failed query still writes false.
    enabled = true;
    EXPECT_FALSE(without.QueryStereoEnabled(enabled));
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(without.SwitchStereo(&handle, true));
}

TEST_F(NvApiDevice, WithoutTheLibrarySliIsOffWithOneGroup)
{
    CNvApiLibrary none;
    EXPECT_EQ(none.Initialize(), CNvApiLibrary::kLibraryNotFound);
    CRenderDevice plain(gpu.device, &none);
    plain.EnumerateDisplayModes(outputs, modes);
    plain.CreateDevice(outputs, 0);
    EXPECT_FALSE(plain.IsNvApiReady());
    bool active = true, spare = true;
    uint32_t index = 5, groups = 0;
    // A missing library counts as an answer, not as an error: the query succeeds with SLI off. The
    // stereo query on a device without a library returns false instead.
    EXPECT_TRUE(plain.QuerySLIState(active, spare, index, groups));
    EXPECT_FALSE(active);
    EXPECT_EQ(groups, 1u);
    EXPECT_EQ(index, 0u);
    plain.Release(true);
    plain.ClearDisplayModes(outputs, modes);
}
