// The profiles page over profiles on disk: the sorted list, creation through
// the name dialog with its checked input, deletion, activation and its
// failure, the pad keys and the wait for an external profile's service data.

#include "support/menus/PageServices.h"

#include "menus/pages/GameMenuChangeProfile.h"
#include "menus/pages/ServiceWait.h"
#include "ui/UIFormsManager.h"
#include "console/CVar.h"
#include "console/CVarRegistry.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlListBox.h"
#include "ui/controls/UIControlLineEdit.h"
#include "ui/controls/UIDialogContainer.h"
#include "ui/controls/UIDialogValue.h"
#include "save/ZipFixtures.h"

#include <gtest/gtest.h>

namespace
{

// PadKeys shows what the page does with these codes: A activates the selected row, Y asks before
// deleting it, X opens a dialog and B leaves the page.
constexpr int32_t kPadA = 182;
constexpr int32_t kPadB = 183;
constexpr int32_t kPadY = 184;
constexpr int32_t kPadX = 185;

// The tests drive the page through RunAction, OnKey or its dialogs, let frames pass, and then
// compare three places that must agree: the list on the page, the active profile in the save
// system and the folders below s.Profiles().
class ProfilesPage : public ::testing::Test
{
protected:
    ProfilesPage() : s(true) {}

    // Profiles made on disk before the page opens; the first named active.
    void Make(std::initializer_list<const char*> names, const char* active)
    {
        // The second argument of CreateProfile is false for a local profile and true for an
        // external one.
        for (const char* name : names)
            ASSERT_TRUE(s.saves->CreateProfile(String(name), false));
        // Null leaves no profile active. Otherwise the name has to be among those just made, in
        // its stored lower-case form.
        if (active != nullptr)
        {
            ASSERT_TRUE(s.saves->ActivateProfile(String(active), false, true));
        }
    }
    CGameMenuChangeProfile* Open() { return s.Open<CGameMenuChangeProfile>("profile_change"); }

    // Each row reads "stored name=shown text", for example "alpha=ALPHA".
    std::vector<std::string> Rows(CGameMenuChangeProfile& page)
    {
        std::vector<std::string> rows;
        const TUIValueLabels& items = page.GetProfileList()->GetItems();
        for (uint32_t i = 0; i < items.Count(); ++i)
            rows.push_back(CMenuHarness::Narrow(items[i].first) + "=" + CMenuHarness::Narrow(items[i].second));
        return rows;
    }
    // The value of the list is the stored name, not the capitals shown, so it compares directly
    // with the active profile's name.
    std::string Selected(CGameMenuChangeProfile& page)
    {
        return page.GetProfileList()->GetValueString().GetText();
    }
    // Null when nothing is open or when another kind of window, such as a message, lies on top of
    // the name dialog.
    CUIDialogValue* NameDialog() { return dynamic_cast<CUIDialogValue*>(s.h.forms->GetTopWindow().Get()); }
    CUIControlLineEdit* NameEdit()
    {
        CUIDialogValue* dialog = NameDialog();
        return dialog ? dynamic_cast<CUIControlLineEdit*>(dialog->GetValueControl().Get()) : nullptr;
    }
    // The edit is looked up again for each character, so the name dialog must be on top for the
    // whole text.
    void Type(const char* text)
    {
        for (const char* c = text; *c; ++c)
            NameEdit()->OnChar(*c);
    }
    void Key(int32_t key)
    {
        s.h.forms->GetTopWindow()->OnKey(key, true);
        s.h.forms->GetTopWindow() ? (void)s.h.forms->GetTopWindow()->OnKey(key, false) : (void)0;
    }
    bool Exists(const char* name) { return std::filesystem::exists(s.Profiles() / name); }

    CPageServices s;
};

TEST_F(ProfilesPage, ListsProfilesSortedInCapitalsWithTheActiveOneSelected)
{
    // The names are created out of order and one with a capital, so both the sorting and the
    // lower-case stored form show in the rows.
    Make({"charlie", "alpha", "Bravo"}, "bravo");
    CGameMenuChangeProfile* page = Open();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Rows(*page), (std::vector<std::string>{"alpha=ALPHA", "bravo=BRAVO", "charlie=CHARLIE"}));
    EXPECT_EQ(Selected(*page), "bravo");
    // The active profile can be neither activated again nor deleted, so both buttons are off while
    // its row is selected. Another row turns them on.
    EXPECT_TRUE(page->GetSetActiveButton()->IsDisabled());
    EXPECT_TRUE(page->GetDeleteButton()->IsDisabled());
    page->GetProfileList()->SetValue(UniString(u"alpha"));
    EXPECT_FALSE(page->GetSetActiveButton()->IsDisabled());
    EXPECT_FALSE(page->GetDeleteButton()->IsDisabled());
}

