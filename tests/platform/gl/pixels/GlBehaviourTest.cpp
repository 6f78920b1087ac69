// The OpenGL back-end's behaviour under llvmpipe: presentation, queries,
// threads and the context, programs that fail.
#include "GlFixture.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace gl_test
{
namespace
{

using gpu::Format;

// GoogleTest builds a new fixture object for each test, so each one starts with its own context,
// device, sink and refusal list.
class GlBehaviourTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
    // device without checking ok again.
    void SetUp() override { ASSERT_TRUE(gpu.ok) << "OpenGL: " << gpu.failure; }

    SGlGpu gpu;
};

// Draws only the upper half of the back buffer red, so an image presented upside down would show
// red at the bottom. The same steps run at the created size and after a resize, then a new swap
// chain is made on the same window.
TEST_F(GlBehaviourTest, PresentFlipsTheBackBufferOntoTheWindowAndResizeReallocates)
{
    SDL_Window* window = SDL_CreateWindow("present", 0, 0, 32, 16, SDL_WINDOW_OPENGL);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    gpu::SwapChainDesc desc;
    desc.mode.width = 32;
    desc.mode.height = 16;
    desc.window = window;
    ASSERT_EQ(gpu.device.CreateSwapChain(desc), gpu::Result::Ok);
    // Set before the first Present, because the checks below read the pixels through
    // GetPresentedImage.
    gpu.backend.SetKeepPresentedImage(true);
    // The first pass uses the swap chain as created, 32 x 16. The second resizes it to 64 x 32
    // first, after the first pass has unbound and released its back buffer and view.
    for (uint32_t width : {32u, 64u})
    {
        SCOPED_TRACE(width);
        if (width != 32)
        {
            ASSERT_EQ(gpu.device.ResizeBuffers(2, width, 32, Format::R8G8B8A8_UNORM), gpu::Result::Ok);
        }
        gpu::TextureHandle backBuffer = gpu.device.GetBuffer(0);
        gpu::TextureDesc bufferDesc;
        ASSERT_TRUE(gpu.device.GetDesc(backBuffer, bufferDesc));
        EXPECT_EQ(bufferDesc.width, width);
        // Filled by hand because the texture comes from the swap chain, not from MakeTarget. It
        // has no shader view, so the view and the texture are released one by one below.
        STarget target;
        target.texture = backBuffer;
        target.view = gpu.device.CreateRenderTargetView(backBuffer);
        target.width = bufferDesc.width;
        target.height = bufferDesc.height;
        const float black[4] = {0, 0, 0, 1};
        gpu.device.ClearRenderTargetView(target.view, black);
        BindTarget(gpu.device, target);
        // Has to follow BindTarget, which sets a viewport covering the full height.
        gpu.device.RSSetViewports({0, 0, float(target.width), float(target.height) / 2, 0, 1});
        SColourPipeline pipeline(gpu.device);
        pipeline.DrawQuad(1, 0, 0, 1);   // the top half
        // Unbinds the back buffer before its view and texture are released and the frame is
        // presented.
        gpu.device.OMSetRenderTargets(0, nullptr, gpu::DepthStencilViewHandle());
        gpu.device.Release(target.view);
        gpu.device.Release(backBuffer);
        ASSERT_EQ(gpu.device.Present(0), gpu::Result::Ok);
        // The window shows the top half red at the top.
        const std::vector<uint8_t>& shown = gpu.backend.GetPresentedImage();
        const uint32_t shownWidth = gpu.backend.GetPresentedWidth();
        const uint32_t shownHeight = gpu.backend.GetPresentedHeight();
        ASSERT_EQ(shown.size(), size_t(shownWidth) * shownHeight * 4);
        // Row 1 lies in the red upper half, and the second row from the bottom lies in the half
        // that kept the black clear.
        EXPECT_EQ(PixelAt(shown, shownWidth, 1, 1), (Rgba{255, 0, 0, 255}));
        EXPECT_EQ(PixelAt(shown, shownWidth, 1, shownHeight - 2), (Rgba{0, 0, 0, 255}));
    }
    EXPECT_EQ(gpu.backend.GetFramesPresented(), 2u);
    // A mode change makes a new swap chain with a back buffer of the mode.
    gpu.device.ReleaseSwapChain();
    desc.mode.width = 48;
    desc.mode.height = 24;
    ASSERT_EQ(gpu.device.CreateSwapChain(desc), gpu::Result::Ok);
    gpu::TextureHandle backBuffer = gpu.device.GetBuffer(0);
    gpu::TextureDesc bufferDesc;
    ASSERT_TRUE(gpu.device.GetDesc(backBuffer, bufferDesc));
    EXPECT_EQ(bufferDesc.width, 48u);
    EXPECT_EQ(bufferDesc.height, 24u);
    gpu.device.Release(backBuffer);
    EXPECT_EQ(gpu.device.Present(1), gpu::Result::Ok);
    // The frame count goes from 2 to 3, so it carries on across the release and re-creation of the
    // swap chain.
    EXPECT_EQ(gpu.backend.GetLastSyncInterval(), 1u);
    EXPECT_EQ(gpu.backend.GetFramesPresented(), 3u);
    gpu.device.ReleaseSwapChain();
    // The window is destroyed only after the swap chain that presents to it has been released.
    SDL_DestroyWindow(window);
    EXPECT_TRUE(gpu.refusals.empty()) << gpu.refusals.front();
    EXPECT_TRUE(gpu.sink.lines.empty()) << gpu.sink.lines.front();
}

// The quad covers the 16 x 16 target, so 16 * 16 = 256 samples pass. The two triangles share a
// diagonal, and its pixels must be counted once.
TEST_F(GlBehaviourTest, AQueryResultArrivesLaterWithoutBlocking)
{
    STarget target = MakeTarget(gpu.device, 16, 16);
    BindTarget(gpu.device, target);
    SColourPipeline pipeline(gpu.device);
    gpu::QueryHandle query = gpu.device.CreateQuery(gpu::QueryKind::Occlusion);
    gpu.device.Begin(query);
    pipeline.DrawQuad(1, 1, 1, 1);
    gpu.device.End(query);
    // Submits the commands, so that the result can arrive while the loop below only polls.
    gpu.device.Flush();
    uint64_t samples = 0;
    gpu::Result result = gpu::Result::NotReady;
    // Bounds the wait: a result that never arrives fails the assertion after ten seconds instead
    // of hanging the run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (result == gpu::Result::NotReady && std::chrono::steady_clock::now() < deadline)
    {
        result = gpu.device.GetData(query, samples, true);
        if (result == gpu::Result::NotReady)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(result, gpu::Result::Ok);
    EXPECT_EQ(samples, 256u);
    gpu.device.Release(query);
    ReleaseTarget(gpu.device, target);
}

// A texture made on a thread without the context gets a valid handle at once, while the OpenGL
// work is queued. The pending count shows that: 1 after the loader ends, 0 once the context's
// thread has made its next call.
TEST_F(GlBehaviourTest, ObjectsCreatedOnAnotherThreadAreUsableByTheNextJob)
{
    const uint8_t texels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    gpu::TextureHandle texture;
    std::thread loader([&] {
        texture = MakeTexture(gpu.device, 2, 2, Format::R8G8B8A8_UNORM, gpu::BIND_SHADER_RESOURCE, texels, 16);
    });
    // The loader writes texture through a reference, so the handle may be read only after the
    // join.
    loader.join();
    ASSERT_TRUE(texture.IsValid());
    EXPECT_EQ(gpu.backend.GetPendingCount(), 1u);
    // The context's thread makes it before its next call.
    EXPECT_EQ(ReadBack(gpu.device, texture), std::vector<uint8_t>(texels, texels + 16));
    EXPECT_EQ(gpu.backend.GetPendingCount(), 0u);
    gpu.device.Release(texture);
}

TEST_F(GlBehaviourTest, TheContextMovesBetweenThreads)
{
    STarget target = MakeTarget(gpu.device, 8, 8);
    // The context can be current on one thread at a time, so this thread gives it up before the
    // job acquires it.
    gpu.device.ReleaseContext();
    std::vector<uint8_t> seenByJob;
    std::thread job([&] {
        gpu.device.AcquireContext();
        const float green[4] = {0, 1, 0, 1};
        gpu.device.ClearRenderTargetView(target.view, green);
        seenByJob = ReadBack(gpu.device, target.texture);
        // Without this release the context would stay with a thread that is about to end, and the
        // main thread could not take it back.
        gpu.device.ReleaseContext();
    });
    job.join();
    EXPECT_EQ(PixelAt(seenByJob, 8, 3, 3), (Rgba{0, 255, 0, 255}));
    // The main thread takes it back on its next call.
    EXPECT_EQ(PixelAt(ReadBack(gpu.device, target.texture), 8, 3, 3), (Rgba{0, 255, 0, 255}));
    ReleaseTarget(gpu.device, target);
    // Passes only if none of the calls above was reported as coming from the wrong thread.
    EXPECT_EQ(gpu.sink.Count("another thread"), 0u);
}

// Each case damages or misuses a program in one way. Creation must return an invalid handle and
// add exactly one line to the sink, containing the case's message.
TEST_F(GlBehaviourTest, BadProgramBytesFailCreationWithOneMessage)
{
    struct SCase
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    std::vector<uint8_t> wrongMagic = gpu::BuildGlProgram(gpu::GlStage::Pixel, "#version 450\nvoid main() {}\n");
    wrongMagic[0] = 'D';
    std::vector<uint8_t> shortSource = gpu::BuildGlProgram(gpu::GlStage::Pixel, "#version 450\nvoid main() {}\n");
    // The header still states the full source length, which now runs three bytes past the data.
    shortSource.resize(shortSource.size() - 3);
    const SCase cases[] = {
        {"wrong magic", wrongMagic, "wrong magic"},
        {"length past the end", shortSource, "past the end"},
        {"vertex bytes", gpu::BuildGlProgram(gpu::GlStage::Vertex, "#version 450\nvoid main() {}\n"),
         "other stage"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Emptied per case, so the count of one below belongs to this case alone.
        gpu.sink.lines.clear();
        EXPECT_FALSE(gpu.device.CreatePixelShader(c.bytes.data(), c.bytes.size()).IsValid());
        ASSERT_EQ(gpu.sink.lines.size(), 1u);
        EXPECT_NE(gpu.sink.lines[0].find(c.message), std::string::npos) << gpu.sink.lines[0];
    }
}

// Programs compile at their first draw: creating one costs no compile, and a
// source that does not compile is said once, with the compiler's log, when
// it is first drawn; its draws are skipped and the target keeps its colour.
TEST_F(GlBehaviourTest, AProgramCompilesAtItsFirstDrawWhereACompileErrorIsSaidOnceAndTheDrawSkipped)
{
    STarget target = MakeTarget(gpu.device, 8, 8);
    BindTarget(gpu.device, target);
    const float blue[4] = {0, 0, 1, 1};
    gpu.device.ClearRenderTargetView(target.view, blue);
    SColourPipeline pipeline(gpu.device);
    // Swaps the pipeline's own pixel program for one that cannot compile. The new handle goes into
    // the same member, so the pipeline's destructor releases whatever is there at the end.
    gpu.device.ReleaseAndClear(pipeline.pixelShader);
    gpu.sink.lines.clear();
    pipeline.pixelShader = MakePixelShader(gpu.device, "#version 450\nvoid main() { nonsense; }\n");
    ASSERT_TRUE(pipeline.pixelShader.IsValid());
    EXPECT_TRUE(gpu.sink.lines.empty());
    // Two draws with the same broken program: the single line expected below shows the second one
    // is skipped silently.
    for (int draw = 0; draw < 2; ++draw)
        pipeline.DrawQuad(1, 0, 0, 1);
    ASSERT_EQ(gpu.sink.lines.size(), 1u);
    EXPECT_NE(gpu.sink.lines[0].find("does not compile"), std::string::npos) << gpu.sink.lines[0];
    EXPECT_EQ(PixelAt(ReadBack(gpu.device, target.texture), 8, 4, 4), (Rgba{0, 0, 255, 255}));
    // A sound program made after it draws at its first use.
    gpu.device.ReleaseAndClear(pipeline.pixelShader);
    pipeline.pixelShader = MakePixelShader(gpu.device, "#version 450\nlayout(location = 0) in vec4 colour;\n"
                                                       "layout(location = 0) out vec4 target;\n"
                                                       "void main() { target = colour; }\n");
    pipeline.DrawQuad(1, 0, 0, 1);
    EXPECT_EQ(PixelAt(ReadBack(gpu.device, target.texture), 8, 4, 4), (Rgba{255, 0, 0, 255}));
    // Still the one line from the broken program, so the sound program's compile and draw added
    // nothing.
    EXPECT_EQ(gpu.sink.lines.size(), 1u);
    gpu.device.OMSetRenderTargets(0, nullptr, gpu::DepthStencilViewHandle());
    ReleaseTarget(gpu.device, target);
}

} // namespace
} // namespace gl_test
