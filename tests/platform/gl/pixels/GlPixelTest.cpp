// Pixels drawn by the OpenGL back-end under llvmpipe: clears, placement,
// fixed-function state, formats and programs, read back through the device
// layer.
#include "GlFixture.h"

#include <GL/glcorearb.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>

namespace gl_test
{
namespace
{

using gpu::Format;

// Side of the square target. ExpectRegions walks exactly this many rows and columns, so it fits
// only read-backs of that size.
constexpr uint32_t kSize = 32;

class GlPixelTest : public ::testing::Test
{
protected:
    // Each test starts with the target bound alone and a viewport covering it.
    void SetUp() override
    {
        ASSERT_TRUE(gpu.ok) << "OpenGL: " << gpu.failure;
        target = MakeTarget(gpu.device, kSize, kSize);
        BindTarget(gpu.device, target);
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp failed, and then there is no target to release.
        if (gpu.ok)
            ReleaseTarget(gpu.device, target);
        // Every test in this fixture also fails if the device refused a call or the back-end
        // logged a line, so a test that provokes a message on purpose does not belong here.
        EXPECT_TRUE(gpu.refusals.empty()) << gpu.refusals.front();
        EXPECT_TRUE(gpu.sink.lines.empty()) << gpu.sink.lines.front();
    }
    std::vector<uint8_t> Read() { return ReadBack(gpu.device, target.texture); }
    void Clear(float r, float g, float b, float a)
    {
        const float colour[4] = {r, g, b, a};
        gpu.device.ClearRenderTargetView(target.view, colour);
    }

