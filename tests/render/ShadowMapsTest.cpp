// Shadow maps: the cascade masks of the sun's casters, the cascades'
// quadrants, the spot and point maps' viewports and biases, and a caster
// range past the bucket.
#include "FrameFixture.h"

#include "console/definitions/RendererVars.h"
#include "render/passes/ShadowConstants.h"

#include <algorithm>

namespace
{
class ShadowMapsTest : public FrameTest
{
protected:
    // Orthographic cascades over x and y of half size 10, 20 and 40, depth
    // 0..100 along z.
    void SetCascades()
    {
        SRenderFrameData& frame = r->GetMainFrame();
        for (int j = 0; j < 3; ++j)
        {
            const float s = 10.0f * float(1 << j);
            frame.sunCascades[j] = Matrix44(1 / s, 0, 0, 0, 0, 1 / s, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0, 1);
            frame.cascadeExtents[j] = s;
        }
    }
    SDrawRecord& Caster(uint32_t bucket, float x0, float x1)
    {
        SDrawRecord& record = Add(bucket);
        record.boundsMin[0] = x0;
        record.boundsMax[0] = x1;
        record.boundsMin[2] = 10.0f;
        record.boundsMax[2] = 11.0f;
        return record;
    }
    std::vector<std::string> Viewports(const gpu_test::CGpuLogReader& log, const std::string& pass)
    {
        std::vector<std::string> out;
        for (size_t i = StartOfPass(log, pass); i < EndOfPass(log, pass); ++i)
            if (log.Calls()[i].operation == "RSSetViewports")
                out.push_back(log.Calls()[i].arguments);
        return out;
    }
};
} // namespace

TEST_F(ShadowMapsTest, CastersReachTheCascadesTheyTouchUpToTheFirstThatHoldsThem)
{
    SetCamera();
    SetCascades();
    // Inside cascade 0; across its edge; beyond 0 and 1 inside 2; beyond all.
    const std::pair<float, float> spans[] = {{-1, 1}, {9, 11}, {30, 32}, {50, 52}};
    for (const auto& [x0, x1] : spans)
        Caster(45, x0, x1);
    SRenderFrameData& frame = r->GetMainFrame();
    frame.scene.directionalLight = 1;
    frame.scene.sunShadows = 1;
    StartLog();
    Frame();
    std::vector<uint32_t> masks;
    for (uint32_t entry : r->GetDrawBucket(45))
        masks.push_back(r->GetRenderFrame().GetRenderList(EntryList(entry)).GetRecord(EntryRecord(entry)).passMask);
    std::sort(masks.begin(), masks.end());
    EXPECT_EQ(masks, (std::vector<uint32_t>{0, 1, 3, 4}));
    // Each cascade in its quadrant of the 128-texel target.
    EXPECT_EQ(Viewports(LastFrame(), "Sun shadow cascades"),
              (std::vector<std::string>{"0 0 128 128 0 1", "0 0 64 64 0 1", "64 0 64 64 0 1", "0 64 64 64 0 1"}));

    // The cull size drops small casters from the third cascade only.
    r_shadows_caster_cull_size.SetFloat(64.0f);
    r->AssignCascadeMasks(frame.sunCascades);
    masks.clear();
    for (uint32_t entry : r->GetDrawBucket(45))
        masks.push_back(r->GetRenderFrame().GetRenderList(EntryList(entry)).GetRecord(EntryRecord(entry)).passMask);
    std::sort(masks.begin(), masks.end());
    EXPECT_EQ(masks, (std::vector<uint32_t>{0, 0, 1, 3}));
}

TEST_F(ShadowMapsTest, SpotAndPointMapsUseTheirTilesAndScaledBiases)
{
    SetCamera();
    Caster(46, -1, 1);
    Caster(46, -1, 1);
    SRenderFrameData& frame = r->GetMainFrame();
    SRenderLight& spot = frame.AddLightRecord();
    spot.kind = 1;
    spot.range = 4.0f;
    spot.outerAngle = 0.5f;
    spot.position[2] = 50.0f;
    spot.orientation[1][2] = 1.0f;
    spot.shadows = 1;
    spot.shadowTileWidth = 64;
    spot.shadowTileHeight = 32;
    spot.casterCount = 2;
    StartLog();
    Frame();
    gpu_test::CGpuLogReader log = LastFrame();
    EXPECT_EQ(Viewports(log, "Spot shadow map"), (std::vector<std::string>{"0 0 64 32 0 1"}));
    std::vector<float> k = UploadBefore(log, "Draw", [&log] {
        size_t n = 0;
        for (size_t i = 0; i < StartOfPass(log, "Spot shadow map"); ++i)
            n += log.Calls()[i].operation == "Draw";
        return n;
    }());
    ASSERT_GE(k.size(), 32u) << "slot 0 is always the 608-byte buffer";
    EXPECT_FLOAT_EQ(k[24], 0.002f * 64.0f / 1024.0f);
    EXPECT_FLOAT_EQ(k[25], 0.004f * 64.0f / 1024.0f);
    EXPECT_EQ(k[19], 0.0f) << "frame time";
    EXPECT_EQ(k[18], 50.0f) << "light position";

    // The same light as a point light: six faces of its 2 x 3 layout.
    SRenderLight point = spot;
    point.kind = 0;
    point.shadowTileWidth = point.shadowTileHeight = 32;
    r->GetMainFrame().AddLightRecord() = point;
    Caster(46, -1, 1);
    Caster(46, -1, 1);
    StartLog();
    Frame();
    log = LastFrame();
    EXPECT_EQ(Viewports(log, "Point shadow map"),
              (std::vector<std::string>{"0 0 64 96 0 1", "0 0 32 32 0 1", "32 0 32 32 0 1", "0 32 32 32 0 1",
                                        "32 32 32 32 0 1", "0 64 32 32 0 1", "32 64 32 32 0 1"}));
}

