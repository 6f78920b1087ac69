// The menu's page stack (data/scripts/gameplay/menu/MenuStack.nut) in the
// real VM, driven as the engine's menu manager drives it: QMenu is a
// recording stand-in for the manager that answers the way the manager does
// (Start plays the show animation or opens a question at once, Reset starts
// the hide animation, HideAnimReady pushes the page asked for meanwhile).

#include "ScriptApiFixture.h"
#include "ScriptSourceFile.h"

#include <functional>
#include <string>
#include <vector>

#include "app/IPerformanceCounter.h"
#include "app/System.h"
#include "script/api/ScriptApiState.h"
#include "script/api/ScriptMenus.h"

namespace
{
bool OpensAtOnce(const std::string& page)
{
    for (const char* name : {"exit", "return_to_main", "restart_level", "resume_game", "credits_video", "play_video"})
        if (page == name)
            return true;
    return false;
}

class CStackDrivingMenus : public IScriptMenus
{
public:
    bool StartPage(const String& page, int32_t argument) override
    {
        const std::string name = page.GetText();
        calls.push_back("Start " + name + " " + std::to_string(argument));
        if (name == "resume_game")
            return !refuseResume;
        if (!OpensAtOnce(name))
            run("q_menuManager.StartShowAnim(\"" + name + "\", false)");
        return true;
    }
    bool OpenPendingMenu() override
    {
        calls.push_back("ShowAnimReady");
        return true;
    }
    bool OnHideAnimReady() override
    {
        calls.push_back("HideAnimReady");
        if (requested.empty())
            run("q_menuManager.SetPlaying(false)");
        else
        {
            const std::string page = requested;
            requested.clear();
            run("q_menuManager.Push(\"" + page + "\", 0)");
        }
        return true;
    }
    void CloseMenu(bool instant, bool apply) override
    {
        calls.push_back(std::string("Reset ") + (instant ? "1" : "0"));
        run("q_menuManager.StartHideAnim(true)");
    }

    std::function<void(const std::string&)> run;
    std::vector<std::string> calls;
    // The page the manager was asked for while another was shown.
    std::string requested;
    bool refuseResume = true;
};

using Calls = std::vector<std::string>;

class CStillCounter : public IPerformanceCounter
{
public:
    int64_t Frequency() const override { return 1000; }
    int64_t Now() const override { return 0; }
};

class MenuStackScriptTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        menus.run = [this](const std::string& text) { Run(text); };
        m_api.GetState().SetMenus(&menus);
        m_api.GetState().SetSystem(&system);
        // The world object: a level stands loaded while its area is set.
        Run("::q_World <- { area = null, GetArea = function() { return area } }");
        Run(ScriptSource("gameplay/menu/MenuStack.nut"));
        Run("q_menuManager.Init()");
    }
    void TearDown() override
    {
        m_api.GetState().SetMenus(nullptr);
        m_api.GetState().SetSystem(nullptr);
        ScriptApiTest::TearDown();
    }

    // The QMenu calls a statement made, and forgets them.
    Calls After(const std::string& statement)
    {
        menus.calls.clear();
        Run(statement);
        Calls calls = menus.calls;
        menus.calls.clear();
        return calls;
    }
    Calls Tick() { return After("q_menuManager.Tick()"); }
    std::string Text(const std::string& expr) { return Eval(expr).ToStringConverted().GetText(); }
    std::string Stack()
    {
        return Text("(function() { local s = \"\"; foreach (page in q_menuManager.Pages()) s += page + \" \"; "
                    "return s })()");
    }
    // "main" pushed and shown.
    void ShowMain()
    {
        ASSERT_EQ(After("q_menuManager.Push(\"main\", 0)"), (Calls{"Start main 0"}));
        ASSERT_EQ(Tick(), (Calls{"ShowAnimReady"}));
    }

    CStackDrivingMenus menus;
    CStillCounter counter;
    CSystem system{&counter};
};
} // namespace

