// The post-processing chain: the targets each effect combination routes
// through, the tone-mapping permutation, blur taps, the screen blur's
// clamp, outline colours; ambient occlusion's history and constants; the
// depth downsample.
#include "FrameFixture.h"

#include "console/definitions/PostProcessVars.h"
#include "console/definitions/RendererVars.h"
#include "render/passes/PostProcessConstants.h"

#include <map>

namespace
{
// Turns the GPU call log back into render target ids and constant blocks, so that a test can state
// a route as a list of ids and check constants as floats. The log has to be started before the
// frame or call under test; the helpers here only read it.
class PostProcessingTest : public FrameTest
{
protected:
    std::string Name(gpu::RenderTargetViewHandle view) { return gpu::DescribeObject(gpu.device.GetObject(view)); }
    std::string Target(uint32_t id) { return Name(r->GetRenderTarget(id).renderTargetView); }
    // The colour targets bound inside a pass, as target ids; withStart: the
    // one bound when the pass begins first (the device skips binding it
    // again).
    std::vector<uint32_t> Targets(const gpu_test::CGpuLogReader& log, const std::string& pass, bool withStart = false)
    {
        // The log names objects by their description, so ids are found by name. Targets without a
        // colour view are left out, and should two ids share a name the later one wins.
        std::map<std::string, uint32_t> ids;
        for (uint32_t id = 0; id < kRenderTargetCount; ++id)
            if (r->GetRenderTarget(id).renderTargetView)
                ids[Target(id)] = id;
        std::vector<uint32_t> out;
        bool inside = false;
        std::string bound;
        for (const gpu::SCallRecord& call : log.Calls())
        {
            // The colour target is the first word of the arguments. Binds are remembered only
            // outside the pass, because this value answers what was bound when the pass began.
            if (call.operation == "OMSetRenderTargets" && !inside)
                bound = call.arguments.substr(0, call.arguments.find(' '));
            // Must come before the event test below changes inside. The empty check limits this to
            // the first time the pass begins, and 99 stands for a bind that is no known target's
            // colour view.
            if (call.operation == "BeginEvent" && call.arguments == pass && withStart && out.empty())
                out.push_back(ids.count(bound) ? ids[bound] : 99);
            // Any other BeginEvent also ends the pass as seen here, so binds under a nested event,
            // or after it, are not listed.
            if (call.operation == "BeginEvent")
                inside = call.arguments == pass;
            else if (call.operation == "EndEvent")
                inside = false;
            else if (inside && call.operation == "OMSetRenderTargets")
            {
                const std::string colour = call.arguments.substr(0, call.arguments.find(' '));
                out.push_back(ids.count(colour) ? ids[colour] : 99);
            }
        }
        return out;
    }
    // The floats of every upload inside a pass.
    static std::vector<std::vector<float>> Uploads(const gpu_test::CGpuLogReader& log, size_t from, size_t to)
    {
        // The range runs from from up to, but not including, to. Blocks come out in call order, so
        // the last one is the newest before to.
        std::vector<std::vector<float>> out;
        for (size_t i = from; i < to; ++i)
        {
            const gpu::SCallRecord& call = log.Calls()[i];
            if (call.operation == "Unmap" && !call.bytes.empty())
            {
                // A block's size must be a multiple of 4, since the copy takes all its bytes into
                // size / 4 floats. A block of 128 bytes gives the 32 floats that tests below
                // select by.
                out.emplace_back(call.bytes.size() / 4);
                std::memcpy(out.back().data(), call.bytes.data(), call.bytes.size());
            }
        }
        return out;
    }
};
} // namespace