    SGlGpu gpu;
    STarget target;
};

// Rectangle [left, right) x [top, bottom) in pixels.
struct SBox
{
    uint32_t left, top, right, bottom;
    bool Contains(uint32_t x, uint32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Every pixel is inside (colour inside) or outside (colour outside).
void ExpectRegions(const std::vector<uint8_t>& pixels, const SBox& box, Rgba inside, Rgba outside)
{
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x)
        {
            const Rgba expected = box.Contains(x, y) ? inside : outside;
            // Stops at the first wrong pixel, which keeps the log short. The assertion leaves only
            // this helper, and the calling test goes on.
            ASSERT_EQ(PixelAt(pixels, kSize, x, y), expected) << "pixel " << x << ", " << y;
        }
}

// A clear has to ignore state that restricts draws, and that state must be in force again for the
// next draw. The first half checks the former with a zero write mask and a small scissor, the
// second half checks the scissor with a draw.
TEST_F(GlPixelTest, ClearsIgnoreWriteMasksAndScissor)
{
    gpu::BlendDesc noWrites;
    noWrites.writeMask = 0;
    gpu::RasterizerDesc scissored;
    scissored.scissor = true;
    gpu::BlendStateHandle blend = gpu.device.CreateBlendState(noWrites);
    gpu::RasterizerStateHandle rasterizer = gpu.device.CreateRasterizerState(scissored);
    gpu.device.OMSetBlendState(blend, nullptr, 0xFFFFFFFF);
    gpu.device.RSSetState(rasterizer);
    gpu.device.RSSetScissorRects({2, 2, 4, 4});
    SColourPipeline pipeline(gpu.device);
    pipeline.DrawQuad(0, 0, 1, 1);   // the state is applied, and writes nothing
    Clear(1, 0, 0, 1);
    // The box covers the whole target, so the outside colour is never compared and can be left
    // empty.
    ExpectRegions(Read(), {0, 0, kSize, kSize}, {255, 0, 0, 255}, {});
    // The masks and the scissor are back after the clear.
    gpu.device.ClearState();
    // ClearState also dropped the target and the viewport. The blend state is deliberately not set
    // again, since its zero mask would hide the green draw.
    BindTarget(gpu.device, target);
    gpu.device.RSSetState(rasterizer);
    gpu.device.RSSetScissorRects({2, 2, 4, 4});
    pipeline.DrawQuad(0, 1, 0, 1);
    // The scissor leaves columns 2 and 3 of rows 2 and 3: four green pixels on the red clear.
    ExpectRegions(Read(), {2, 2, 4, 4}, {0, 255, 0, 255}, {255, 0, 0, 255});
    gpu.device.Release(blend);
    gpu.device.Release(rasterizer);
}

// A clear of a view that is bound with others covers that whole view and
// nothing else, before and after draws, whichever slot it is in and
// whatever the sizes of the views bound with it.
TEST_F(GlPixelTest, AClearCoversItsWholeViewAndOnlyItWhateverIsBoundWithIt)
{
    // The table varies which slot holds the cleared view and whether its neighbour is smaller,
    // equal or larger, since views of different sizes share only the area common to both.
    struct SCase
    {
        const char* name;
        uint32_t otherSize;   // the other colour view's side
        bool clearedFirst;    // the cleared view in slot 0, the other in slot 1
    };
    const SCase cases[] = {
        {"the other view second, the same size", kSize, true},
        {"the other view first, the same size", kSize, false},
        {"the other view second and smaller", kSize / 2, true},
        {"the other view first and larger", kSize * 2, false},
    };
    SColourPipeline pipeline(gpu.device);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        STarget other = MakeTarget(gpu.device, c.otherSize, c.otherSize);
        const gpu::RenderTargetViewHandle views[2] = {c.clearedFirst ? target.view : other.view,
                                                      c.clearedFirst ? other.view : target.view};
        gpu.device.OMSetRenderTargets(2, views, gpu::DepthStencilViewHandle());
        gpu::Viewport viewport;
        // A 16 x 16 viewport, smaller than the cleared view, so a clear limited to the viewport
        // would leave pixels behind.
        viewport.width = viewport.height = float(kSize / 2);
        gpu.device.RSSetViewports(viewport);
        const float blue[4] = {0, 0, 1, 1};
        gpu.device.ClearRenderTargetView(other.view, blue);
        // The colour program writes slot 0 only: a draw leaves slot 1 undefined
        // where it covers (the top-left quarter).
        pipeline.DrawQuad(0, 1, 0, 1);
        Clear(1, 0, 0, 1);
        ExpectRegions(Read(), {0, 0, kSize, kSize}, {255, 0, 0, 255}, {});
        const std::vector<uint8_t> otherPixels = ReadBack(gpu.device, other.texture);
        // With the 16 x 16 neighbour the draw covers its last pixel too, and in slot 1 that leaves
        // it undefined. Only larger neighbours have a corner that must still be blue.
        if (c.otherSize > kSize / 2)
        {
            EXPECT_EQ(PixelAt(otherPixels, c.otherSize, c.otherSize - 1, c.otherSize - 1), (Rgba{0, 0, 255, 255}));
        }
        if (!c.clearedFirst)
        {
            // Here the neighbour was in slot 0 and took the green draw, which the later clear of
            // the other view must not remove.
            EXPECT_EQ(PixelAt(otherPixels, c.otherSize, 0, 0), (Rgba{0, 255, 0, 255}));
        }
        else
        {
            // A draw after the clear lands on it.
            pipeline.DrawQuad(1, 1, 0, 1);
            ExpectRegions(Read(), {0, 0, kSize / 2, kSize / 2}, {255, 255, 0, 255}, {255, 0, 0, 255});
        }
        // Binds the fixture's target alone again before the neighbour is released, so no released
        // view stays bound.
        gpu.device.OMSetRenderTargets(1, &target.view, gpu::DepthStencilViewHandle());
        ReleaseTarget(gpu.device, other);
    }
}

TEST_F(GlPixelTest, ViewportAndScissorPlaceDrawsFromTheTopLeft)
{
    struct SCase
    {
        gpu::Viewport viewport;
        gpu::Rect scissor;   // empty: scissor off
        SBox covered;
    };
    // The covered box is the overlap of viewport and scissor. In the last case the viewport spans
    // columns 16 to 31 and rows 0 to 15, and the scissor columns 0 to 19 and rows 8 to 31, which
    // leaves columns 16 to 19 and rows 8 to 15.
    const SCase cases[] = {
        {{0, 0, 16, 8, 0, 1}, {}, {0, 0, 16, 8}},
        {{8, 20, 8, 12, 0, 1}, {}, {8, 20, 16, 32}},
        {{0, 0, kSize, kSize, 0, 1}, {3, 5, 10, 7}, {3, 5, 10, 7}},
        {{16, 0, 16, 16, 0, 1}, {0, 8, 20, 32}, {16, 8, 20, 16}},
    };
    SColourPipeline pipeline(gpu.device);
    gpu::RasterizerDesc scissored;
    scissored.scissor = true;
    gpu::RasterizerStateHandle rasterizer = gpu.device.CreateRasterizerState(scissored);
    for (const SCase& c : cases)
    {
        // Relies on clears ignoring the scissor, because the rasterizer state of the previous case
        // is still bound.
        Clear(0, 0, 0, 1);
        gpu.device.RSSetViewports(c.viewport);
        // A value-initialised rectangle has right equal to left, which stands for a case without
        // scissor and selects the default rasterizer state.
        const bool scissor = c.scissor.right > c.scissor.left;
        gpu.device.RSSetState(scissor ? rasterizer : gpu::RasterizerStateHandle());
        gpu.device.RSSetScissorRects(c.scissor);
        pipeline.DrawQuad(1, 1, 1, 1);
        // The cases have no names, so the corner identifies them: 8020 is the box starting at
        // column 8, row 20.
        SCOPED_TRACE(c.covered.left * 1000 + c.covered.top);
        ExpectRegions(Read(), c.covered, {255, 255, 255, 255}, {0, 0, 0, 255});
    }
    gpu.device.Release(rasterizer);
}

// The geometry, not the viewport, picks the half here, so an upside-down image cannot be hidden by
// how viewports are placed.
TEST_F(GlPixelTest, RowsAreTopDown)
{
    // A triangle pair in the upper half of clip space lands in rows 0-15.
    SColourPipeline pipeline(gpu.device);
    Clear(0, 0, 0, 0);
    // Clip y = 0 is the middle of the target, the edge between rows 15 and 16, and y = 1 is its
    // top.
    pipeline.Draw({{-1, 0, 0.5f, 1, 1, 0, 0, 1},
                   {-1, 1, 0.5f, 1, 1, 0, 0, 1},
                   {1, 1, 0.5f, 1, 1, 0, 0, 1},
                   {-1, 0, 0.5f, 1, 1, 0, 0, 1},
                   {1, 1, 0.5f, 1, 1, 0, 0, 1},
                   {1, 0, 0.5f, 1, 1, 0, 0, 1}});
    ExpectRegions(Read(), {0, 0, kSize, kSize / 2}, {255, 0, 0, 255}, {0, 0, 0, 0});
}

TEST_F(GlPixelTest, BlendPresets)
{
    using gpu::BlendFactor;
    struct SCase
    {
        const char* name;
        gpu::BlendDesc blend;
        float destination[4];
        float source[4];
        Rgba expected;
    };
    // Uses the same pair of factors for colour and alpha, so the alpha channel checks the formula
    // as well.
    auto blend = [](BlendFactor source, BlendFactor destination, uint8_t mask = gpu::COLOUR_WRITE_ALL) {
        gpu::BlendDesc d;
        d.enable = true;
        d.source = d.sourceAlpha = source;
        d.destination = d.destinationAlpha = destination;
        d.writeMask = mask;
        return d;
    };
    // Tests the write mask alone: alpha is left out, so it must keep the destination's 0.5, which
    // reads back as about 128.
    gpu::BlendDesc colourOnly;
    colourOnly.writeMask = gpu::COLOUR_WRITE_RED | gpu::COLOUR_WRITE_GREEN | gpu::COLOUR_WRITE_BLUE;
    // In the alpha case red is 1 * 0.5 = 0.5, blue is 1 * (1 - 0.5) = 0.5, and alpha is 0.5 * 0.5
    // + 1 * 0.5 = 0.75, or 191. In the multiply case red is 0.5 * 0.5 = 0.25, or 64.
    const SCase cases[] = {
        {"alpha", blend(BlendFactor::SourceAlpha, BlendFactor::InverseSourceAlpha), {0, 0, 1, 1}, {1, 0, 0, 0.5f},
         {128, 0, 127, 191}},
        {"additive", blend(BlendFactor::One, BlendFactor::One), {0.25f, 0.5f, 0, 1}, {0.25f, 0.25f, 0.5f, 0},
         {128, 191, 128, 255}},
        {"multiply", blend(BlendFactor::DestinationColour, BlendFactor::Zero), {0.5f, 1, 0, 1}, {0.5f, 0.5f, 1, 1},
         {64, 128, 0, 255}},
        {"colour only", colourOnly, {0, 0, 0, 0.5f}, {1, 1, 1, 1}, {255, 255, 255, 128}},
    };
    SColourPipeline pipeline(gpu.device);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        gpu::BlendStateHandle state = gpu.device.CreateBlendState(c.blend);
        // Puts the default state back, so the previous case's blending does not stay bound while
        // the destination is prepared.
        gpu.device.OMSetBlendState(gpu::BlendStateHandle(), nullptr, 0xFFFFFFFF);
        Clear(c.destination[0], c.destination[1], c.destination[2], c.destination[3]);
        gpu.device.OMSetBlendState(state, nullptr, 0xFFFFFFFF);
        pipeline.DrawQuad(c.source[0], c.source[1], c.source[2], c.source[3]);
        const Rgba pixel = PixelAt(Read(), kSize, 5, 5);
        // One step of tolerance, because a half is 127.5 in eight bits and may be rounded either
        // way, both in the clear and in the blend.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(pixel[i], c.expected[i], 1) << "channel " << i;
        gpu.device.Release(state);
    }
}

struct SDepthTarget
{
    gpu::TextureHandle texture;
    gpu::DepthStencilViewHandle view;
};

// The storage is typeless so that views of different formats can be made of it. The shader bind
// flag is for depth that is sampled later. The caller releases the view and the texture.
SDepthTarget MakeDepthTarget(gpu::CDevice& device, gpu::Format storage, gpu::Format viewFormat)
{
    SDepthTarget target;
    target.texture = MakeTexture(device, kSize, kSize, storage, gpu::BIND_DEPTH_STENCIL | gpu::BIND_SHADER_RESOURCE);
    gpu::DepthStencilViewDesc view;
    view.format = viewFormat;
    target.view = device.CreateDepthStencilView(target.texture, &view);
    return target;
}

// A depth clear with a colour view bound beside it sets the depth the next
// draws test against and leaves the colour alone.
TEST_F(GlPixelTest, ADepthClearBesideABoundColourViewLeavesTheColour)
{
    SDepthTarget depth = MakeDepthTarget(gpu.device, Format::R24G8_TYPELESS, Format::D24_UNORM_S8_UINT);
    BindTarget(gpu.device, target, depth.view);
    SColourPipeline pipeline(gpu.device);
    Clear(0, 0, 1, 1);
    gpu.device.ClearDepthStencilView(depth.view, gpu::CLEAR_DEPTH | gpu::CLEAR_STENCIL, 1.0f, 0);
    // This draw also writes 0.5 into the depth buffer, in place of the cleared 1.0.
    pipeline.DrawQuad(0, 1, 0, 1, 0.5f);   // passes the default less-than test
    gpu.device.ClearDepthStencilView(depth.view, gpu::CLEAR_DEPTH, 0.25f, 0);
    // Checked before the next draw, so a colour change here can only come from the depth clear.
    ExpectRegions(Read(), {0, 0, kSize, kSize}, {0, 255, 0, 255}, {});
    pipeline.DrawQuad(1, 0, 0, 1, 0.5f);   // behind the cleared depth
    ExpectRegions(Read(), {0, 0, kSize, kSize}, {0, 255, 0, 255}, {});
    pipeline.DrawQuad(1, 1, 1, 1, 0.1f);   // in front of it
    ExpectRegions(Read(), {0, 0, kSize, kSize}, {255, 255, 255, 255}, {});
    // Detaches the depth view before it is released.
    BindTarget(gpu.device, target);
    gpu.device.Release(depth.view);
    gpu.device.Release(depth.texture);
}

TEST_F(GlPixelTest, StencilWriteThenTest)
{
    SDepthTarget depth = MakeDepthTarget(gpu.device, Format::R24G8_TYPELESS, Format::D24_UNORM_S8_UINT);
    // Depth testing is off, so only the stencil is at work. Each covered pixel gets the reference
    // value given when the state is bound.
    gpu::DepthStencilDesc write;
    write.depthEnable = false;
    write.stencilEnable = true;
    write.front.passOp = write.back.passOp = gpu::StencilOp::Replace;
    gpu::DepthStencilDesc test;
    test.depthEnable = false;
    test.stencilEnable = true;
    // With a zero write mask the testing pass cannot change the stencil it reads.
    test.stencilWriteMask = 0;
    // Set for both faces, so the result does not depend on the winding of the quad.
    test.front.func = test.back.func = gpu::Comparison::Equal;
    gpu::DepthStencilStateHandle writeState = gpu.device.CreateDepthStencilState(write);
    gpu::DepthStencilStateHandle testState = gpu.device.CreateDepthStencilState(test);
    BindTarget(gpu.device, target, depth.view);
    Clear(0, 0, 0, 1);
    // Sets the stencil to 0 everywhere, so the right half, which is not written, cannot equal 3.
    gpu.device.ClearDepthStencilView(depth.view, gpu::CLEAR_DEPTH | gpu::CLEAR_STENCIL, 1.0f, 0);
    SColourPipeline pipeline(gpu.device);
    // Stencil 3 in the left half, written without colour.
    gpu.device.OMSetDepthStencilState(writeState, 3);
    gpu.device.RSSetViewports({0, 0, kSize / 2, kSize, 0, 1});
    pipeline.DrawQuad(0, 0, 1, 1);
    // Wipes the blue that the stencil pass drew. A colour clear leaves the stencil alone, so the
    // 3s in the left half remain for the test below.
    Clear(0, 0, 0, 1);
    // Green where the stencil is 3.
    gpu.device.OMSetDepthStencilState(testState, 3);
    gpu.device.RSSetViewports({0, 0, kSize, kSize, 0, 1});
    pipeline.DrawQuad(0, 1, 0, 1);
    ExpectRegions(Read(), {0, 0, kSize / 2, kSize}, {0, 255, 0, 255}, {0, 0, 0, 255});
    gpu.device.OMSetRenderTargets(0, nullptr, gpu::DepthStencilViewHandle());
    gpu.device.Release(writeState);
    gpu.device.Release(testState);
    gpu.device.Release(depth.view);
    gpu.device.Release(depth.texture);
}

TEST_F(GlPixelTest, CullingOfOneTrianglePerRasterizerPreset)
{
    // Clockwise on the screen: top left, top right, bottom left.
    const std::vector<SVertex> clockwise = {
        {-1, 1, 0.5f, 1, 1, 1, 1, 1}, {1, 1, 0.5f, 1, 1, 1, 1, 1}, {-1, -1, 0.5f, 1, 1, 1, 1, 1}};
    struct SCase
    {
        gpu::CullMode cull;
        bool frontCounterClockwise;
        bool drawn;
    };
    // The triangle is clockwise, which counts as front-facing unless frontCounterClockwise is set.
    // With that flag it becomes a back face, so the results for Back and Front swap.
    const SCase cases[] = {
        {gpu::CullMode::None, false, true},  {gpu::CullMode::Back, false, true},
        {gpu::CullMode::Front, false, false}, {gpu::CullMode::Back, true, false},
        {gpu::CullMode::Front, true, true},
    };
    SColourPipeline pipeline(gpu.device);
    for (const SCase& c : cases)
    {
        gpu::RasterizerDesc desc;
        desc.cull = c.cull;
        desc.frontCounterClockwise = c.frontCounterClockwise;
        gpu::RasterizerStateHandle state = gpu.device.CreateRasterizerState(desc);
        Clear(0, 0, 0, 0);
        gpu.device.RSSetState(state);
        pipeline.Draw(clockwise);
        // Pixel (2, 2) lies well inside the triangle, whose right angle is at the top left. The
        // clear is zero and the triangle white, so one channel tells whether it was drawn.
        EXPECT_EQ(PixelAt(Read(), kSize, 2, 2)[0], c.drawn ? 255 : 0)
            << "cull " << int(c.cull) << ", front counter-clockwise " << c.frontCounterClockwise;
        gpu.device.Release(state);
    }
}

// Bytes uploaded and read back must come out unchanged, which shows that no channel is swapped or
// converted on the way. BGRA8 would reveal a red and blue swap, and BC1 goes through as one block
// of 8 bytes.
TEST_F(GlPixelTest, UploadsAndReadBacksKeepTheBytes)
{
    struct SCase
    {
        Format format;
        uint32_t width;
        uint32_t height;
    };
    const SCase cases[] = {
        {Format::R8G8B8A8_UNORM, 8, 4}, {Format::B8G8R8A8_UNORM, 8, 4}, {Format::R16_FLOAT, 8, 4},
        {Format::R10G10B10A2_UNORM, 8, 4}, {Format::BC1_UNORM, 4, 4},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(gpu::GetFormatInfo(c.format).name);
        const uint32_t rowBytes = gpu::RowBytes(c.format, c.width);
        std::vector<uint8_t> bytes(size_t(rowBytes) * gpu::RowCount(c.format, c.height));
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 37 + 11);
        // The odd bytes are the high bytes of little-endian halves. The mask 0x3B clears the sign
        // and the top exponent bit, so 0xFF becomes 0x3B. The exponent can then not be all ones,
        // which would mean infinity or NaN, whose bits need not survive.
        if (c.format == Format::R16_FLOAT)
            for (size_t i = 1; i < bytes.size(); i += 2)
                bytes[i] &= 0x3B;   // finite halves only
        gpu::TextureHandle texture = MakeTexture(gpu.device, c.width, c.height, c.format, gpu::BIND_SHADER_RESOURCE,
                                                 bytes.data(), uint32_t(bytes.size()));
        EXPECT_EQ(ReadBack(gpu.device, texture), bytes);
        gpu.device.Release(texture);
    }
}

