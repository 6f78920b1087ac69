// The G-buffer and compose passes: the buckets each draws for the weapon
// flag and the switches, the weapon stencil remap, the empty buckets that
// cost nothing, and the depth copy refreshed for lighting on 10.x.
#include "FrameFixture.h"

#include "console/definitions/RendererVars.h"
#include "render/device/RenderStatePresets.h"

namespace
{
class GBufferTest : public FrameTest
{
protected:
    // One record in every bucket but skip; its base vertex names the bucket.
    void FillBuckets(const std::vector<uint32_t>& skip = {})
    {
        SetCamera();
        for (uint32_t bucket = 0; bucket < kDrawBucketCount; ++bucket)
            if (std::find(skip.begin(), skip.end(), bucket) == skip.end())
            {
                SDrawRecord& record = Add(bucket);
                record.baseVertex = int32_t(bucket);
                record.boundsMin[2] = 4.0f;
                record.boundsMax[2] = 5.0f;
            }
    }
    // The buckets drawn inside a pass, in order.
    static std::vector<int> Drawn(const gpu_test::CGpuLogReader& log, const std::string& pass)
    {
        std::vector<int> out;
        bool inside = false;
        for (const gpu::SCallRecord& call : log.Calls())
        {
            if (call.operation == "BeginEvent")
                inside = call.arguments == pass;
            int count = 0, start = 0;
            if (inside && call.operation == "Draw" && std::sscanf(call.arguments.c_str(), "%d %d", &count, &start) == 2 &&
                count == 3)
                out.push_back(start);
        }
        return out;
    }
};
} // namespace

TEST_F(GBufferTest, EachPassDrawsItsBucketsForTheFlagAndSwitches)
{
    struct Case
    {
        uint32_t flags;
        int opaques, decals, water, skybox, blockers;
        std::vector<int> gbuffer, compose;
    };
    const Case cases[] = {
        {1, 1, 1, 1, 1, 1, {7, 5, 14, 6, 8, 9, 10, 28, 11, 13, 12, 15}, {18, 16, 17, 24, 19, 20, 27, 21, 22, 23}},
        {0, 1, 1, 1, 1, 1, {8, 9, 10, 28, 11, 13, 12, 15}, {19, 20, 27, 21, 22, 23}},
        // Without opaques the weapon's normals still draw; its materials not.
        {1, 0, 1, 1, 1, 0, {7, 5, 14, 6, 8, 15}, {20, 21, 22, 23}},
        {1, 1, 0, 0, 0, 0, {7, 5, 6, 8, 9, 10, 11}, {18, 16, 17, 19}},
        {0, 1, 1, 0, 0, 1, {8, 9, 10, 11, 15}, {19, 27, 21, 22, 23}},
    };
    for (const Case& c : cases)
    {
        r_draw_opaques.SetInt(c.opaques);
        r_draw_decals.SetInt(c.decals);
        r_draw_water_ss.SetInt(c.water);
        r_draw_opaques_skybox.SetInt(c.skybox);
        r_draw_invisible_sun_shaft_blockers.SetInt(c.blockers);
        FillBuckets();
        Frame();
        StartLog();
        r->PrepareFrame();
        r->PrepareDrawBuckets();
        r->RenderFrame(c.flags);
        const gpu_test::CGpuLogReader log = Calls();
        EXPECT_EQ(Drawn(log, "G-buffer"), c.gbuffer) << c.flags << c.opaques << c.decals << c.water << c.skybox;
        EXPECT_EQ(Drawn(log, "Compose"), c.compose) << c.flags << c.opaques << c.decals << c.water << c.skybox;
        r->GetMainFrame().GetRenderList(0).Reset();
    }
    // A read-only variable the rig does not put back.
    r_draw_water_ss.SetInt(1);
}

TEST_F(GBufferTest, EmptyDecalBucketsSwitchNoCameraAndCopyNothing)
{
    r_draw_water_ss.SetInt(1);
    r_draw_invisible_sun_shaft_blockers.SetInt(0);
    FillBuckets({14, 24, 23});
    Frame();
    StartLog();
    r->PrepareFrame();
    r->PrepareDrawBuckets();
    r->RenderFrame(1);
    const gpu_test::CGpuLogReader log = Calls();
    // One view-constant upload (608 bytes) per camera set selected: weapon,
    // main, main with the decal bias in the G-buffer pass.
    auto uploads = [&log](const std::string& pass) {
        size_t n = 0;
        bool inside = false;
        for (const gpu::SCallRecord& call : log.Calls())
        {
            if (call.operation == "BeginEvent")
                inside = call.arguments == pass;
            n += inside && call.operation == "Unmap" && call.bytes.size() == 608;
        }
        return n;
    };
    EXPECT_EQ(uploads("G-buffer"), 3u);
    EXPECT_EQ(uploads("Compose"), 3u);
    EXPECT_EQ(Drawn(log, "Compose"), (std::vector<int>{18, 16, 17, 19, 20, 21, 22}));
    bool inCompose = false;
    for (const gpu::SCallRecord& call : log.Calls())
    {
        if (call.operation == "BeginEvent")
            inCompose = call.arguments == "Compose";
        EXPECT_FALSE(inCompose && call.operation == "CopySubresourceRegion") << "no refraction copy";
    }
}

