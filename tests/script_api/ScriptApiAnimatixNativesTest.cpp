// CAnimatix and the CAnimatixObject look-ups as scripts call them, against
// a recording player.
#include "ScriptApiFixture.h"

#include <cstdio>
#include <string>
#include <vector>

#include "script/api/ScriptApiAnimatixNatives.h"
#include "script/api/ScriptApiState.h"
#include "support/FakeScriptAnimatix.h"

namespace
{
// Runs script expressions against a fake player that logs its calls as text, and checks both what
// the script gets back and what the player was asked. The fixture puts the player into the API
// state for each test and takes it out afterwards. Names are first turned into paths below one
// folder, so the log shows full paths where the scripts give short names. Play ids tie the calls
// together: a start hands one out, and the setters, stops and object look-ups take it back.
class ScriptApiAnimatixTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        // The files the fake can play. A start of a name outside this list, such as "missing",
        // answers -1.
        player.files = {"\\animatix\\hud.aix", "\\animatix\\menu\\main.aix"};
        m_api.GetState().SetAnimatix(&player);
    }
    void TearDown() override
    {
        // The player belongs to this class and is destroyed before the base fixture's members, so
        // the state must let go of its address here, ahead of the base teardown.
        m_api.GetState().SetAnimatix(nullptr);
        ScriptApiTest::TearDown();
    }
    // With no calls logged this gives an empty string, so a comparison fails cleanly where back()
    // on an empty vector would be undefined.
    std::string Last() const { return player.calls.empty() ? "" : player.calls.back(); }

    CFakeScriptAnimatix player;
};

TEST(ScriptApiAnimatixPaths, NamesBecomePathsBelowTheAnimatixFolder)
{
    // The extension is added unless the name already ends in exactly ".aix": "hud.aixx" becomes
    // "hud.aixx.aix". Null and "" give the same path, the folder followed by the bare extension.
    struct SCase
    {
        const char* name;
        const char* path;
    } cases[] = {
        {"hud", "\\animatix\\hud.aix"},
        {"hud.aix", "\\animatix\\hud.aix"},
        {"menu\\main", "\\animatix\\menu\\main.aix"},
        {"hud.aixx", "\\animatix\\hud.aixx.aix"},
        {"", "\\animatix\\.aix"},
        {nullptr, "\\animatix\\.aix"},
    };
    for (const SCase& c : cases)
        EXPECT_STREQ(ScriptApiNatives::AnimatixPath(c.name).GetText(), c.path) << (c.name ? c.name : "null");
}

TEST_F(ScriptApiAnimatixTest, StartsWithAndWithoutTheExtensionPlayTheSameFile)
{
    // Start has no blend argument or second flag of its own; the log shows them filled in as 0 and
    // false. StartBlended passes all four values through in the script's order.
    EXPECT_EQ(Eval("::CAnimatix.Start(\"hud\", 2.0, true)").ToInteger(), 1);
    EXPECT_EQ(Last(), "Start \\animatix\\hud.aix 0 2 false true");
    EXPECT_EQ(Eval("::CAnimatix.StartBlended(\"hud.aix\", 0.5, 1.0, true, false)").ToInteger(), 2);
    EXPECT_EQ(Last(), "Start \\animatix\\hud.aix 0.5 1 true false");
    // The failed start uses up no id: the ids so far are 1 and 2, and the next successful start
    // below answers 3.
    EXPECT_EQ(Eval("::CAnimatix.Start(\"missing\", 0.0, false)").ToInteger(), -1);
    // Play ids are not reused after a play ends.
    EXPECT_TRUE(Eval("::CAnimatix.Stop(1)").ToBool());
    EXPECT_FALSE(Eval("::CAnimatix.Stop(1)").ToBool());
    EXPECT_EQ(Eval("::CAnimatix.Start(\"hud\", 0.0, false)").ToInteger(), 3);
    EXPECT_TRUE(Eval("::CAnimatix.StopBlended(3, 0.25)").ToBool());
    EXPECT_EQ(Last(), "Stop 3 0.25");
}