TEST_F(GlPixelTest, DepthCopyAndStencilViewReadBack)
{
    // The engine's depth-copy path: depth and stencil drawn into a typeless
    // depth texture, copied, and the copy sampled through a depth view and
    // a stencil view.
    SDepthTarget depth = MakeDepthTarget(gpu.device, Format::R24G8_TYPELESS, Format::D24_UNORM_S8_UINT);
    gpu.device.ClearDepthStencilView(depth.view, gpu::CLEAR_DEPTH | gpu::CLEAR_STENCIL, 0.25f, 7);
    gpu::TextureDesc copyDesc;
    ASSERT_TRUE(gpu.device.GetDesc(depth.texture, copyDesc));
    // The copy keeps the typeless format and the size, as the whole-resource copy requires, and
    // changes only the binding: it is sampled and never used as a depth target.
    copyDesc.bindFlags = gpu::BIND_SHADER_RESOURCE;
    gpu::TextureHandle copy = gpu.device.CreateTexture2D(copyDesc);
    gpu.device.CopyResource(copy, depth.texture);
    gpu::ShaderResourceViewDesc depthView;
    depthView.format = Format::R24_UNORM_X8_TYPELESS;
    gpu::ShaderResourceViewDesc stencilView;
    stencilView.format = Format::X24_TYPELESS_G8_UINT;
    gpu::ShaderResourceViewHandle depthSrv = gpu.device.CreateShaderResourceView(copy, &depthView);
    gpu::ShaderResourceViewHandle stencilSrv = gpu.device.CreateShaderResourceView(copy, &stencilView);
    // Two 32-bit floats a texel hold the depth and the stencil value without squeezing them into
    // eight bits.
    STarget result = MakeTarget(gpu.device, kSize, kSize, Format::R32G32_FLOAT);
    BindTarget(gpu.device, result);
    SColourPipeline pipeline(gpu.device);
    // Stencil values are integers and need a usampler2D. texelFetch reads the texel under the
    // pixel directly, so no filtering or sampler state affects the numbers.
    gpu::PixelShaderHandle reader = MakePixelShader(gpu.device, R"(#version 450
layout(binding = 0) uniform sampler2D depthTexture;
layout(binding = 1) uniform usampler2D stencilTexture;
layout(location = 0) out vec2 target;
void main()
{
    ivec2 at = ivec2(gl_FragCoord.xy);
    target = vec2(texelFetch(depthTexture, at, 0).r, float(texelFetch(stencilTexture, at, 0).r));
}
)");
    gpu.device.PSSetShaderResources(0, depthSrv);
    gpu.device.PSSetShaderResources(1, stencilSrv);
    pipeline.pixelShader = reader;
    pipeline.DrawQuad(0, 0, 0, 0);
    const std::vector<uint8_t> bytes = ReadBack(gpu.device, result.texture);
    ASSERT_EQ(bytes.size(), size_t(kSize) * kSize * 8);
    float values[2];
    // Texel (5, 5) at 8 bytes each starts at byte (5 * 32 + 5) * 8 = 1320.
    std::memcpy(values, bytes.data() + (5 * kSize + 5) * 8, 8);
    // Depth passes through 24 bits and needs a tolerance, while a stencil value of 7 is exact as a
    // float.
    EXPECT_NEAR(values[0], 0.25f, 1e-5f);
    EXPECT_EQ(values[1], 7.0f);
    // The same bytes through a staging map: depth in the low 24 bits.
    const std::vector<uint8_t> raw = ReadBack(gpu.device, copy);
    uint32_t texel = 0;
    std::memcpy(&texel, raw.data(), 4);
    EXPECT_EQ(texel >> 24, 7u);
    // 0.25 * 0xFFFFFF is 4194303.75, so the stored integer cannot be exact. One step is about
    // 6e-8, well within the tolerance.
    EXPECT_NEAR(double(texel & 0xFFFFFF) / 0xFFFFFF, 0.25, 1e-6);
    gpu.device.Release(reader);
    // The member still holds the handle released on the line above, so it is cleared to keep the
    // pipeline's destructor from releasing it again.
    pipeline.pixelShader = gpu::PixelShaderHandle();
    ReleaseTarget(gpu.device, result);
    gpu.device.Release(depthSrv);
    gpu.device.Release(stencilSrv);
    gpu.device.Release(copy);
    gpu.device.Release(depth.view);
    gpu.device.Release(depth.texture);
}

