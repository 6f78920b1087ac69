// The scene, debug, console-variable and input natives as scripts call
// them: QAreaLoader's look setters, rain and water, Debug's path matching
// and projection, CVar, Console, QInput and QAlienFx.
#include "ScriptApiFixture.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/ErrorSystem.h"
#include "console/CVar.h"
#include "platform/win/ScriptedBackend.h"
#include "platform/win/WinApi.h"
#include "input/InputBindings.h"
#include "input/LightFX.h"
#include "render/SceneRenderParams.h"
#include "render/draw/RainMap.h"
#include "render/draw/WaterGenerator.h"
#include "script/api/ScriptApiDebugNatives.h"
#include "script/api/ScriptApiState.h"

// Runs short script snippets through the natives, then checks the answer a script gets or the C++
// object the call should have changed. The fixture stores pointers to its own objects in the
// render services, so a native and the test look at the same scene, rain map, water and bindings.
// Tests replace single services with lambdas or local objects, or clear them to see the neutral
// answer. The camera tests near the end use a second fixture, which hands the API a real world
// instead. The console variable, the error system and the window backend are global, so the tests
// that change them put them back.
extern CVar r_fov;

namespace
{
// The services receive the addresses of these members, not copies, so what a script sets can be
// read straight from the member. GoogleTest builds a new fixture for each test, so settings in
// these objects do not carry over.
class ScriptApiRenderTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, so the pointers go into the API state it has prepared.
        ScriptApiTest::SetUp();
        render().scene = &scene;
        render().rain = &rain;
        render().water = &water;
        render().bindings = &bindings;
    }
    // Gives the live record by reference, so a test can swap or clear one service between two
    // script calls and the next call sees the change.
    SScriptRenderServices& render() { return m_api.GetState().GetRender(); }

    CSceneRenderParams scene;
    CRainMap rain;
    CWaterGenerator water;
    CInputBindings bindings;
};

// One setter call and the floats it should leave behind. The script text is appended to
// "::QAreaLoader.", which is why a row with a second call has to spell that prefix out again. A
// vector of floats lets settings of one, three or four values, and flags cast to float, share one
// comparison.
struct SSceneCase
{
    const char* script;
    std::function<std::vector<float>(const SSceneRenderValues&)> read;
    std::vector<float> expected;
};

