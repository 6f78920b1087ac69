// The main page: its rows, the profile it makes sure of (from the user's
// name or the prompt), the caption, the resume and load rows that follow a
// save count from a real job manager, queued messages, the external
// profile's states and a page released while its job is queued.

#include "support/menus/MenuHarness.h"

#include "MenuTestText.h"
#include "console/definitions/DebugVars.h"
#include "filesystem/localisation/Localization.h"
#include "console/definitions/UserInterfaceVars.h"
#include "menus/pages/GameMenuMain.h"
#include "ui/UIKeys.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlLineEdit.h"
#include "ui/controls/UIDialogContainer.h"
#include "ui/controls/UIDialogValue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include <algorithm>

namespace
{

using Log = std::vector<std::string>;

// Opens the "main" page through a harness and steps it with Settle, Frame and RunOneJob. The test
// bodies reach the saves, user service, jobs and events through h, so a case is set up by changing
// those members and then opening the page or running a frame.
class MainMenuPageTest : public ::testing::Test
{
protected:
    MainMenuPageTest()
    {
        // Each text differs from the others, so a test can tell from the displayed words alone
        // which key was used. The %s in the creation error is where the typed name goes.
        const std::pair<const char*, const char16_t*> table[] = {
            {"UI_profile_allowed_chars", u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"},
            {"UI_prefix_profile", u"Profile: "},
            {"UI_label_no_profile", u"No profile"},
            {"UI_info_profile_create_error", u"Cannot make %s"},
            {"UI_info_continue", u"Continue"},
            {"UI_label_steam_retriving_data", u"Reading"},
            {"UI_label_steam_error", u"Service failed"},
            {"UI_label_profile_create", u"New profile"},
        };
        for (const auto& [key, text] : table)
            texts.SetString(String(key), UniString(text));
        // Every dispatch sees a second more: a delayed event is due at the
        // next one.
        h.events.SetClock([seconds = std::make_shared<std::atomic<int32_t>>(0)] { return float(++*seconds); });
        // Start comes last, so whatever it does already finds the texts and the clock in place.
        h.Start();
    }
    // The variable is global and outlives the fixture. Without this reset a test that left it at
    // "1" would add a row to the page of the next test.
    ~MainMenuPageTest() override { d_enable_cheats_menu.SetString(String("0")); }

    // Gives null when the page left open is of another class, which is why callers assert the
    // result before using it.
    CGameMenuMain* Open()
    {
        h.manager->ShowMenu(String("main"), 0);
        h.Settle();
        return dynamic_cast<CGameMenuMain*>(h.OpenPage());
    }
    std::u16string Caption(CGameMenuMain& page) { return AsU16(page.GetCaption()); }
    // Looks at the top window only. Null means that no value dialog is in front, not that none
    // exists further down.
    CUIDialogValue* Prompt() { return dynamic_cast<CUIDialogValue*>(h.forms->GetTopWindow().Get()); }
    // An empty result stands both for no question on top and for a question without text.
    std::u16string TopText()
    {
        CUIDialogQuestion* question = h.TopQuestion();
        return question ? AsU16(question->GetDisplayedText()) : u"";
    }
    // The item is used unchecked, so the row must exist; callers pass the page's own GetResumeRow
    // or GetLoadRow.
    bool Disabled(CGameMenuMain& page, int32_t row) { return page.FindItem(row)->m_disabled; }

    // Declared before h, which is given its address. Members are destroyed in reverse order, so
    // the table outlives the harness.
    CLocalization texts;
    CMenuHarness h{CMenuHarness::EAnswer::OnTick, nullptr, &texts};
};

// The comparison covers order as well as content: the cheats row comes just before "exit", and the
// fifth row has an empty target in both cases.
TEST_F(MainMenuPageTest, RowsWithAndWithoutTheCheatsPage)
{
    struct SCase
    {
        const char* cheats;
        std::vector<std::string> targets;
    };
    const SCase cases[] = {
        {"0", {"new_game", "resume_game", "load_game", "profile", "", "exit"}},
        {"1", {"new_game", "resume_game", "load_game", "profile", "", "cheats", "exit"}},
    };
    for (const SCase& row : cases)
    {
        // Set before Open, because the rows are read from a page opened afresh for each case.
        d_enable_cheats_menu.SetString(String(row.cheats));
        CGameMenuMain* page = Open();
        ASSERT_NE(page, nullptr);
        std::vector<std::string> targets;
        for (uint32_t i = 0; i < page->GetItemCount(); ++i)
            targets.push_back(page->FindItem(int32_t(i))->m_target.GetText());
        EXPECT_EQ(targets, row.targets) << row.cheats;
        h.manager->PopMenu();
        h.Settle();
    }
}

// Goes through three states of the saves, as normal and damaged counts: 0 and 0 leaves both rows
// disabled, 1 and 0 enables both, 0 and 1 enables the load row alone.
TEST_F(MainMenuPageTest, ResumeAndLoadFollowTheCountOfARealJob)
{
    CGameMenuMain* page = Open();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(Disabled(*page, page->GetResumeRow()));
    EXPECT_TRUE(Disabled(*page, page->GetLoadRow()));
    // The job counts no save: both stay disabled.
    h.jobs.RunOneJob();
    h.Frame();
    EXPECT_TRUE(Disabled(*page, page->GetResumeRow()));
    // A save made later: the next refresh enables both and lists again.
    h.saves.normalSaves = 1;
    // Set while the page is already open, so the caption expected below, "Profile: " and this
    // name, shows that the caption is made again without reopening the page.
    h.userService.userName = UniString("Player");
    h.events.Post(String("refresh_resume_load"), nullptr);
    // Emptied between Post and Frame, so the single entry expected below comes from the frame that
    // handles the event.
    h.TakeLog();
    h.Frame();
    EXPECT_FALSE(Disabled(*page, page->GetResumeRow()));
    EXPECT_FALSE(Disabled(*page, page->GetLoadRow()));
    EXPECT_EQ(h.TakeLog(), (Log{"count listed saves"}));
    EXPECT_EQ(Caption(*page), u"Profile: Player");
    // Only a damaged save left: the load page shows it (and why), but
    // there is nothing to resume.
    h.saves.normalSaves = 0;
    h.saves.damagedSaves = 1;
    h.events.Post(String("refresh_resume_load_no_force"), nullptr);
    h.Frame();
    EXPECT_TRUE(Disabled(*page, page->GetResumeRow()));
    EXPECT_FALSE(Disabled(*page, page->GetLoadRow()));
}

// Only the characters of UI_profile_allowed_chars survive, and at most 16 of them. "Jan Smith!"
// loses its blank and "!" and becomes JanSmith; the 19 letters A to S are cut after P. "!!!"
// leaves nothing, so a creation with an empty name is tried, fails and leads to the prompt. An
// empty user name goes to the prompt with no creation tried.
TEST_F(MainMenuPageTest, AProfileIsMadeFromTheUsersNameOrAskedFor)
{
    struct SCase
    {
        const char16_t* user;
        bool created;
        Log log;
        bool prompt;
    };
    const SCase cases[] = {
        {u"Jan Smith!", true, {"create profile JanSmith", "activate profile JanSmith"}, false},
        {u"ABCDEFGHIJKLMNOPQRS", true, {"create profile ABCDEFGHIJKLMNOP", "activate profile ABCDEFGHIJKLMNOP"}, false},
        {u"!!!", false, {"create profile "}, true},
        {u"", true, {}, true},
    };
    for (const SCase& row : cases)
    {
        // Emptied in each round, since an earlier case may have activated a profile and the page
        // would then have nothing to make.
        h.saves.activeProfile = String();
        h.saves.createSucceeds = row.created;
        h.userService.userName = UniString(row.user);
        h.TakeLog();
        CGameMenuMain* page = Open();
        ASSERT_NE(page, nullptr);
        Log log = h.TakeLog();
        // Other entries may be logged while the page opens. Calling rfind with position 0 tests
        // for a prefix, so just the lines starting with "create" or "activate" stay, in their
        // order.
        log.erase(std::remove_if(log.begin(), log.end(),
                                 [](const std::string& line) { return line.rfind("create", 0) != 0 && line.rfind("activate", 0) != 0; }),
                  log.end());
        EXPECT_EQ(log, row.log);
        EXPECT_EQ(Prompt() != nullptr, row.prompt);
        EXPECT_EQ(Caption(*page).rfind(row.prompt ? u"No profile" : u"Profile: ", 0), 0u);
        // Taken away before the page is popped, so that the next round's Prompt() cannot find this
        // round's dialog.
        if (CUIDialogValue* prompt = Prompt())
            prompt->Detach();
        h.manager->PopMenu();
        h.Settle();
    }
}

// Follows the prompt through refused keys, a failed creation and a second try that succeeds.
TEST_F(MainMenuPageTest, ThePromptTakesOnlyAName)
{
    h.saves.activeProfile = String();
    CGameMenuMain* page = Open();
    ASSERT_NE(page, nullptr);
    CUIDialogValue* prompt = Prompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(AsU16(prompt->GetCaption()), u"New profile") << "its caption bar names what it makes";
    EXPECT_TRUE(prompt->GetOkButton()->IsDisabled()) << "OK only with text";
    EXPECT_TRUE(prompt->GetCancelButton()->IsDisabled());
    // With Cancel disabled, these keys would be the other ways out. The same pointer on top after
    // a frame shows that neither closed the prompt.
    prompt->OnKey(ui_keys::kKeyEscape, true);
    prompt->OnKey(ui_keys::kKeyPadBack, true);
    h.Frame();
    EXPECT_EQ(Prompt(), prompt) << "Escape and the pad's back leave it open";

    auto* edit = dynamic_cast<CUIControlLineEdit*>(prompt->GetValueControl().Get());
    ASSERT_NE(edit, nullptr);
    // Typed one character at a time. The "-" is not in UI_profile_allowed_chars, so "Ab-1" ends as
    // "Ab1".
    for (char16_t c : std::u16string(u"Ab-1"))
        edit->OnChar(c);
    EXPECT_EQ(AsU16(edit->GetValueText()), u"Ab1") << "only the allowed characters";
    // The dialog weighs OK as it is drawn.
    prompt->Render(Vec2(), Vec2(), Vec4());
    EXPECT_FALSE(prompt->GetOkButton()->IsDisabled());

    // A failed creation: the error box, then the prompt again.
    h.saves.createSucceeds = false;
    h.TakeLog();
    prompt->GetOkButton()->Press();
    h.Frame();
    // The name goes to the saves in lower case, while the error box shows it as the edit holds it.
    // No "activate" entry may follow a creation that failed.
    EXPECT_EQ(h.TakeLog(), (Log{"create profile ab1"}));
    EXPECT_EQ(TopText(), u"Cannot make Ab1");
    h.Answer(0);
    h.Frame();
    // Fetched again, as is the edit below, because the prompt that comes back after the error box
    // need not be the same object.
    prompt = Prompt();
    ASSERT_NE(prompt, nullptr);

    // The name of a profile whose data was damaged: made again, it has the
    // saves its folder kept, and the rows follow them.
    h.saves.createSucceeds = true;
    h.saves.normalSaves = 1;
    // Still disabled although the count is already 1: changing the saves alone does not reach the
    // rows, so enabling them below is the work of the new profile.
    EXPECT_TRUE(Disabled(*page, page->GetResumeRow()));
    edit = dynamic_cast<CUIControlLineEdit*>(prompt->GetValueControl().Get());
    for (char16_t c : std::u16string(u"Zed"))
        edit->OnChar(c);
    prompt->GetOkButton()->Press();
    h.Frame();
    EXPECT_EQ(h.TakeLog(), (Log{"create profile zed", "activate profile zed"}));
    EXPECT_EQ(Prompt(), nullptr);
    // One name in three forms: typed as "Zed", created as "zed" and shown in the caption as "ZED".
    EXPECT_EQ(Caption(*page), u"Profile: ZED");
    EXPECT_FALSE(page->IsDisabled());
    // Enabled within the one frame after the press; this test never calls RunOneJob.
    EXPECT_FALSE(Disabled(*page, page->GetResumeRow()));
    EXPECT_FALSE(Disabled(*page, page->GetLoadRow()));
}

// The name as the profiles page's prompt shows it too: capitalised, or in
// capitals while the UI's texts are.
TEST_F(MainMenuPageTest, ThePromptShowsTheNameCapitalisedOrInCapitals)
{
    // The setting "0" must give the capitalised mode and "1" the upper-case mode.
    const std::pair<const char*, int32_t> modes[] = {{"0", CUIControlLineEdit::CASE_CAPITALISED},
                                                     {"1", CUIControlLineEdit::CASE_UPPER}};
    for (const auto& [upper, mode] : modes)
    {
        SCOPED_TRACE(std::string("ui_font_always_upper ") + upper);
        ui_font_always_upper.SetString(String(upper));
        h.saves.activeProfile = String();
        Open();
        CUIDialogValue* prompt = Prompt();
        ASSERT_NE(prompt, nullptr);
        auto* edit = dynamic_cast<CUIControlLineEdit*>(prompt->GetValueControl().Get());
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->caseMode, mode);
        prompt->Detach();
        h.manager->PopMenu();
        h.Settle();
    }
    // The variable is global and the loop leaves it at "1", so the default is put back for later
    // tests.
    ui_font_always_upper.SetString(ui_font_always_upper.GetDefault());
}

// Message 1 brings up the "Continue" question and message 2 shows nothing, yet both are used up:
// the queue reads -1 once the page has opened.
TEST_F(MainMenuPageTest, AQueuedMessageShowsOnceAndOnlyMessageOne)
{
    for (int32_t message : {1, 2})
    {
        h.manager->QueueMainMenuMessage(message);
        CGameMenuMain* page = Open();
        ASSERT_NE(page, nullptr);
        // Disabled until the message was due (the dispatch after the page).
        EXPECT_FALSE(page->IsDisabled());
        EXPECT_EQ(TopText(), message == 1 ? u"Continue" : u"") << message;
        EXPECT_EQ(h.manager->GetQueuedMainMenuMessage(), -1);
        // Message 2 opens no question, so there is an answer to give for message 1 alone.
        if (h.TopQuestion())
            h.Answer(0);
        h.manager->PopMenu();
        h.Settle();
    }
}

// State 1 keeps the page disabled behind the "Reading" box. State 3 puts the error in its place
// and enables the page again, so a failed service does not lock the player out.
TEST_F(MainMenuPageTest, TheExternalProfileIsWaitedForBehindABox)
{
    h.userService.statsService = true;
    h.userService.achievementsState = 1;
    CGameMenuMain* page = Open();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->IsDisabled());
    h.Frame();
    h.Frame();
    EXPECT_EQ(TopText(), u"Reading");
    // Still being read: one box only.
    const uint32_t windows = h.forms->GetWindowCount();
    h.Frame();
    // A page that put up a new box in every frame while it waits would raise this count.
    EXPECT_EQ(h.forms->GetWindowCount(), windows);
    h.userService.achievementsState = 3;
    h.Frame();
    // Clears the items whose destruction was put off before the top window is looked at.
    h.forms->DestroyDeferredItems();
    EXPECT_EQ(TopText(), u"Service failed");
    EXPECT_FALSE(page->IsDisabled());
}

