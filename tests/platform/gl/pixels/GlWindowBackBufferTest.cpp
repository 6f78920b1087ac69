// The swap chain's back buffer drawn in the window's framebuffer, whose rows
// run bottom-up: each drawing gives the window, and every read of the back
// buffer, the pixels the same drawing gives an ordinary target.
#include "GlFixture.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace gl_test
{
namespace
{

using gpu::Format;

// Not square, so that a row flipped or a width taken for a height shows.
constexpr uint32_t kWidth = 32;
// The divisors 32.0 and 16.0 in kFragCoordPixel repeat these two sizes, so change them together or
// the gradient no longer runs from 0 to 1 across the target.
constexpr uint32_t kHeight = 16;

// Colour from the pixel's position (rows counted from the top).
const char* kFragCoordPixel = R"(#version 450
layout(location = 0) out vec4 target;
void main() { target = vec4(gl_FragCoord.x / 32.0, gl_FragCoord.y / 16.0, 0.25, 1.0); }
)";

// Red where the vertex colour's green grows down the rows, green where it
// shrinks.
const char* kDerivativePixel = R"(#version 450
layout(location = 0) in vec4 vColour;
layout(location = 0) out vec4 target;
void main()
{
    float d = dFdy(vColour.g);
    target = vec4(d > 0.0 ? 1.0 : 0.0, d < 0.0 ? 1.0 : 0.0, 0.0, 1.0);
}
)";

// The texel under the pixel of the texture on unit 0.
const char* kFetchPixel = R"(#version 450
layout(binding = 0) uniform sampler2D image;
layout(location = 0) out vec4 target;
void main() { target = texelFetch(image, ivec2(gl_FragCoord.xy), 0).bgra; }
)";