// Every row begins with default parameters, so the expected numbers are the result of that row's
// script alone.
TEST_F(ScriptApiRenderTest, SceneSettersStoreTheirValues)
{
    // The expected numbers are the stored form, which often differs from the argument: a blur
    // strength of 500 is held as 0.5, and a shaft colour of (1, 0.5, 0.25, 1) as (4, 2, 1, 4). The
    // softness row reads the shadow intensity on purpose, to show that it stays at its default of
    // 0.8. In the last row only the second component is not finite, yet the whole tint keeps its
    // default (4, 4, 4, 0): one bad component rejects the entire call.
    const std::vector<SSceneCase> cases = {
        {"SetSunShadowIntensity(0.5)", [](const SSceneRenderValues& v) { return std::vector<float>{v.shadowIntensity}; },
         {0.5f}},
        {"SetSunShadowRange(10, 2, 3)",
         [](const SSceneRenderValues& v) { return std::vector<float>(v.shadowRange, v.shadowRange + 3); },
         {10, 2, 3}},
        {"SetSunShadowSoftness(7)", [](const SSceneRenderValues& v) { return std::vector<float>{v.shadowIntensity}; },
         {0.8f}},
        {"SetSunShaftSunSize(4)", [](const SSceneRenderValues& v) { return std::vector<float>{v.shaftSunSize}; }, {2}},
        // Size 0 would divide by zero: no sun disc.
        {"SetSunShaftSunSize(0)", [](const SSceneRenderValues& v) { return std::vector<float>{v.shaftSunSize}; }, {0}},
        {"SetRadialBlurStrength(500)",
         [](const SSceneRenderValues& v) { return std::vector<float>{v.radialBlurStrength}; }, {0.5f}},
        {"SetGlowTint(1, 0.5, 0, 2)",
         [](const SSceneRenderValues& v) { return std::vector<float>(v.glowTint, v.glowTint + 4); }, {8, 4, 0, 0}},
        {"SetSunShaftBillboardColor(1, 1, 1, 4)",
         [](const SSceneRenderValues& v) { return std::vector<float>(v.billboardColour, v.billboardColour + 4); },
         {1, 1, 1, 1}},
        {"SetSunShaftColor(1, 0.5, 0.25, 1)",
         [](const SSceneRenderValues& v) { return std::vector<float>(v.shaftColour, v.shaftColour + 4); },
         {4, 2, 1, 4}},
        {"SetAmbientColor(0.25, 0.5, 0.75)",
         [](const SSceneRenderValues& v) { return std::vector<float>(v.ambientColour, v.ambientColour + 4); },
         {0.25f, 0.5f, 0.75f, 1}},
        {"SetTexInRange(0)", [](const SSceneRenderValues& v) { return std::vector<float>{v.texturesInRange}; }, {0}},
        {"SetSunShaftBillboardBlendMode(3)",
         [](const SSceneRenderValues& v) { return std::vector<float>{float(v.billboardBlendMode)}; }, {3}},
        {"OnCutsceneBegin(); ::QAreaLoader.SetSSAOTemporalFiltering(true)",
         [](const SSceneRenderValues& v) { return std::vector<float>{float(v.ssaoTemporal), float(v.cutscene)}; },
         {1, 1}},
        {"OnCutsceneEnd()",
         [](const SSceneRenderValues& v) { return std::vector<float>{float(v.ssaoTemporal), float(v.cutscene)}; },
         {1, 0}},
        // A float that is not finite leaves the stored value.
        {"SetSunShadowIntensity(1e38 * 1e38)",
         [](const SSceneRenderValues& v) { return std::vector<float>{v.shadowIntensity}; }, {0.8f}},
        {"SetGlowTint(1, 1e38 * -1e38, 0, 1)",
         [](const SSceneRenderValues& v) { return std::vector<float>(v.glowTint, v.glowTint + 4); }, {4, 4, 4, 0}},
    };
    for (const SSceneCase& c : cases)
    {
        // A new object for each row keeps the setting of one row out of the next; without it the
        // rows that expect a default would depend on their order.
        CSceneRenderParams fresh;
        render().scene = &fresh;
        Run(std::string("::QAreaLoader.") + c.script);
        const std::vector<float> got = c.read(fresh.GetValues());
        // This has to stop the test on a mismatch, because the loop below indexes the expected
        // values by the size of the values read.
        ASSERT_EQ(got.size(), c.expected.size()) << c.script;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-5f) << c.script << " value " << i;
    }
    // The last row's object ended with the loop, so the service must point at the fixture's scene
    // again before anything else uses it.
    render().scene = &scene;
}

// Covers the setters that take vectors or texts and those that answer with an id or a success
// flag, then the same natives with no parameters to act on.
TEST_F(ScriptApiRenderTest, SettersWithVectorsTextsAndResultsReachTheParameters)
{
    Run("::QAreaLoader.SetImgProperties(0.5, ::CPPVec(1, 2, 3), 4)");
    // The counter shows that the call with a vector between two numbers was accepted. It is the
    // first scene setter of this test, hence exactly one.
    const uint32_t before = m_api.GetState().GetRenderCounts().sceneSetters;
    EXPECT_EQ(before, 1u);
    Run("q_Id <- ::QAreaLoader.AddGameplayDOF(1, \"aim\", 1, 2, 3, 4, 5)");
    // The script must receive the id that the scene stored, since the update and removal below
    // find the entry by that id alone.
    EXPECT_EQ(Eval("q_Id").ToInteger(), int64_t(scene.GetGameplayDOF()[0].id));
    EXPECT_TRUE(Eval("::QAreaLoader.UpdateGameplayDOF(q_Id, 1, 2, 3, 4, 5)").ToBool());
    EXPECT_TRUE(Eval("::QAreaLoader.RemoveGameplayDOF(q_Id)").ToBool());
    // The first removal used up the id, so a repeated one reports false instead of removing
    // something else.
    EXPECT_FALSE(Eval("::QAreaLoader.RemoveGameplayDOF(q_Id)").ToBool());
    // The flare's name without a library: nothing found, intensity 0.
    Run("::QAreaLoader.SetLensFlareParams(\"sun\", 1.0)");
    EXPECT_EQ(scene.GetValues().lensFlareIntensity, 0.0f);
    // Without parameters the setters do nothing and answer neutrally.
    render().scene = nullptr;
    // With no scene there is no entry to name, and -1 stands in for the id.
    EXPECT_EQ(Eval("::QAreaLoader.AddGameplayDOF(1, \"aim\", 1, 2, 3, 4, 5)").ToInteger(), -1);
    Run("::QAreaLoader.SetSunShadows(false)");
    // The fixture's scene is only detached, not destroyed, so it can still be read. Its flag is
    // still 1, which shows that the false above was not written to it.
    EXPECT_EQ(scene.GetValues().shadows, 1);
}

