// The achievements page: the current achievement's texts, the held pad
// direction and arrow keys turned into repeated script events, the fades and the wait for
// the user service's data.

#include "support/menus/PageServices.h"

#include "menus/pages/GameMenuAchievements.h"
#include "menus/pages/ServiceWait.h"
#include "ui/controls/UIControlLabel.h"
#include "ui/controls/UIDialogContainer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Fixture whose script stubs stand in for the user profile and the animation layer. Events sent by
// the page land in the harness log, where Events picks them out, and tests steer the page by
// assigning new values to the script variables.
class AchievementsPage : public ::testing::Test
{
protected:
    AchievementsPage() : s(false)
    {
        // The two getters read points and tier when they are called, so a test changes the answer
        // by assigning the field. GetProgressDetails does the same with the global progress, where
        // null means there is no progress to show. AnimatixEvent writes "event <object> <event>",
        // the form that Events looks for.
        s.h.Run(R"(
            ::q_menuManager.AnimatixEvent <- function(object, event) { ::__menuNote("event " + object + " " + event); };
            ::q_World.qm_User.points <- 25;
            ::q_World.qm_User.tier <- "";
            ::q_World.qm_User.GetAchievementPoints <- function(id) { return points; };
            ::q_World.qm_User.GetAchievementTier <- function(id) { return tier; };
            ::progress <- null;
            ::achievement <- { qm_Id = "hunter", qm_Name = "ach_hunter", qm_Description = "ach_hunter_text",
                               qm_ShowUnlockedDetails = false, GetProgressDetails = function() { return ::progress; } };
        )");
    }
    CGameMenuAchievements* Open() { return s.Open<CGameMenuAchievements>("achievements"); }
    CScriptObject Achievement() { return CScriptObject::GetRootTable().GetValue("achievement"); }
    static std::string Text(const Ptr<CUIControlLabel>& label) { return CMenuHarness::Narrow(label->GetValueText()); }
    // Takes the whole log, so lines of other kinds are lost and a second call reports only what
    // came later. Tests also call it just to drop the events of opening the page. The line "event
    // # activate" comes back as "# activate", without its six leading characters.
    std::vector<std::string> Events()
    {
        std::vector<std::string> events;
        for (const std::string& line : s.h.TakeLog())
            if (line.rfind("event ", 0) == 0)
                events.push_back(line.substr(6));
        return events;
    }

    CPageServices s;
};

TEST_F(AchievementsPage, WithTheLocalServiceItStartsTheBrowsingAtOnce)
{
    CGameMenuAchievements* page = Open();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->IsReady());
    EXPECT_EQ(s.ServiceCalls(), std::vector<std::string>{});
    EXPECT_EQ(Events(), (std::vector<std::string>{"# activate"}));
}

TEST_F(AchievementsPage, TheCurrentAchievementsTexts)
{
    CGameMenuAchievements* page = Open();
    // Points given as "5,10" read as a range, while 0 or a text without a number gives
    // ach_special. Progress is held within its total: [7, 5] shows "5 of 5" and [-2, 5] shows "0
    // of 5". A locked achievement without the details flag, or one with an empty id, loses its
    // points and description and shows the hidden text instead.
    const struct
    {
        int32_t unlocked;
        const char* setup;
        const char* points;
        const char* description;
        const char* progress;
    } cases[] = {
        {1, "::q_World.qm_User.points = 25", "25 points", "ach_hunter_text", ""},
        {1, "::q_World.qm_User.points = \"5,10\"", "5-10 points", "ach_hunter_text", ""},
        {1, "::q_World.qm_User.points = 0", "ach_special", "ach_hunter_text", ""},
        {1, "::q_World.qm_User.points = \"many\"", "ach_special", "ach_hunter_text", ""},
        {1, "::q_World.qm_User.tier = \"ach_tier_2\"", "25 points\nach_tier_2", "ach_hunter_text", ""},
        {0, "::achievement.qm_ShowUnlockedDetails = true; ::progress = [7, 5]", "25 points", "ach_hunter_text",
         "5 of 5"},
        {0, "::achievement.qm_ShowUnlockedDetails = true; ::progress = [-2, 5]", "25 points", "ach_hunter_text",
         "0 of 5"},
        {0, "::achievement.qm_ShowUnlockedDetails = true", "25 points", "ach_hunter_text", ""},
        {0, "", "", "", "UI_label_achiev_hidden"},
        {1, "::achievement.qm_Id = \"\"", "", "", "UI_label_achiev_hidden"},
    };
    for (const auto& c : cases)
    {
        // Every case starts from the same values, and its own setup runs last so that it wins.
        // Without this reset the tier or progress of one row would leak into the next.
        s.h.Run(std::string("::q_World.qm_User.points = 25; ::q_World.qm_User.tier = \"\"; ::progress = null;"
                            "::achievement.qm_Id = \"hunter\"; ::achievement.qm_ShowUnlockedDetails = false;") +
                c.setup + ";");
        // The page stays open across the rows, so each call must also overwrite what the last one
        // left: the "25 points" of one row has to vanish in the hidden row after it.
        s.h.manager->SetCurrentAchievement(c.unlocked, Achievement(), 0.0f);
        EXPECT_EQ(Text(page->GetTitleLabel()), "ach_hunter") << c.setup;
        EXPECT_EQ(Text(page->GetPointsLabel()), c.points) << c.setup;
        EXPECT_EQ(Text(page->GetDescriptionLabel()), c.description) << c.setup;
        EXPECT_EQ(Text(page->GetProgressLabel()), c.progress) << c.setup;
    }
}