TEST_F(ProfilesPage, CreatingTypesANameMakesTheFolderAndSelectsTheNewRow)
{
    // The two names lie on either side of "ranger", so the new row has to be sorted in between and
    // not just added at the end.
    Make({"hunter", "zulu"}, "hunter");
    CGameMenuChangeProfile* page = Open();
    page->RunAction(CGameMenuChangeProfile::ACTION_CREATE);
    ASSERT_NE(NameEdit(), nullptr);
    Type("Ranger");
    NameDialog()->EndDialog(CUIDialogValue::RESULT_OK);
    s.Frame();
    // "Ranger" was typed, but the folder carries the stored lower-case form, with the profile file
    // already written.
    EXPECT_TRUE(std::filesystem::exists(s.Profiles() / "ranger" / "profile.bin"));
    EXPECT_EQ(Rows(*page), (std::vector<std::string>{"hunter=HUNTER", "ranger=RANGER", "zulu=ZULU"}));
    EXPECT_EQ(Selected(*page), "ranger");
    // Creating also activates: hunter was the active profile until now.
    EXPECT_EQ(std::string(s.saves->GetActiveProfileName().GetText()), "ranger");
    EXPECT_FALSE(s.saves->IsExternalProfile(String("ranger")));
    EXPECT_EQ(page->GetNameDialog(), nullptr);
}

// The account texts follow a read-only variable: a definition of its own
// that starts at the value under test stands in for the program's while it
// lives.
class CAccountVariable
{
public:
    explicit CAccountVariable(const char* value)
        : m_shipped(FindCVar(String("s_use_steam"))),
          m_variable(String("s_use_steam"), String(value), CVF_READONLY)
    {
    }
    // The body runs before the members are destroyed, so the earlier variable is back in the
    // registry before m_variable goes. Null means there was none to put back.
    ~CAccountVariable()
    {
        if (m_shipped != nullptr)
            CVarRegistry::Global().Insert(m_shipped);
    }

private:
    // Must stay declared before m_variable. Members are initialised in this order, and the lookup
    // has to find the program's variable before the one of the same name is made.
    CVar* m_shipped;
    CVar m_variable;
};

TEST_F(ProfilesPage, RowsCarryTheirAccountKindOnlyWhileTheAccountSideIsOn)
{
    ASSERT_TRUE(s.saves->CreateProfile(String("hunter"), false));
    ASSERT_TRUE(s.saves->CreateProfile(String("remote"), true));
    ASSERT_TRUE(s.saves->ActivateProfile(String("hunter"), false, true));
    s.localization.SetString(String("UI_profile_info_local"), UniString("local"));
    s.localization.SetString(String("UI_profile_info_steam"), UniString("online"));
    struct SCase
    {
        const char* useSteam;
        const char* local;
        const char* external;
    };
    // With "0" no row has a note. With "1" and "2" each row shows the text of its kind.
    for (const SCase& c : {SCase{"0", "", ""}, SCase{"1", "local", "online"}, SCase{"2", "local", "online"}})
    {
        SCOPED_TRACE(c.useSteam);
        // Lives for one round only. It is made before the page opens and goes after the page has
        // been closed at the end of the round.
        const CAccountVariable account(c.useSteam);
        CGameMenuChangeProfile* page = Open();
        ASSERT_NE(page, nullptr);
        CUIControlListBox& list = *page->GetProfileList();
        EXPECT_EQ(CMenuHarness::Narrow(list.GetItemNote(UniString("hunter"))), c.local);
        EXPECT_EQ(CMenuHarness::Narrow(list.GetItemNote(UniString("remote"))), c.external);
        // Closing the page makes the next round build a new list under the next value.
        s.h.manager->CloseMenu(true, false);
        s.h.Settle();
    }
}