// The count job must outlive the page that queued it. Leaving for "new_game" before the job has
// run raises the retained count by one, and it drops back only after the job has run and
// ReleaseFinishedJobs is called.
TEST_F(MainMenuPageTest, APageReleasedWhileItsJobIsQueuedFreesNothingInUse)
{
    // The count belongs to the class, not to a page. Finished jobs are released first and the rest
    // become the base value, so jobs of earlier tests do not disturb the comparison.
    CGameMenuMain::ReleaseFinishedJobs();
    const int32_t held = CGameMenuMain::GetRetainedJobCount();
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(h.manager->ShowMenu(String("new_game"), 0));
    h.Settle();
    EXPECT_EQ(dynamic_cast<CGameMenuMain*>(h.OpenPage()), nullptr);
    EXPECT_EQ(CGameMenuMain::GetRetainedJobCount(), held + 1);
    // The job runs after its page went (ASan watches the job object).
    h.jobs.RunOneJob();
    h.Frame();
    CGameMenuMain::ReleaseFinishedJobs();
    EXPECT_EQ(CGameMenuMain::GetRetainedJobCount(), held);
}

} // namespace

// The focus hint names the page the player comes back from and has to be set before Open.
TEST_F(MainMenuPageTest, BackFromTheOptionsOrExtrasPageFocusesItsButton)
{
    // With a usable name for a profile, no prompt needs to open in front of the page.
    h.userService.userName = UniString("Player");
    for (const char* page : {"options", "extras"})
    {
        h.manager->SetFocusHint(String(page));
        CGameMenuMain* main = Open();
        ASSERT_NE(main, nullptr);
        const Ptr<CUIControlButton>& button =
            std::string(page) == "options" ? main->GetOptionsButton() : main->GetExtrasButton();
        EXPECT_TRUE(button->IsFocused()) << page;
        // Checks the page's own record of the focus besides the button's state, since the two
        // could disagree.
        EXPECT_EQ(main->GetFocusedItem().Get(), button.Get()) << page;
        h.manager->PopMenu();
        h.Settle();
    }
}