TEST_F(GlPixelTest, InstancedDrawWithBaseVertexAndBaseInstance)
{
    // Stream 0: quads (x, y) at slots 4-7 (base vertex 4); stream 1: one
    // colour per instance, starting at instance 2. Instance i moves the quad
    // i * 8 pixels right.
    const char* vertexSource = R"(#version 450
layout(location = 0) in vec2 position;
layout(location = 2) in vec4 colour;
out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) out vec4 vColour;
void main()
{
    float column = float(gl_InstanceID);
    gl_Position = vec4(position.x + column * 0.5, position.y, 0.5, 1.0);
    vColour = colour;
}
)";
    // The padding vertices share one point off the screen, so ignoring the base vertex would draw
    // nothing. The real quad spans x from -1 to -0.5, a quarter of the width, or 8 pixels.
    const float vertices[] = {9, 9, 9, 9, 9, 9, 9, 9,   // four unused vertices
                              -1, 1, -0.5f, 1, -0.5f, -1, -1, -1};
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    // Entries 0 and 1 are transparent black, so ignoring the base instance would give no visible
    // colour. Instance 0 reads entry 2, red, and instance 1 reads entry 3, green.
    const uint8_t colours[] = {0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 255, 0, 255};
    auto makeBuffer = [&](const void* data, uint32_t size, uint32_t bind) {
        gpu::BufferDesc desc;
        desc.byteWidth = size;
        desc.usage = gpu::Usage::Immutable;
        desc.bindFlags = bind;
        return gpu.device.CreateBuffer(desc, data, size);
    };
    gpu::BufferHandle vertexBuffer = makeBuffer(vertices, sizeof(vertices), gpu::BIND_VERTEX_BUFFER);
    gpu::BufferHandle colourBuffer = makeBuffer(colours, sizeof(colours), gpu::BIND_VERTEX_BUFFER);
    gpu::BufferHandle indexBuffer = makeBuffer(indices, sizeof(indices), gpu::BIND_INDEX_BUFFER);
    gpu::VertexShaderHandle vertexShader = MakeVertexShader(gpu.device, vertexSource);
    const std::vector<uint8_t> signature = gpu::BuildGlProgram(gpu::GlStage::Vertex, vertexSource);
    // The second element reads stream 1 and moves on once per instance instead of once per vertex.
    const gpu::InputElement elements[] = {
        {"POSITION", 0, Format::R32G32_FLOAT, 0, 0, false, 0},
        {"COLOR", 0, Format::R8G8B8A8_UNORM, 1, 0, true, 1},
    };
    gpu::InputLayoutHandle layout = gpu.device.CreateInputLayout(elements, signature.data(), signature.size());
    // Only its pixel program is used. Its Draw binds one stream without indices, so the state is
    // set by hand below.
    SColourPipeline pipeline(gpu.device);
    Clear(0, 0, 0, 0);
    gpu.device.IASetInputLayout(layout);
    gpu.device.IASetVertexBuffers(0, vertexBuffer, 8, 0);
    gpu.device.IASetVertexBuffers(1, colourBuffer, 4, 0);
    gpu.device.IASetIndexBuffer(indexBuffer, Format::R16_UINT, 0);
    gpu.device.IASetPrimitiveTopology(gpu::Topology::TriangleList);
    gpu.device.VSSetShader(vertexShader);
    gpu.device.PSSetShader(pipeline.pixelShader);
    // Six indices, two instances, first index 0, base vertex 4, base instance 2. In OpenGL
    // gl_InstanceID starts at 0 whatever the base instance is, so the quads stand in columns 0 and
    // 1 while the colours come from entries 2 and 3.
    gpu.device.DrawIndexedInstanced(6, 2, 0, 4, 2);
    const std::vector<uint8_t> pixels = Read();
    EXPECT_EQ(PixelAt(pixels, kSize, 3, 16), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(pixels, kSize, 11, 16), (Rgba{0, 255, 0, 255}));
    // The two quads end at pixel 16, so column 20 would be covered only by a third instance.
    EXPECT_EQ(PixelAt(pixels, kSize, 20, 16), (Rgba{0, 0, 0, 0}));
    gpu.device.Release(layout);
    gpu.device.Release(vertexShader);
    gpu.device.Release(indexBuffer);
    gpu.device.Release(colourBuffer);
    gpu.device.Release(vertexBuffer);
}

