/*
 * Runs the level-completed page against a menu harness whose scripts supply fixed statistics, and
 * checks what the player would see, hear and be able to press. The clock is a plain float:
 * Dispatch delivers the events due at that time, and RunFor moves it on frame by frame. Sounds,
 * saves and agent events come back as lines in the harness log, which TakeLog empties, so a test
 * drops the earlier lines before the step it checks. The page opens on a Dispatch after its
 * construction, except for the in-game statistics, which are shown at once.
 */
#include "menus/pages/LevelCompletedPage.h"
#include "support/menus/MenuHarness.h"
#include "MenuTestText.h"

#include "console/definitions/GameVars.h"
#include "core/StringTranslator.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlComboBox.h"
#include "ui/controls/UIControlLabel.h"
#include "ui/UIKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{

// Gives the time row a real pattern, so that its text can be checked as "1:02:05"; other keys come
// back as their own text.
class CStatsTranslator : public IStringTranslator
{
public:
    UniString Translate(const String& key) const override
    {
        return std::string(key.GetText()) == "UI_time_format" ? UniString(u"%d:%02d:%02d") : UniString(key);
    }
};

// The level's statistics as the sample scripts give them, the agent events
// and the entity look-up noted in the log.
const char* const kLevelScripts = R"(
::q_World.qm_Area = {
    GetPlayerStatistics = function() {
        return { Destructions = 12, Secrets = 7, AchievementsUnlocked = ["a", "b"], XP = 50.0, Kills = 3,
                 KillsByEnv = 1, DamageApplied = 120.5, DamageReceived = 40 };
    },
    GetSecretsTotal = function() { return 5; },
    GetExpTotal = function() { return 200.0; },
};
::q_World.qm_User.qm_Profile <- {
    GetPlaythroughtDeaths = function() { return 4; },
    GetPlaythroughtLevelTotalTime = function() { return 3725.9; },
};
::q_World.qm_User.GetLevelTotalPoints <- function() { return 30.0; };
::q_World.qm_User.GetLevelTotalPointsMax <- function() { return 40.0; };
::q_World.qm_User.RecalculateLevelStats <- function(flag) { ::__menuNote("RecalculateLevelStats " + flag); };
::q_World.SetDifficulty <- function(d) { ::__menuNote("SetDifficulty " + d); };
::entities <- {};
::GetById <- function(id) { return ::entities.rawin(id) ? ::entities[id] : null; };
::AgentEvent <- function(id, code, text) { ::__menuNote("AgentEvent " + id + " " + code + " " + text); };
)";

// Counts the count-up ticks the page receives.
class CCountingPage : public CGameMenuLevelCompleted
{
public:
    using CGameMenuLevelCompleted::CGameMenuLevelCompleted;
    // An event with an empty name is the count-up tick. It is counted here and then passed on,
    // since without the base call the page would neither open nor count.
    bool OnEvent(const String& name, void* parameter, uint32_t frames, float seconds) override
    {
        if (name.IsEmpty())
            ++ticks;
        return CGameMenuLevelCompleted::OnEvent(name, parameter, frames, seconds);
    }
    // Read twice with time in between: an unchanged number shows that no tick is still posted.
    int32_t ticks = 0;
};

// A missing button counts as not enabled, so a false result alone does not tell "disabled" from
// "not built"; a true result proves both that it exists and that it can be pressed.
bool ButtonEnabled(const Ptr<CUIControlButton>& button) { return button && !button->IsDisabled(); }

// Reads the label itself and not the row's m_shownText, so a test sees what is on the screen at
// that moment, also while the row still counts up.
std::string RowText(const CGameMenuLevelCompleted::CStatRow& row)
{
    return CMenuHarness::Narrow(row.m_valueLabel->GetValueText());
}

