// The deferred lighting pass on the null device: its clear, the sun and
// ambient pass, the order of batches and shadow maps, the per-light
// constant blocks and the particle lights.
#include "FrameFixture.h"

#include "console/definitions/PostProcessVars.h"
#include "console/definitions/RendererVars.h"
#include "render/passes/LightingConstants.h"

#include <cmath>

namespace
{
class LightingTest : public FrameTest
{
protected:
    SRenderLight& AddLight(int32_t kind, float z, bool shadows = false)
    {
        SRenderLight& light = r->GetMainFrame().AddLightRecord();
        light.kind = kind;
        light.position[2] = z;
        light.range = 4.0f;
        light.attenuationStart = 2.0f;
        light.intensity = 1.0f;
        light.outerAngle = 0.5f;
        light.innerAngle = 0.3f;
        light.halfLength = 1.0f;
        const float axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        std::memcpy(light.orientation, axes, sizeof(axes));
        light.shadows = shadows;
        light.shadowTileWidth = light.shadowTileHeight = 32;
        return light;
    }
    // The lighting pass's markers and indexed draws (index counts), in order.
    std::vector<std::string> Sequence(const gpu_test::CGpuLogReader& log)
    {
        std::vector<std::string> out;
        const size_t begin = LightingBegin(log);
        const size_t end = EndOfPass(log, "Deferred lighting");
        for (size_t i = begin + 1; i < end; ++i)
        {
            const gpu::SCallRecord& call = log.Calls()[i];
            if (call.operation == "BeginEvent")
                out.push_back(call.arguments);
            else if (call.operation == "DrawIndexed")
                out.push_back(call.arguments.substr(0, call.arguments.find(' ')));
        }
        return out;
    }
    gpu_test::CGpuLogReader Run()
    {
        SetCamera();
        StartLog();
        Frame();
        return LastFrame();
    }
    size_t LightingBegin(const gpu_test::CGpuLogReader& log) const
    {
        for (size_t i = 0; i < log.Calls().size(); ++i)
            if (log.Calls()[i].operation == "BeginEvent" && log.Calls()[i].arguments == "Deferred lighting")
                return i;
        return log.Calls().size();
    }
};
} // namespace