// A level under the stack waits while a page is open (its game, HUD and
// ticker with it) and runs on when the last page has gone; with no level
// the stack pauses nothing.
TEST_F(MenuStackScriptTest, ALevelUnderThePagesIsPausedUntilTheLastGoes)
{
    ShowMain();
    EXPECT_EQ(system.GetPauseFlags(), 0u) << "no level";
    Run("q_menuManager.Clear(true, true)");
    Run("q_World.area = {}");
    ASSERT_EQ(After("q_menuManager.Push(\"ingame\", 0)"), (Calls{"Start ingame 0"}));
    EXPECT_EQ(system.GetPauseFlags(), 1u);
    Tick();
    Run("q_menuManager.Push(\"options\", 0)");
    Run("q_menuManager.Pop()");
    EXPECT_EQ(system.GetPauseFlags(), 1u) << "a page still open";
    Run("q_menuManager.Pop()");
    EXPECT_EQ(system.GetPauseFlags(), 0u);
    system.Pause(4);
    Run("q_menuManager.Push(\"ingame\", 0)");
    Run("q_menuManager.Clear(true, true)");
    EXPECT_EQ(system.GetPauseFlags(), 4u) << "another reason's pause stays";
}

// A push starts the page; its show animation answers once, on the next
// Tick, and the stack answers its queries meanwhile.
TEST_F(MenuStackScriptTest, APushShowsThePageFromTheNextTickOnce)
{
    EXPECT_TRUE(Eval("q_menuManager.IsAnimHidden()").ToBool());
    EXPECT_EQ(Text("q_menuManager.Top()"), "");
    EXPECT_EQ(After("q_menuManager.Push(\"main\", 3)"), (Calls{"Start main 3"}));
    EXPECT_TRUE(Eval("q_menuManager.IsPlaying()").ToBool());
    EXPECT_FALSE(Eval("q_menuManager.IsAnimHidden()").ToBool());
    EXPECT_EQ(Tick(), (Calls{"ShowAnimReady"}));
    EXPECT_FALSE(Eval("q_menuManager.IsPlaying()").ToBool());
    EXPECT_EQ(Tick(), Calls{});
    EXPECT_EQ(Eval("q_menuManager.Size()").ToInteger(), 1);
    EXPECT_EQ(Text("q_menuManager.Top()"), "main");
    EXPECT_EQ(Text("q_menuManager.Bottom()"), "main");
    EXPECT_TRUE(Eval("q_menuManager.InitReady()").ToBool());
}

// A page asked for while another is shown: the shown page hides, and the
// hide's answer pushes the new page, whose show answers on the Tick after
// (never inside the Tick that started it).
TEST_F(MenuStackScriptTest, ANewPageWaitsForTheHideOfTheShownOne)
{
    ShowMain();
    menus.requested = "options";
    EXPECT_EQ(After("QMenu.Reset(false)"), (Calls{"Reset 0"}));
    EXPECT_EQ(Tick(), (Calls{"HideAnimReady", "Start options 0"}));
    EXPECT_EQ(Tick(), (Calls{"ShowAnimReady"}));
    EXPECT_EQ(Tick(), Calls{});
    EXPECT_EQ(Stack(), "main options ");
}