class LevelCompletedPageTest : public ::testing::Test
{
protected:
    // The translator goes in before any page is built, because the page makes its texts in its
    // constructor. The difficulty is a global that outlives a test, so it is put back to 0 here.
    LevelCompletedPageTest()
    {
        m_previous = SetStringTranslator(&translator);
        // The lambda reads the member through this, so setting "now" is enough to move the bus
        // clock.
        h.events.SetClock([this] { return now; });
        h.Start();
        h.Run(kLevelScripts);
        g_difficulty.SetInt(0);
    }
    // The page and its deferred items go while the test's translator is still installed. The
    // previous one is put back after that, since the global pointer would otherwise outlive the
    // member it points to.
    ~LevelCompletedPageTest() override
    {
        if (page)
            page->Detach();
        page = nullptr;
        h.forms->DestroyDeferredItems();
        SetStringTranslator(m_previous);
    }
    // Builds the page directly on the manager, without making it the manager's open page. In most
    // tests the parameter is the id that later appears in the agent event.
    void Open(int32_t parameter) { page = new CCountingPage(*h.manager, parameter); }
    // Time moves on in frames of 0.02 s (real and game time alike).
    void RunFor(float seconds)
    {
        // The end is fixed before the first step, and the 0.001 absorbs rounding in the summed
        // floats. RunFor(0.02f) from 0 runs one frame: 0 is below 0.019, 0.02 is not.
        for (const float end = now + seconds; now < end - 0.001f;)
        {
            now += 0.02f;
            h.application.realTime = now;
            h.events.Dispatch();
        }
    }
    // Hands the button straight to the page's handler. A failed ASSERT leaves this helper only,
    // not the test that called it.
    void Press(const Ptr<CUIControlButton>& button)
    {
        ASSERT_TRUE(ButtonEnabled(button));
        page->OnValueChanged(Ptr<CUIControl>(button.Get()));
    }
    // Takes the whole log, so lines that are not sounds are lost to later checks. The six
    // characters cut off are the prefix "sound ".
    std::vector<std::string> Sounds()
    {
        std::vector<std::string> out;
        for (const std::string& line : h.TakeLog())
            if (line.rfind("sound ", 0) == 0)
                out.push_back(line.substr(6));
        return out;
    }
    // Compares whole lines: "initial save" does not match "initial save refused", which the
    // delayed-save test relies on.
    static bool Has(const MenuLog& log, const std::string& line)
    {
        return std::find(log.begin(), log.end(), line) != log.end();
    }

    // Declared before the harness and the page, so it is destroyed after both of them.
    CStatsTranslator translator;
    CMenuHarness h;
    float now = 0.0f;
    Ptr<CCountingPage> page;

private:
    const IStringTranslator* m_previous = nullptr;
};