TEST_F(GlPixelTest, UniformBlockAtExplicitOffsets)
{
    // Constant slot 1 is binding 1; the colour sits at byte 32.
    float constants[12] = {};
    // Float 8 starts at byte 32. The floats before it stay zero, so a block read from the wrong
    // offset would not give cyan.
    constants[8] = 0.0f;
    constants[9] = 1.0f;
    constants[10] = 1.0f;
    constants[11] = 1.0f;
    gpu::BufferDesc desc;
    desc.byteWidth = sizeof(constants);
    desc.usage = gpu::Usage::Dynamic;
    desc.bindFlags = gpu::BIND_CONSTANT_BUFFER;
    desc.cpuAccess = gpu::CPU_ACCESS_WRITE;
    gpu::BufferHandle buffer = gpu.device.CreateBuffer(desc);
    gpu::MappedSubresource mapped;
    ASSERT_EQ(gpu.device.Map(buffer, gpu::MapMode::WriteDiscard, mapped), gpu::Result::Ok);
    std::memcpy(mapped.data, constants, sizeof(constants));
    gpu.device.Unmap(buffer);
    gpu::PixelShaderHandle shader = MakePixelShader(gpu.device, R"(#version 450
layout(std140, binding = 1) uniform Material
{
    layout(offset = 32) vec4 colour;
};
layout(location = 0) out vec4 target;
void main() { target = colour; }
)");
    SColourPipeline pipeline(gpu.device);
    // Kept so that it can be put back before the pipeline's destructor releases the member, while
    // the test releases its own program.
    gpu::PixelShaderHandle plain = pipeline.pixelShader;
    pipeline.pixelShader = shader;
    gpu.device.VSSetConstantBuffers(1, buffer);
    gpu.device.PSSetConstantBuffers(1, buffer);
    Clear(0, 0, 0, 0);
    // The red vertex colour is not used by the program, so cyan in the result can only come from
    // the buffer.
    pipeline.DrawQuad(1, 0, 0, 1);
    EXPECT_EQ(PixelAt(Read(), kSize, 7, 7), (Rgba{0, 255, 255, 255}));
    pipeline.pixelShader = plain;
    gpu.device.Release(shader);
    gpu.device.Release(buffer);
}