TEST_F(ShadowMapsTest, ACasterRangePastTheBucketLeavesAClearedMap)
{
    SetCamera();
    Caster(46, -1, 1);
    SRenderLight& spot = r->GetMainFrame().AddLightRecord();
    spot.kind = 1;
    spot.range = 4.0f;
    spot.outerAngle = 0.5f;
    spot.shadows = 1;
    spot.shadowTileWidth = spot.shadowTileHeight = 32;
    spot.firstCaster = 1;
    spot.casterCount = 1;
    StartLog();
    Frame();
    const gpu_test::CGpuLogReader log = LastFrame();
    size_t clears = 0, draws = 0;
    for (size_t i = StartOfPass(log, "Spot shadow map"); i < EndOfPass(log, "Spot shadow map"); ++i)
    {
        clears += log.Calls()[i].operation == "ClearDepthStencilView";
        draws += log.Calls()[i].operation == "Draw";
    }
    EXPECT_EQ(clears, 1u);
    EXPECT_EQ(draws, 0u);
}

// Lights gathered in different render lists take their caster numbers from
// one frame-wide counter in any order: the second light's casters may sit
// in an earlier list. Each caster carries its number as its sort key, and
// each light draws exactly its own, also with r_sort 0 and r_vis 1 (casters
// outside the camera's view still cast into it).
TEST_F(ShadowMapsTest, EachShadowedLightDrawsItsOwnCastersWhateverListTheyCameFrom)
{
    SetCamera();
    r_sort.SetInt(0);
    r_vis.SetInt(1);
    auto caster = [&](uint32_t list, uint64_t number, uint32_t count, float x) {
        SDrawRecord& record = Add(46, list);
        record.sortKey = number;
        record.count = count;
        record.flags = 1;
        record.boundsMin[0] = x;
        record.boundsMax[0] = x + 1.0f;
        record.boundsMin[2] = record.boundsMax[2] = -5.0f;   // behind the camera
    };
    // The first light's casters (numbers 0 and 1) in list 3, the second's
    // (number 2) in list 1, the third's (3 and 4) in list 3 again.
    caster(1, 2, 6, 0.0f);
    caster(3, 0, 3, 0.0f);
    caster(3, 1, 3, 1.0f);
    caster(3, 3, 5, 2.0f);
    caster(3, 4, 5, 3.0f);
    const uint32_t ranges[3][2] = {{0, 2}, {2, 1}, {3, 2}};
    for (const auto& range : ranges)
    {
        SRenderLight& spot = r->GetMainFrame().AddLightRecord();
        spot.kind = 1;
        spot.range = 4.0f;
        spot.outerAngle = 0.5f;
        spot.shadows = 1;
        spot.shadowTileWidth = spot.shadowTileHeight = 32;
        spot.firstCaster = range[0];
        spot.casterCount = range[1];
    }
    StartLog();
    Frame();
    const gpu_test::CGpuLogReader log = LastFrame();
    std::vector<std::vector<std::string>> draws;
    int depth = 0;
    for (const gpu::SCallRecord& call : log.Calls())
    {
        if (call.operation == "BeginEvent" && call.arguments == "Spot shadow map" && depth == 0)
        {
            draws.emplace_back();
            depth = 1;
            continue;
        }
        if (depth > 0)
        {
            depth += call.operation == "BeginEvent" ? 1 : call.operation == "EndEvent" ? -1 : 0;
            if (call.operation == "Draw")
                draws.back().push_back(call.arguments);
        }
    }
    ASSERT_EQ(draws.size(), 3u);
    // Lights with shadows are drawn in the light list's order; every map
    // holds one light's casters only.
    std::vector<std::vector<std::string>> sorted = draws;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::vector<std::string>>{{"3 0", "3 0"}, {"5 0", "5 0"}, {"6 0"}}));
}
