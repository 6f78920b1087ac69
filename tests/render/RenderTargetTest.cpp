// Render targets on feature levels 10.1 and 11.0.
#include "RenderDeviceFixture.h"

using namespace gpu;

namespace
{
// Narrows the first adapter to a single feature level, so the device a test starts cannot settle
// on another of that adapter's levels.
SNullFixture LevelFixture(FeatureLevel level)
{
    SNullFixture fixture = SNullFixture::Default();
    fixture.adapters[0].levels = {level};
    return fixture;
}

// The cast is unchecked and the result is dereferenced, so the handle must belong to a live view.
const SNullView& NullViewOf(CDevice& device, ShaderResourceViewHandle view)
{
    return *static_cast<const SNullView*>(device.GetObject(view));
}

class TargetsOn11 : public RenderDeviceTest
{
protected:
    TargetsOn11() : RenderDeviceTest(LevelFixture(FeatureLevel::Level_11_0)) {}
    void SetUp() override
    {
        // The base sets up first; Start then brings up the device on the level chosen in the
        // constructor.
        RenderDeviceTest::SetUp();
        Start();
    }
};

// The same set-up one level lower, where a depth target that is to be sampled can have a separate
// copy.
class TargetsOn10 : public RenderDeviceTest
{
protected:
    TargetsOn10() : RenderDeviceTest(LevelFixture(FeatureLevel::Level_10_1)) {}
    void SetUp() override
    {
        RenderDeviceTest::SetUp();
        Start();
    }
};
} // namespace

TEST_F(TargetsOn11, DepthTargetsSampleTheirOwnTextureThroughReadOnlyViews)
{
    CRenderTarget depth;
    // Asks for the copy on purpose, to show that the flag has no effect at this level.
    ASSERT_TRUE(depth.Create(device, 16, 8, 19, CRenderTarget::kFlagDepthCopy));
    EXPECT_FALSE(depth.depthCopy) << "no copy from 11.0 on";
    EXPECT_FALSE(depth.renderTargetView);
    ASSERT_TRUE(depth.readOnlyDepthView);
    EXPECT_NE(depth.readOnlyDepthView, depth.depthView);
    const auto* readOnly = static_cast<const SNullView*>(gpu.device.GetObject(depth.readOnlyDepthView));
    // With both parts read-only, Direct3D 11 allows the target to stay bound for depth testing
    // while shaders sample the same texture.
    EXPECT_TRUE(readOnly->readOnlyDepth);
    EXPECT_TRUE(readOnly->readOnlyStencil);
    EXPECT_EQ(readOnly->format, Format::D24_UNORM_S8_UINT);
    EXPECT_EQ(gpu.device.GetViewTexture(depth.shaderView), depth.texture);
    // One texture seen through two formats: this one reads the 24 depth bits, the one below the 8
    // stencil bits.
    EXPECT_EQ(NullViewOf(gpu.device, depth.shaderView).format, Format::R24_UNORM_X8_TYPELESS);
    EXPECT_EQ(gpu.device.GetViewTexture(depth.stencilView), depth.texture);
    EXPECT_EQ(NullViewOf(gpu.device, depth.stencilView).format, Format::X24_TYPELESS_G8_UINT);

    // Without stencil there is no stencil view and no read-only stencil.
    CRenderTarget plain;
    ASSERT_TRUE(plain.Create(device, 16, 8, 18, 0));
    EXPECT_FALSE(plain.stencilView);
    EXPECT_FALSE(static_cast<const SNullView*>(gpu.device.GetObject(plain.readOnlyDepthView))->readOnlyStencil);
}

TEST_F(TargetsOn10, DepthTargetsWithFlag2SampleARefreshedCopy)
{
    CRenderTarget depth;
    ASSERT_TRUE(depth.Create(device, 4, 2, 19, CRenderTarget::kFlagDepthCopy));
    ASSERT_TRUE(depth.depthCopy);
    // Both members hold the same handle, so releasing must destroy it once; the release test
    // counts a single DepthStencilView.
    EXPECT_EQ(depth.readOnlyDepthView, depth.depthView) << "the writable view held twice";
    EXPECT_EQ(gpu.device.GetViewTexture(depth.shaderView), depth.depthCopy);
    EXPECT_EQ(gpu.device.GetViewTexture(depth.stencilView), depth.depthCopy);

    device.SetRenderTargets(nullptr, nullptr, &depth, true);
    device.ClearTargets(6, nullptr, 1.0f, 5);
    // Returns a copy of the bytes rather than the span, so a result does not change when the
    // texture is written later.
    const auto bytes = [&](TextureHandle texture) {
        const std::span<const uint8_t> made = static_cast<const SNullTexture*>(gpu.device.GetObject(texture))->Bytes(0);
        return std::vector<uint8_t>(made.begin(), made.end());
    };
    // The clear reaches the depth texture alone; the copy that shaders sample stays stale until
    // UpdateTargetCopy is called.
    EXPECT_NE(bytes(depth.depthCopy), bytes(depth.texture));
    device.UpdateTargetCopy(depth);
    EXPECT_EQ(bytes(depth.depthCopy), bytes(depth.texture));
    // Each pixel is three bytes of depth and one of stencil, so byte 3 is the first pixel's
    // stencil, cleared to 5.
    EXPECT_EQ(bytes(depth.depthCopy)[3], 5);

    // Without flag 2 the shader view looks at the depth texture itself.
    CRenderTarget noCopy;
    ASSERT_TRUE(noCopy.Create(device, 4, 2, 19, 0));
    EXPECT_FALSE(noCopy.depthCopy);
    EXPECT_EQ(gpu.device.GetViewTexture(noCopy.shaderView), noCopy.texture);
    // Started here so that the copy made for the first target is not counted.
    StartLog();
    device.UpdateTargetCopy(noCopy);
    EXPECT_EQ(Calls().Count("CopyResource"), 0u);
}

