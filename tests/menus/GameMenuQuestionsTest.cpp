// The exit, return-to-main and restart questions: their texts and buttons,
// and what each answer does.

#include "support/menus/MenuHarness.h"

#include "filesystem/localisation/Localization.h"

#include "menus/GameMenu.h"
#include "ui/UIKeys.h"
#include "ui/controls/UIDialogContainer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using Log = std::vector<std::string>;

std::string ButtonText(CUIDialogQuestion& question, int32_t index)
{
    const Ptr<CUIControlButton>& button = question.GetButton(index);
    return button ? CMenuHarness::Narrow(button->GetValueText()) : std::string("-");
}

// The question a page name asks over a running game (stack "ingame" with
// its page open), and the texts it shows.
struct SQuestionRow
{
    const char* page;
    int32_t argument;
    // The world: a current area, the player dead.
    bool area;
    bool dead;
    int32_t id;
    const char* text;
    const char* first;
};

TEST(MenuQuestionsTest, EachQuestionHasItsIdTextAndButtons)
{
    const SQuestionRow rows[] = {
        {"exit", 0, true, false, 1, "UI_question_exit_unsaved", "UI_label_exit"},
        {"exit", 0, true, true, 1, "UI_question_exit", "UI_label_exit"},
        {"exit", 0, false, false, 1, "UI_question_exit", "UI_label_exit"},
        {"return_to_main", 0, true, false, 2, "UI_question_return_to_main_unsaved", "UI_label_yes"},
        {"return_to_main", 2, true, false, 201, "UI_question_return_to_main_survival", "UI_label_yes"},
        {"restart_level", 0, true, false, 3, "UI_question_restart_level", "UI_label_yes"},
    };
    for (const SQuestionRow& row : rows)
    {
        SCOPED_TRACE(std::string(row.page) + " " + std::to_string(row.argument));
        CMenuHarness h;
        h.Start();
        h.SetArea(true);
        ASSERT_TRUE(h.manager->ShowMenu(String("ingame"), 0));
        h.Settle();
        h.SetArea(row.area);
        h.SetUser("dead", row.dead ? "true" : "false");
        ASSERT_TRUE(h.manager->ShowMenu(String(row.page), row.argument));
        CUIDialogQuestion* question = h.TopQuestion();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->dialogId, row.id);
        EXPECT_NE(CMenuHarness::Narrow(question->GetDisplayedText()).find(row.text), std::string::npos);
        EXPECT_EQ(ButtonText(*question, 0), row.first);
        EXPECT_EQ(ButtonText(*question, 1), "UI_label_cancel");
        EXPECT_EQ(ButtonText(*question, 2), "-");
        EXPECT_STREQ(h.manager->GetFocusHint().GetText(), row.page);
        EXPECT_EQ(h.manager->GetRestartQuestion().Get() == question, row.id == 3);
        // Only the exit question's frame keeps the topmost order, however
        // the stack is renumbered.
        h.Settle();
        if (row.id == 1)
            EXPECT_EQ(question->GetFrameOrder(), -100000.0f);
        else
            EXPECT_GE(question->GetFrameOrder(), 0.0f);
    }
}

TEST(MenuQuestionsTest, ReturnToMainWithAnotherArgumentGoesStraightToTheMainMenu)
{
    CMenuHarness h(CMenuHarness::EAnswer::AtOnce);
    h.Start();
    h.SetArea(true);
    ASSERT_TRUE(h.manager->ShowMenu(String("ingame"), 0));
    h.Settle();
    h.TakeLog();
    ASSERT_TRUE(h.manager->ShowMenu(String("return_to_main"), 1));
    EXPECT_EQ(h.TopQuestion(), nullptr);
    const Log log = h.TakeLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "Push return_to_main 1");
    // "main" is asked for with 1 over the shown in-game page.
    EXPECT_STREQ(h.manager->GetRequestedPage().GetText(), "");
    h.Settle();
    EXPECT_STREQ(h.manager->GetOpenMenuName().GetText(), "main");
}

// Each question with each button, over a game (bottom "ingame") or the
// front end (bottom "main"): what is asked of the scripts and services, in
// order, and whether the focus goes back to the page.
struct SAnswerRow
{
    const char* page;
    int32_t argument;
    const char* bottom;
    int32_t button;
    Log log;
    bool focusRestored;
};

