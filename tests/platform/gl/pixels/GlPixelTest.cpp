// Pixels drawn by the OpenGL back-end under llvmpipe: clears, placement,
// fixed-function state, formats and programs, read back through the device
// layer.
#include "GlFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace gl_test
{
namespace
{

using gpu::Format;

constexpr uint32_t kSize = 32;

class GlPixelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gpu.ok) << "OpenGL: " << gpu.failure;
        target = MakeTarget(gpu.device, kSize, kSize);
        BindTarget(gpu.device, target);
    }
    void TearDown() override
    {
        if (gpu.ok)
            ReleaseTarget(gpu.device, target);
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
            ASSERT_EQ(PixelAt(pixels, kSize, x, y), expected) << "pixel " << x << ", " << y;
        }
}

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
    ExpectRegions(Read(), {0, 0, kSize, kSize}, {255, 0, 0, 255}, {});
    // The masks and the scissor are back after the clear.
    gpu.device.ClearState();
    BindTarget(gpu.device, target);
    gpu.device.RSSetState(rasterizer);
    gpu.device.RSSetScissorRects({2, 2, 4, 4});
    pipeline.DrawQuad(0, 1, 0, 1);
    ExpectRegions(Read(), {2, 2, 4, 4}, {0, 255, 0, 255}, {255, 0, 0, 255});
    gpu.device.Release(blend);
    gpu.device.Release(rasterizer);
}

TEST_F(GlPixelTest, ViewportAndScissorPlaceDrawsFromTheTopLeft)
{
    struct SCase
    {
        gpu::Viewport viewport;
        gpu::Rect scissor;   // empty: scissor off
        SBox covered;
    };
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
        Clear(0, 0, 0, 1);
        gpu.device.RSSetViewports(c.viewport);
        const bool scissor = c.scissor.right > c.scissor.left;
        gpu.device.RSSetState(scissor ? rasterizer : gpu::RasterizerStateHandle());
        gpu.device.RSSetScissorRects(c.scissor);
        pipeline.DrawQuad(1, 1, 1, 1);
        SCOPED_TRACE(c.covered.left * 1000 + c.covered.top);
        ExpectRegions(Read(), c.covered, {255, 255, 255, 255}, {0, 0, 0, 255});
    }
    gpu.device.Release(rasterizer);
}

TEST_F(GlPixelTest, RowsAreTopDown)
{
    // A triangle pair in the upper half of clip space lands in rows 0-15.
    SColourPipeline pipeline(gpu.device);
    Clear(0, 0, 0, 0);
    pipeline.Draw({{-1, 0, 0.5f, 1, 1, 0, 0, 1},
                   {-1, 1, 0.5f, 1, 1, 0, 0, 1},
                   {1, 1, 0.5f, 1, 1, 0, 0, 1},
                   {-1, 0, 0.5f, 1, 1, 0, 0, 1},
                   {1, 1, 0.5f, 1, 1, 0, 0, 1},
                   {1, 0, 0.5f, 1, 1, 0, 0, 1}});
    ExpectRegions(Read(), {0, 0, kSize, kSize / 2}, {255, 0, 0, 255}, {0, 0, 0, 0});
}

} // namespace
} // namespace gl_test