// Holds the back buffer and an ordinary target of the same size side by side. A test gives
// DrawInto the same drawing for both and compares the bytes, so the expected picture comes from
// the reference target and not from constants.
class GlWindowBackBufferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT leaves SetUp at once and skips the test body, but gtest still runs
        // TearDown, which therefore has to cope with members that were not set yet.
        ASSERT_TRUE(gpu.ok) << "OpenGL: " << gpu.failure;
        window = SDL_CreateWindow("back buffer", 0, 0, int(kWidth), int(kHeight), SDL_WINDOW_OPENGL);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        gpu::SwapChainDesc desc;
        desc.mode.width = kWidth;
        desc.mode.height = kHeight;
        desc.window = window;
        ASSERT_EQ(gpu.device.CreateSwapChain(desc), gpu::Result::Ok);
        // Presented() fetches the image through GetPresentedImage after the present, so keeping it
        // has to be switched on before the first one.
        gpu.backend.SetKeepPresentedImage(true);
        // The back buffer is put together by hand as an STarget, shader view included, so that the
        // helpers and drawings take it just like the reference.
        back.texture = gpu.device.GetBuffer(0);
        back.view = gpu.device.CreateRenderTargetView(back.texture);
        back.shaderView = gpu.device.CreateShaderResourceView(back.texture);
        back.width = kWidth;
        back.height = kHeight;
        reference = MakeTarget(gpu.device, kWidth, kHeight);
        scratch = MakeTarget(gpu.device, kWidth, kHeight);
        depthTexture = MakeTexture(gpu.device, kWidth, kHeight, Format::R24G8_TYPELESS, gpu::BIND_DEPTH_STENCIL);
        // The texture is typeless, so the view has to name the depth format itself.
        gpu::DepthStencilViewDesc depthDesc;
        depthDesc.format = Format::D24_UNORM_S8_UINT;
        depth = gpu.device.CreateDepthStencilView(depthTexture, &depthDesc);
        pipeline = std::make_unique<SColourPipeline>(gpu.device);
    }
    void TearDown() override
    {
        // Teardown runs against the order of creation: the pipeline and the views go first, the
        // back buffer's handles before the swap chain, and the swap chain before the window it
        // draws in.
        pipeline.reset();
        gpu.device.ReleaseAndClear(depth);
        gpu.device.ReleaseAndClear(depthTexture);
        ReleaseTarget(gpu.device, scratch);
        ReleaseTarget(gpu.device, reference);
        ReleaseTarget(gpu.device, back);
        gpu.device.ReleaseSwapChain();
        if (window != nullptr)
            SDL_DestroyWindow(window);
        // Checked last so that refusals and log lines caused by the releases count too. The
        // streamed front() is evaluated when the expectation fails, so an empty list is not
        // touched.
        EXPECT_TRUE(gpu.refusals.empty()) << gpu.refusals.front();
        EXPECT_TRUE(gpu.sink.lines.empty()) << gpu.sink.lines.front();
    }
    // Clears the target to dark grey and draws into it.
    void DrawInto(const STarget& target, const std::function<void(const STarget&)>& draw)
    {
        // State left by an earlier drawing must not leak in, or the two targets could be drawn
        // under different conditions. This does not reset pipeline->pixelShader, a plain field, so
        // a drawing that changes it puts it back itself.
        gpu.device.ClearState();
        BindTarget(gpu.device, target);
        // No quad in the tests has this colour, so a pixel that should have stayed untouched, or
        // one that was missed, shows in the comparison.
        const float grey[4] = {0.25f, 0.25f, 0.25f, 0.5f};
        gpu.device.ClearRenderTargetView(target.view, grey);
        draw(target);
        gpu.device.ClearState();
    }
    // Presents the back buffer and returns the image that was shown. The checks are EXPECT and not
    // ASSERT because ASSERT needs a function returning void.
    std::vector<uint8_t> Presented()
    {
        EXPECT_EQ(gpu.device.Present(0), gpu::Result::Ok);
        EXPECT_EQ(gpu.backend.GetPresentedWidth(), kWidth);
        EXPECT_EQ(gpu.backend.GetPresentedHeight(), kHeight);
        return gpu.backend.GetPresentedImage();
    }
    // The first pixel where two images differ and its two colours.
    static std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        // The loop below indexes both images by the size of the first, so unequal sizes have to
        // end here.
        if (a.size() != b.size())
            return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
        for (size_t i = 0; i < a.size(); i += 4)
            if (std::memcmp(&a[i], &b[i], 4) != 0)
            {
                // The byte offset becomes a column and a row: i = 264 is pixel 66, which at 32
                // pixels a row is column 2, row 2.
                std::string text = "pixel " + std::to_string(i / 4 % kWidth) + ", " + std::to_string(i / 4 / kWidth);
                // Walks over pointers so the images are not copied; the pointer also tells which
                // one it is. The first argument is reported as the actual image, the second as the
                // expected one.
                for (const std::vector<uint8_t>* image : {&a, &b})
                {
                    text += image == &a ? ": " : " instead of ";
                    for (size_t c = 0; c < 4; ++c)
                        text += std::to_string((*image)[i + c]) + (c < 3 ? " " : "");
                }
                return text;
            }
        return "none";
    }

    // The member shares its name with the namespace. Before a :: the compiler skips variables in
    // its lookup, so gpu::TextureHandle still finds the namespace.
    SGlGpu gpu;
    SDL_Window* window = nullptr;
    STarget back;
    STarget reference;
    STarget scratch;
    gpu::TextureHandle depthTexture;
    gpu::DepthStencilViewHandle depth;
    // Built at the end of SetUp, since it needs a working device.
    std::unique_ptr<SColourPipeline> pipeline;
};