TEST_F(AchievementsPage, WithoutAnIdNothingNewIsShown)
{
    CGameMenuAchievements* page = Open();
    // Removing the slot differs from the empty id in the table above: there the title still
    // appears, here it stays empty.
    s.h.Run("::achievement.rawdelete(\"qm_Id\");");
    s.h.manager->SetCurrentAchievement(1, Achievement(), 0.0f);
    EXPECT_EQ(Text(page->GetTitleLabel()), "");
}

TEST_F(AchievementsPage, ClearingAtOnceFadesEveryLabelOut)
{
    CGameMenuAchievements* page = Open();
    s.h.manager->SetCurrentAchievement(1, Achievement(), 0.0f);
    EXPECT_EQ(page->GetTitleLabel()->fadeEndFactor, 1.0f);
    s.h.manager->ClearCurrentAchievement(0.0f);
    // Only the fade's settings are checked, as no frame runs after the clear: it heads for 0, has
    // used none of its time and will last 0.2 s.
    for (const Ptr<CUIControlLabel>& label :
         {page->GetTitleLabel(), page->GetDescriptionLabel(), page->GetPointsLabel(), page->GetProgressLabel()})
    {
        EXPECT_EQ(label->fadeEndFactor, 0.0f);
        EXPECT_EQ(label->fadeTime, 0.0f);
        EXPECT_FLOAT_EQ(label->fadeDuration, 0.2f);
    }
    EXPECT_EQ(page->GetTitleLabel()->fadeStartFactor, 1.0f);
}

TEST_F(AchievementsPage, AHeldDirectionRepeatsFasterAndReleasesOnce)
{
    CGameMenuAchievements* page = Open();
    // Drops the activate event of the opening, which would otherwise be taken for the first step.
    Events();
    // This bit is not among the rows of ButtonsAndStickThresholds, so its direction is covered
    // here.
    s.h.input.pad.buttons = 0x100;
    std::vector<float> downs;
    // 1000 steps of 5 ms hold the button for 5 s. Each time is computed from the step number, so
    // rounding does not add up, and the 0.011 s tolerance below is a little over two steps.
    for (int32_t step = 1; step <= 1000; ++step)
    {
        s.h.application.engineTime = float(step) * 0.005f;
        page->UpdateHeldDirection();
        for (const std::string& event : Events())
        {
            EXPECT_EQ(event, "button_right mouse_down");
            downs.push_back(s.h.application.engineTime);
        }
    }
    // Must be an assertion that stops the test, since the lines below index into downs.
    ASSERT_GE(downs.size(), 8u);
    EXPECT_NEAR(downs[1] - downs[0], 0.5f, 0.011f);
    EXPECT_NEAR(downs[2] - downs[1], 0.5f, 0.011f);
    EXPECT_NEAR(downs.back() - downs[downs.size() - 2], 0.25f, 0.011f) << "fastest after 3.5 s held";
    // No gap may be longer than the one before it, beyond the tolerance, so the pace only holds or
    // rises.
    for (size_t i = 2; i < downs.size(); ++i)
        EXPECT_LE(downs[i] - downs[i - 1], downs[i - 1] - downs[i - 2] + 0.011f);
    // The speed value falls as the repeats get faster: near 0.5 here, matching gaps that went from
    // 0.5 s to 0.25 s, and back to 1 after the release.
    EXPECT_LT(page->GetSpeed(), 0.51f);
    EXPECT_FLOAT_EQ(s.h.manager->GetAchievementsAnimSpeed(), page->GetSpeed());

    s.h.input.pad.buttons = 0;
    // Another 1.5 s pass with nothing held before the log is read, so a repeated mouse_up or a
    // late mouse_down would show in the list.
    for (int32_t step = 1001; step <= 1300; ++step)
    {
        s.h.application.engineTime = float(step) * 0.005f;
        page->UpdateHeldDirection();
    }
    EXPECT_EQ(Events(), (std::vector<std::string>{"button_right mouse_up"}));
    EXPECT_EQ(page->GetSpeed(), 1.0f);
    EXPECT_EQ(page->GetDirection(), CGameMenuAchievements::kNone);
}