TEST_F(ScriptApiRenderTest, RainAndWaterSettingsReachTheirObjects)
{
    Run("::QAreaLoader.SetRainMapUsed(true); ::QAreaLoader.SetRainEnabled(true); ::QAreaLoader.SetRainPitch(90);"
        "::QAreaLoader.SetRainHeight(12); ::QAreaLoader.SetRainFXID(7); ::QAreaLoader.SetRainSplashFXID(8)");
    EXPECT_TRUE(rain.IsUsed());
    EXPECT_TRUE(rain.IsEnabled());
    // Scripts give the pitch in degrees and the map holds radians: 90 becomes half of pi, about
    // 1.5708.
    EXPECT_NEAR(rain.GetPitch(), 3.14159265f / 2.0f, 1e-5f);
    EXPECT_EQ(rain.GetRainHeight(), 12.0f);
    Run("::QAreaLoader.SetWaterParams(true, 2.5, \"water\", ::CPPVec(1, 1, 1), ::CPPVec(2, 2, 2))");
    EXPECT_TRUE(water.IsEnabled());
    // Equal ids are all kept; a removal takes one.
    Run("::QAreaLoader.AddWaterCustomParticle(3, ::CPPVec(1, 2, 3)); ::QAreaLoader.AddWaterCustomParticle(3, "
        "::CPPVec(4, 5, 6))");
    EXPECT_EQ(water.GetCustomParticles().Count(), 2u);
    Run("::QAreaLoader.RemoveWaterCustomParticle(3)");
    EXPECT_EQ(water.GetCustomParticles().Count(), 1u);
}