TEST_F(PostProcessingTest, EachCombinationOfEffectsRoutesThroughItsTargets)
{
    sceneShown = true;
    pp_glow_enable.SetInt(0);
    struct Case
    {
        int post, dof, fxaa, radial;
        // The sign does not matter: -0.5 alone adds a step as 0.5 does. 0.001 is too small to add
        // one: its row makes three writes (24, 16, 2), one for the tone mapping and one for each
        // of the two effects that are on.
        float chroma;
        // The first entry is the target already bound when the pass begins. {2} therefore means no
        // other bind in the pass, and {2, 24, 2} means it leaves the scene target once and ends on
        // it again, as every row must.
        std::vector<uint32_t> targets;
    };
    // The frame binds the scene target (2) before the chain; tone mapping
    // into 2 keeps it.
    const Case cases[] = {
        {1, 0, 0, 0, 0.0f, {2}},
        {1, 0, 1, 0, 0.0f, {2, 24, 2}},
        {1, 1, 0, 0, 0.0f, {2, 24, 2}},
        {1, 0, 0, 1, 0.0f, {2, 24, 14, 2}},
        {1, 0, 0, 1, 0.5f, {2, 24, 14, 24, 2}},
        {1, 0, 0, 0, -0.5f, {2, 24, 2}},
        {1, 1, 1, 1, 0.5f, {2, 24, 16, 15, 14, 24, 2}},
        {1, 1, 1, 0, 0.001f, {2, 24, 16, 2}},
        {0, 1, 1, 1, 0.5f, {2}},
    };
    // Each row sets all five inputs again, so none carries over from the row before.
    for (const Case& c : cases)
    {
        pp_enable.SetInt(c.post);
        r_fxaa.SetInt(c.fxaa);
        SSceneFrameBlock& scene = r->GetMainFrame().scene;
        scene.depthOfField = uint8_t(c.dof);
        scene.radialBlur = uint8_t(c.radial);
        scene.chromaticAberration = c.chroma;
        StartLog();
        Frame();
        EXPECT_EQ(Targets(LastFrame(), "Post-processing", true), c.targets)
            << c.post << c.dof << c.fxaa << c.radial << " " << c.chroma;
    }
}

// Without post-processing at a gamma of 1 the tone mapping is a copy: it
// writes colour only, keeping the alpha of 1 the frame cleared the scene
// target to, as the tone-mapping program's alpha of 1 would. Any other
// gamma, or post-processing on, draws the tone-mapping program over all
// four channels.
TEST_F(PostProcessingTest, AtAGammaOfOneWithoutPostProcessingTheToneMappingWritesColourOnly)
{
    sceneShown = true;
    pp_glow_enable.SetInt(0);
    const auto blend = [&](uint32_t preset) {
        return gpu::DescribeObject(gpu.device.GetObject(device.GetBlendState(preset)));
    };
    // The leading 3 is the sampler register, matching the form in which the log writes
    // PSSetSamplers arguments.
    const auto sampler = [&](uint32_t preset) {
        return "3 " + gpu::DescribeObject(gpu.device.GetObject(device.GetSamplerState(preset)));
    };
    struct SCase
    {
        int post;
        float gamma;
        uint32_t blendPreset;   // 2: colour writes only (the copy); 1: all four channels
    };
    for (const SCase& c : {SCase{0, 1.0f, 2}, SCase{0, 2.0f, 1}, SCase{1, 1.0f, 1}})
    {
        pp_enable.SetInt(c.post);
        // The change is only queued, so one frame runs before the log starts and the calls
        // examined are those of the second frame, at a settled gamma.
        r->QueueGammaChange(c.gamma);
        Frame();
        StartLog();
        Frame();
        const gpu_test::CGpuLogReader log = LastFrame();
        // Blend state and sampler are followed through the whole frame, not just the pass, because
        // a state bound earlier may still be in force at the draw.
        std::string bound;
        bool inside = false;
        std::vector<std::string> drawnWith;
        // Two values are kept because they may differ: the sampler in force at the pass's draw,
        // and the one register 3 is left with at the end of the frame.
        std::string register3, register3AtDraw;
        for (const gpu::SCallRecord& call : log.Calls())
        {
            if (call.operation == "BeginEvent")
                inside = call.arguments == "Post-processing";
            else if (call.operation == "EndEvent")
                inside = false;
            else if (call.operation == "OMSetBlendState")
                bound = call.arguments.substr(0, call.arguments.find(' '));
            else if (call.operation == "PSSetSamplers" && call.arguments.rfind("3 ", 0) == 0)
                register3 = call.arguments;
            else if (inside && call.operation.rfind("Draw", 0) == 0)
            {
                drawnWith.push_back(bound);
                register3AtDraw = register3;
            }
        }
        // Comparing the whole list also fixes the number of draws in the pass at one.
        EXPECT_EQ(drawnWith, std::vector<std::string>{blend(c.blendPreset)}) << c.post << " " << c.gamma;
        // The copy reads each texel at its centre: point sampling there is
        // exact; the frame's linear preset is bound again after it.
        EXPECT_EQ(register3AtDraw, c.blendPreset == 2 ? sampler(8) : sampler(3)) << c.post << " " << c.gamma;
        EXPECT_EQ(register3, sampler(3)) << c.post << " " << c.gamma;
    }
    r->QueueGammaChange(1.0f);
}