TEST_F(TargetsOn10, ReleaseGoesViewsFirstAndMayRunTwice)
{
    CRenderTarget depth;
    ASSERT_TRUE(depth.Create(device, 4, 2, 19, CRenderTarget::kFlagDepthCopy));
    // Built before Release, while the target still holds the handle.
    const std::string copy = "Texture#" + std::to_string(depth.depthCopy.value);
    StartLog();
    depth.Release();
    // Five objects for six handles, as the depth view is held twice. Views go before the textures
    // they look at.
    const std::vector<std::string> destroyed = {"ShaderResourceView", "ShaderResourceView", "DepthStencilView",
                                                "Texture", "Texture"};
    gpu_test::CGpuLogReader log = Calls();
    ASSERT_EQ(log.Count("Destroy"), destroyed.size());
    // rfind from position 0 tests for a prefix, and the # keeps one kind's name from matching a
    // longer one.
    for (size_t i = 0; i < destroyed.size(); ++i)
        EXPECT_EQ(log.Arguments("Destroy", i).rfind(destroyed[i] + "#", 0), 0u) << i;
    EXPECT_EQ(log.Arguments("Destroy", 3), copy) << "the copy goes before the texture";
    EXPECT_EQ(depth.format, 0);
    // The device counts calls it refuses, so an unchanged count means the second Release handed it
    // no dead handle.
    const uint32_t refusals = gpu.device.GetRefusalCount();
    depth.Release();
    EXPECT_EQ(gpu.device.GetRefusalCount(), refusals);
}

TEST_F(TargetsOn11, ColourTargetsReadBackTheirTopLevel)
{
    CRenderTarget target;
    ASSERT_TRUE(target.Create(device, 2, 2, 13, 0));
    EXPECT_TRUE(target.renderTargetView);
    EXPECT_FALSE(target.depthView);
    EXPECT_FALSE(target.stencilView);
    device.SetRenderTargets(&target, nullptr, nullptr, false);
    const float colour[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    device.ClearTargets(1, colour, 1.0f, 0);
    // The 2 by 2 level takes 16 bytes at four per pixel; the four spare ones keep 0xEE unless the
    // read runs past the level.
    uint8_t pixels[20];
    std::fill(std::begin(pixels), std::end(pixels), uint8_t(0xEE));
    ASSERT_TRUE(target.ReadBack(pixels, sizeof(pixels)));
    // Green of the first pixel, then alpha of the last, so both ends of the level were read.
    EXPECT_EQ(pixels[1], 255);
    EXPECT_EQ(pixels[15], 255);
    EXPECT_EQ(pixels[16], 0xEE) << "never past the level's bytes";
    // The back buffer, the three sync textures and the target: the staging
    // copy is gone.
    EXPECT_EQ(gpu.device.GetLiveCount(ObjectKind::Texture), 1u + 3u + 1u);

    CRenderTarget unknown;
    EXPECT_FALSE(unknown.Create(device, 2, 2, 25, 0));
    // A target whose creation failed can still be asked: ReadBack returns false.
    EXPECT_FALSE(unknown.ReadBack(pixels, 4));
}

TEST_F(TargetsOn11, TheBackBufferTargetSharesTheSwapChainsObjects)
{
    CRenderTarget target;
    ASSERT_TRUE(target.CreateFromBackBuffer(device, 64, 32));
    EXPECT_EQ(target.texture, device.GetBackBuffer());
    EXPECT_EQ(target.renderTargetView, device.GetBackBufferView());
    EXPECT_EQ(NullViewOf(gpu.device, target.shaderView).format, Format::R8G8B8A8_UNORM);
    EXPECT_EQ(target.format, 13);
    // Gives up the target's hold on the shared texture and view; both must outlive it, because the
    // device goes on using them.
    target.Release();
    EXPECT_TRUE(gpu.device.IsLive(device.GetBackBuffer())) << "the device keeps its own references";
    EXPECT_TRUE(gpu.device.IsLive(device.GetBackBufferView()));
}