TEST_F(ProfilesPage, AnExistingNameKeepsTheDialogAndSaysSoInCapitals)
{
    Make({"hunter"}, "hunter");
    CGameMenuChangeProfile* page = Open();
    page->RunAction(CGameMenuChangeProfile::ACTION_CREATE);
    // Typed with a capital while the stored name is "hunter": names are compared in their stored
    // form, so this counts as taken.
    Type("Hunter");
    // Kept here because the message about the existing name will lie on top, where NameDialog() no
    // longer finds the dialog, and because it is looked at again after the page has gone.
    Ptr<CUIWindow> dialog(NameDialog());
    NameDialog()->EndDialog(CUIDialogValue::RESULT_OK);
    s.Frame();
    EXPECT_EQ(s.TopText(), "HUNTER exists");
    EXPECT_FALSE(dialog->IsDetached());
    EXPECT_EQ(page->GetNameDialog().Get(), dialog.Get());
    // Still open when the page goes: it answers no one.
    auto* value = dynamic_cast<CUIDialogValue*>(dialog.Get());
    page->Detach();
    EXPECT_TRUE(dialog->IsDetached());
    // Without an observer, a later end of this dialog cannot call back into the detached page.
    EXPECT_EQ(value->GetDialogObserver(), nullptr);
}

TEST_F(ProfilesPage, TheNameDialogTakesOnlyAllowedCharactersUpToSixteen)
{
    Make({"hunter"}, "hunter");
    Open()->RunAction(CGameMenuChangeProfile::ACTION_CREATE);
    CUIControlLineEdit* edit = NameEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(NameDialog()->GetOkButton()->IsDisabled()) << "empty";
    // The key goes to the dialog itself and so does not pass through the disabled OK button. Enter
    // needs the same check for an empty name.
    NameDialog()->OnKey(13, true);
    s.Frame();
    ASSERT_EQ(NameEdit(), edit) << "Enter does not take an empty name";
    // The slash, the two dots and the backslash are refused one by one while the letters around
    // them are kept, so a typed name cannot form a path.
    Type("ab/..\\c");
    EXPECT_EQ(CMenuHarness::Narrow(edit->GetEditText()), "abc");
    // Three characters are already there and twenty more are typed. Only thirteen fit, d to p,
    // which makes sixteen; the rest are dropped.
    Type("defghijklmnopqrstuvw");
    EXPECT_EQ(CMenuHarness::Narrow(edit->GetEditText()), "abcdefghijklmnop");
    NameDialog()->OnKey(13, true);
    s.Frame();
    EXPECT_TRUE(Exists("abcdefghijklmnop"));
}

TEST_F(ProfilesPage, TheDefaultNameIsTheStoredFormOfTheUserNameUnlessTaken)
{
    Make({"hunter"}, "hunter");
    CGameMenuChangeProfile* page = Open();
    // The offer keeps the case of the user name but is checked in stored form, so HUNTER and
    // hunter both collide with the existing profile. Characters outside the allowed set drop out:
    // "a\b/c:d" gives "abcd", and ".." leaves nothing. Twenty letters are cut to sixteen.
    const struct
    {
        const char16_t* user;
        const char* offered;
    } cases[] = {
        {u"Ranger", "Ranger"}, {u"HUNTER", ""},     {u"hunter", ""},   {u"..", ""},
        {u"../../etc", "etc"}, {u"a\\b/c:d", "abcd"}, {u"x\u00e9y", "xy"},
        {u"abcdefghijklmnopqrst", "abcdefghijklmnop"},
    };
    for (const auto& c : cases)
    {
        // Set before the action, because the offer is worked out when the dialog is made.
        s.users.userName = UniString(c.user);
        page->RunAction(CGameMenuChangeProfile::ACTION_CREATE);
        ASSERT_NE(NameEdit(), nullptr);
        EXPECT_EQ(CMenuHarness::Narrow(NameEdit()->GetEditText()), c.offered) << CMenuHarness::Narrow(UniString(c.user));
        // Cancelling is possible here because hunter is active. It clears the way for the next
        // round's dialog.
        NameDialog()->EndDialog(CUIDialogValue::RESULT_CANCEL);
        s.Frame();
    }
    // No allowed set at all: nothing is offered.
    s.localization.SetString(String("UI_profile_allowed_chars"), UniString());
    s.users.userName = UniString(u"..");
    page->RunAction(CGameMenuChangeProfile::ACTION_CREATE);
    EXPECT_EQ(CMenuHarness::Narrow(NameEdit()->GetEditText()), "");
}