TEST_F(PostProcessingTest, TheGlowAndTheSceneBlurComeFirst)
{
    sceneShown = true;
    r->GetMainFrame().scene.blurFlag = 1;
    StartLog();
    Frame();
    // Glow source into 7, two blurs through 14; the scene blur's
    // downsample into 15 and its blur through 14 (with post-processing
    // off too); tone mapping into 2.
    EXPECT_EQ(Targets(LastFrame(), "Post-processing"),
              (std::vector<uint32_t>{7, 14, 7, 14, 7, 15, 14, 15, 2}));
    // Without post-processing the glow's five binds go, and the rest of the route above, from 15
    // on, stays as it was.
    pp_enable.SetInt(0);
    r->GetMainFrame().scene.blurFlag = 1;
    StartLog();
    Frame();
    EXPECT_EQ(Targets(LastFrame(), "Post-processing"), (std::vector<uint32_t>{15, 14, 15, 2}));
}

TEST_F(PostProcessingTest, TheToneMappingEntryTakesOneBitPerEffect)
{
    // The index is asked for without another frame in between, so the effects are set in the
    // render frame itself after this one.
    Frame();
    SSceneFrameBlock& scene = r->GetRenderFrame().scene;
    EXPECT_EQ(r->ToneMappingIndex(false), 0u);
    pp_glow_enable.SetInt(0);
    EXPECT_EQ(r->ToneMappingIndex(true), 1u);
    scene.vignette = 1;
    scene.noise = 1;
    scene.depthOfField = 1;
    scene.sharpness = 1.02f;
    scene.colourGrading = 1;
    scene.blurFlag = 1;
    pp_glow_enable.SetInt(1);
    EXPECT_EQ(r->ToneMappingIndex(true), 1u + 2 + 4 + 8 + 32 + 64 + 128 + 256);
    pp_film_grain_enable.SetInt(0);
    pp_blur_enable.SetInt(0);
    scene.sharpness = 1.01f;
    // Three changes take away exactly 4, 32 and 256 (495 becomes 203). Noise and blur therefore
    // need their console variable as well as the scene's flag, and a sharpness of 1.01 counts as
    // none while 1.02 sets its bit.
    EXPECT_EQ(r->ToneMappingIndex(true), 1u + 2 + 8 + 64 + 128);
}

TEST_F(PostProcessingTest, BlurTapsScaleWithTheRadiusAlongEachPassesAxis)
{
    Frame();
    const CRenderTarget& source = r->GetRenderTarget(TARGET_NORMALS);
    const CRenderTarget& scratch = r->GetRenderTarget(TARGET_REFRACTION);
    const float h = float(r->GetFrameView().renderHeight);
    for (float radius : {0.0f, 10.0f})
    {
        StartLog();
        r->GaussBlur(TARGET_NORMALS, TARGET_REFRACTION, 32, 16, radius);
        const gpu_test::CGpuLogReader log = Calls();
        // A pass whose block its buffer holds already uploads nothing and
        // draws with the block last uploaded.
        std::vector<std::vector<float>> uploads;
        for (size_t i = 0; i < log.Calls().size(); ++i)
            if (log.Calls()[i].operation == "Draw")
            {
                // Everything uploaded before this draw; the last block is the one it uses, even
                // when the upload belongs to an earlier draw.
                const auto before = Uploads(log, 0, i);
                ASSERT_FALSE(before.empty());
                uploads.push_back(before.back());
            }
        ASSERT_EQ(uploads.size(), 2u);
        // The radius is given for a height of 1080 rows and scales with the render height: 10
        // stays 10 pixels at 1080 and becomes 5 at 540. A radius of 0 puts all taps on the centre.
        const float rr = h * radius / 1080.0f;
        SGaussBlurConstants a, b;
        std::memcpy(&a, uploads[0].data(), sizeof(a));
        std::memcpy(&b, uploads[1].data(), sizeof(b));
        EXPECT_FLOAT_EQ(a.vsTexRect[2], 32.0f / float(source.width));
        // The blurred area is 16 rows high, and 15.5 is the centre of its last row, so clamped
        // reads do not blend in rows beyond it.
        EXPECT_FLOAT_EQ(a.psClamp[1], 15.5f / float(source.height));
        EXPECT_FLOAT_EQ(a.psTaps[0][1], 1.4652f * rr / float(source.height));
        EXPECT_FLOAT_EQ(a.psTaps[0][3], 0.7916f * rr / float(source.height));
        EXPECT_FLOAT_EQ(a.psTaps[1][1], 0.3661f * rr / float(source.height));
        EXPECT_EQ(a.psTaps[0][0], 0.0f);
        // The second pass reads the scratch target, so its taps are scaled by that target's width
        // and lie along x, where the first pass has 0.
        EXPECT_FLOAT_EQ(b.psTaps[0][0], 1.4652f * rr / float(scratch.width));
        EXPECT_EQ(b.psTaps[0][1], 0.0f);
        EXPECT_EQ(log.Count("Draw"), 2u) << "a radius of 0 still draws both passes";
    }
}

