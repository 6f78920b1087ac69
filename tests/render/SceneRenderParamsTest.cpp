// The scene rendering parameters: the script setters and what they store,
// the gameplay depth-of-field stack, the pause look, the wind, the sun
// curve, the copy into the frame block (neutral and normal) and the sun's
// lens flare.
#include "console/CVarRegistry.h"
#include "console/definitions/PostProcessVars.h"
#include "console/definitions/RendererVars.h"
#include "core/curves/CurvesManager.h"
#include "render/LensFlareLibrary.h"
#include "render/RenderFrameData.h"
#include "render/SceneRenderParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
// Drives the scene parameters through their three stages: setters store values, Update advances
// them with time, and UpdateFrameData copies them into a frame block, whose second argument asks
// for a neutral frame. Tests read either the stored values or the block, depending on which stage
// they check. Curves and lens flares come in through a services structure, filled here with small
// fakes. Console variables are shared by the whole process, so they are reset around each test.
class SceneParamsTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetCVarsToDefaults(); }
    void TearDown() override { ResetCVarsToDefaults(); }
    CSceneRenderParams params;
    SRenderFrameData frame;
};

// Copies n floats so that arrays can be compared as vectors. The caller must make sure that n
// values exist from the pointer on; some calls pass an offset, so imageScript + 4 with 6 reads
// slots 4 to 9.
std::vector<float> V(const float* values, int n)
{
    return std::vector<float>(values, values + n);
}

// "ramp" gives a 2D curve from (0, 0) to (1, 1).
class CRampFormat : public ICurveTextFormat
{
public:
    // Rejects other texts and curves that are not 2D; the pointer form of dynamic_cast gives null
    // instead of throwing.
    bool LoadFromXMLText(ICurve& curve, const String& text) const override
    {
        auto* curve2D = dynamic_cast<CCurve2D*>(&curve);
        if (text != String("ramp") || curve2D == nullptr)
            return false;
        // With these two keys the value equals the time, so 0.5 reads as 0.5, which the sun curve
        // test relies on.
        curve2D->AddPlainKey({0, 0}, false, -1.0f);
        curve2D->AddPlainKey({1, 1}, false, -1.0f);
        return true;
    }
};

// Counts references without ever deleting itself, because the flares are members of the library
// below. A count that does not return to 0 shows a reference kept too long or released twice.
class CFakeFlare : public ILensFlareDefinition
{
public:
    void AddRef() override { ++refs; }
    void Release() override { --refs; }
    bool HasVisibleElement(const Vec3&) override { return visible; }
    // Notes the intensity and kind of each call and queues a flare in the block. The result is the
    // index of the new flare, so the first one in an empty block gives 0.
    int32_t Draw(SRenderFrameData& frame, const String& name, const Vec3&, float intensity, uint32_t kind) override
    {
        drawn.push_back({intensity, float(kind)});
        SRenderFlare flare{};
        flare.intensity = intensity;
        frame.flares.PushBack(flare);
        return int32_t(frame.flares.Count() - 1);
    }
    int refs = 0;
    bool visible = true;
    std::vector<std::pair<float, float>> drawn;
};

class CFakeLensFlareLibrary : public ILensFlareLibrary
{
public:
    // Hands out a pointer without adding a reference; the caller has to add its own. Unknown names
    // give null.
    ILensFlareDefinition* Find(const String& name) override
    {
        if (name == String("sun"))
            return &sun;
        if (name == String("moon"))
            return &moon;
        return nullptr;
    }
    CFakeFlare sun;
    CFakeFlare moon;
};
} // namespace