TEST_F(GBufferTest, TheWeaponStencilPresetsAreRemappedUnlessTheVariantSaysNot)
{
    for (uint8_t variant : {0, 1})
    {
        SetCamera();
        const uint8_t presets[4] = {11, 12, 16, 7};
        for (uint32_t bucket : {5u, 14u})
            for (uint8_t preset : presets)
                Add(bucket).depthStencilState = preset;
        r->GetMainFrame().gBufferVariant = variant;
        Frame();
        r->PrepareFrame();
        r->PrepareDrawBuckets();
        r->RenderFrame(1);
        std::vector<uint8_t> seen;
        for (uint32_t bucket : {5u, 14u})
            for (uint32_t entry : r->GetDrawBucket(bucket))
                seen.push_back(r->GetRenderFrame().GetRenderList(EntryList(entry)).GetRecord(EntryRecord(entry))
                                   .depthStencilState);
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, variant == 0 ? (std::vector<uint8_t>{7, 7, 8, 8, 9, 9, 15, 15})
                                     : (std::vector<uint8_t>{7, 7, 11, 11, 12, 12, 16, 16}))
            << int(variant);
        r->GetMainFrame().GetRenderList(0).Reset();
    }
}

TEST(GBufferDepthCopy, LightingReadsThisFramesDepthOnFeatureLevel10)
{
    for (gpu::FeatureLevel level : {gpu::FeatureLevel::Level_10_1, gpu::FeatureLevel::Level_11_0})
    {
        gpu::SNullFixture fixture = gpu::SNullFixture::Default();
        fixture.adapters[0].levels = {level};
        CRendererRig rig(fixture);
        rig.sceneShown = true;
        rig.Make();
        rig.StartLog();
        rig.Frame();
        const gpu_test::CGpuLogReader log = rig.LastFrame();
        const size_t end = FrameTest::EndOfPass(log, "G-buffer");
        size_t copies = 0;
        for (size_t i = log.IndexOf("BeginEvent"); i < end; ++i)
            copies += log.Calls()[i].operation == "CopyResource";
        EXPECT_EQ(copies, level == gpu::FeatureLevel::Level_10_1 ? 1u : 0u);
    }
}

// The screen-space water draws only where its masks marked the stencil: its
// normals and compose draws are clipped to the masks' screen rectangle (a
// pixel wider for rounding), and without a mask in view they draw as they
// are.
TEST_F(GBufferTest, ScreenSpaceWaterIsClippedToItsMasksOnScreen)
{
    r_draw_water_ss.SetInt(1);
    struct Case
    {
        const char* name;
        bool mask;
        float maskZ; // the mask's depth: behind the camera it marks nothing
    };
    for (const Case& c : {Case{"mask in view", true, 2.0f}, Case{"mask behind", true, -3.0f}, Case{"no mask", false, 0.0f}})
    {
        SetCamera();
        for (uint32_t bucket : {11u, 20u})
        {
            SDrawRecord& water = Add(bucket);
            water.baseVertex = int32_t(bucket);
            water.boundsMin[2] = 4.0f;
            water.boundsMax[2] = 5.0f;
        }
        if (c.mask)
        {
            // x -0.5..0.5, y 0..0.5 at depths maskZ..maskZ + 2: on screen
            // x -0.25..0.25 and y 0..0.25 when in view.
            SDrawRecord& mask = Add(28);
            mask.baseVertex = 28;
            SetBounds(mask, {-0.5f, 0.0f, c.maskZ}, {0.5f, 0.5f, c.maskZ + 2.0f});
        }
        const gpu_test::CGpuLogReader log = RenderLoggedFrame();
        const float w = float(r->GetFrameView().renderWidth), h = float(r->GetFrameView().renderHeight);
        char expected[64];
        std::snprintf(expected, sizeof(expected), "%d %d %d %d", int(std::floor(0.375f * w)) - 1,
                      int(std::floor(0.375f * h)) - 1, int(std::floor(0.625f * w)) + 2, int(std::floor(0.5f * h)) + 2);
        const bool clipped = c.mask && c.maskZ > 0.0f;
        for (int bucket : {11, 20})
        {
            std::string scissor;
            bool drawn = false;
            for (const gpu::SCallRecord& call : log.Calls())
            {
                int count = 0, start = 0;
                if (call.operation == "RSSetScissorRects")
                    scissor = call.arguments;
                if (call.operation == "Draw" && std::sscanf(call.arguments.c_str(), "%d %d", &count, &start) == 2 &&
                    start == bucket)
                {
                    drawn = true;
                    break;
                }
            }
            EXPECT_TRUE(drawn) << c.name << " " << bucket;
            if (clipped)
                EXPECT_EQ(scissor, expected) << c.name << " " << bucket;
            else
                EXPECT_NE(scissor, expected) << c.name << " " << bucket;
        }
        r->GetMainFrame().GetRenderList(0).Reset();
    }
}