// Runs a list of drawings, each one a case where bottom-up rows need different handling from a
// texture's. A drawing goes once into the reference and twice into the back buffer: once presented
// directly, once read back first.
TEST_F(GlWindowBackBufferTest, EachDrawingShowsAndReadsBackAsInATexture)
{
    gpu::RasterizerDesc scissoredDesc;
    scissoredDesc.scissor = true;
    gpu::RasterizerDesc cullBackDesc;
    cullBackDesc.cull = gpu::CullMode::Back;
    gpu::RasterizerStateHandle scissored = gpu.device.CreateRasterizerState(scissoredDesc);
    gpu::RasterizerStateHandle cullBack = gpu.device.CreateRasterizerState(cullBackDesc);
    gpu::PixelShaderHandle fragCoord = MakePixelShader(gpu.device, kFragCoordPixel);
    gpu::PixelShaderHandle derivative = MakePixelShader(gpu.device, kDerivativePixel);
    // Kept so that the cases which swap the pixel shader can restore it for those that follow.
    const gpu::PixelShaderHandle plain = pipeline->pixelShader;
    const uint8_t green[4 * 4 * 4] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255,
                                      0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255,
                                      0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255,
                                      0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    gpu::TextureHandle greenTexture =
        MakeTexture(gpu.device, 4, 4, Format::R8G8B8A8_UNORM, gpu::BIND_SHADER_RESOURCE, green, sizeof(green));

    struct SCase
    {
        const char* name;
        std::function<void(const STarget&)> draw;
    };
    const SCase cases[] = {
        {"a viewport away from the corner",
         [&](const STarget&) {
             // Covers rows 3 to 9 from the top. Counted from the bottom the rectangle starts at
             // row 16 - (3 + 7) = 6, so passing 3 on unchanged would fill rows 6 to 12 instead.
             gpu.device.RSSetViewports({4, 3, 12, 7, 0, 1});
             pipeline->DrawQuad(1, 0, 0, 1);
         }},
        {"a scissor rectangle",
         [&](const STarget&) {
             gpu.device.RSSetState(scissored);
             // The rectangle does not lie centred between top and bottom, so a mirrored one would
             // cover other rows.
             gpu.device.RSSetScissorRects({3, 2, 20, 9});
             pipeline->DrawQuad(0, 0, 1, 1);
         }},
        {"one of two windings culled",
         [&](const STarget&) {
             // Mirroring a picture vertically turns clockwise into counter-clockwise, so the
             // winding taken as front has to change with it. Otherwise the wrong triangle
             // survives: the left one is yellow, the right one cyan.
             gpu.device.RSSetState(cullBack);
             // Clockwise on the screen at the left, counter-clockwise at the right.
             pipeline->Draw({{-1, 1, 0.5f, 1, 1, 1, 0, 1},
                             {0, 1, 0.5f, 1, 1, 1, 0, 1},
                             {-1, -1, 0.5f, 1, 1, 1, 0, 1},
                             {0, 1, 0.5f, 1, 0, 1, 1, 1},
                             {0, -1, 0.5f, 1, 0, 1, 1, 1},
                             {1, 1, 0.5f, 1, 0, 1, 1, 1}});
         }},
        {"gl_FragCoord read by the program",
         [&](const STarget&) {
             pipeline->pixelShader = fragCoord;
             // The quad's colour does not matter, as this shader ignores it. At the top row's
             // pixel centre green is 0.5 / 16, about 0.03; with rows counted from the bottom it
             // would be 15.5 / 16, about 0.97.
             pipeline->DrawQuad(0, 0, 0, 0);
             pipeline->pixelShader = plain;
         }},
        {"the vertical derivative",
         [&](const STarget&) {
             // Green changes by 1/16 from row to row. Where rows run the other way the derivative
             // changes sign, and the quad would come out in the opposite colour, red for green or
             // green for red.
             pipeline->pixelShader = derivative;
             // Green 0 at the top of clip space, 1 at the bottom.
             pipeline->Draw({{-1, -1, 0.5f, 1, 0, 1, 0, 1},
                             {-1, 1, 0.5f, 1, 0, 0, 0, 1},
                             {1, 1, 0.5f, 1, 0, 0, 0, 1},
                             {-1, -1, 0.5f, 1, 0, 1, 0, 1},
                             {1, 1, 0.5f, 1, 0, 0, 0, 1},
                             {1, -1, 0.5f, 1, 0, 1, 0, 1}});
             pipeline->pixelShader = plain;
         }},
        {"a draw after a copy of it was read",
         [&](const STarget& target) {
             gpu.device.RSSetViewports({0, 0, float(kWidth), float(kHeight) / 2, 0, 1});
             pipeline->DrawQuad(1, 0, 0, 1);
             // The bytes are dropped; what matters is that a read happens between the draws. The
             // green quad must then land on the red one: columns 0 to 7 green, the rest of the top
             // half still red.
             ReadBack(gpu.device, target.texture);
             gpu.device.RSSetViewports({0, 0, float(kWidth) / 4, float(kHeight), 0, 1});
             pipeline->DrawQuad(0, 1, 0, 1);
         }},
        {"a region copied into it between draws",
         [&](const STarget& target) {
             pipeline->pixelShader = fragCoord;
             pipeline->DrawQuad(0, 0, 0, 0);
             pipeline->pixelShader = plain;
             // Takes 4 by 3 texels of the 4 by 4 texture to columns 5 to 8, rows 2 to 4. Counted
             // from the bottom that region starts at row 16 - 2 - 3 = 11, so both its place and
             // its row order have to be turned.
             const gpu::Box box{0, 0, 0, 4, 3, 1};
             gpu.device.CopySubresourceRegion(target.texture, 0, 5, 2, greenTexture, 0, &box);
             gpu.device.RSSetViewports({20, 10, 4, 4, 0, 1});
             pipeline->DrawQuad(1, 1, 1, 1);
         }},
        {"drawn with a depth target, then alone",
         [&](const STarget& target) {
             BindTarget(gpu.device, target, depth);
             // The depth texture is shared by all drawings, and ClearState does not clean its
             // contents, so the depth starts afresh here.
             gpu.device.ClearDepthStencilView(depth, gpu::CLEAR_DEPTH, 1.0f, 0);
             gpu.device.RSSetViewports({0, 0, float(kWidth), float(kHeight) / 2, 0, 1});
             pipeline->DrawQuad(1, 0, 1, 1);
             // From here the target is drawn without depth, and the cyan left half must cover the
             // magenta top half where they overlap. Losing the first quad would leave grey at the
             // top right.
             BindTarget(gpu.device, target);
             gpu.device.RSSetViewports({0, 0, float(kWidth) / 2, float(kHeight), 0, 1});
             pipeline->DrawQuad(0, 1, 1, 1);
         }},
        {"cleared and drawn after a clear while bound with a depth target",
         [&](const STarget& target) {
             BindTarget(gpu.device, target, depth);
             const float white[4] = {1, 1, 1, 1};
             // Replaces the grey of DrawInto while depth is bound. The blue square covers columns
             // 8 to 15 of rows 0 to 7, and if this clear got lost, the grey would show around it.
             gpu.device.ClearRenderTargetView(target.view, white);
             BindTarget(gpu.device, target);
             gpu.device.RSSetViewports({8, 0, 8, 8, 0, 1});
             pipeline->DrawQuad(0, 0, 1, 1);
         }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        DrawInto(reference, c.draw);
        const std::vector<uint8_t> expected = ReadBack(gpu.device, reference.texture);
        // 32 * 16 * 4 = 2048 bytes. An empty or short reference would make the comparisons below
        // meaningless, so the test stops here.
        ASSERT_EQ(expected.size(), size_t(kWidth) * kHeight * 4);
        // As presented, straight from the window's framebuffer.
        DrawInto(back, c.draw);
        const std::vector<uint8_t> shown = Presented();
        EXPECT_TRUE(shown == expected) << "first difference: " << FirstDifference(shown, expected);
        // Read back through a copy, and then presented.
        DrawInto(back, c.draw);
        const std::vector<uint8_t> copied = ReadBack(gpu.device, back.texture);
        EXPECT_TRUE(copied == expected) << "first difference: " << FirstDifference(copied, expected);
        // The read back must leave the image as it was, so presenting it afterwards has to show
        // the same pixels.
        const std::vector<uint8_t> shownAfterCopy = Presented();
        EXPECT_TRUE(shownAfterCopy == expected) << "first difference: " << FirstDifference(shownAfterCopy, expected);
    }
    gpu.device.Release(greenTexture);
    gpu.device.Release(derivative);
    gpu.device.Release(fragCoord);
    gpu.device.Release(cullBack);
    gpu.device.Release(scissored);
}

// A frame drawn in the window copies nothing. One that also draws the back
// buffer with a depth target copies its image to the texture for that, and
// the frames after it start there (one copy, the present's) until a frame
// draws it alone throughout.
TEST_F(GlWindowBackBufferTest, AFrameDrawnWithADepthTargetMakesTheNextStartInTheTexture)
{
    // The picture of a tone map, a 3D overlay with depth and a HUD.
    auto withDepth = [&](const STarget& target) {
        // Drawn before depth is bound, so this red has to be carried over when the drawing changes
        // to the depth target. It remains visible in the bottom right quarter.
        pipeline->DrawQuad(1, 0, 0, 1);
        BindTarget(gpu.device, target, depth);
        gpu.device.ClearDepthStencilView(depth, gpu::CLEAR_DEPTH, 1.0f, 0);
        gpu.device.RSSetViewports({0, 0, float(kWidth) / 2, float(kHeight), 0, 1});
        pipeline->DrawQuad(0, 1, 0, 1);
        BindTarget(gpu.device, target);
        gpu.device.RSSetViewports({0, 0, float(kWidth), float(kHeight) / 2, 0, 1});
        pipeline->DrawQuad(0, 0, 1, 1);
    };
    auto alone = [&](const STarget&) { pipeline->DrawQuad(1, 1, 0, 1); };
    struct SFrame
    {
        bool depth;
        uint64_t copies;
    };
    // Frame 0 stays in the window. Frame 1 starts there, then copies once when depth is bound and
    // once at the present, making 2. Frames 2 and 3 start in the texture and pay for the present
    // alone. Frame 4 draws without depth but still starts in the texture because frame 3 used it,
    // and frame 5 is back in the window with 0.
    const SFrame frames[] = {{false, 0}, {true, 2}, {true, 1}, {true, 1}, {false, 1}, {false, 0}};
    int index = 0;
    for (const SFrame& frame : frames)
    {
        SCOPED_TRACE(index++);
        // The two lambdas have different types, and the conditional needs a common one, so the
        // first is wrapped in a std::function and the second converts to it.
        const std::function<void(const STarget&)> draw = frame.depth ? std::function(withDepth) : alone;
        DrawInto(reference, draw);
        const std::vector<uint8_t> expected = ReadBack(gpu.device, reference.texture);
        // The counter keeps running, so the frame's share is a difference. It is taken after the
        // reference is done and compared after Presented(), since the present's own copy belongs
        // to the frame.
        const uint64_t before = gpu.backend.GetBackBufferCopies();
        DrawInto(back, draw);
        const std::vector<uint8_t> shown = Presented();
        EXPECT_EQ(gpu.backend.GetBackBufferCopies() - before, frame.copies);
        EXPECT_TRUE(shown == expected) << "first difference: " << FirstDifference(shown, expected);
    }
}

// The back buffer as a shader's texture: what a program reads from it is
// what was drawn, top row first, and drawing into it goes on afterwards.
TEST_F(GlWindowBackBufferTest, AProgramReadsTheBackBufferAsDrawn)
{
    uint8_t slots[gpu::kGlTextureUnits];
    // Every unit starts as unused; unit 0, the binding that kFetchPixel declares, is then the one
    // that gets an entry.
    std::fill(std::begin(slots), std::end(slots), gpu::kGlNoSampler);
    slots[0] = 0;
    gpu::PixelShaderHandle fragCoord = MakePixelShader(gpu.device, kFragCoordPixel);
    gpu::PixelShaderHandle fetch = MakePixelShader(gpu.device, kFetchPixel, &slots);
    const gpu::PixelShaderHandle plain = pipeline->pixelShader;
    auto pattern = [&](const STarget&) {
        pipeline->pixelShader = fragCoord;
        pipeline->DrawQuad(0, 0, 0, 0);
        pipeline->pixelShader = plain;
    };
    // The pattern's blue and red swapped, copied by a program into the scratch
    // target; then a quad over the pattern's top-left quarter.
    auto readThenDraw = [&](const STarget& source) {
        DrawInto(source, pattern);
        // The program writes to a third target, because a texture cannot be reliably read while it
        // is being drawn into. DrawInto has already unbound the source.
        BindTarget(gpu.device, scratch);
        gpu.device.PSSetShaderResources(0, source.shaderView);
        pipeline->pixelShader = fetch;
        pipeline->DrawQuad(0, 0, 0, 0);
        pipeline->pixelShader = plain;
        // Takes the source off the shader's texture slot before it is bound as a target again.
        gpu.device.ClearState();
        BindTarget(gpu.device, source);
        gpu.device.RSSetViewports({0, 0, float(kWidth) / 2, float(kHeight) / 2, 0, 1});
        pipeline->DrawQuad(1, 1, 0, 1);
        gpu.device.ClearState();
        // Returns what the program read, while the source keeps its final picture for the caller
        // to check. The yellow quad does not appear in scratch, since it was drawn after the
        // program ran.
        return ReadBack(gpu.device, scratch.texture);
    };
    const std::vector<uint8_t> expectedRead = readThenDraw(reference);
    const std::vector<uint8_t> expectedImage = ReadBack(gpu.device, reference.texture);
    // Overwrites scratch, which is fine as expectedRead already holds its own bytes.
    const std::vector<uint8_t> read = readThenDraw(back);
    EXPECT_TRUE(read == expectedRead) << "first difference: " << FirstDifference(read, expectedRead);
    // Shows that drawing went on properly after the read: the pattern must still be there, with
    // the yellow quad over columns 0 to 15 of rows 0 to 7.
    const std::vector<uint8_t> shown = Presented();
    EXPECT_TRUE(shown == expectedImage) << "first difference: " << FirstDifference(shown, expectedImage);
    gpu.device.Release(fetch);
    gpu.device.Release(fragCoord);
}

} // namespace
} // namespace gl_test