// A program whose colour is its unit 0's texture at uv (a GLSL
// expression), sampled through sampler slot samplerSlot.
gpu::PixelShaderHandle MakeSamplingShader(gpu::CDevice& device, uint8_t samplerSlot, const std::string& uv)
{
    // The table gives a sampler slot for each texture unit. All are marked as having none except
    // unit 0, the only unit the program reads.
    uint8_t slots[gpu::kGlTextureUnits];
    std::fill(std::begin(slots), std::end(slots), gpu::kGlNoSampler);
    slots[0] = samplerSlot;
    // uv is pasted into the source as it stands, so it must be a GLSL expression of type vec2.
    return MakePixelShader(device,
                           "#version 450\n"
                           "layout(binding = 0) uniform sampler2D image;\n"
                           "layout(location = 0) out vec4 target;\n"
                           "void main() { target = texture(image, " + uv + "); }\n",
                           &slots);
}

TEST_F(GlPixelTest, TheProgramHeaderNamesEachUnitsSamplerSlot)
{
    // A 2 x 1 texture (red, blue) sampled at u = 1.25: wrapping gives red,
    // clamping blue. Unit 0 takes sampler slot 3 (wrap); slot 0 clamps.
    const uint8_t texels[] = {255, 0, 0, 255, 0, 0, 255, 255};
    gpu::TextureHandle texture =
        MakeTexture(gpu.device, 2, 1, Format::R8G8B8A8_UNORM, gpu::BIND_SHADER_RESOURCE, texels, sizeof(texels));
    gpu::ShaderResourceViewHandle view = gpu.device.CreateShaderResourceView(texture);
    gpu::SamplerDesc wrap;
    wrap.filter = gpu::Filter::Point;
    wrap.addressU = wrap.addressV = gpu::AddressMode::Wrap;
    // Copies wrap first, so the two samplers differ only in their address modes.
    gpu::SamplerDesc clamp = wrap;
    clamp.addressU = clamp.addressV = gpu::AddressMode::Clamp;
    gpu::SamplerStateHandle wrapSampler = gpu.device.CreateSamplerState(wrap);
    gpu::SamplerStateHandle clampSampler = gpu.device.CreateSamplerState(clamp);
    // At u = 1.3 wrapping samples 0.3, in the left texel, which is red. Clamping samples the right
    // edge, which is blue. Point filtering keeps the two colours from mixing.
    gpu::PixelShaderHandle shader = MakeSamplingShader(gpu.device, 3, "vec2(1.3, 0.5)");
    SColourPipeline pipeline(gpu.device);
    gpu::PixelShaderHandle plain = pipeline.pixelShader;
    pipeline.pixelShader = shader;
    gpu.device.PSSetShaderResources(0, view);
    gpu.device.PSSetSamplers(0, clampSampler);
    gpu.device.PSSetSamplers(3, wrapSampler);
    pipeline.DrawQuad(0, 0, 0, 0);
    EXPECT_EQ(PixelAt(Read(), kSize, 4, 4), (Rgba{255, 0, 0, 255}));
    // Changing only slot 3 has to change the picture. With the check above, this shows that unit 0
    // follows slot 3 and not the slot of its own number.
    gpu.device.PSSetSamplers(3, clampSampler);
    pipeline.DrawQuad(0, 0, 0, 0);
    EXPECT_EQ(PixelAt(Read(), kSize, 4, 4), (Rgba{0, 0, 255, 255}));
    pipeline.pixelShader = plain;
    gpu.device.Release(shader);
    gpu.device.Release(wrapSampler);
    gpu.device.Release(clampSampler);
    gpu.device.Release(view);
    gpu.device.Release(texture);
}