TEST_F(AchievementsPage, TheArrowKeysBrowseAtOnceAndRepeatWhileHeld)
{
    CGameMenuAchievements* page = Open();
    Events();
    s.h.application.engineTime = 10.0f;
    EXPECT_TRUE(page->OnKey(135, true)) << "the right arrow browses, it moves no focus";
    page->UpdateHeldDirection();
    EXPECT_EQ(Events(), (std::vector<std::string>{"button_right mouse_down"}));
    // 0.6 s after the first step, which is past the 0.5 s first repeat gap.
    s.h.application.engineTime = 10.6f;
    page->UpdateHeldDirection();
    EXPECT_EQ(Events(), (std::vector<std::string>{"button_right mouse_down"})) << "held, it repeats";
    EXPECT_TRUE(page->OnKey(135, false));
    s.h.application.engineTime = 11.2f;
    page->UpdateHeldDirection();
    EXPECT_EQ(Events(), (std::vector<std::string>{"button_right mouse_up"}));
    // A fresh press steps at once, however soon after the last step.
    EXPECT_TRUE(page->OnKey(134, true));
    page->UpdateHeldDirection();
    EXPECT_EQ(Events(), (std::vector<std::string>{"button_left mouse_down"}));
    page->OnKey(134, false);
}

TEST_F(AchievementsPage, ButtonsAndStickThresholds)
{
    // A negative stick X counts as right and a positive one as left, on either stick. 0.5 is
    // enough and 0.49 is not; a row with an empty event expects none at all.
    const struct
    {
        uint32_t buttons;
        float leftX;
        float rightX;
        const char* event;
    } cases[] = {
        {0x10, 0, 0, "button_right mouse_down"},   {0x4000, 0, 0, "button_right mouse_down"},
        {0x1000, 0, 0, "button_right mouse_down"}, {0x4, 0, 0, "button_left mouse_down"},
        {0x8000, 0, 0, "button_left mouse_down"},  {0x2000, 0, 0, "button_left mouse_down"},
        {0x200, 0, 0, "button_left mouse_down"},   {0, -0.5f, 0, "button_right mouse_down"},
        {0, 0.5f, 0, "button_left mouse_down"},    {0, 0, -0.5f, "button_right mouse_down"},
        {0, 0, 0.5f, "button_left mouse_down"},    {0, -0.49f, 0.49f, ""},
        {0x20, 0, 0, ""},
    };
    float now = 0.0f;
    for (const auto& c : cases)
    {
        CGameMenuAchievements* page = Open();
        ASSERT_NE(page, nullptr);
        Events();
        // Each case runs 10 s after the last, far beyond the longest repeat gap, so an earlier
        // step cannot hold back this one.
        now += 10.0f;
        s.h.application.engineTime = now;
        s.h.input.pad = SGamepadState();
        s.h.input.pad.buttons = c.buttons;
        s.h.input.pad.leftX = c.leftX;
        s.h.input.pad.rightX = c.rightX;
        page->UpdateHeldDirection();
        const std::vector<std::string> events = Events();
        EXPECT_EQ(events.empty() ? "" : events[0], c.event) << c.buttons << " " << c.leftX << " " << c.rightX;
        // The pad is released before the menus are torn down, so nothing is still held when the
        // next case opens its page.
        s.h.input.pad = SGamepadState();
        s.h.manager->ClearScriptMenus();
        s.h.manager->Shutdown();
        s.h.Settle();
    }
}