TEST_F(SceneParamsTest, SettersStoreTheirValuesWithTheirTransforms)
{
    struct SCase
    {
        const char* what;
        std::function<void(CSceneRenderParams&)> set;
        std::function<std::vector<float>(const SSceneRenderValues&)> read;
        std::vector<float> expected;
    };
    // The cosine of 30 degrees, about 0.866: at pitch 30 and yaw 180 the sun direction is (0,
    // 0.866, 0.5).
    const float kHalf = std::sqrt(3.0f) / 2.0f;
    // Several setters transform or reorder their arguments. The sun's colour is stored unscaled,
    // with the intensity 2 kept beside it. In the image values, the script owns slots 0 to 3 and 8
    // and gameplay owns 4 to 7 and 9, so neither setter disturbs the other's slots. The radial
    // blur strength is stored in thousandths: 2 becomes 0.002.
    const SCase cases[] = {
        {"sun straight up", [](auto& p) { p.SetSunProperties(90, 0, 1, 1, 1, 1, String(), 0); },
         [](auto& v) { return V(v.sunDirection, 4); }, {0, 0, 1, 0}},
        {"sun at yaw 90", [](auto& p) { p.SetSunProperties(0, 90, 1, 1, 1, 1, String(), 0); },
         [](auto& v) { return V(v.sunDirection, 3); }, {-1, 0, 0}},
        {"sun at 30, 180", [](auto& p) { p.SetSunProperties(30, 180, 2, 0.5f, 0.25f, 1, String(), 0); },
         [](auto& v) { return std::vector<float>{v.sunDirection[0], v.sunDirection[1], v.sunDirection[2],
                                                 v.sunColour[1], v.sunColour[3], v.intensity}; },
         {0, kHalf, 0.5f, 0.25f, 1, 2}},
        {"ambient colour", [](auto& p) { p.SetAmbientColor(0.1f, 0.2f, 0.3f); },
         [](auto& v) { return V(v.ambientColour, 4); }, {0.1f, 0.2f, 0.3f, 1}},
        {"ambient cube", [](auto& p) { p.SetAmbientCubeParams(1, 2, 3, 2, 5); },
         [](auto& v) { return V(v.ambientCubeScale, 4); }, {2, 4, 6, 5}},
        {"glow tint", [](auto& p) { p.SetGlowTint(1, 0.5f, 0, 2); }, [](auto& v) { return V(v.glowTint, 4); },
         {8, 4, 0, 0}},
        {"glow multipliers swap", [](auto& p) { p.SetGlowModMultipliers(3, 4); },
         [](auto& v) { return V(v.glowMultipliers, 2); }, {4, 3}},
        {"blur swaps its values", [](auto& p) { p.SetBlurProperties(true, 5, 6); },
         [](auto& v) { return std::vector<float>{v.blur[0], v.blur[1], float(v.blurFlag)}; }, {6, 5, 1}},
        {"shaft colour", [](auto& p) { p.SetSunShaftColor(1, 0.5f, 0.25f, 2); },
         [](auto& v) { return V(v.shaftColour, 4); }, {8, 4, 2, 4}},
        {"shaft billboard colour", [](auto& p) { p.SetSunShaftBillboardColor(1, 0.5f, 0, 4); },
         [](auto& v) { return V(v.billboardColour, 4); }, {1, 0.5f, 0, 1}},
        {"shaft sun size", [](auto& p) { p.SetSunShaftSunSize(4); },
         [](auto& v) { return std::vector<float>{v.shaftSunSize}; }, {2}},
        {"shaft sun size 0 is no disc", [](auto& p) { p.SetSunShaftSunSize(0); },
         [](auto& v) { return std::vector<float>{v.shaftSunSize}; }, {0}},
        {"radial blur strength", [](auto& p) { p.SetRadialBlurStrength(2); },
         [](auto& v) { return std::vector<float>{v.radialBlurStrength}; }, {0.002f}},
        {"fog", [](auto& p) { p.SetFogProperties(0.1f, 0.2f, 0.3f, 4, 5, 6); },
         [](auto& v) { return std::vector<float>{v.fogColour[3], v.fog[0], v.fog[1], v.fog[2]}; }, {1, 4, 5, 6}},
        {"image properties", [](auto& p) { p.SetImgProperties(2, 3, 4, 5, 6); },
         [](auto& v) { return V(v.imageScript, 10); }, {2, 3, 4, 5, 1, 1, 1, 1, 6, 1}},
        {"gameplay image", [](auto& p) { p.SetImgGameplayParams(2, 3, 4, 5, 6); },
         [](auto& v) { return V(v.imageScript, 10); }, {1, 1, 1, 1, 2, 3, 4, 5, 1, 6}},
        {"sharpness, gamma, aberration",
         [](auto& p) {
             // These three write slots 10, 12 and 13; slot 11 has no setter here and stays 0.
             p.SetImgSharpness(2);
             p.SetImgGamma(3);
             p.SetChromaticAberration(4);
         },
         [](auto& v) { return V(v.imageScript + 10, 4); }, {2, 0, 3, 4}},
        {"blink colour 2 on", [](auto& p) { p.SetBlinkColor2(true, 0.1f, 0.2f, 0.3f); },
         [](auto& v) { return V(v.blinkColour2, 4); }, {0.1f, 0.2f, 0.3f, 1}},
        {"cutscene", [](auto& p) { p.OnCutsceneBegin(); },
         [](auto& v) { return std::vector<float>{float(v.ssaoTemporal), float(v.cutscene)}; }, {0, 1}},
        {"shadow softness does nothing", [](auto& p) { p.SetSunShadowSoftness(9); },
         [](auto& v) { return std::vector<float>{v.shadowIntensity, v.shadowRange[0]}; }, {0.8f, 50}},
    };
    for (const SCase& c : cases)
    {
        // A new object per case keeps one setter's values from reaching the next case.
        CSceneRenderParams p;
        c.set(p);
        const std::vector<float> got = c.read(p.GetValues());
        // The sizes must agree before the loop, which indexes both vectors. The small tolerance
        // covers the trigonometry, where a float sine of 180 degrees is not exactly 0.
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-6f) << c.what << " value " << i;
    }
}