TEST_F(LevelCompletedPageTest, BuildsHiddenWithFinalTextsAndWaitsForTheMessageArea)
{
    // The message area reports busy twice, so the first two dispatches below leave the page hidden
    // and the third opens it.
    h.inLevel.busyAnswers = 2;
    Open(7);
    ASSERT_EQ(page->GetRows().Count(), 11u);
    EXPECT_FALSE(page->IsShown());
    for (const auto& row : page->GetRows())
        EXPECT_FALSE(row.m_valueLabel->IsVisible());
    // The hidden labels already hold the final texts.
    const char* finals[] = {"1:02:05", "4", "5 / 5", "2", "25%", "12", "3", "34%", "120.5", "40.0", "30 / 40"};
    // The script values behind these texts: 3725.9 s is 1 h 2 min 5 s, 7 secrets are capped at the
    // total of 5, the two-element array counts as 2, 50 of 200 XP is 25%, and 1 environment kill
    // of 3 is 33.3%, rounded up to 34%.
    for (uint32_t i = 0; i < 11; ++i)
        EXPECT_EQ(RowText(page->GetRows()[i]), finals[i]) << i;
    // "start" is retried each frame while the message area is busy.
    h.events.Dispatch();
    h.events.Dispatch();
    EXPECT_FALSE(page->IsShown());
    h.events.Dispatch();
    EXPECT_TRUE(page->IsShown());
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(LevelCompletedPageTest, CountsUpAPairASecondWithSoundsAndStopsAfterTheLastRow)
{
    Open(7);
    h.events.Dispatch();
    h.TakeLog();
    const uint32_t count = page->GetRows().Count();
    // -1 marks a row not yet seen; the loop then notes the time of the first frame in which its
    // label is visible.
    std::vector<float> shownAt(count, -1.0f);
    std::vector<std::string> sounds;
    // Eleven rows make six steps, at about 1 to 6 s, so 8 s leaves room for the last row to finish
    // counting.
    while (now < 8.0f)
    {
        RunFor(0.02f);
        for (uint32_t i = 0; i < count; ++i)
            if (shownAt[i] < 0.0f && page->GetRows()[i].m_valueLabel->IsVisible())
                shownAt[i] = now;
        for (const std::string& s : Sounds())
            sounds.push_back(s);
    }
    // Nothing in the first second; then the rows two by two, a second apart;
    // the odd last row alone.
    EXPECT_GE(shownAt[0], 1.0f - 0.001f);
    // Both rows of a pair must carry the very same time, as they appear in one frame. Between
    // pairs a few frames of 0.02 s are allowed for, hence the 0.1.
    for (uint32_t i = 0; i < count; ++i)
    {
        ASSERT_GE(shownAt[i], 0.0f) << i;
        if (i % 2 == 1)
        {
            EXPECT_FLOAT_EQ(shownAt[i], shownAt[i - 1]) << i;
        }
        else if (i > 0)
        {
            EXPECT_NEAR(shownAt[i] - shownAt[i - 2], 1.0f, 0.1f) << i;
        }
        EXPECT_EQ(RowText(page->GetRows()[i]), CMenuHarness::Narrow(page->GetRows()[i].m_shownText)) << i;
    }
    // With 11 rows the index ends at 12: steps of two run one past the odd count.
    EXPECT_EQ(page->GetStepIndex(), int32_t(count) + 1);
    // One "item-stats" as each row appears, and "select" only for text
    // changes after that.
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds[0], "gui/gui/sfx/item-stats 2d");
    // Eleven sounds, not six: the two rows of a pair are counted separately although they appear
    // together.
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "gui/gui/sfx/item-stats 2d"), int(count));
    EXPECT_GT(std::count(sounds.begin(), sounds.end(), "gui/gui/sfx/select 2d"), 0);
    // The two counts together make up the whole list, so no third sound was played.
    EXPECT_EQ(sounds.size(), size_t(std::count(sounds.begin(), sounds.end(), "gui/gui/sfx/item-stats 2d") +
                                    std::count(sounds.begin(), sounds.end(), "gui/gui/sfx/select 2d")));
    // The tick is not posted again once every row is shown.
    const int32_t ticks = page->ticks;
    // Two seconds are 100 frames, longer than the gap between two pairs, so a tick still posted
    // would raise the count.
    RunFor(2.0f);
    EXPECT_EQ(page->ticks, ticks);
}

TEST_F(LevelCompletedPageTest, ANarrowingTextKeepsTheLabelsWidth)
{
    Open(7);
    // A copy of the row: m_widest changes in the copy alone, but the label pointer is shared, so
    // the width set through it reaches the page's own label.
    CGameMenuLevelCompleted::CStatRow row = page->GetRows()[0];
    auto* label = dynamic_cast<CUIControlLabel*>(row.m_valueLabel.Get());
    ASSERT_NE(label, nullptr);
    row.KeepWidth(80.0f);
    row.KeepWidth(30.0f);
    EXPECT_FLOAT_EQ(row.m_widest, 80.0f);
    EXPECT_FLOAT_EQ(label->fixedTextWidth, 80.0f);
    row.KeepWidth(95.0f);
    EXPECT_FLOAT_EQ(label->fixedTextWidth, 95.0f);
}