TEST_F(PostProcessingTest, TheScreenBlurIsClampedToOne)
{
    sceneShown = true;
    const float h = float(r->GetRenderHeight());
    for (float amount : {2.0f, 0.00005f})
    {
        r->GetMainFrame().scene.screenBlur = amount;
        // The glow blurs too, and its blocks would be counted with the screen blur's.
        pp_glow_enable.SetInt(0);
        StartLog();
        Frame();
        const gpu_test::CGpuLogReader log = LastFrame();
        const auto uploads = Uploads(log, StartOfPass(log, "Post-processing"), EndOfPass(log, "Post-processing"));
        std::vector<float> taps;
        // Picks the vertical pass of each blur: element 13 is the first tap's y offset, which is 0
        // in the horizontal pass. Undoing the tap formula (times the height, over 1.4652) gives
        // the radius in pixels.
        for (const auto& u : uploads)
            if (u.size() == 32 && u[4] == 0.0f && u[5] == 0.0f && u[13] != 0.0f)
                taps.push_back(u[13] * float(r->GetRenderTarget(TARGET_REFRACTION).height) / 1.4652f);
        if (amount > 1.0f)
        {
            // One radius for each blur, so two blurs ran. At 1080 rows they are 9 and 3 pixels.
            ASSERT_EQ(taps.size(), 2u);
            EXPECT_NEAR(taps[0], h * 9.0f / 1080.0f, 1e-4f);
            EXPECT_NEAR(taps[1], h * 3.0f / 1080.0f, 1e-4f);
        }
        else
            EXPECT_TRUE(taps.empty()) << "too small to blur";
    }
}

TEST_F(PostProcessingTest, OutlineColoursComeFromTheVariablesAndTheFrame)
{
    Frame();
    // Halves the second group only. Its 0xFF00FFFF is red 0 and green, blue and alpha 1; times 0.5
    // and then 2 that gives {0, 1, 1, 1}, so alpha is scaled along with the colour.
    r->GetRenderFrame().outlineIntensity[1] = 0.5f;
    StartLog();
    r->OutlineDilate(TARGET_REFRACTION, TARGET_WINDOW_COLOUR, SScreenRect{-1, 1, 1, -1}, SScreenRect{0, 0, 1, 1});
    const std::vector<float> block = Upload(Calls(), 0);
    SOutlineDilateConstants k;
    ASSERT_GE(block.size() * 4, sizeof(k));
    std::memcpy(&k, block.data(), sizeof(k));
    const float w = float(r->GetFrameView().renderWidth);
    EXPECT_FLOAT_EQ(k.psOffsets[0], 1.8f / w);
    // 0xFF00FF00 green, 0xFF00FFFF cyan at half the group's intensity,
    // 0xFFFF0000 red; each times 2.
    const float expected[3][4] = {{0, 2, 0, 2}, {0, 1, 1, 1}, {2, 0, 0, 2}};
    for (int g = 0; g < 3; ++g)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(k.psColours[g][c], expected[g][c]) << g << " " << c;
}