TEST_F(SceneParamsTest, TheGameplayDofStackKeepsPriorityOrderAndItsLimit)
{
    // Ids count up from 0 in order of adding, independent of priority. The entry on top supplies
    // the frame's values, here the near distance 5 of the third one.
    const int32_t five = params.AddGameplayDOF(5, String("five"), 1, 2, 0, 0, 0);
    const int32_t three = params.AddGameplayDOF(3, String("three"), 3, 4, 0, 0, 0);
    const int32_t alsoFive = params.AddGameplayDOF(5, String("five again"), 5, 6, 0, 0, 0);
    EXPECT_EQ(five, 0);
    EXPECT_EQ(three, 1);
    params.UpdateFrameData(frame, false);
    EXPECT_EQ(frame.scene.dofNear, 5.0f) << "the later of two equal priorities is on top";
    // This changes an entry that is not on top, so its 7 reaches the frame only after the entry
    // above it is removed.
    EXPECT_TRUE(params.UpdateGameplayDOF(five, 7, 8, 0, 0, 0));
    EXPECT_TRUE(params.RemoveGameplayDOF(alsoFive));
    params.UpdateFrameData(frame, false);
    EXPECT_EQ(frame.scene.dofNear, 7.0f);
    EXPECT_TRUE(params.RemoveGameplayDOF(five));
    params.UpdateFrameData(frame, false);
    EXPECT_EQ(frame.scene.dofNear, 3.0f);
    // An id that was removed and one that was never given out both report false.
    EXPECT_FALSE(params.RemoveGameplayDOF(five));
    EXPECT_FALSE(params.UpdateGameplayDOF(99, 0, 0, 0, 0, 0));

    // The assertion also ends the loop if an add fails, as the count would then never reach the
    // limit.
    while (params.GetGameplayDOF().Count() < CSceneRenderParams::kMaxGameplayDOF)
        ASSERT_GE(params.AddGameplayDOF(1, String("fill"), 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(params.AddGameplayDOF(1, String("one too many"), 0, 0, 0, 0, 0), -1);

    // The reset must bring the gameplay slots back to 1. Slot 8, in the middle of the range read,
    // belongs to the script and was never changed.
    params.SetImgGameplayParams(2, 2, 2, 2, 2);
    params.ResetSceneGameplayParams();
    EXPECT_EQ(params.GetGameplayDOF().Count(), 0u);
    EXPECT_EQ(V(params.GetValues().imageScript + 4, 6), (std::vector<float>{1, 1, 1, 1, 1, 1}));
    // Neither removals nor the reset give ids back. The number 33 includes the ids used by the
    // fill, so it depends on kMaxGameplayDOF and must change with it.
    EXPECT_EQ(params.AddGameplayDOF(1, String("after"), 0, 0, 0, 0, 0), 33) << "ids keep counting";
    // The script's setting lies outside the stack. Once the reset has removed the gameplay entry,
    // the frame falls back to 11.
    params.SetDOF(true, 11, 12, 0, 0, 0);
    params.ResetSceneGameplayParams();
    params.UpdateFrameData(frame, false);
    EXPECT_EQ(frame.scene.dofNear, 11.0f) << "the script's own setting";
}

TEST_F(SceneParamsTest, ThePauseLookBlendsOverRealTimeAndBack)
{
    // Sharpness is slot 10 of the image values, so the test follows that slot from 3 to 0 and
    // back.
    params.SetImgSharpness(3.0f);
    params.Update(0, 0, 0);
    float paused[kImagePropertyCount];
    for (float& value : paused)
        value = 0.0f;
    params.BeginPauseLook(paused);
    // The third argument is the real time step, which drives the blend while game time stands
    // still. Half of the 0.2 s blend has passed, so the value lies strictly between its ends.
    params.Update(0, 0, 0.1f);
    const float midway = params.GetValues().imageCurrent[10];
    EXPECT_GT(midway, 0.0f);
    EXPECT_LT(midway, 3.0f);
    params.Update(0, 0, 0.15f);   // past 0.2 s
    // A further step after the blend time has run out, so that the exact end value is read.
    params.Update(0, 0, 0.016f);
    EXPECT_EQ(params.GetValues().imageCurrent[10], 0.0f);
    params.Update(0, 5.0f, 5.0f);
    EXPECT_EQ(params.GetValues().imageCurrent[10], 0.0f) << "held while paused";
    params.EndPauseLook();
    params.Update(0, 0, 0.25f);
    params.Update(0, 0, 0.016f);
    EXPECT_EQ(params.GetValues().imageCurrent[10], 3.0f);
}

// Repeats the wind formula independently and compares it at absolute game times; both time steps
// are 0, so nothing accumulates. At time 0 the gust is 1.5, giving length 0.375, and the angle is
// about 59.6 degrees, giving a vector near (0.19, 0.32).
TEST_F(SceneParamsTest, TheWindFollowsTheGameTime)
{
    for (float time : {0.0f, 1.0f, 12.5f})
    {
        params.Update(time, 0, 0);
        const SSceneRenderValues& v = params.GetValues();
        const float t = time * 0.2f;
        const float gust = std::cos(3 * t) * std::cos(t) * std::cos(t) * std::cos(5 * t) * 0.5f + 1 +
                           std::sin(25 * t) * 0.02f;
        // The weights add up to 1, so the sway stays within -1 and 1 and the angle between 20 and
        // 70 degrees.
        const float sway = 0.8f * std::cos(t + 1) + 0.15f * std::cos(5 * t) + 0.05f * std::sin(20 * t);
        const float angle = (sway * 25.0f + 45.0f) * 3.14159265f / 180.0f;
        EXPECT_NEAR(v.windVector[0], std::cos(angle) * gust * 0.25f, 1e-5f) << time;
        EXPECT_NEAR(v.windVector[1], std::sin(angle) * gust * 0.25f, 1e-5f) << time;
        EXPECT_NEAR(v.windVectorLength, gust * 0.25f, 1e-5f) << time;
    }
}

TEST_F(SceneParamsTest, TheSunCurveScalesTheSunAndAPeriodOfZeroMeansNone)
{
    CRampFormat format;
    CCurvesManager curves(&format);
    SSceneParamsServices services;
    services.curves = &curves;
    params.SetServices(services);
    params.SetSunProperties(90, 0, 2, 1, 1, 1, String("ramp"), 4);
    ASSERT_TRUE(params.HasSunCurve());
    // The second argument advances the curve: 2 of a period of 4 is position 0.5, where the ramp
    // has the value 0.5.
    params.Update(0, 2.0f, 0);
    EXPECT_NEAR(params.GetValues().curveValue, 0.5f, 1e-5f) << "time 2 of period 4";
    params.UpdateFrameData(frame, false);
    EXPECT_NEAR(frame.scene.sunColour[0], 1.0f, 1e-5f) << "intensity 2 x curve 0.5";
    // A period of 0 cannot be divided by, so the curve value becomes a neutral 1 and leaves the
    // sun's intensity unscaled.
    params.SetSunProperties(90, 0, 2, 1, 1, 1, String("ramp"), 0);
    params.Update(0, 1.0f, 0);
    EXPECT_EQ(params.GetValues().curveValue, 1.0f);
    // The curves manager is a local while the parameters belong to the fixture, so the curve must
    // be let go before the test returns.
    params.ReleaseResources();
    EXPECT_FALSE(params.HasSunCurve());
}

TEST_F(SceneParamsTest, NeutralFramesGetTheDefaultsAndNormalFramesTheSwitches)
{
    params.SetAmbientColor(0.5f, 0.5f, 0.5f);
    params.SetRadialBlurEnable(true);
    params.SetRadialBlurAlpha(0.5f);
    params.SetRadialBlurStrength(2.0f);
    params.SetFogProperties(0, 0, 0, 1, 2, 3);
    // The variable is off, yet the script's own switch with enough alpha and strength keeps the
    // blur on. An alpha of 0.01 is too little, although it is not 0.
    pp_radial_blur_enable.SetInt(0);
    params.UpdateFrameData(frame, false);
    EXPECT_EQ(frame.scene.ambientColour[0], 0.5f);
    EXPECT_EQ(frame.scene.radialBlur, 1) << "alpha and strength keep it on";
    EXPECT_EQ(frame.scene.directionalLight, 1);
    EXPECT_EQ(frame.scene.ambientCubeLight, 0) << "no cube texture";
    params.SetRadialBlurAlpha(0.01f);
    params.UpdateFrameData(frame, false);
    EXPECT_EQ(frame.scene.radialBlur, 0);

    // The cast is needed because the value does not fit a signed int. Its bytes from the lowest
    // are FF, 00, 00, FF, which become 1, 0, 0, 1; this variable reaches neutral frames too.
    r_blink_color_1.SetInt(int32_t(0xFF0000FFu));
    params.UpdateFrameData(frame, true);
    EXPECT_EQ(V(frame.scene.ambientColour, 3), (std::vector<float>{0.1f, 0.1f, 0.1f}));
    EXPECT_EQ(V(frame.scene.fog, 3), (std::vector<float>{10, 0, 0.8f}));
    EXPECT_EQ(frame.scene.directionalLight, 0);
    EXPECT_EQ(V(frame.scene.imageProperties + 10, 4), (std::vector<float>{1, 0, 1, 0}));
    EXPECT_EQ(V(frame.scene.blinkColour1, 4), (std::vector<float>{1, 0, 0, 1})) << "lowest byte first";

    params.OnCutsceneBegin();
    // Cleared first, so that the 1 read afterwards must come from this update, even in a neutral
    // frame.
    frame.letterbox = 0;
    params.UpdateFrameData(frame, true);
    EXPECT_EQ(frame.letterbox, 1);
}

TEST_F(SceneParamsTest, TheSunFlareIsReferencedAndQueuedWhenDrawable)
{
    CFakeLensFlareLibrary library;
    SSceneParamsServices services;
    services.flares = &library;
    params.SetServices(services);
    params.SetLensFlareParams(String("sun"), 0.7f);
    EXPECT_EQ(library.sun.refs, 1);
    params.UpdateFrameData(frame, false);
    // The size is asserted before the first entry is read.
    ASSERT_EQ(library.sun.drawn.size(), 1u);
    EXPECT_FLOAT_EQ(library.sun.drawn[0].first, 0.7f);
    EXPECT_EQ(library.sun.drawn[0].second, 1.0f) << "the scene's screen flare";
    params.UpdateFrameData(frame, true);
    EXPECT_EQ(library.sun.drawn.size(), 1u) << "neutral frames queue nothing";
    // With no visible element the flare is not drawn, so the count stays at 1 in a normal frame.
    library.sun.visible = false;
    params.UpdateFrameData(frame, false);
    EXPECT_EQ(library.sun.drawn.size(), 1u);

    // Changing flares releases the old one and references the new one. An unknown name still
    // releases the old flare, and the intensity becomes 0 instead of the 0.5 passed in.
    params.SetLensFlareParams(String("moon"), 0.5f);
    EXPECT_EQ(library.sun.refs, 0);
    EXPECT_EQ(library.moon.refs, 1);
    params.SetLensFlareParams(String("nothing"), 0.5f);
    EXPECT_EQ(library.moon.refs, 0);
    EXPECT_EQ(params.GetValues().lensFlareIntensity, 0.0f);
}