// The water's compose (preset 24) shades only where its masks (preset 20)
// set stencil bit 3. A draw whose stencil test can pass nowhere, because
// no draw since the frame's stencil clear could set a bit it asks for, is
// left out; what set the bit does not matter (a full stencil write in the
// G-buffer's bucket 8 counts as much as a mask), and a draw that reports
// an occlusion query or tests no stencil is kept.
TEST_F(GBufferTest, ADrawWhoseStencilTestPassesNowhereIsLeftOut)
{
    r_draw_water_ss.SetInt(1);
    struct Case
    {
        const char* name;
        int opaques;
        bool fullStencilWrite; // a bucket-8 record with preset 6 (every bit)
        std::vector<int> compose;
    };
    // Compose records: base vertex 20 is the water (preset 24), 120 the same
    // with an occlusion query, 220 one without a stencil test.
    const Case cases[] = {
        {"masks drawn", 1, false, {19, 20, 120, 220}},
        {"no masks without opaques", 0, false, {120, 220}},
        {"another draw set the bit", 0, true, {20, 120, 220}},
    };
    for (const Case& c : cases)
    {
        r_draw_opaques.SetInt(c.opaques);
        SetCamera();
        Add(19).baseVertex = 19;
        SDrawRecord& mask = Add(28);
        mask.baseVertex = 28;
        mask.depthStencilState = 20;
        if (c.fullStencilWrite)
        {
            SDrawRecord& full = Add(8);
            full.baseVertex = 8;
            full.depthStencilState = 6;
        }
        for (int base : {20, 120, 220})
        {
            SDrawRecord& water = Add(20);
            water.baseVertex = base;
            water.depthStencilState = base == 220 ? 0 : 24;
            if (base == 120)
                water.occlusionQuery = 0;
        }
        const gpu_test::CGpuLogReader log = RenderLoggedFrame();
        std::vector<int> compose = Drawn(log, "Compose");
        EXPECT_EQ(compose, c.compose) << c.name;
        r->GetMainFrame().GetRenderList(0).Reset();
    }
    r_draw_opaques.SetInt(1);
}

TEST(StencilPresets, TheBitsADrawCanSetAndATestThatPassesNowhere)
{
    struct Case
    {
        uint32_t preset;
        uint8_t sets;      // bits a draw with it can set
        uint8_t possible;  // bits the target's stencil may hold
        bool passesNowhere;
    };
    const Case cases[] = {
        {20, 0x08, 0x00, false}, // the water's masks: write bit 3, test always
        {24, 0x00, 0x00, true},  // the water's compose: bit 3 set, bit 1 clear
        {24, 0x00, 0x08, false},
        {24, 0x00, 0x02, true},  // bit 1 alone does not give bit 3
        {11, 0x03, 0x00, false}, // the weapon: writes 3 into bits 0 and 1
        {6, 0xFF, 0x00, false},  // every bit, test always
        {21, 0x00, 0x00, false}, // asks for bit 1 clear: passes on a cleared stencil
        {8, 0x01, 0x00, false},  // a not-equal test is not judged
        {16, 0x00, 0x00, false}, // keeps the stencil
        {0, 0x00, 0x00, false},  // no stencil test
        {kDepthStencilStateCount, 0xFF, 0x00, false}, // outside the table: unknown
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(StencilBitsSetBy(c.preset), c.sets) << c.preset;
        EXPECT_EQ(StencilPassesNowhere(c.preset, c.possible), c.passesNowhere) << c.preset << " " << int(c.possible);
    }
}