TEST(MenuQuestionsTest, EachAnswerDoesItsWork)
{
    const SAnswerRow rows[] = {
        {"exit", 0, "ingame", 0, {"UpdateProfile", "quit"}, false},
        {"exit", 0, "main", 0, {"quit"}, false},
        {"exit", 0, "ingame", 1, {"Pop"}, true},
        {"return_to_main", 0, "ingame", 0, {"UpdateProfile", "profile save"}, false},
        {"return_to_main", 2, "ingame", 0, {"SaveSurvivalScore", "UpdateProfile", "profile save"}, false},
        {"return_to_main", 0, "main", 0, {}, false},
        {"return_to_main", 0, "ingame", 1, {"Pop"}, true},
        {"return_to_main", 2, "ingame", 1, {"Pop"}, true},
        {"restart_level", 0, "ingame", 0,
         {"UpdateProfile", "profile save", "stop vibration", "Clear true true", "ClearQueuedEvents",
          "StartHideAnim true", "restart load", "pause 1"},
         false},
        {"restart_level", 0, "main", 0,
         {"stop vibration", "Clear true true", "ClearQueuedEvents", "StartHideAnim true", "restart load", "pause 1"}, false},
        {"restart_level", 0, "ingame", 1, {}, true},
    };
    for (const SAnswerRow& row : rows)
    {
        SCOPED_TRACE(std::string(row.page) + " " + std::to_string(row.argument) + " over " + row.bottom +
                     ", button " + std::to_string(row.button));
        CMenuHarness h(CMenuHarness::EAnswer::OnTick);
        h.Start();
        h.SetArea(true);
        ASSERT_TRUE(h.manager->ShowMenu(String(row.bottom), 0));
        h.Settle();
        ASSERT_TRUE(h.manager->ShowMenu(String(row.page), row.argument));
        ASSERT_NE(h.TopQuestion(), nullptr);
        h.TakeLog();
        h.Answer(row.button);
        Log log = h.TakeLog();
        // The way to "main" after a return answer: only its request is
        // looked at here.
        if (std::string(row.page) == "return_to_main" && row.button == 0)
        {
            ASSERT_FALSE(log.empty());
            EXPECT_TRUE(log.back() == "Push main 1" || log.back() == "StartHideAnim true") << log.back();
            while (!log.empty() && (log.back() == "Push main 1" || log.back() == "StartHideAnim true" ||
                                    log.back() == "ClearQueuedEvents"))
                log.pop_back();
        }
        EXPECT_EQ(log, row.log);
        // A cancelled question's page name comes back as the focus hint and
        // the page takes it (the row leading there gets the focus).
        if (row.focusRestored)
        {
            EXPECT_STREQ(h.manager->GetFocusHint().GetText(), row.page);
        }
        h.events.Dispatch();
        h.events.Dispatch();
        EXPECT_EQ(h.manager->GetFocusHint().IsEmpty(), row.focusRestored);
        EXPECT_EQ(h.manager->GetRestartQuestion().Get() != nullptr,
                  std::string(row.page) == "restart_level" && row.button != 0);
    }
}

TEST(MenuQuestionsTest, RestartWithAnArgumentRestartsWithoutAQuestion)
{
    CMenuHarness h;
    h.Start();
    h.SetArea(true);
    ASSERT_TRUE(h.manager->ShowMenu(String("ingame"), 0));
    h.Settle();
    h.TakeLog();
    ASSERT_TRUE(h.manager->ShowMenu(String("restart_level"), 1));
    EXPECT_EQ(h.TopQuestion(), nullptr);
    EXPECT_EQ(h.TakeLog(), (Log{"Push restart_level 1", "UpdateProfile", "profile save", "stop vibration",
                                "Clear true true", "ClearQueuedEvents", "StartHideAnim true", "restart load", "pause 1"}));
}