TEST_F(ProfilesPage, WithoutAnActiveProfileTheNameDialogCannotBeCancelled)
{
    CGameMenuChangeProfile* page = Open();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Rows(*page).size(), 0u);
    s.users.userName = UniString(u"Ranger");
    page->RunAction(CGameMenuChangeProfile::ACTION_CREATE);
    CUIDialogValue* dialog = NameDialog();
    ASSERT_NE(dialog, nullptr);
    // Some profile has to be active, so with none the player cannot back out. The loop below
    // checks that Escape (27) and pad B find no way round the disabled button.
    EXPECT_TRUE(dialog->GetCancelButton()->IsDisabled());
    for (int32_t key : {27, kPadB})
    {
        dialog->OnKey(key, true);
        s.Frame();
        EXPECT_EQ(NameDialog(), dialog);
    }
}

// The name as the main page's first-run prompt shows it too: capitalised,
// or in capitals while the UI's texts are.
TEST_F(ProfilesPage, TheNameDialogShowsTheNameCapitalisedOrInCapitals)
{
    Make({"hunter"}, "hunter");
    CGameMenuChangeProfile* page = Open();
    ASSERT_NE(page, nullptr);
    CVar* upper = FindCVar(String("ui_font_always_upper"));
    ASSERT_NE(upper, nullptr);
    const std::pair<const char*, int32_t> modes[] = {{"0", CUIControlLineEdit::CASE_CAPITALISED},
                                                     {"1", CUIControlLineEdit::CASE_UPPER}};
    for (const auto& [value, mode] : modes)
    {
        SCOPED_TRACE(std::string("ui_font_always_upper ") + value);
        // Set before the action, since the edit gets its case mode when the dialog is created.
        upper->SetString(String(value));
        page->RunAction(CGameMenuChangeProfile::ACTION_CREATE);
        ASSERT_NE(NameEdit(), nullptr);
        EXPECT_EQ(NameEdit()->caseMode, mode);
    }
    // The variable belongs to the whole program and outlives this test, so it goes back to its
    // default for the tests that follow.
    upper->SetString(upper->GetDefault());
}

TEST_F(ProfilesPage, DeletingRemovesTheFolderButNotTheActiveProfile)
{
    Make({"alpha", "bravo"}, "alpha");
    CGameMenuChangeProfile* page = Open();
    // The active profile: refused by the save system.
    page->RunAction(CGameMenuChangeProfile::ACTION_DELETE);
    // Answer 0 confirms the deletion. RunAction does not go through the Delete button, which is
    // off for this row, and so reaches the refusal of the save system itself.
    s.h.Answer(0);
    s.Frame();
    EXPECT_EQ(s.TopText(), "cannot delete alpha");
    EXPECT_TRUE(Exists("alpha"));
    // This answer closes the refusal message, so that the next question is the one about bravo.
    s.h.Answer(0);
    s.Frame();
    page->GetProfileList()->SetValue(UniString(u"bravo"));
    page->RunAction(CGameMenuChangeProfile::ACTION_DELETE);
    s.h.Answer(0);
    s.Frame();
    EXPECT_FALSE(Exists("bravo"));
    EXPECT_EQ(Rows(*page), (std::vector<std::string>{"alpha=ALPHA"}));
    // The selected row is gone, and the selection falls back to the active profile.
    EXPECT_EQ(Selected(*page), "alpha");
}