TEST_F(AchievementsPage, WaitsForTheServiceDataWithItsInputBlocked)
{
    s.users.statsService = true;
    // In these tests state 1 keeps the page waiting, 2 lets it start and 4 ends the wait with an
    // error box.
    s.users.achievementsState = 1;
    CGameMenuAchievements* page = Open();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->IsReady());
    EXPECT_TRUE(page->IsDisabled());
    EXPECT_EQ(s.ServiceCalls(), (std::vector<std::string>{"upload", "update"}));
    s.Frame();
    s.Frame();
    ASSERT_NE(page->GetWaitingMessage(), nullptr);
    // Not ready: the scripts' calls change nothing.
    s.h.manager->SetCurrentAchievement(1, Achievement(), 0.0f);
    EXPECT_EQ(Text(page->GetTitleLabel()), "");

    s.users.achievementsState = 4;
    s.Frame();
    EXPECT_FALSE(page->IsDisabled());
    EXPECT_EQ(page->GetWaitingMessage(), nullptr);
    EXPECT_EQ(s.TopText(), "UI_label_steam_error");
    // Clears the log so that its first line afterwards is the result of answering the box, which
    // closes the page.
    s.h.TakeLog();
    s.h.Answer(0);
    EXPECT_EQ(s.h.TakeLog().front(), "Pop");
}

TEST_F(AchievementsPage, AServiceThatStaysBusyCanBeLeftAndIsGivenUpAfterABoundedWait)
{
    s.users.statsService = true;
    s.users.achievementsState = 1;
    // Escape while the page waits leaves it.
    CGameMenuAchievements* page = Open();
    s.Frame();
    s.Frame();
    ASSERT_NE(page->GetWaitingMessage(), nullptr);
    EXPECT_EQ(s.TopText(), "UI_label_steam_retriving_data");
    s.h.TakeLog();
    s.h.PressKey(27);
    s.Frame();
    EXPECT_EQ(s.h.TakeLog().front(), "Pop");
    // The page is gone with its pop; so is its wait's box.
    EXPECT_EQ(s.TopText(), "");
    // Lets the pop finish before the page is opened a second time.
    s.h.Settle();

    // Left alone, the wait ends after its bound and says why.
    page = Open();
    ASSERT_NE(page, nullptr);
    s.Frame();
    ASSERT_NE(page->GetWaitingMessage(), nullptr);
    // Advances one second per frame and stops when the message goes or the bound is reached, so a
    // wait that never ends fails the checks below instead of hanging the test.
    for (float waited = 0.0f; waited < CServiceWait::kGiveUpSeconds && page->GetWaitingMessage(); waited += 1.0f)
        s.Frame(1.0f);
    EXPECT_EQ(page->GetWaitingMessage(), nullptr);
    EXPECT_FALSE(page->IsDisabled());
    // Giving up unblocks the input but does not make the page ready, as no data ever came.
    EXPECT_FALSE(page->IsReady());
    EXPECT_EQ(s.TopText(), "UI_label_service_no_answer");
    s.h.TakeLog();
    s.h.Answer(0);
    EXPECT_EQ(s.h.TakeLog().front(), "Pop");
}

TEST_F(AchievementsPage, ReadyServiceDataStartsTheBrowsing)
{
    s.users.statsService = true;
    s.users.achievementsState = 2;
    CGameMenuAchievements* page = Open();
    // Whatever the opening logged is dropped, so the activate event checked below has to come from
    // the frames that find the data ready.
    Events();
    s.Frame();
    s.Frame();
    s.Frame();
    EXPECT_TRUE(page->IsReady());
    EXPECT_EQ(Events(), (std::vector<std::string>{"# activate"}));
    EXPECT_EQ(s.h.TopQuestion(), nullptr);
}

} // namespace
