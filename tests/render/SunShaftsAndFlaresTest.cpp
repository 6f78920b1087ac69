// Sun shafts and lens flares: when the shafts switch off, the records the
// flares add to the frame and take away again, sprite runs and vertices,
// and the flare pass.
#include "FrameFixture.h"

#include "render/passes/FlareSprites.h"

namespace
{
class FlaresTest : public FrameTest
{
protected:
    SRenderFlareSource& AddSource(uint32_t querySize)
    {
        SRenderFrameData& frame = r->GetMainFrame();
        frame.flareSources.PushBack(SRenderFlareSource{});
        SRenderFlareSource& source = frame.flareSources[frame.flareSources.Count() - 1];
        source.position[2] = 10.0f;
        source.billboardTexture = 1;
        source.billboardWidth = source.billboardHeight = 1.0f;
        source.querySize = querySize;
        source.id = 7;
        source.lensFlare = -1;
        return source;
    }
    // A screen-placed flare, fully visible, with one overlay sprite of each
    // texture.
    void AddOverlaySprites(std::initializer_list<uint32_t> textures)
    {
        SRenderFrameData& frame = r->GetMainFrame();
        uint32_t index = 0;
        SRenderFlare& flare = frame.AddFlareRecord(index);
        flare = SRenderFlare{};
        flare.kind = 1;
        flare.intensity = 1.0f;
        flare.visibility = 1.0f;
        flare.layoutWidth = flare.layoutHeight = 1;
        for (uint32_t texture : textures)
        {
            SRenderFlareSprite sprite{};
            sprite.flare = index;
            sprite.texture = texture;
            sprite.size = 0.1f;
            sprite.colour[0] = 1.0f;
            frame.flareSprites[FLARE_SPRITES_OVERLAY].PushBack(sprite);
        }
    }
    // The colour target bound at the first draw inside pass ("" without one).
    static std::string BoundAtFirstDraw(const gpu_test::CGpuLogReader& log, const std::string& pass)
    {
        std::string bound;
        const size_t start = StartOfPass(log, pass), end = EndOfPass(log, pass);
        for (size_t i = 0; i < end; ++i)
        {
            const gpu::SCallRecord& call = log.Calls()[i];
            if (call.operation == "OMSetRenderTargets")
                bound = call.arguments.substr(0, call.arguments.find(' '));
            else if (i >= start && call.operation == "Draw")
                return bound;
        }
        return "";
    }
};
} // namespace

TEST_F(FlaresTest, SunShaftsSwitchOffBehindTheCameraAndPastTheFadeEnd)
{
    struct Case
    {
        float direction[3];
        float fadeStart, fadeEnd;
        bool drawn;
    };
    const Case cases[] = {
        {{0, 0, 1}, 0.9f, 1.0f, true},
        {{0, 0, -1}, 0.9f, 1.0f, false},       // behind the camera
        {{0.9f, 0, 0.1f}, 0.1f, 0.5f, false},  // far off the centre
        {{0.9f, 0, 0.1f}, 0.5f, 0.5f, true},   // equal bounds: no fading
    };
    for (const Case& c : cases)
    {
        SetCamera();
        SSceneFrameBlock& scene = r->GetMainFrame().scene;
        scene.sunShafts = 1;
        std::memcpy(scene.shaftDirection, c.direction, sizeof(c.direction));
        scene.shaftFadeStart = c.fadeStart;
        scene.shaftFadeEnd = c.fadeEnd;
        StartLog();
        Frame();
        EXPECT_EQ(r->AreSunShaftsDrawn(), c.drawn) << c.direction[2] << " " << c.fadeStart;
        const std::vector<std::string> markers = Markers(LastFrame());
        EXPECT_EQ(std::count(markers.begin(), markers.end(), "SunShaftsBlur"), c.drawn ? 1 : 0);
    }
}

TEST_F(FlaresTest, OcclusionTestsAndBillboardsAreAddedThenRemovedAtTheBlocksNextUse)
{
    SetCamera();
    Frame();   // the query cache hands out entries from the second frame on
    AddSource(16);
    AddSource(0).id = 8;
    AddSource(16).billboardTexture = 0;   // no billboard: nothing at all
    Frame();
    EXPECT_EQ(r->GetDrawBucket(25).Count(), 1u) << "one occlusion test";
    EXPECT_EQ(r->GetDrawBucket(35).Count(), 1u) << "the tested billboard";
    EXPECT_EQ(r->GetDrawBucket(29).Count(), 1u) << "the untested one goes with the translucents";
    const SRenderFrameData& drawn = r->GetRenderFrame();
    EXPECT_EQ(drawn.flareRecords[0], 0);
    EXPECT_EQ(drawn.flareRecords[1], 3);
    const SDrawRecord& untested = drawn.lists[0].GetRecord(2);
    EXPECT_EQ(untested.depthStencilState, 31);
    EXPECT_EQ(untested.blendState, 8);
    // Two frames later the block is used again without sources: the
    // records are gone.
    Frame();
    Frame();
    EXPECT_EQ(r->GetDrawBucket(25).Count(), 0u);
    EXPECT_EQ(r->GetRenderFrame().flareRecords[0], -1);
}