// Without a sun or ambient light the light target is cleared to zero by
// the first pass that draws into it or reads it: the lights, a compose
// that draws a record, the tone map (not its copy). With none of them the
// clear waits, across frames, for the first that comes.
TEST_F(LightingTest, WithoutSunOrAmbientCubeTheTargetIsClearedToZeroBeforeItIsUsed)
{
    sceneShown = true;
    r_draw_opaques.SetInt(1);
    struct Case
    {
        const char* name;
        int sun, light, post, composeRecord;
        const char* clearedIn; // the pass whose span holds the zero clear; "" none
    };
    const Case cases[] = {
        {"sun", 1, 0, 1, 0, ""},
        {"a light draws", 0, 1, 0, 0, "Deferred lighting"},
        {"the tone map reads it", 0, 0, 1, 0, "before Post-processing"},
        {"nothing reads it", 0, 0, 0, 0, ""},
        {"the sun after an unread clear", 1, 0, 0, 0, "Deferred lighting"},
        {"a compose record", 0, 0, 0, 1, "before Compose"},
    };
    for (const Case& c : cases)
    {
        r->GetMainFrame().scene.directionalLight = uint8_t(c.sun);
        r->GetMainFrame().scene.sunShadows = 0;
        pp_enable.SetInt(c.post);
        if (c.light)
            AddLight(0, 3.0f);
        if (c.composeRecord)
            Add(19).baseVertex = 19;
        const gpu_test::CGpuLogReader log = Run();
        const std::vector<gpu::SCallRecord>& calls = log.Calls();
        const size_t lighting = LightingBegin(log), lightingEnd = EndOfPass(log, "Deferred lighting");
        size_t compose = calls.size(), post = calls.size();
        std::vector<size_t> zeroClears;
        size_t sunDraws = 0;
        for (size_t i = 0; i < calls.size(); ++i)
        {
            const gpu::SCallRecord& call = calls[i];
            if (call.operation == "BeginEvent" && call.arguments == "Compose" && compose == calls.size())
                compose = i;
            if (call.operation == "BeginEvent" && call.arguments == "Post-processing" && post == calls.size())
                post = i;
            if (call.operation == "ClearRenderTargetView" && call.arguments.size() >= 7 &&
                call.arguments.substr(call.arguments.size() - 7) == "0 0 0 0")
                zeroClears.push_back(i);
            sunDraws += i > lighting && i < lightingEnd && call.operation == "Draw" && call.arguments == "3 0";
        }
        EXPECT_EQ(sunDraws, c.sun ? 1u : 0u) << c.name;
        const std::string where = c.clearedIn;
        if (where.empty())
        {
            EXPECT_TRUE(zeroClears.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(zeroClears.size(), 1u) << c.name;
        if (zeroClears.size() != 1)
            continue;
        const size_t at = zeroClears[0];
        if (where == "Deferred lighting")
        {
            EXPECT_GT(at, lighting) << c.name;
            EXPECT_LT(at, lightingEnd) << c.name;
            // Before the first light or sun draw.
            for (size_t i = lighting; i < at; ++i)
                EXPECT_NE(calls[i].operation.rfind("Draw", 0), 0u) << c.name << " " << calls[i].operation;
        }
        else if (where == "before Compose")
        {
            EXPECT_GT(at, lightingEnd) << c.name;
            EXPECT_LT(at, compose) << c.name;
        }
        else
        {
            EXPECT_GT(at, compose) << c.name;
            EXPECT_LT(at, post) << c.name;
        }
    }
    pp_enable.SetInt(1);
}

TEST_F(LightingTest, ShadowedLightsAreDrawnAloneRightAfterTheirMapsWhereverTheySort)
{
    // The lists sort by mesh here (no shader handles): tubes, spots, points.
    struct Case
    {
        std::vector<std::pair<int32_t, bool>> lights;
        std::vector<std::string> sequence;
    };
    const Case cases[] = {
        // At the start: the map, the spot alone, then the rest as one batch.
        {{{1, true}, {0, false}, {0, false}}, {"Spot shadow map", "288", "672", "672"}},
        // In the middle.
        {{{2, false}, {1, true}, {0, false}}, {"576", "Spot shadow map", "288", "672"}},
        // At the end: a point map of six faces.
        {{{2, false}, {1, false}, {0, true}}, {"576", "288", "Point shadow map", "672"}},
    };
    for (const Case& c : cases)
    {
        float z = 20.0f;
        for (const auto& [kind, shadows] : c.lights)
            AddLight(kind, z += 10.0f, shadows);
        const gpu_test::CGpuLogReader log = Run();
        EXPECT_EQ(Sequence(log), c.sequence);
    }
    // A point light marked for spot shadows takes the spot map.
    AddLight(0, 30.0f, true).shadowsUseSpot = 1;
    EXPECT_EQ(Sequence(Run()), (std::vector<std::string>{"Spot shadow map", "672"}));
}

TEST_F(LightingTest, MultiplicativeLightsFollowTheParticleLightsUnlessSwitchedOff)
{
    for (int on : {1, 0})
    {
        r_lighting_multiplicative.SetInt(on);
        AddLight(2, 30.0f);
        SRenderLight& modulator = AddLight(1, 40.0f);
        modulator.intensity = -1.0f;
        modulator.negativeLightMode = 1;
        SRenderFrameData& frame = r->GetMainFrame();
        frame.particleLightBuffer = indexed;
        frame.particleLightCount = 2;
        const gpu_test::CGpuLogReader log = Run();
        EXPECT_EQ(Sequence(log), on ? (std::vector<std::string>{"576", "12", "288"})
                                    : (std::vector<std::string>{"576", "12"}))
            << on;
        EXPECT_EQ(r->GetLightList(true).Count(), 1u) << "built either way";
    }
}

TEST_F(LightingTest, APointLightsBlockCarriesProjectorShadowAndClipBox)
{
    SRenderLight& light = AddLight(0, 10.0f, true);
    light.colour[0] = 1.0f;
    light.colour[1] = 0.5f;
    light.colour[2] = 0.25f;
    light.colour[3] = 9.0f;
    light.intensity = 2.0f;
    light.subtypeColour[0] = light.subtypeColour[1] = light.subtypeColour[2] = 0.5f;
    light.specularIntensity = 0.5f;
    light.subtypeValue = 0.3f;
    light.projector = 1;
    light.shadowFade = 0.25f;
    light.clipBox = 1;
    light.clipFalloff = 0.5f;
    light.clipOffset[2] = 1.0f;
    light.clipHalfSize[0] = 1.0f;
    light.clipHalfSize[1] = 2.0f;
    light.clipHalfSize[2] = 3.0f;
    const gpu_test::CGpuLogReader log = Run();
    const std::vector<float> block = UploadBefore(log, "DrawIndexed");
    // The volume: scale by the range, move to the light, then the test
    // camera's projection (near plane 1).
    const Matrix44 volume = Matrix44(4, 0, 0, 0, 0, 4, 0, 0, 0, 0, 4, 0, 0, 0, 10, 1) *
                            Matrix44(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, -1, 0);
    std::vector<float> expected(&volume.m[0][0], &volume.m[0][0] + 16);
    const float L = (0.2126f * 2.0f + 0.7152f * 1.0f + 0.0722f * 0.5f) * 0.5f;
    const std::vector<float> rest = {
        2, 1, 0.5f, L, 1, 1, 1, 0.3f, 0, 0, 10, 0, -0.5f, 2, 0, 0,
        // projector: the light's axes from the light, in view space
        1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -10,
        // shadow: the 128-texel target, the view-to-world rows, the fade,
        // the depth terms and the 32-texel tiles of the face layout
        128, 128, 1.0f / 128, 1.0f / 128, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.25f, 0.75f, 0, 0, 4.0f / 3.9f,
        -0.4f / 3.9f, -0.125f, 0.25f, 28.0f / 256, 28.0f / 256, 0.25f, 0.125f,
        // clip box: centre, falloff terms, axes
        0, 0, 11, 0, -2, 2, 4, 6, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    expected.insert(expected.end(), rest.begin(), rest.end());
    // The constant pool's buffers come in 64-byte steps.
    ASSERT_EQ(block.size(), (expected.size() + 15) / 16 * 16);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(block[i], expected[i]) << "float " << i;
}

TEST_F(LightingTest, ASpotLightsBlockCarriesItsConeAndShadow)
{
    SRenderLight& light = AddLight(1, 10.0f, true);
    light.shadowFade = 0.5f;
    for (int i = 0; i < 4; ++i)
        light.shadowSampling[i][i] = float(i + 1);
    const gpu_test::CGpuLogReader log = Run();
    const std::vector<float> block = UploadBefore(log, "DrawIndexed");
    ASSERT_EQ(block.size(), 16u + 24u + 24u);
    const float cosOuter = std::cos(0.5f), cosInner = std::cos(0.3f);
    // Shape; no colour; forward axis; position; attenuation and cone terms.
    const std::vector<float> kind = {cosOuter * 4, 4 - cosOuter * 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     0, 1, 0, 0, 0, 0, 10, 0, -0.5f, 1 / (cosInner - cosOuter), 2,
                                     -cosOuter / (cosInner - cosOuter)};
    for (size_t i = 0; i < kind.size(); ++i)
        EXPECT_NEAR(block[16 + i], kind[i], 1e-5f) << "float " << 16 + i;
    const std::vector<float> shadow = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4,
                                       0.5f, 0.5f, 0, 0, 128, 128, 1.0f / 128, 1.0f / 128};
    for (size_t i = 0; i < shadow.size(); ++i)
        EXPECT_FLOAT_EQ(block[40 + i], shadow[i]) << "float " << 40 + i;
}

TEST_F(LightingTest, TheAmbientPassAloneStillGetsItsBlock)
{
    sceneShown = true;
    SSceneFrameBlock& scene = r->GetMainFrame().scene;
    scene.directionalLight = 0;
    scene.ambientCubeLight = 1;
    for (float& m : scene.ambientCubeScale)
        m = 0.0f;
    scene.projectorTexture = 1;
    const gpu_test::CGpuLogReader log = Run();
    const std::vector<float> block = UploadBefore(log, "Draw", [&log] {
        size_t n = 0;
        for (size_t i = 0; i < log.Calls().size(); ++i)
            if (log.Calls()[i].operation == "Draw")
            {
                if (log.Calls()[i].arguments == "3 0")
                    return n;
                ++n;
            }
        return n;
    }());
    ASSERT_GE(block.size(), sizeof(SDirectionalLightConstants) / 4);
    SDirectionalLightConstants k;
    std::memcpy(&k, block.data(), sizeof(k));
    // Kind 6 has no projector; its view-to-world rows (the identity camera)
    // are written although every multiplier is 0.
    EXPECT_EQ(k.projectorU[0], 0.0f);
    EXPECT_EQ(k.viewToWorld[0], 1.0f);
    EXPECT_EQ(k.viewToWorld[5], 1.0f);
    EXPECT_EQ(k.viewToWorld[10], 1.0f);
    EXPECT_EQ(k.shadowSize[0], 0.0f) << "no sun shadows";
}