TEST_F(PostProcessingTest, AmbientOcclusionKeepsItsHistorySlots)
{
    sceneShown = true;
    EXPECT_EQ(CRenderer::NextSsaoSlot(0, false), 0u);
    EXPECT_EQ(CRenderer::NextSsaoSlot(0, true), 1u);
    EXPECT_EQ(CRenderer::NextSsaoSlot(1, true), 0u);
    EXPECT_EQ(CRenderer::SsaoHistoryWeight(0.0f), 1.0f) << "a time step of 0 keeps the history";
    // Stays set for the frames below, whose expected weight comes from the same function.
    r_ssao_temporal_fade_speed.SetFloat(0.9f);
    EXPECT_FLOAT_EQ(CRenderer::SsaoHistoryWeight(0.002f), 0.5f) << "k is held at 0.5 and above";

    SetCamera();
    struct Step
    {
        int temporal;
        uint32_t slot;
        std::vector<uint32_t> targets;
    };
    // Off: depth 17, raw occlusion straight into 19, blurs 21 and 22,
    // upsample 23. Switched on: result slot 1 (depth 18, raw 21, filtered
    // 20); then slot 0 again.
    const Step steps[] = {{0, 0, {17, 19, 21, 22, 23}},
                          {1, 1, {18, 21, 20, 21, 22, 23}},
                          {1, 0, {17, 21, 19, 21, 22, 23}}};
    for (const Step& s : steps)
    {
        r_ssao_temporal_enabled.SetInt(s.temporal);
        StartLog();
        Frame();
        const gpu_test::CGpuLogReader log = LastFrame();
        EXPECT_EQ(Targets(log, "Ambient occlusion"), s.targets) << s.temporal << s.slot;
        EXPECT_EQ(r->GetSsaoSlot(), s.slot);
        // Elements 12, 17, 22 and 27 are five apart, the diagonal of a 4 x 4 matrix that starts at
        // 12; ones there pick out the temporal block. Its weight is the one for a time step of 0,
        // which is 1.
        if (s.temporal != 0)
        {
            // The same camera twice: the reprojection is the identity.
            for (const auto& u :
                 Uploads(log, StartOfPass(log, "Ambient occlusion"), EndOfPass(log, "Ambient occlusion")))
                if (u.size() == 32 && u[12] == 1.0f && u[17] == 1.0f && u[22] == 1.0f && u[27] == 1.0f)
                {
                    SSsaoTemporalConstants k;
                    std::memcpy(&k, u.data(), sizeof(k));
                    EXPECT_FLOAT_EQ(k.psWeight[0], CRenderer::SsaoHistoryWeight(0.0f));
                }
        }
    }
    // The upsample only touches pixels the G-buffer marked: preset 27.
    const gpu_test::CGpuLogReader log = LastFrame();
    const std::string preset = gpu::DescribeObject(gpu.device.GetObject(device.GetDepthStencilState(27)));
    bool seen = false;
    // The search starts at the top of the frame, since the state may have been bound before the
    // pass. Only the start of the arguments is compared, as more follows the state's name.
    for (size_t i = 0; i < EndOfPass(log, "Ambient occlusion"); ++i)
        seen = seen || (log.Calls()[i].operation == "OMSetDepthStencilState" &&
                        log.Calls()[i].arguments.rfind(preset, 0) == 0);
    EXPECT_TRUE(seen) << preset;
}

TEST_F(PostProcessingTest, TheDepthDownsampleWritesHalfSizeDepthOnly)
{
    Frame();
    StartLog();
    r->DownsampleDepth();
    const gpu_test::CGpuLogReader log = Calls();
    const uint32_t w = r->GetFrameView().renderWidth, h = r->GetFrameView().renderHeight;
    EXPECT_EQ(log.Arguments("RSSetViewports"), "0 0 " + std::to_string(w / 2) + " " + std::to_string(h / 2) + " 0 1");
    EXPECT_EQ(log.Arguments("OMSetRenderTargets").rfind("none none depth DepthStencilView", 0), 0u)
        << log.Arguments("OMSetRenderTargets");
    const std::vector<float> block = Upload(log, 0);
    ASSERT_GE(block.size(), 8u);
    // Half a full-size texel to either side. With even sizes a half-size pixel's centre lies on
    // the corner between four full-size texels, and these offsets reach their centres.
    EXPECT_FLOAT_EQ(block[4], 0.5f / float(w));
    EXPECT_FLOAT_EQ(block[6], -0.5f / float(w));
    EXPECT_EQ(log.Count("Draw"), 1u);
}