// Cleared before its first frame, the page has placed none of its rows in
// its content yet: they are released all the same (a row's label would
// otherwise keep its grid, and the grid the label).
TEST_F(LevelCompletedPageTest, APageClearedBeforeItOpensReleasesItsRows)
{
    Open(7);
    ASSERT_NE(page->GetRows().Count(), 0u);
    // A pointer of the test's own, so the label can still be asked about after the page has let
    // its rows go.
    const Ptr<CUIItem> label(page->GetRows()[0].m_valueLabel.Get());
    // Asserted first, so that the missing parent below means "released" and not "never placed".
    ASSERT_TRUE(label->GetParent());
    page->Detach();
    EXPECT_TRUE(label->IsDetached());
    EXPECT_FALSE(label->GetParent());
}

TEST_F(LevelCompletedPageTest, ButtonsWaitForReadOnlyThenContinueFinishesAndCloses)
{
    Open(7);
    // Order: restart, return, continue; all disabled until "readonly".
    EXPECT_FALSE(ButtonEnabled(page->GetContinueButton()));
    EXPECT_FALSE(ButtonEnabled(page->GetRestartButton()));
    EXPECT_FALSE(ButtonEnabled(page->GetReturnButton()));
    EXPECT_FALSE(page->GetVideoButton());
    h.events.Dispatch();
    // Late enough for the buttons to be enabled, but well before the last row at about 6 s, so the
    // first press of Continue still finds the page counting.
    RunFor(2.6f);
    ASSERT_TRUE(ButtonEnabled(page->GetContinueButton()));
    EXPECT_TRUE(ButtonEnabled(page->GetRestartButton()));
    EXPECT_TRUE(ButtonEnabled(page->GetReturnButton()));
    EXPECT_TRUE(page->GetContinueButton()->IsFocused());
    // Escape never leaves.
    h.SetStack({"level_completed"});
    h.TakeLog();
    page->OnKey(ui_keys::kKeyEscape, true);
    EXPECT_FALSE(Has(h.TakeLog(), "Pop"));
    // Continue while counting: every row final, the page stays.
    Press(page->GetContinueButton());
    for (const auto& row : page->GetRows())
        EXPECT_TRUE(row.m_valueLabel->IsVisible());
    EXPECT_FALSE(page->IsDisabled());
    // Looks at the log without emptying it. The line is absent here, so when it is found after the
    // second press, that press wrote it.
    EXPECT_FALSE(Has(h.log, "AgentEvent 7 19 OnLevelStatisticsClosed"));
    Press(page->GetContinueButton());
    EXPECT_TRUE(Has(h.TakeLog(), "AgentEvent 7 19 OnLevelStatisticsClosed"));
    EXPECT_TRUE(page->IsDisabled());
    EXPECT_TRUE(CGameMenuManager::IsPendingDestroy(Ptr<CUIItem>(page.Get())));
}

TEST_F(LevelCompletedPageTest, FocusGoesToRestartOrReturnWithoutContinue)
{
    // Survival: restart, difficulty, return; no continue.
    h.SetUser("survival", "{ qm_Template = { CurrentWave = 6, SurvivalPoints = 1234.0 } }");
    Open(7);
    h.events.Dispatch();
    RunFor(2.6f);
    EXPECT_FALSE(page->GetContinueButton());
    EXPECT_TRUE(page->GetRestartButton()->IsFocused());
    // The destructor detaches just the page held last, so an earlier one has to be detached before
    // the pointer is replaced.
    page->Detach();
    // An entity whose level leads nowhere: only continue.
    h.SetUser("survival", "null");
    // The page finds this entry through GetById. Id 7 of the other tests is not in the table, so
    // the look-up gives null there and the usual buttons are built.
    h.Run("::entities[9] <- { qm_Template = { NextLevel = \"\" } };");
    page = new CCountingPage(*h.manager, 9);
    EXPECT_FALSE(page->GetRestartButton());
    EXPECT_FALSE(page->GetReturnButton());
    EXPECT_TRUE(page->GetContinueButton());
    page->Detach();
    // An entity that names a next level keeps every button.
    h.Run("::entities[10] <- { qm_Template = { NextLevel = \"level2\" } };");
    page = new CCountingPage(*h.manager, 10);
    EXPECT_TRUE(page->GetRestartButton());
    EXPECT_TRUE(page->GetReturnButton());
}