// Needs no VM, because the matcher is called directly with two texts. Both are compared part by
// part between the dots, and "*" stands for exactly one whole part. So "a.*" fails against
// "a.b.c", with two parts against three, and "a.b*.c" fails against "a.bc.c", because a star
// inside a part is no wildcard. Case counts, a trailing dot makes a difference, and two empty
// texts match.
TEST(ScriptApiDebugNatives, MatchTypeInfoPathComparesWholeParts)
{
    struct SCase
    {
        const char* path;
        const char* pattern;
        bool match;
    } cases[] = {
        {"a.b.c", "a.b.c", true},   {"a.b.c", "a.*.c", true},  {"a.b.c", "*.*.*", true},
        {"a.b.c", "a.*", false},    {"a.b.c", "a.B.c", false}, {"a.bc.c", "a.b*.c", false},
        {"", "", true},             {"a", "*", true},          {"a.b", "a.b.", false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(ScriptApiNatives::DebugMatchTypeInfoPath(c.path, c.pattern), c.match) << c.path << " ~ " << c.pattern;
}

TEST_F(ScriptApiRenderTest, DebugWithoutDrawerOrCameraAnswersNeutrally)
{
    Run("::Debug.DrawSphere(0, 0, 0, 1, 0xFFFFFFFF); ::Debug.PrintText3D(\"x\", 0, 0, 0, -1)");
    // Without a drawer the sphere must not be counted as drawn either.
    EXPECT_EQ(m_api.GetState().GetRenderCounts().shapesTranslucent, 0u);
    Run("q_P <- ::Debug.ProjectPointToScreen(1, 2, 3)");
    // A negative Z tells the script that the point has no place on the screen; a point behind a
    // real camera gets the same answer.
    EXPECT_EQ(Eval("q_P.Z").ToFloat(), -1.0f);
    EXPECT_FALSE(Eval("::Debug.IsDebuggerConnected()").ToBool());
    double now = 10.0;
    // The lambda reads the local variable by reference, so the test moves the clock by assigning
    // to it and the results are exact instead of depending on real time.
    render().counter = [&now] { return now; };
    Run("::Debug.TimerStart()");
    now = 12.5;
    EXPECT_EQ(Eval("::Debug.TimerEnd()").ToFloat(), 2.5f);
    now = 13.0;
    // Ending the timer does not restart it: the second reading still counts from the start at 10,
    // giving 13 - 10 = 3, not the 0.5 since the previous reading.
    EXPECT_EQ(Eval("::Debug.TimerEnd()").ToFloat(), 3.0f);
    EXPECT_GT(Eval("::Debug.GetCurrentThreadId()").ToInteger(), 0);
}

TEST_F(ScriptApiRenderTest, ConsoleVariablesAsScriptObjects)
{
    // The starting value is read rather than assumed, so the test holds for whatever the variable
    // was set to before, and the same value can be written back at the end.
    const int32_t fov = r_fov.GetInt();
    EXPECT_EQ(Eval("::CVar.GetVar(\"r_fov\").GetInt()").ToInteger(), fov);
    EXPECT_EQ(std::string(Eval("::CVar.GetVar(\"r_fov\").GetPChar()").ToStringConverted().GetText()),
              std::to_string(fov));
    // Written as text and read back as a number, so the string setter has to update the integer
    // form as well.
    Run("::CVar.GetVar(\"r_fov\").SetString(\"70\")");
    EXPECT_EQ(r_fov.GetInt(), 70);
    // This restores the global for later tests and also covers the integer setter. The check
    // before it is an EXPECT, so a failure there does not skip the restoring.
    Run("::CVar.GetVar(\"r_fov\").SetInt(" + std::to_string(fov) + ")");
    EXPECT_EQ(r_fov.GetInt(), fov);
    // An unknown name gives an instance around nothing, which its methods
    // refuse.
    EXPECT_EQ(ErrorOf("::CVar.GetVar(\"no_such_variable\").GetInt()"), "Invalid Instance Type");
}

TEST_F(ScriptApiRenderTest, ConsoleExecuteRunsTheLineUnrecorded)
{
    std::vector<std::string> lines;
    // Stands in for the console: it records each line and reports failure only for "unknown", so
    // the flag the script sees can be traced to this return value.
    render().executeConsole = [&lines](const char* line) {
        lines.push_back(line);
        return std::string(line) != "unknown";
    };
    EXPECT_TRUE(Eval("::Console.Execute(\"r_fov 70\")").ToBool());
    EXPECT_FALSE(Eval("::Console.Execute(\"unknown\")").ToBool());
    // Each line arrives once and whole, with command and argument still in one text.
    EXPECT_EQ(lines, (std::vector<std::string>{"r_fov 70", "unknown"}));
    render().executeConsole = nullptr;
    // An empty function means there is no console, and the native then answers false instead of
    // calling it.
    EXPECT_FALSE(Eval("::Console.Execute(\"r_fov 70\")").ToBool());
}

// The rows share one set of bindings and run in order, so the second row really clears the button
// that the first one pressed. Index 17 is accepted and 18 is not, which marks the end of the
// array; negative and very large indexes are ignored in the same way.
TEST_F(ScriptApiRenderTest, ButtonStatesAreCheckedAgainstTheActionArray)
{
    struct SCase
    {
        const char* set;
        int button;
        bool state;
    } cases[] = {
        {"::QInput.SetButtonState(4, true)", 4, true},
        {"::QInput.SetButtonState(4, false)", 4, false},
        {"::QInput.SetButtonState(17, true)", 17, true},
        // Outside the array: no change, false.
        {"::QInput.SetButtonState(18, true)", 18, false},
        {"::QInput.SetButtonState(-1, true)", -1, false},
        {"::QInput.SetButtonState(1000000, true)", 1000000, false},
    };
    for (const SCase& c : cases)
    {
        Run(c.set);
        EXPECT_EQ(Eval("::QInput.GetButtonState(" + std::to_string(c.button) + ")").ToBool(), c.state) << c.set;
        // The bindings are read directly only for indexes inside the array. The others are checked
        // through the script native alone.
        if (c.button >= 0 && c.button < CInputBindings::ACTION_COUNT)
        {
            EXPECT_EQ(bindings.GetButtonState(c.button), c.state) << c.set;
        }
    }
    // Reset clears the buttons; BlockPlayer without a player stores the flag.
    Run("::QInput.SetButtonState(3, true); ::QInput.Reset(); ::QInput.BlockPlayer(true)");
    // Button 3 was pressed in the same script just before the reset, so false here comes from the
    // reset and not from a button that was never down.
    EXPECT_FALSE(bindings.GetButtonState(3));
    EXPECT_TRUE(bindings.IsPlayerBlocked());
    EXPECT_FALSE(Eval("::QInput.IsMouseDown(2)").ToBool());
    EXPECT_EQ(Eval("::QInput.GetMousePosition().Z").ToFloat(), 0.0f);
}

// Checks two kinds of absence: first no lighting object at all, then a CLightFX that exists but
// has no library behind it. A script must not be able to tell them apart.
TEST_F(ScriptApiRenderTest, LightingIsOffWithoutTheLibrary)
{
    EXPECT_FALSE(Eval("::QAlienFx.IsEnabled()").ToBool());
    EXPECT_EQ(Eval("::QAlienFx.DisableAllLights()").ToInteger(), 1);
    CLightFX lights;
    render().lights = &lights;
    EXPECT_FALSE(Eval("::QAlienFx.IsEnabled()").ToBool());
    EXPECT_EQ(Eval("::QAlienFx.DisableAllLights()").ToInteger(), 1);
    EXPECT_EQ(Eval("::QAlienFx.RestartToDefault()").ToInteger(), 0);
    // The values 300 and -1 lie outside the range of a byte. No result is compared; the calls only
    // have to be accepted while lighting is off.
    Run("::QAlienFx.SetLight(300, 0, 0, 255, -1, -1); ::QGamePad.SetLight(1, 2, 3); ::QGamePad.RestartToDefault()");
}
}

namespace
{
TEST_F(ScriptApiRenderTest, TweaksOfEachKindReachTheToolsAndCallBack)
{
    IScriptDeveloperTools& tools = m_api.GetState().GetDeveloperTools();
    // The callback takes a variable number of arguments, because an edited vector arrives as three
    // numbers. It collects them in a global array that the test can inspect afterwards.
    Run("q_Got <- []; function q_Back(...) { for (local i = 0; i < vargc; ++i) q_Got.append(vargv[i]) }");
    Run("::Debug.TweakInt(\"count\", 3, q_Back); ::Debug.TweakFloat(\"speed\", 1.5, q_Back);"
        "::Debug.TweakVec(\"where\", 1, 2, 3, q_Back); ::Debug.TweakFloatBoundings(\"gain\", 0.5, 0, 1, q_Back)");
    // One record for each name, whatever its kind.
    EXPECT_EQ(tools.GetValueCount(), 4u);
    EXPECT_EQ(Eval("::Debug.GetTweakInt(\"count\")").ToInteger(), 3);
    EXPECT_EQ(Eval("::Debug.GetTweakFloat(\"speed\")").ToFloat(), 1.5f);
    // An unknown name reads as 0, so a script cannot tell it from a tweak whose value is 0.
    EXPECT_EQ(Eval("::Debug.GetTweakInt(\"unknown\")").ToInteger(), 0);
    const STweakValue* gain = tools.FindValue(String("gain"));
    ASSERT_NE(gain, nullptr);
    EXPECT_TRUE(gain->hasRange);
    EXPECT_EQ(gain->maximum.f, 1.0f);
    // A new value of the same name replaces the record.
    Run("::Debug.TweakInt(\"count\", 9, q_Back)");
    // Still four, because a second "count" takes the place of the first instead of standing beside
    // it.
    EXPECT_EQ(tools.GetValueCount(), 4u);
    EXPECT_EQ(Eval("::Debug.GetTweakInt(\"count\")").ToInteger(), 9);
    // The window's edits call the script back with the new value.
    const_cast<STweakValue*>(tools.FindValue(String("where")))->SetFromWindow(Vec3(4, 5, 6));
    // The edit passed 4, 5 and 6 as separate arguments. A length of exactly three also shows that
    // registering the tweaks, and replacing "count", did not call the function.
    EXPECT_EQ(Eval("q_Got.len()").ToInteger(), 3);
    EXPECT_EQ(Eval("q_Got[2]").ToFloat(), 6.0f);
    Run("::Debug.StopTweaking(\"count\")");
    EXPECT_EQ(tools.FindValue(String("count")), nullptr);
    // Once stopped, the name is unknown again, so the 9 is gone and the answer is 0.
    EXPECT_EQ(Eval("::Debug.GetTweakInt(\"count\")").ToInteger(), 0);
}

TEST_F(ScriptApiRenderTest, TreeWindowLivesAsLongAsItsInstance)
{
    IScriptDeveloperTools& tools = m_api.GetState().GetDeveloperTools();
    Run("q_Tree <- ::CSquirrelTreeWindow(\"objects\")");
    EXPECT_EQ(tools.GetOpenTreeWindowCount(), 1u);
    // Squirrel counts references, so clearing the only variable that holds the instance releases
    // it, and the window must close with it. The collector call also takes whatever is left in a
    // reference cycle.
    Run("q_Tree = null; collectgarbage()");
    EXPECT_EQ(tools.GetOpenTreeWindowCount(), 0u);
    // The constructor needs its title. Only the presence of an error is checked, not its wording.
    EXPECT_NE(ErrorOf("::CSquirrelTreeWindow()"), "");
}

TEST_F(ScriptApiRenderTest, SlowTimeOccludersAndTheWorldCheckReachTheirServices)
{
    float multiplier = 0.0f;
    render().setTimeMultiplier = [&multiplier](float value) { multiplier = value; };
    Run("::Debug.SlowTime(0.25)");
    EXPECT_EQ(multiplier, 0.25f);
    std::vector<std::string> occluders;
    // Answers by name alone, so "door" gives true even when it is being switched off. The script's
    // result therefore comes from the service and is not an echo of the flag.
    render().activateOccluder = [&occluders](const String& name, bool active) {
        occluders.push_back(std::string(name.GetText()) + (active ? " on" : " off"));
        return std::string(name.GetText()) == "door";
    };
    EXPECT_TRUE(Eval("::QRender.ActivateOccluder(\"door\", false)").ToBool());
    EXPECT_FALSE(Eval("::QRender.ActivateOccluder(\"wall\", true)").ToBool());
    EXPECT_EQ(occluders, (std::vector<std::string>{"door off", "wall on"}));
    // No world: nothing in it.
    EXPECT_TRUE(Eval("::Debug.CheckWorldIsEmpty()").ToBool());
    // A key without a translation comes back unchanged.
    EXPECT_EQ(std::string(Eval("::Debug.GetLocString(\"plain_key\")").ToStringConverted().GetText()), "plain_key");
}

TEST_F(ScriptApiRenderTest, MsgBoxShowsOnlyErrorTypes)
{
    // Takes the place of the real window calls, so no message box opens and the text that would be
    // shown can be read from the log.
    win::ScriptedBackend backend;
    win::InstallBackend(&backend);
    CErrorSystem errors;
    g_ErrorSystem = &errors;
    Run("::Debug.MsgBox(0, \"quiet\"); ::Debug.MsgBox(3, \"quiet\")");
    // Types 0 and 3 are dropped before they reach the error system; of the types tried here only
    // -1 counts as an error.
    EXPECT_EQ(errors.GetErrorCount(), 0);
    Run("::Debug.MsgBox(-1, \"broken\")");
    EXPECT_EQ(errors.GetErrorCount(), 1);
    // Both globals point at locals of this test, so they are cleared before the ASSERT below,
    // which would otherwise leave the function early with them still set.
    g_ErrorSystem = nullptr;
    win::InstallBackend(nullptr);
    ASSERT_EQ(backend.Log().size(), 1u);
    EXPECT_NE(backend.Log()[0].find("Error occured!|broken"), std::string::npos) << backend.Log()[0];
}
}

#include "support/WorldFakes.h"
#include "world/EntityCamera.h"
#include "world/World.h"

namespace
{
// The natives that act on the world's active camera.
class ScriptApiCameraTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        // The world is built from the fixture's services, so the fixture must outlive it.
        // Declaring the fixture first ensures this, since members are destroyed in reverse order.
        world = std::make_unique<CWorld>(fixture.jobs, fixture.system, fixture.Services());
        world->CreateCamera();
        // The lambda looks the pointer up at each call instead of capturing it once, so the
        // natives see whatever world the member holds at that moment.
        m_api.SetWorld([this] { return world.get(); });
    }
    void TearDown() override
    {
        // The order matters: the API loses its way to the world first, then the base shuts down,
        // and only then is the world destroyed. Nothing run by the base tear-down can reach a dead
        // world through the API.
        m_api.SetWorld(nullptr);
        ScriptApiTest::TearDown();
        world.reset();
    }
    // Dereferences without a check, which relies on the camera created in SetUp.
    CEntityCamera& Camera() { return *world->GetCamera(); }

    CWorldFixture fixture;
    std::unique_ptr<CWorld> world;
};