TEST_F(FlaresTest, TheBlocksNextUseKeepsEveryRecordOfItsNewFrame)
{
    // The block's records of two frames ago went with its reset; the
    // records a producer adds when it is used again (a 2D overlay's last
    // items here, where the old occlusion tests stood) all reach their
    // bucket.
    SetCamera();
    Frame();
    AddSource(16);
    AddSource(0).id = 8;
    AddSource(16).billboardTexture = 0;
    Frame();
    ASSERT_EQ(r->GetRenderFrame().flareRecords[1], 3);
    Frame();
    for (int i = 0; i < 3; ++i)
        r->GetMainFrame().GetRenderList(0).AddItem()->bucket = 41;
    Frame();
    EXPECT_EQ(r->GetDrawBucket(41).Count(), 3u);
    EXPECT_EQ(r->GetRenderFrame().lists[0].GetCount(), 3u);
}

TEST_F(FlaresTest, SpritesAreDrawnInRunsOfOneTextureAfterTheSort)
{
    SetCamera();
    AddOverlaySprites({5u, 3u, 5u, 3u, 0x10005u});
    StartLog();
    Frame();
    const TDynArray<SFlareSpriteRun>& runs = r->GetFlareRuns(FLARE_SPRITES_OVERLAY);
    ASSERT_EQ(runs.Count(), 3u) << "3 3, then 5 5 and the high bits of 0x10005 split a run";
    EXPECT_EQ(runs[0].texture, 3u);
    EXPECT_EQ(runs[0].vertexCount, 12u);
    EXPECT_EQ(runs[1].firstVertex + runs[1].vertexCount + runs[2].vertexCount, 30u);
    const std::vector<std::string> markers = Markers(LastFrame());
    const auto flares = std::find(markers.begin(), markers.end(), "Lens flares");
    ASSERT_NE(flares, markers.end());
    EXPECT_EQ(std::vector<std::string>(flares, flares + 4),
              (std::vector<std::string>{"Lens flares", "LensFlareGlowSource", "LensFlareGlowMask", "LensFlareOverlay"}));
}

// The flares are drawn into the picture the player is shown: the scene
// target that the frame then copies to the back buffer, or the back buffer
// itself when the scene is drawn straight into it. Drawn into the back
// buffer before that copy, they were painted over.
TEST_F(FlaresTest, TheOverlayLandsInThePictureThatIsShown)
{
    for (const bool twin : {false, true})
    {
        SCOPED_TRACE(twin ? "the back buffer is the scene target's twin" : "the render size is scaled");
        if (twin)
        {
            r_resolution_scale.SetInt(100);
            r->ReadDisplaySettings(false);
            r->CreateRenderTargets();
            ASSERT_EQ(r->GetRenderWidth(), r->GetOutputWidth());
        }
        const std::string back = View(TARGET_BACK_BUFFER), scene = View(TARGET_SCENE);
        SetCamera();
        AddOverlaySprites({3u});
        StartLog();
        Frame();
        const gpu_test::CGpuLogReader log = LastFrame();
        EXPECT_EQ(BoundAtFirstDraw(log, "LensFlareOverlay"), twin ? back : scene);
        // The targets are in their places again after the frame.
        EXPECT_EQ(View(TARGET_BACK_BUFFER), back);
    }
}

TEST(FlareSprites, VerticesFollowTheFlareAxisLayoutAndFade)
{
    SRenderFlare flare{};
    flare.screen[0] = 0.5f;
    flare.screen[3] = 1.0f;
    flare.layoutWidth = 2;
    flare.layoutHeight = 2;
    flare.length = 1.0f;
    flare.intensity = 0.5f;
    flare.visibility = 1.0f;
    SRenderFlareSprite sprite{};
    sprite.image = 3;
    sprite.size = 0.1f;
    sprite.position[0] = 0.5f;
    sprite.colour[0] = 1.0f;
    SFlareSpriteFrame frame;
    frame.aspect = 0.5f;
    SFlareVertex out[6];
    TDynArray<SFlareSpriteRun> runs;
    ASSERT_EQ(BuildFlareSprites(&sprite, 1, &flare, 1, frame, 0, out, runs), 6u);
    // Halfway from the flare to the centre; the bottom-right tile; the
    // colour times intensity x visibility.
    EXPECT_FLOAT_EQ(out[0].position[0], 0.25f - 0.05f);
    EXPECT_FLOAT_EQ(out[0].position[1], 0.1f);
    EXPECT_FLOAT_EQ(out[0].uv[0], 0.5f);
    EXPECT_FLOAT_EQ(out[2].uv[1], 1.0f);
    EXPECT_FLOAT_EQ(out[0].colour[0], 0.5f);
    // Too faint: nothing.
    flare.intensity = 0.001f;
    runs.Clear();
    EXPECT_EQ(BuildFlareSprites(&sprite, 1, &flare, 1, frame, 0, out, runs), 0u);
    EXPECT_EQ(runs.Count(), 0u);
    // At the centre a rotated sprite follows (0, 1): unturned.
    flare.intensity = 1.0f;
    flare.screen[0] = 0.0f;
    sprite.flags = 1 | 4;
    sprite.kind = 1;
    sprite.position[0] = 0.0f;
    BuildFlareSprites(&sprite, 1, &flare, 1, frame, 0, out, runs);
    // Counter-clockwise: top left, bottom left, bottom right, top right.
    EXPECT_FLOAT_EQ(out[1].position[0], -0.05f);
    EXPECT_FLOAT_EQ(out[1].position[1], -0.1f);
    EXPECT_FLOAT_EQ(out[5].position[0], 0.05f);
    EXPECT_FLOAT_EQ(out[5].position[1], 0.1f);
    EXPECT_FLOAT_EQ(out[5].uv[0], 1.0f) << "the whole texture";
}