TEST_F(LevelCompletedPageTest, IngameStatisticsShowFinalValuesAtOnceWithoutButtons)
{
    // A return to the benchmark variant is left waiting here. The in-game page must neither take
    // it as its parameter nor use it up.
    h.manager->GetPagesState().levelCompletedReturn = -1;
    Open(CGameMenuLevelCompleted::kIngameStats);
    EXPECT_EQ(page->GetParameter(), CGameMenuLevelCompleted::kIngameStats);
    EXPECT_EQ(h.manager->GetPagesState().levelCompletedReturn, -1);
    EXPECT_TRUE(Has(h.TakeLog(), "RecalculateLevelStats true"));
    EXPECT_TRUE(page->IsShown());
    EXPECT_FALSE(page->GetContinueButton() || page->GetRestartButton() || page->GetReturnButton());
    for (const auto& row : page->GetRows())
        EXPECT_TRUE(row.m_valueLabel->IsVisible());
    // The level points are 0 in the running game.
    EXPECT_EQ(RowText(page->GetRows()[10]), "0 / 40");
    RunFor(3.0f);
    EXPECT_EQ(page->ticks, 0);
}

TEST_F(LevelCompletedPageTest, BenchmarkVariantShowsTheRatesAndComesBackFromTheVideoOptions)
{
    h.manager->SetBenchmark();
    h.loadHost.blocked = true;
    // The order of the arguments is not the order of the rows: the first value, 61.3, is shown in
    // the last row.
    h.manager->BenchmarkCompleted(61.3f, 30.5f, 99.0f);
    h.Settle();
    // The manager built this page itself, so it is not the counting page. The raw pointer holds no
    // reference; its last use comes before the Settle that follows the video button.
    auto* opened = dynamic_cast<CGameMenuLevelCompleted*>(h.manager->GetOpenPage());
    ASSERT_NE(opened, nullptr);
    page = nullptr;
    EXPECT_FALSE(h.manager->IsBenchmark());
    EXPECT_FALSE(h.loadHost.blocked);
    ASSERT_EQ(opened->GetRows().Count(), 3u);
    EXPECT_EQ(RowText(opened->GetRows()[0]), "30.5");
    EXPECT_EQ(RowText(opened->GetRows()[1]), "99.0");
    EXPECT_EQ(RowText(opened->GetRows()[2]), "61.3");
    RunFor(2.6f);
    EXPECT_TRUE(ButtonEnabled(opened->GetVideoButton()));
    // The video options and back: the benchmark variant again.
    opened->OnValueChanged(Ptr<CUIControl>(opened->GetVideoButton().Get()));
    EXPECT_EQ(h.manager->GetPagesState().levelCompletedReturn, -1);
    h.Settle();
    // Asked for with 0, the page takes the waiting -1 as its parameter and sets the state back to
    // 0, so the return works once.
    Ptr<CGameMenuLevelCompleted> back(new CGameMenuLevelCompleted(*h.manager, 0));
    EXPECT_EQ(back->GetParameter(), -1);
    EXPECT_TRUE(back->GetVideoButton());
    EXPECT_EQ(h.manager->GetPagesState().levelCompletedReturn, 0);
    // Restart sets the benchmark flag again.
    back->OnValueChanged(Ptr<CUIControl>(back->GetRestartButton().Get()));
    EXPECT_TRUE(h.manager->IsBenchmark());
    back->Detach();
}