TEST_F(ScriptApiCameraTest, FadesGoToTheirSlotsAndOthersAreIgnored)
{
    // Only slot 2 is valid here. The calls for 4 and -1 must not spill into another slot, which is
    // why the loop below checks every slot and not just the one that was set.
    Run("::QRender.FadeToBlack(2, 0.5); ::QRender.FadeToBlack(4, 1.0); ::QRender.FadeToBlack(-1, 1.0)");
    for (int slot = 0; slot < CEntityCamera::FADE_CHANNELS; ++slot)
        EXPECT_EQ(Camera().GetFade(slot), slot == 2 ? 0.5f : 0.0f) << slot;
    // A world without agents is empty.
    EXPECT_TRUE(Eval("::Debug.CheckWorldIsEmpty()").ToBool());
}

TEST_F(ScriptApiCameraTest, FieldOfViewSettingsReachTheCamera)
{
    Run("::QAreaLoader.SetFOVmult(1.5, 0.75)");
    EXPECT_EQ(Camera().GetFovMultiplier(0), 1.5f);
    EXPECT_EQ(Camera().GetFovMultiplier(1), 0.75f);
    // The setter takes two multipliers but the getter returns only the first, so 0.75 can be
    // checked on the camera alone.
    EXPECT_EQ(Eval("::QAreaLoader.GetFOVmult()").ToFloat(), 1.5f);
    Run("::QAreaLoader.EnableAnimatedFOV(true)");
    EXPECT_TRUE(Camera().IsAnimatedFov());
    // Setting the value it already has changes nothing, so the companion
    // flag keeps what it was given.
    const bool inFront = Camera().IsWeaponInFront();
    Run("::QAreaLoader.SetForceDisableWeaponInFront(false)");
    EXPECT_EQ(Camera().IsWeaponInFront(), inFront);
    // This time the value does change, from false to true, and the weapon flag is cleared along
    // with it.
    Run("::QAreaLoader.SetForceDisableWeaponInFront(true)");
    EXPECT_FALSE(Camera().IsWeaponInFront());
}

TEST_F(ScriptApiCameraTest, ProjectionOfAPointBehindTheCameraIsMinusOne)
{
    // At the origin looking along -z.
    Camera().SetLocalTransform(Vec3(0, 0, 0), Quaternion());
    // The view has to be updated after the move, so that the projection works with the new
    // transform.
    Camera().UpdateView();
    Run("q_P <- ::Debug.ProjectPointToScreen(0, 0, -10)");
    EXPECT_GE(Eval("q_P.Z").ToFloat(), 0.0f);
    // The point lies on the view axis and still gets a positive X, so screen coordinates are not
    // counted from the middle of the view.
    EXPECT_GT(Eval("q_P.X").ToFloat(), 0.0f);
    Run("q_P <- ::Debug.ProjectPointToScreen(0, 0, 10)");
    EXPECT_EQ(Eval("q_P.X").ToFloat(), 0.0f);
    EXPECT_EQ(Eval("q_P.Y").ToFloat(), 0.0f);
    // X and Y are plain zeros for a point behind the camera, so a script has to test the sign of Z
    // before it uses them.
    EXPECT_EQ(Eval("q_P.Z").ToFloat(), -1.0f);
}
}