// The maximum anisotropy of the GL sampler object on unit 0.
float BoundSamplerAnisotropy()
{
    // Asks OpenGL directly, past the device layer, through entry points looked up with SDL. The
    // context must be current on the calling thread.
    auto getIntegerv = reinterpret_cast<PFNGLGETINTEGERVPROC>(SDL_GL_GetProcAddress("glGetIntegerv"));
    auto getSamplerParameterfv =
        reinterpret_cast<PFNGLGETSAMPLERPARAMETERFVPROC>(SDL_GL_GetProcAddress("glGetSamplerParameterfv"));
    GLint sampler = 0;
    // This binding is reported for the active texture unit, so the answer is about unit 0 only
    // while unit 0 is active.
    getIntegerv(GL_SAMPLER_BINDING, &sampler);
    GLfloat anisotropy = 0.0f;
    // Without a bound sampler object the result stays 0, which matches none of the expected
    // values.
    if (sampler != 0)
        getSamplerParameterfv(GLuint(sampler), GL_TEXTURE_MAX_ANISOTROPY, &anisotropy);
    return anisotropy;
}

TEST_F(GlPixelTest, AnAnisotropicSamplerFiltersASingleTexelViewWithoutAnisotropy)
{
    // A view of one texel reads that texel whatever the filter, so the
    // back-end binds the sampler's twin without anisotropy (llvmpipe's
    // anisotropic path takes several probes a lookup even there); any view
    // of more texels keeps the sampler's own anisotropy.
    const uint8_t green[] = {0, 255, 0, 255};
    // Four green texels serve both the 2 x 2 and the 4 x 1 case.
    const uint8_t four[] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    struct SCase
    {
        uint32_t width, height;
        const uint8_t* texels;
        uint32_t size;
        float anisotropy;
    };
    // The 4 x 1 case shows that one side of length 1 is not enough: both sides must be 1 for the
    // anisotropy to drop from 8 to 1.
    const SCase cases[] = {{1, 1, green, sizeof(green), 1.0f}, {2, 2, four, sizeof(four), 8.0f},
                           {4, 1, four, sizeof(four), 8.0f}};
    gpu::SamplerDesc desc;
    desc.filter = gpu::Filter::Anisotropic;
    desc.addressU = desc.addressV = desc.addressW = gpu::AddressMode::Wrap;
    desc.maxAnisotropy = 8;
    gpu::SamplerStateHandle sampler = gpu.device.CreateSamplerState(desc);
    // The coordinates advance by 0.37 a pixel across and 0.11 down, so a pixel's footprint is
    // longer one way than the other, the situation in which anisotropic filtering has work to do.
    gpu::PixelShaderHandle shader = MakeSamplingShader(gpu.device, 0, "gl_FragCoord.xy * vec2(0.37, 0.11)");
    SColourPipeline pipeline(gpu.device);
    gpu::PixelShaderHandle plain = pipeline.pixelShader;
    pipeline.pixelShader = shader;
    gpu.device.PSSetSamplers(0, sampler);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        gpu::TextureHandle texture =
            MakeTexture(gpu.device, c.width, c.height, Format::R8G8B8A8_UNORM, gpu::BIND_SHADER_RESOURCE, c.texels,
                        c.size);
        gpu::ShaderResourceViewHandle view = gpu.device.CreateShaderResourceView(texture);
        gpu.device.PSSetShaderResources(0, view);
        Clear(0, 0, 0, 0);
        pipeline.DrawQuad(0, 0, 0, 0);
        // Read after the draw, since the choice of sampler depends on the view that is bound when
        // drawing.
        EXPECT_EQ(BoundSamplerAnisotropy(), c.anisotropy);
        // Every texel is green: so is every pixel, twin or not.
        ExpectRegions(Read(), SBox{0, 0, kSize, kSize}, Rgba{0, 255, 0, 255}, Rgba{0, 255, 0, 255});
        // Empties the slot before the view is released, so the next case does not start with a
        // released view bound.
        gpu.device.PSSetShaderResources(0, gpu::ShaderResourceViewHandle());
        gpu.device.Release(view);
        gpu.device.Release(texture);
    }
    // Restores the pipeline's own program, which its destructor releases, before the test releases
    // the sampling one.
    pipeline.pixelShader = plain;
    gpu.device.Release(shader);
    gpu.device.Release(sampler);
}

} // namespace
} // namespace gl_test