TEST_F(ProfilesPage, NoSelectionAsksNothingAndDeletesNothing)
{
    CGameMenuChangeProfile* page = Open();
    // The folder is made here so that the last check can tell whether a deletion without a name
    // touched it.
    std::filesystem::create_directories(s.Profiles());
    page->RunAction(CGameMenuChangeProfile::ACTION_DELETE);
    EXPECT_EQ(s.h.TopQuestion(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(s.Profiles()));
}

TEST_F(ProfilesPage, AFailedActivationBringsThePreviousProfileBack)
{
    Make({"alpha", "broken"}, "alpha");
    // Script data that cannot be read, and no backup.
    const std::vector<uint8_t> bytes = WriteZip({{"meta", "<meta steam=\"0\"/>"}, {"bin", "{{{"}});
    // The stream is a temporary, closed at the end of this statement, so the damaged file is
    // complete on disk before the page tries to activate the profile.
    std::ofstream(s.Profiles() / "broken" / "profile.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    CGameMenuChangeProfile* page = Open();
    page->GetProfileList()->SetValue(UniString(u"broken"));
    page->RunAction(CGameMenuChangeProfile::ACTION_ACTIVATE);
    s.Frame();
    EXPECT_EQ(s.TopText(), "cannot use broken");
    // The list and the save system must both return to alpha. A selection left on broken would
    // show a profile that is not in use.
    EXPECT_EQ(Selected(*page), "alpha");
    EXPECT_EQ(std::string(s.saves->GetActiveProfileName().GetText()), "alpha");
    EXPECT_EQ(std::string(page->GetPreviousProfile().GetText()), "alpha");
}

TEST_F(ProfilesPage, PadKeys)
{
    Make({"alpha", "bravo"}, "alpha");
    // Each row names the key and the selected profile, then what is expected: the active profile,
    // whether a dialog is open and whether the page has left the stack. A and Y do nothing on
    // alpha because it is already active.
    const struct
    {
        int32_t key;
        const char* selected;
        const char* active;
        bool dialog;
        bool popped;
    } cases[] = {
        {kPadA, "alpha", "alpha", false, false}, {kPadA, "bravo", "bravo", false, false},
        {kPadY, "alpha", "alpha", false, false}, {kPadY, "bravo", "alpha", true, false},
        {kPadX, "alpha", "alpha", true, false},  {kPadB, "alpha", "alpha", false, true},
    };
    for (const auto& c : cases)
    {
        // An earlier row may have changed the active profile, as A on bravo does, so each round
        // starts from alpha again.
        ASSERT_TRUE(s.saves->ActivateProfile(String("alpha"), false, true));
        CGameMenuChangeProfile* page = Open();
        ASSERT_NE(page, nullptr) << c.key;
        page->GetProfileList()->SetValue(UniString(String(c.selected)));
        // The key counts as handled even where it has no effect, such as A on the active profile.
        EXPECT_TRUE(page->OnKey(c.key, true)) << c.key << " is consumed";
        EXPECT_EQ(std::string(s.saves->GetActiveProfileName().GetText()), c.active) << c.key;
        // Looked up before Settle, while the window opened by the key is still the top one.
        const bool dialog = dynamic_cast<CUIDialog*>(s.h.forms->GetTopWindow().Get()) != nullptr;
        EXPECT_EQ(dialog, c.dialog) << c.key << " " << c.selected;
        s.h.TakeLog();
        s.h.Settle();
        const std::vector<std::string> stack = s.h.Stack();
        EXPECT_EQ(stack.empty(), c.popped) << c.key;
        // Y and X leave a dialog open. All windows and menus are removed here so that the next
        // round's page opens with nothing above it.
        s.h.forms->Clear();
        s.h.forms->DestroyDeferredItems();
        s.h.manager->ClearScriptMenus();
        s.h.Settle();
    }
}

TEST_F(ProfilesPage, AnExternalProfileWaitsForTheServiceData)
{
    Make({"alpha", "bravo"}, "alpha");
    s.users.userName = UniString();
    // bravo is bound to the platform account.
    ASSERT_TRUE(std::filesystem::remove(s.Profiles() / "bravo" / "profile.bin"));
    // With its profile.bin removed, bravo can be created a second time, now as an external
    // profile.
    ASSERT_TRUE(s.saves->CreateProfile(String("bravo"), true));
    CGameMenuChangeProfile* page = Open();
    page->GetProfileList()->SetValue(UniString(u"bravo"));
    // State 1 is the busy service. It is set before the activation so that the wait finds no data
    // yet.
    s.users.achievementsState = 1;
    page->RunAction(CGameMenuChangeProfile::ACTION_ACTIVATE);
    // The profile becomes active at once and the wait comes after it, which is why a failed wait
    // has to bring the previous one back.
    ASSERT_TRUE(s.saves->IsActiveProfileExternal());
    for (int32_t frame = 0; frame < 3; ++frame)
        s.Frame();
    ASSERT_NE(page->GetWaitingMessage(), nullptr);
    EXPECT_EQ(s.TopText(), "UI_label_steam_retriving_data");
    const Ptr<CUIDialogQuestion> waiting = page->GetWaitingMessage();
    s.Frame();
    // The same message object stays from frame to frame instead of a new one being opened each
    // time.
    EXPECT_EQ(page->GetWaitingMessage(), waiting) << "one message while the service works";

    // A failure: the error, and signed in the previous profile comes back.
    s.users.achievementsState = 3;
    s.Frame();
    s.Frame();
    EXPECT_EQ(page->GetWaitingMessage(), nullptr);
    EXPECT_EQ(s.TopText(), "UI_label_steam_error");
    s.h.Answer(0);
    // Checked after the error has been answered: the profile in use and the selected row are both
    // alpha again.
    EXPECT_EQ(std::string(s.saves->GetActiveProfileName().GetText()), "alpha");
    EXPECT_EQ(Selected(*page), "alpha");

    // Activating bravo while the service stays busy: the wait's message.
    const auto waitOnBravo = [&] {
        // Sets the service busy before the activation, then allows two frames for the message to
        // appear. The result tells whether the page is really waiting, so the callers can assert
        // it.
        s.users.achievementsState = 1;
        page->GetProfileList()->SetValue(UniString(u"bravo"));
        page->RunAction(CGameMenuChangeProfile::ACTION_ACTIVATE);
        s.Frame();
        s.Frame();
        return page->GetWaitingMessage() != nullptr;
    };
    // Ready: the message closes without another.
    ASSERT_TRUE(waitOnBravo());
    // State 2 means the data has arrived. Unlike state 3 it leaves no error behind, and bravo
    // stays active.
    s.users.achievementsState = 2;
    s.Frame();
    s.Frame();
    EXPECT_EQ(page->GetWaitingMessage(), nullptr);
    EXPECT_EQ(s.h.TopQuestion(), nullptr);

    // A service busy for ever: the player can stop the wait (Escape), and
    // left alone it gives up; either way the previous profile comes back.
    for (const bool escape : {true, false})
    {
        SCOPED_TRACE(escape ? "escape" : "given up");
        // Activating alpha first makes it the previous profile again, the one that both ways of
        // ending the wait must return to.
        page->GetProfileList()->SetValue(UniString(u"alpha"));
        page->RunAction(CGameMenuChangeProfile::ACTION_ACTIVATE);
        ASSERT_EQ(std::string(s.saves->GetActiveProfileName().GetText()), "alpha");
        ASSERT_TRUE(waitOnBravo());
        if (escape)
        {
            // The key goes through the harness to whatever is on top, which is the waiting
            // message, as a player's key would.
            s.h.PressKey(27);
            s.Frame();
        }
        else
        {
            // Each frame counts as one second. The loop stops as soon as the message closes, and
            // the limit of kGiveUpSeconds keeps the test finite if it never does.
            for (float waited = 0.0f; waited < CServiceWait::kGiveUpSeconds && page->GetWaitingMessage();
                 waited += 1.0f)
                s.Frame(1.0f);
            EXPECT_EQ(s.TopText(), "UI_label_service_no_answer");
            s.h.Answer(0);
        }
        EXPECT_EQ(page->GetWaitingMessage(), nullptr);
        EXPECT_EQ(std::string(s.saves->GetActiveProfileName().GetText()), "alpha");
        EXPECT_EQ(Selected(*page), "alpha");
        s.h.Settle();
    }
}

TEST_F(ProfilesPage, ItsDialogsCloseWithThePage)
{
    Make({"alpha", "bravo"}, "alpha");
    CGameMenuChangeProfile* page = Open();
    page->GetProfileList()->SetValue(UniString(u"bravo"));
    page->RunAction(CGameMenuChangeProfile::ACTION_DELETE);
    // The pointer keeps the question at hand after the page has gone, so that it can still be
    // answered.
    Ptr<CUIDialogQuestion> question(s.h.TopQuestion());
    ASSERT_NE(question.Get(), nullptr);
    page->Detach();
    EXPECT_EQ(question->GetDialogObserver(), nullptr);
    // Answer 0 would confirm the deletion. With the observer removed nobody acts on it, and
    // bravo's folder stays.
    question->Answer(0);
    EXPECT_TRUE(Exists("bravo"));
}

} // namespace
