// Screenshots on the null device: the save image's request, ready and
// release protocol, the PNG file, the projection per sample, file names
// and numbers, and the post-processing words.

#include "RendererFixture.h"
#include "render/RenderCommands.h"
#include "render/device/TargetImageWriter.h"
#include "platform/image/StbCodecs.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <unistd.h>

namespace
{

class ScreenshotTest : public RendererTest
{
protected:
    ScreenshotTest()
    {
        root = std::filesystem::temp_directory_path() / ("corv-shots-" + std::to_string(getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        host.screenshotFolder = String(root.string().c_str());
        device.SetImageWriter(&writer);
        // Pictures are taken of a scene: the frame runs its passes and its
        // final blit (an empty one only clears the back buffer).
        sceneShown = true;
    }
    ~ScreenshotTest() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    // The back buffer's bytes on the null device.
    std::span<uint8_t> BackBuffer(CRenderer& r)
    {
        auto* texture = static_cast<gpu::SNullTexture*>(gpu.device.GetObject(r.GetRenderTarget(0).texture));
        return texture->Bytes(0);
    }
    // Left half one colour, right half another.
    void PaintBackBuffer(CRenderer& r, uint32_t left, uint32_t right)
    {
        const std::span<uint8_t> bytes = BackBuffer(r);
        const uint32_t width = r.GetRenderTarget(0).width;
        for (size_t i = 0; i < bytes.size() / 4; ++i)
        {
            const uint32_t colour = (i % width) < width / 2 ? left : right;
            std::memcpy(&bytes[i * 4], &colour, 4);
        }
    }
    uint32_t PixelOf(const uint8_t* image, uint32_t width, uint32_t x, uint32_t y)
    {
        uint32_t colour;
        std::memcpy(&colour, image + (size_t(y) * width + x) * 4, 4);
        return colour;
    }

    std::filesystem::path root;
    CTargetImageWriter writer;
};

constexpr float kNoOffset[3] = {0, 0, 0};

} // namespace

TEST_F(ScreenshotTest, TheSaveImageIsBlittedReadBackAndHeldUntilReleased)
{
    CRenderer& r = Make();
    StartLog();
    r.RequestScreenshot(512, 256, kNoOffset);
    EXPECT_FALSE(r.IsScreenshotReady());
    Frame();
    ASSERT_TRUE(r.IsScreenshotReady());
    const uint8_t* image = r.GetScreenshotImage();
    ASSERT_NE(image, nullptr);

    // The sum of the samples is a half-float target of the back buffer's
    // size and the save image a 512 x 256 RGBA8 target read back; the first
    // sample replaces (preset 1), and one sample adds nothing (no preset 9).
    std::vector<gpu::SCallRecord> calls = gpu.backend.Log().GetLastFrame();
    const std::vector<gpu::SCallRecord>& current = gpu.backend.Log().GetCurrentFrame();
    calls.insert(calls.end(), current.begin(), current.end());
    const gpu_test::CGpuLogReader log(calls);
    auto created = [&](const std::string& prefix) {
        for (size_t i = 0; i < log.Count("CreateTexture2D"); ++i)
            if (log.Arguments("CreateTexture2D", i).rfind(prefix, 0) == 0)
                return log.Arguments("CreateTexture2D", i);
        return std::string();
    };
    EXPECT_NE(created("1280x720 mips 1 slices 1 R16G16B16A16_FLOAT"), "");
    EXPECT_NE(created("512x256 mips 1 slices 1 R8G8B8A8_UNORM"), "");
    auto blend = [&](uint32_t preset) {
        return gpu::DescribeObject(gpu.device.GetObject(device.GetBlendState(preset)));
    };
    size_t replace = 0;
    size_t add = 0;
    for (size_t i = 0; i < log.Count("OMSetBlendState"); ++i)
    {
        const std::string arguments = log.Arguments("OMSetBlendState", i);
        replace += arguments.rfind(blend(kScreenshotBlendFirst) + " ", 0) == 0;
        add += arguments.rfind(blend(kScreenshotBlendAdd) + " ", 0) == 0;
    }
    EXPECT_GE(replace, 1u);
    EXPECT_EQ(add, 0u);

    // A second request is dropped by the requester; a request that reaches
    // the job while the image is ready leaves the image untouched.
    r.RequestScreenshot(512, 256, kNoOffset);
    SScreenshotRequest direct;
    direct.width = 512;
    direct.height = 256;
    r.WriteScreenshotRequest(direct);
    Frame();
    EXPECT_EQ(r.GetScreenshotImage(), image);

    // The release frees it; the next request makes a new one.
    r.ReleaseScreenshot();
    Frame();
    EXPECT_FALSE(r.IsScreenshotReady());
    EXPECT_EQ(r.GetScreenshotImage(), nullptr);
    r.RequestScreenshot(512, 256, kNoOffset);
    Frame();
    EXPECT_TRUE(r.IsScreenshotReady());
    EXPECT_NE(r.GetScreenshotImage(), nullptr);
}

TEST_F(ScreenshotTest, APngRequestAddsItsSixteenSamplesOrDrawsOne)
{
    CRenderer& r = Make();
    // The state cache sends the preset once per change: each of samples 1
    // to 15 switches to it after the frame's own blends; a picture of one
    // sample adds none.
    const struct
    {
        uint32_t flags;
        size_t added;
    } cases[] = {{SCREENSHOT_PNG, 15}, {SCREENSHOT_PNG | SCREENSHOT_ONE_SAMPLE, 0}};
    uint32_t written = 0;
    for (const auto& c : cases)
    {
        StartLog();
        SScreenshotRequest request;
        request.width = 1280;
        request.height = 720;
        request.flags = c.flags;
        r.WriteScreenshotRequest(request);
        Frame();
        std::vector<gpu::SCallRecord> calls = gpu.backend.Log().GetLastFrame();
        const std::vector<gpu::SCallRecord>& current = gpu.backend.Log().GetCurrentFrame();
        calls.insert(calls.end(), current.begin(), current.end());
        const gpu_test::CGpuLogReader log(calls);
        const std::string add = gpu::DescribeObject(gpu.device.GetObject(device.GetBlendState(kScreenshotBlendAdd)));
        size_t added = 0;
        for (size_t i = 0; i < log.Count("OMSetBlendState"); ++i)
            added += log.Arguments("OMSetBlendState", i).rfind(add + " ", 0) == 0;
        EXPECT_EQ(added, c.added) << c.flags;
        EXPECT_EQ(r.GetScreenshotFilesWritten(), ++written) << c.flags;
    }
}

TEST_F(ScreenshotTest, ThePostProcessingWordsAreStoredClearedAndRestored)
{
    CRenderer& r = Make();
    SRenderFrameData& main = r.GetMainFrame();
    for (uint32_t i = 0; i < kPostProcessWords; ++i)
        main.postProcess[i] = 0x01010101u * (i + 1);
    r.QueueScreenshotPostProcess();
    r.RequestScreenshot(512, 256, kNoOffset);
    SRenderFrameData* drawn = &r.GetMainFrame();
    Frame();
    SScreenshotPostProcess stored;
    std::memcpy(&stored, r.GetScreenshotView(), sizeof(stored));
    EXPECT_EQ(stored.words[0], 0x01010101u);
    EXPECT_EQ(stored.words[kScreenBlurWord], 0u);                       // 0.0f
    EXPECT_EQ(stored.words[kRadialBlurWord], 0x15151500u);              // first byte cleared
    EXPECT_EQ(stored.words[kPostProcessWords - 1], 0x19191919u);
    // The frame's own words are back after the picture.
    ASSERT_TRUE(r.IsScreenshotReady());
    EXPECT_EQ(drawn->postProcess[kScreenBlurWord], 0x0C0C0C0Cu);
    EXPECT_EQ(drawn->postProcess[kRadialBlurWord], 0x15151515u);
}

TEST_F(ScreenshotTest, APngRequestWritesANumberedFileOfTheOutputSize)
{
    CRenderer& r = Make();
    PaintBackBuffer(r, 0xFF0000FFu, 0xFF00FF00u);
    // The block's camera matrix maps world to view.
    Matrix44 world;
    world.SetTranslation({-1.234f, 2.0f, 0.005f});
    r.GetMainFrame().camera.camera = MatrixRigidInverse(world);
    SScreenshotRequest request;
    request.width = 1280;
    request.height = 720;
    request.flags = SCREENSHOT_PNG;
    request.cameraOffset[2] = 1.0f;
    r.WriteScreenshotRequest(request);
    Frame();
    EXPECT_EQ(r.GetScreenshotFilesWritten(), 1u);
    EXPECT_FALSE(r.IsScreenshotReady()) << "a PNG is no save image";
    const std::filesystem::path file = root / "screen_00 -122 200 101.png";
    ASSERT_TRUE(std::filesystem::exists(file));
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    image::SImage decoded;
    std::string reason;
    ASSERT_TRUE(image::DecodeCodecImage(bytes.data(), uint32_t(bytes.size()), {}, decoded, reason)) << reason;
    EXPECT_EQ(decoded.width, 1280u);
    EXPECT_EQ(decoded.height, 720u);
    // The null device draws nothing, so the file holds the back buffer.
    EXPECT_EQ(PixelOf(decoded.Data(), 1280, 10, 10), 0xFF0000FFu);
    EXPECT_EQ(PixelOf(decoded.Data(), 1280, 1270, 710), 0xFF00FF00u);

    r.WriteScreenshotRequest(request);
    Frame();
    // The next number; this block's camera is at the origin.
    EXPECT_EQ(r.GetScreenshotFilesWritten(), 2u);
    EXPECT_TRUE(std::filesystem::exists(root / "screen_01 0 0 100.png"));
}

TEST_F(ScreenshotTest, RequestsQueueAndEachDrawnFrameTakesTheFirst)
{
    CRenderer& r = Make();
    // Two pictures asked for in one block (a frame that was not drawn
    // passes its requests on the same way), told apart by their offsets.
    SScreenshotRequest request;
    request.width = 64;
    request.height = 32;
    request.flags = SCREENSHOT_PNG | SCREENSHOT_ONE_SAMPLE;
    for (const float height : {1.0f, 2.0f})
    {
        request.cameraOffset[2] = height;
        r.WriteScreenshotRequest(request);
    }
    // A save image asked for and released before any frame took it goes.
    r.RequestScreenshot(512, 256, kNoOffset);
    r.ReleaseScreenshot();
    Frame();
    EXPECT_EQ(r.GetScreenshotFilesWritten(), 1u);
    EXPECT_TRUE(r.HasPendingScreenshot());
    Frame();
    EXPECT_EQ(r.GetScreenshotFilesWritten(), 2u);
    EXPECT_FALSE(r.HasPendingScreenshot());
    EXPECT_TRUE(std::filesystem::exists(root / "screen_00 0 0 100.png"));
    EXPECT_TRUE(std::filesystem::exists(root / "screen_01 0 0 200.png"));
    Frame();
    EXPECT_FALSE(r.IsScreenshotReady()) << "the released save image is not made";
}

TEST(ScreenshotFiles, NamesAndNumbers)
{
    EXPECT_EQ(ScreenshotCoordinate(-1.234f), -122);
    EXPECT_EQ(ScreenshotCoordinate(1.234f), 123);
    EXPECT_EQ(ScreenshotCoordinate(0.0f), 0);
    EXPECT_STREQ(ScreenshotFileName(String("shots"), 7, {1.0f, -0.5f, 2.345f}).GetText(),
                 "shots/screen_07 100 -49 235.png");
    EXPECT_STREQ(ScreenshotFileName(String("shots"), 123, {}).GetText(), "shots/screen_123 0 0 0.png");

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("corv-numbers-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    CFileSystem files(CFileSystem::GetCurrentFolder());
    const String where(folder.string().c_str());
    auto touch = [&](const char* name) { std::ofstream(folder / name) << "x"; };
    EXPECT_EQ(NextScreenshotNumber(files, where), 0u);
    touch("screen_00 1 2 3.png");
    touch("screen_01 1 2 3.png");
    EXPECT_EQ(NextScreenshotNumber(files, where), 2u);
    std::filesystem::remove(folder / "screen_01 1 2 3.png");
    touch("screen_02 0 0 0.png");
    touch("screen_01.txt");
    EXPECT_EQ(NextScreenshotNumber(files, where), 1u);
    std::filesystem::remove_all(folder);
}

TEST(ScreenshotProjectionTest, CentredForTheSaveImageAndOffCentrePerSample)
{
    const float fov = 1.0f;
    const float zn = 0.1f;
    const float zf = 1000.0f;
    // Flags 0, 512 x 256: a centred projection of aspect 2:1.
    const Matrix44 save = ScreenshotProjection(fov, zn, zf, 512, 256, 1, 0, 0, 0, false);
    const float yScale = 1.0f / std::tan(0.5f);
    EXPECT_FLOAT_EQ(save.m[1][1], yScale);
    EXPECT_FLOAT_EQ(save.m[0][0], yScale * 0.5f);
    EXPECT_FLOAT_EQ(save.m[2][2], zf / (zn - zf));
    EXPECT_FLOAT_EQ(save.m[3][2], zn * zf / (zn - zf));
    EXPECT_EQ(save.m[2][3], -1.0f);
    EXPECT_EQ(save.m[3][3], 0.0f);
    EXPECT_EQ(save.m[2][0], 0.0f);

    // PNG, grid 1, sample 0 (0.375, 0.4375), by hand.
    const uint32_t w = 1280, h = 720;
    const double k0 = zn * std::tan(0.5);
    const double k1 = k0 * w / h;
    const double cx = 2.0 * ((0.375 - 0.5) + 0.5) / w * k1;
    const double cy = 2.0 * ((0.4375 - 0.5) + 0.5) / w * k1;
    const Matrix44 png = ScreenshotProjection(fov, zn, zf, w, h, 1, 0, 0, 0, true);
    EXPECT_FLOAT_EQ(png.m[0][0], float(2 * zn / (2 * k1)));
    EXPECT_FLOAT_EQ(png.m[1][1], float(2 * zn / (2 * k0)));
    EXPECT_FLOAT_EQ(png.m[2][0], float(2 * cx / (2 * k1)));
    EXPECT_FLOAT_EQ(png.m[2][1], float(2 * cy / (2 * k0)));
    EXPECT_FLOAT_EQ(png.m[2][2], zf / (zn - zf));
    // Every sample moves the frustum differently.
    const Matrix44 other = ScreenshotProjection(fov, zn, zf, w, h, 1, 0, 0, 1, true);
    EXPECT_NE(other.m[2][0], png.m[2][0]);

    EXPECT_EQ(ScreenshotFrameFlags(0), 0xFFF0u);
    EXPECT_EQ(ScreenshotFrameFlags(SCREENSHOT_WEAPON), 0xFFF1u);
    EXPECT_EQ(ScreenshotFrameFlags(SCREENSHOT_OVERLAY | SCREENSHOT_PNG), 0xFFFAu);
}