TEST_F(LevelCompletedPageTest, ClearingTheStackDropsAReturnThatNeverCameBack)
{
    h.manager->GetPagesState().levelCompletedReturn = -1;
    // If the waiting -1 were kept, the page for 7 would take it and come up as the benchmark
    // variant.
    h.manager->LevelCompleted(7);
    EXPECT_EQ(h.manager->GetPagesState().levelCompletedReturn, 0);
    h.Settle();
    auto* opened = dynamic_cast<CGameMenuLevelCompleted*>(h.manager->GetOpenPage());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetParameter(), 7);
}

TEST_F(LevelCompletedPageTest, SurvivalSavesTheProfileAndRestartAppliesTheDifficulty)
{
    h.SetUser("survival", "{ qm_Template = { CurrentWave = 6, SurvivalPoints = 1234.0 } }");
    // Hero mode lies past the box's four entries.
    g_difficulty.SetInt(4);
    h.inLevel.pendingSave = true;
    Open(7);
    EXPECT_TRUE(Has(h.TakeLog(), "profile save"));
    // Survival shows 8 rows, with the wave and the points as the last two. The difficulty of 4 is
    // shown as the box's highest entry, "3".
    ASSERT_EQ(page->GetRows().Count(), 8u);
    EXPECT_EQ(RowText(page->GetRows()[6]), "6");
    EXPECT_EQ(RowText(page->GetRows()[7]), "1234");
    ASSERT_TRUE(page->GetDifficultyBox());
    EXPECT_EQ(AsU16(page->GetDifficultyBox()->GetValueText()), u"3");
    h.events.Dispatch();
    RunFor(2.6f);
    // No delayed save in a survival game.
    EXPECT_FALSE(Has(h.log, "initial save"));
    page->GetDifficultyBox()->SetValueFromText(UniString(u"1"));
    h.TakeLog();
    Press(page->GetRestartButton());
    // Taken once into a variable, because several checks need the same lines and a second TakeLog
    // would not give them again.
    const MenuLog log = h.TakeLog();
    EXPECT_TRUE(Has(log, "SetDifficulty 1"));
    EXPECT_EQ(g_difficulty.GetInt(), 1);
    EXPECT_TRUE(Has(log, "Clear true true"));
    EXPECT_EQ(h.manager->GetLoadingKind(), 5);
}

TEST_F(LevelCompletedPageTest, DelayedInitialSaveStopsTheGameOnlyWhenAccepted)
{
    struct SCase
    {
        bool pending;
        bool accepted;
        // Null means that neither the accepted nor the refused line may appear.
        const char* logged;
        bool fullStop;
        bool stillPending;
    };
    const SCase cases[] = {
        {true, true, "initial save", true, false},
        // A load in progress refuses: no stop, the request stays pending.
        {true, false, "initial save refused", false, true},
        {false, true, nullptr, false, false},
    };
    for (const SCase& c : cases)
    {
        h.inLevel.pendingSave = c.pending;
        h.inLevel.acceptSave = c.accepted;
        h.loadHost.fullStop = false;
        Open(7);
        h.events.Dispatch();
        h.TakeLog();
        RunFor(1.6f);
        const MenuLog log = h.TakeLog();
        if (c.logged != nullptr)
            EXPECT_TRUE(Has(log, c.logged)) << c.logged;
        else
            EXPECT_FALSE(Has(log, "initial save") || Has(log, "initial save refused"));
        EXPECT_EQ(h.loadHost.fullStop, c.fullStop);
        EXPECT_EQ(h.inLevel.pendingSave, c.stillPending);
        // The page is released and its deferred items destroyed before the next case opens one.
        // After the last case the pointer is null, so the destructor has nothing to detach.
        page->Detach();
        page = nullptr;
        h.forms->DestroyDeferredItems();
    }
}

} // namespace