// Popping: an overlay only leaves the stack (the page below never hid);
// an ordinary page hides and the page it uncovers starts after the hide.
TEST_F(MenuStackScriptTest, PopsLeaveOverlaysAndHideOrdinaryPages)
{
    struct Case
    {
        const char* top;
        Calls onPop;
        Calls firstTick;
        Calls secondTick;
    };
    const Case cases[] = {
        {"exit", {}, {}, {}},
        {"return_to_main", {}, {}, {}},
        {"options", {"Reset 0"}, {"HideAnimReady", "Start main 0"}, {"ShowAnimReady"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.top);
        Run("q_menuManager.Init()");
        ShowMain();
        const std::string top = c.top;
        if (OpensAtOnce(top))
            ASSERT_EQ(After("q_menuManager.Push(\"" + top + "\", 0)"), (Calls{"Start " + top + " 0"}));
        else
        {
            menus.requested = top;
            Run("QMenu.Reset(false)");
            Tick();
            Tick();
        }
        ASSERT_EQ(Stack(), "main " + top + " ");
        EXPECT_EQ(After("q_menuManager.Pop()"), c.onPop);
        EXPECT_EQ(Stack(), "main ");
        EXPECT_EQ(Tick(), c.firstTick);
        EXPECT_EQ(Tick(), c.secondTick);
        EXPECT_EQ(Tick(), Calls{});
        EXPECT_FALSE(Eval("q_menuManager.IsAnimHidden()").ToBool());
    }
    // The last page popped: it hides and nothing starts.
    EXPECT_EQ(After("q_menuManager.Pop()"), (Calls{"Reset 0"}));
    EXPECT_EQ(Tick(), (Calls{"HideAnimReady"}));
    EXPECT_TRUE(Eval("q_menuManager.IsAnimHidden()").ToBool());
    EXPECT_FALSE(Eval("q_menuManager.IsPlaying()").ToBool());
    EXPECT_EQ(After("q_menuManager.Pop()"), Calls{});
}

// Clearing empties the stack; a shown page closes (at once when asked),
// one still on its way in is never built, and without the close flag the
// shown page stays the caller's.
TEST_F(MenuStackScriptTest, ClearEmptiesTheStack)
{
    ShowMain();
    EXPECT_EQ(After("q_menuManager.Clear(true, true)"), (Calls{"Reset 1"}));
    EXPECT_EQ(Eval("q_menuManager.Size()").ToInteger(), 0);
    EXPECT_EQ(Tick(), (Calls{"HideAnimReady"}));

    EXPECT_EQ(After("q_menuManager.Push(\"main\", 0)"), (Calls{"Start main 0"}));
    EXPECT_EQ(After("q_menuManager.Clear(false, true)"), Calls{});
    EXPECT_EQ(Tick(), Calls{});
    EXPECT_TRUE(Eval("q_menuManager.IsAnimHidden()").ToBool());

    ShowMain();
    EXPECT_EQ(After("q_menuManager.Clear(false, false)"), Calls{});
    EXPECT_EQ(Text("q_menuManager.Bottom()"), "");
    // The console's Clear closes the page it left shown.
    EXPECT_EQ(After("q_menuManager.Clear()"), (Calls{"Reset 0"}));
}

// A page the engine refuses to start leaves the stack again.
TEST_F(MenuStackScriptTest, ARefusedStartLeavesTheStack)
{
    ShowMain();
    EXPECT_FALSE(Eval("q_menuManager.Push(\"resume_game\", 0)").ToBool());
    EXPECT_EQ(Stack(), "main ");
    menus.refuseResume = false;
    EXPECT_TRUE(Eval("q_menuManager.Push(\"resume_game\", 0)").ToBool());
    EXPECT_EQ(Stack(), "main resume_game ");
}

// Queued events run on the next update, those they queue a frame later;
// clearing drops them.
TEST_F(MenuStackScriptTest, QueuedEventsRunOnceOnUpdate)
{
    Run("q_ran <- []; q_menuManager.QueueEvent(function() { q_ran.append(1);"
        " q_menuManager.QueueEvent(function() { q_ran.append(2) }) })");
    Run("q_menuManager.UpdateQueuedEvents()");
    EXPECT_EQ(Eval("q_ran.len()").ToInteger(), 1);
    Run("q_menuManager.UpdateQueuedEvents()");
    EXPECT_EQ(Eval("q_ran.len()").ToInteger(), 2);
    Run("q_menuManager.QueueEvent(function() { q_ran.append(3) }); q_menuManager.ClearQueuedEvents();"
        " q_menuManager.UpdateQueuedEvents()");
    EXPECT_EQ(Eval("q_ran.len()").ToInteger(), 2);
}