TEST_F(MainMenuPageTest, ASaveThatEndsBehindThePageEnablesResumeAndLoad)
{
    // The level end's save still runs when the main page is built, and its
    // count job finds nothing yet.
    CGameMenuMain* page = Open();
    ASSERT_NE(page, nullptr);
    // The page gets a frame with the save running, so that the later change to false is one it can
    // notice.
    h.saves.saving = true;
    h.Frame();
    h.jobs.RunOneJob();
    h.Frame();
    EXPECT_TRUE(Disabled(*page, page->GetResumeRow()));
    // The save is counted before saving ends, so a page that reacts to the end finds it there.
    h.saves.normalSaves = 1;
    h.saves.saving = false;
    // No refresh event is posted and no second job is run: the end of the save alone must lead to
    // the new count.
    h.Frame();
    h.Frame();
    EXPECT_FALSE(Disabled(*page, page->GetResumeRow()));
    EXPECT_FALSE(Disabled(*page, page->GetLoadRow()));
}

// An empty active profile and a pending message both call for a dialog at once. The message has to
// be in front first, and the prompt follows when it is answered.
TEST_F(MainMenuPageTest, ThePromptWaitsForAMessageShownOverThePage)
{
    h.saves.activeProfile = String();
    h.manager->SetPendingMessage(UniString("The profile was lost."));
    CGameMenuMain* page = Open();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(h.TopQuestion(), nullptr);
    EXPECT_EQ(Prompt(), nullptr) << "the message first";
    h.Answer(0);
    h.Settle();
    EXPECT_NE(Prompt(), nullptr) << "then the name";
}