TEST(MenuQuestionsTest, TheFocusComesBackToTheRowOfTheCancelledQuestion)
{
    CMenuHarness h;
    h.Start();
    h.SetArea(true);
    ASSERT_TRUE(h.manager->ShowMenu(String("ingame"), 0));
    h.Settle();
    CGameMenu* page = h.OpenPage();
    ASSERT_NE(page, nullptr);
    page->SetFocus(false, false);
    ASSERT_TRUE(h.manager->ShowMenu(String("exit"), 0));
    h.Answer(1);
    // The answer posts the focus event to the page, which takes the hint.
    EXPECT_STREQ(h.manager->GetFocusHint().GetText(), "exit");
    h.events.Dispatch();
    EXPECT_TRUE(h.manager->GetFocusHint().IsEmpty());
}

TEST(MenuQuestionsTest, APendingMessageIsShownOnceOverTheNextPageOrQuestion)
{
    CMenuHarness h;
    h.Start();
    h.manager->SetPendingMessage(UniString("changes need a restart"));
    // No page opens: the message waits.
    h.Frame();
    EXPECT_FALSE(h.manager->GetPendingMessage().IsEmpty());
    ASSERT_TRUE(h.manager->ShowMenu(String("main"), 0));
    h.Settle();
    CUIDialogQuestion* box = h.TopQuestion();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->dialogId, -1);
    EXPECT_EQ(box->GetDialogObserver(), nullptr);
    EXPECT_NE(CMenuHarness::Narrow(box->GetDisplayedText()).find("changes need a restart"), std::string::npos);
    EXPECT_EQ(ButtonText(*box, 0), "UI_label_ok");
    EXPECT_EQ(ButtonText(*box, 1), "-");
    EXPECT_TRUE(h.manager->GetPendingMessage().IsEmpty());
    h.Answer(0);
    h.Settle();
    EXPECT_EQ(h.TopQuestion(), nullptr);

    // Over a question too.
    h.manager->SetPendingMessage(UniString("again"));
    ASSERT_TRUE(h.manager->ShowMenu(String("exit"), 0));
    CUIDialogQuestion* top = h.TopQuestion();
    ASSERT_NE(top, nullptr);
    EXPECT_NE(CMenuHarness::Narrow(top->GetDisplayedText()).find("again"), std::string::npos);
    EXPECT_EQ(h.forms->GetOpenDialogCount(), 2);
}

TEST(MenuQuestionsTest, ANoticeFromAKeyIsTranslatedWhenShown)
{
    CLocalization texts;
    CMenuHarness h{CMenuHarness::EAnswer::OnTick, nullptr, &texts};
    h.Start();
    // Given before the tables are read (at start-up), read when shown.
    h.manager->SetPendingNotice(String("UI_info_profile_damaged"), String("mara"));
    texts.SetString(String("UI_info_profile_damaged"), UniString(u"Lost %s."));
    ASSERT_TRUE(h.manager->ShowMenu(String("main"), 0));
    h.Settle();
    ASSERT_NE(h.TopQuestion(), nullptr);
    EXPECT_EQ(CMenuHarness::Narrow(h.TopQuestion()->GetDisplayedText()), "Lost mara.");
    EXPECT_TRUE(h.manager->GetPendingNoticeKey().IsEmpty());
}

// The player's Enter answers a question on whichever frame after its
// opening it comes, the very next one included: the first button has the
// focus from the start, and no frame of the opening eats a key.
TEST(MenuQuestionsTest, AnEnterRightAfterAQuestionOpensAnswersIt)
{
    for (const char* bottom : {"main", "ingame"})
        for (int frames : {0, 1, 2, 5})
        {
            SCOPED_TRACE(std::string(bottom) + ", Enter after " + std::to_string(frames) + " frames");
            CMenuHarness h;
            h.Start();
            h.SetArea(true);
            ASSERT_TRUE(h.manager->ShowMenu(String(bottom), 0));
            h.Settle();
            ASSERT_TRUE(h.manager->ShowMenu(String("exit"), 0));
            ASSERT_NE(h.TopQuestion(), nullptr);
            for (int i = 0; i < frames; ++i)
                h.Frame();
            h.TakeLog();
            h.PressKey(ui_keys::kKeyEnter);
            h.Settle();
            const Log log = h.TakeLog();
            EXPECT_NE(std::find(log.begin(), log.end(), "quit"), log.end()) << ::testing::PrintToString(log);
        }
}

} // namespace