TEST_F(ScriptApiAnimatixTest, EachNativeReachesThePlayerAndAnswersFalseForAnIdNotPlaying)
{
    // The id is kept in the root table so that the later expressions, each evaluated separately,
    // can still name it.
    Run("q_Play <- ::CAnimatix.Start(\"hud\", 0.0, false)");
    struct SCase
    {
        const char* call;
        const char* recorded;
        // True where the native's return value is checked as well; for the other rows only the
        // logged call is compared.
        bool answers;
    } cases[] = {
        {"SetPaused(%d, true)", "SetPaused %d true", false},
        {"SetPosition(%d, 1.5, 2)", "SetPosition %d 1.5 2", false},
        {"SetSize(%d, 3, 4)", "SetSize %d 3 4", false},
        {"SetAlpha(%d, 0.5)", "SetAlpha %d 0.5", true},
        {"SetUseEngineTime(%d, true)", "SetUseEngineTime %d true", false},
        {"SetDrawInVideo(%d, false)", "SetDrawInVideo %d false", false},
        {"SetDrawInPause(%d, true)", "SetDrawInPause %d true", true},
        {"SetCaptureKeys(%d, true)", "SetCaptureKeys %d true", true},
        {"SetSoundEnabled(%d, true)", "SetSoundEnabled %d true", false},
        {"SetSoundRange(%d, 20)", "SetSoundRange %d 20", false},
        {"SetAllowOnlyOneSound(%d, true)", "SetAllowOnlyOneSound %d true", false},
        {"SetStereoDepthCrosshair(%d)", "SetStereoDepthCrosshair %d", false},
        {"SetStereoDist(%d, 2)", "SetStereoDist %d 2", false},
        {"SetSquirrelId(%d, 7)", "SetSquirrelId %d 7 0 0", true},
        {"SetProperty(%d, \"bar\", \"size_x\", \"12.5\")", "SetProperty %d bar size_x 12.5", true},
    };
    const int32_t playing = int32_t(Eval("q_Play").ToInteger());
    // 99 was never handed out. The call must still reach the player with that id, so the refusal
    // is the player's own answer and not a check made before it.
    for (int32_t play : {playing, 99})
        for (const SCase& c : cases)
        {
            char call[160];
            char recorded[160];
            // The same id goes into the call and the expected line: for 99, "SetPosition(%d, 1.5,
            // 2)" becomes "SetPosition(99, 1.5, 2)" and must be logged as "SetPosition 99 1.5 2".
            std::snprintf(call, sizeof(call), c.call, play);
            std::snprintf(recorded, sizeof(recorded), c.recorded, play);
            const CScriptObject answer = Eval(std::string("::CAnimatix.") + call);
            EXPECT_EQ(Last(), recorded) << call;
            if (c.answers)
            {
                EXPECT_EQ(answer.ToBool(), play == playing) << call;
            }
        }
    // An id that is not playing still answers with a point whose X can be read, and it is 0.
    EXPECT_EQ(Eval("::CAnimatix.GetCursorPosition(q_Play).X").ToFloat(), 1.0f);
    EXPECT_EQ(Eval("::CAnimatix.GetCursorPosition(99).X").ToFloat(), 0.0f);
    Run("::CAnimatix.PreLoad(\"menu\\\\main\")");
    EXPECT_EQ(Last(), "PreLoad \\animatix\\menu\\main.aix");
}

TEST_F(ScriptApiAnimatixTest, UsedTexturesAreReadWithinTheLastCollection)
{
    // CountUsedTextures has to come first, as it gathers the names that GetUsedTexture then reads
    // by index.
    player.textures = {"hud_a", "hud_b"};
    EXPECT_EQ(Eval("::CAnimatix.CountUsedTextures(\"hud\")").ToInteger(), 2);
    EXPECT_EQ(Last(), "CountUsedTextures \\animatix\\hud.aix");
    // Two names make 0 and 1 the valid indices. One past the end, a negative index and a very
    // large one all answer an empty string.
    struct SCase
    {
        int index;
        const char* name;
    } cases[] = {{0, "hud_a"}, {1, "hud_b"}, {2, ""}, {-1, ""}, {1 << 30, ""}};
    for (const SCase& c : cases)
        EXPECT_STREQ(Eval("::CAnimatix.GetUsedTexture(" + std::to_string(c.index) + ")").ToString(), c.name)
            << c.index;
}

TEST_F(ScriptApiAnimatixTest, ObjectLookupsAnswerOnlyLiveObjects)
{
    Run("q_Play <- ::CAnimatix.Start(\"hud\", 0.0, false); q_Object <- ::CAnimatixObject.GetById(q_Play)");
    EXPECT_FALSE(Eval("::CAnimatixObject.IsNull(q_Object)").ToBool());
    EXPECT_TRUE(Eval("::CAnimatixObject.IsNull(::CAnimatixObject.GetById(99))").ToBool());
    // A pointer the player keeps alive is wrapped; once its play ended it
    // is not, and neither is a pointer the player never made.
    IScriptAnimatix::Object* object = player.GetById(int32_t(Eval("q_Play").ToInteger()));
    ASSERT_NE(object, nullptr);
    Run("q_Pointer <- null");
    // The raw address is stored under the script's name, since a script has no literal for a user
    // pointer.
    CScriptObject::GetRootTable().SetUserPointer(CScriptKey("q_Pointer"), object);
    EXPECT_FALSE(Eval("::CAnimatixObject.IsNull(::CAnimatixObject.GetByPointer(q_Pointer))").ToBool());
    // A real object at a valid address, so only the player's not knowing it can make the look-up
    // answer null.
    IScriptAnimatix::Object stranger;
    Run("q_Stranger <- null");
    CScriptObject::GetRootTable().SetUserPointer(CScriptKey("q_Stranger"), &stranger);
    EXPECT_TRUE(Eval("::CAnimatixObject.IsNull(::CAnimatixObject.GetByPointer(q_Stranger))").ToBool());
    // A plain integer is not a user pointer and gives the null object too.
    EXPECT_TRUE(Eval("::CAnimatixObject.IsNull(::CAnimatixObject.GetByPointer(5))").ToBool());
    // q_Pointer keeps its value after the stop, so the changed answer below comes from the play
    // having ended.
    Run("::CAnimatix.Stop(q_Play)");
    EXPECT_TRUE(Eval("::CAnimatixObject.IsNull(::CAnimatixObject.GetByPointer(q_Pointer))").ToBool());
    EXPECT_TRUE(Eval("::CAnimatixObject.IsNull(::CAnimatixObject.GetById(q_Play))").ToBool());
}

TEST_F(ScriptApiAnimatixTest, WithoutAPlayerNothingPlays)
{
    // The fake stays alive but is no longer reachable, which lets the last check show that none of
    // these calls got through to it.
    m_api.GetState().SetAnimatix(nullptr);
    EXPECT_EQ(Eval("::CAnimatix.Start(\"hud\", 0.0, false)").ToInteger(), -1);
    EXPECT_FALSE(Eval("::CAnimatix.SetAlpha(1, 0.5)").ToBool());
    EXPECT_STREQ(Eval("::CAnimatix.GetUsedTexture(0)").ToString(), "");
    EXPECT_TRUE(player.calls.empty());
}
}
