// The menu page base: its rows and separators, row activation, the back
// key, the focus on the way back and the no-pad message box.

#include "support/menus/MenuHarness.h"

#include "menus/GameMenu.h"
#include "ui/UIContainerOrder.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlCheckBox.h"
#include "ui/controls/UIControlLabel.h"
#include "ui/controls/UIDialogContainer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using Log = std::vector<std::string>;

// The content's items in row order: "button CAPTION" (as built, blanks and
// all), "control", "picture" (the separator picture) or "gap".
std::vector<std::string> Content(CGameMenu& page)
{
    // The content must be a CUIContainerOrder, since the row numbers read below exist only in its
    // cells.
    auto* content = dynamic_cast<CUIContainerOrder*>(page.GetContent().Get());
    // Each item is paired with its row number because walking the child set promises nothing about
    // row order.
    std::vector<std::pair<int32_t, std::string>> rows;
    for (TSet<Ptr<CUIItem>>::Iterator it(content->GetChildren()); !it.AtEnd(); it.Next())
    {
        const Ptr<CUIItem>& item = *it;
        std::string kind = "control";
        if (auto* button = dynamic_cast<CUIControlButton*>(item.Get()))
            kind = "button " + CMenuHarness::Narrow(button->GetValueText());
        else if (auto* label = dynamic_cast<CUIControlLabel*>(item.Get()))
        {
            // The style is asked about before the collapse flag, so a label that has both counts
            // as a picture.
            if (label->GetStyleOverride() == String("window_separator"))
                kind = "picture";
            else if (label->collapseWhenEmpty)
                kind = "gap";
        }
        rows.push_back({content->FindCell(item)->row, kind});
    }
    // Pairs compare by row first and by kind second, so items sharing a row would come out in
    // alphabetical order of their kinds.
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> out;
    for (const auto& row : rows)
        out.push_back(row.second);
    return out;
}

// Shares one started harness and two skins that differ in a single style between the tests. Pages
// are built against that harness's manager, and a test detaches the pages it made, which matters
// most where a loop makes several against the same manager.
class GameMenuTest : public ::testing::Test
{
protected:
    GameMenuTest()
    {
        h.Start();
        withSeparator = new CUIWindowSkin();
        // This name has to match the one Content looks for, or a separator picture would be
        // reported as a plain control.
        withSeparator->AddStyle(String("window_separator"), CUIWindowSkin::STYLE_STRETCH);
        withoutSeparator = new CUIWindowSkin();
    }
    // A page with rows "a" .. up to count, not built yet.
    Ptr<CGameMenu> MakePage(int32_t layout, int32_t rows, const Ptr<CUIWindowSkin>& skin)
    {
        Ptr<CGameMenu> page(new CGameMenu(*h.manager, UniString("test"), layout));
        // The skin goes in before the rows are built, because the build looks at it to choose
        // between a picture, a gap or nothing.
        page->SetSkin(skin);
        // Captions are single letters counted up from 'a', so three rows are "a", "b" and "c".
        // They all lead to "extras", as the tests using them look only at the layout.
        for (int32_t i = 0; i < rows; ++i)
            page->AddItem(UniString(std::string(1, char('a' + i)).c_str()), String("extras"), -1, false, -1,
                          String());
        return page;
    }
    // A built page opened as the manager's open page over the stack.
    Ptr<CGameMenu> OpenPage(const char* name, std::initializer_list<const char*> stack)
    {
        // The page has no rows and Open is not called on it: it is only registered with the
        // manager under the given name. A test that needs it shown calls Open itself.
        Ptr<CGameMenu> page = MakePage(0, 0, withoutSeparator);
        h.SetStack(stack);
        h.manager->SetOpenPage(String(name), Ptr<CUIWindow>(page.Get()));
        return page;
    }

    // Declared ahead of the skins so that it is destroyed after them, as members go in reverse
    // order.
    CMenuHarness h;
    Ptr<CUIWindowSkin> withSeparator;
    Ptr<CUIWindowSkin> withoutSeparator;
};

// One page to build and the items Content should then list. The caption carries two blanks on
// either side, so row "a" reads as "button", three blanks, "a" and two blanks.
struct SSeparatorRow
{
    int32_t layout;
    int32_t rows;
    bool skinHasStyle;
    std::vector<std::string> content;
};

TEST_F(GameMenuTest, SeparatorsFollowTheLayoutTheRowCountAndTheSkin)
{
    // Layout 0 separates nothing. Layouts 1 and 2 put a separator before the last row once there
    // are two: with three rows in layout 1 the gap falls between "b" and "c". Layout 1 uses a gap
    // even when the skin has the style, while layout 2 uses the picture and falls back to a gap
    // without it. Layout 3 puts the picture after the last row and adds nothing when the style is
    // absent.
    const SSeparatorRow rows[] = {
        {0, 2, true, {"button   a  ", "button   b  "}},
        {1, 1, true, {"button   a  "}},
        {1, 2, false, {"button   a  ", "gap", "button   b  "}},
        {1, 3, true, {"button   a  ", "button   b  ", "gap", "button   c  "}},
        {2, 1, true, {"button   a  "}},
        {2, 2, true, {"button   a  ", "picture", "button   b  "}},
        {2, 2, false, {"button   a  ", "gap", "button   b  "}},
        {3, 2, true, {"button   a  ", "button   b  ", "picture"}},
        {3, 2, false, {"button   a  ", "button   b  "}},
    };
    for (const SSeparatorRow& row : rows)
    {
        SCOPED_TRACE("layout " + std::to_string(row.layout) + ", rows " + std::to_string(row.rows) +
                     (row.skinHasStyle ? ", with the style" : ", without the style"));
        Ptr<CGameMenu> page = MakePage(row.layout, row.rows, row.skinHasStyle ? withSeparator : withoutSeparator);
        page->RebuildItems();
        // The second build must change nothing: rows or separators added twice would show up in
        // the list compared below.
        page->RebuildItems();
        EXPECT_EQ(Content(*page), row.content);
        page->Detach();
    }
}

TEST_F(GameMenuTest, RowsGetTheirKeysStylesAndAlignmentsAndAreBuiltOnce)
{
    Ptr<CGameMenu> page = MakePage(0, 0, withoutSeparator);
    // The returned ids count up from 0 in the order of adding, whatever the kind of row, and are
    // what FindItem and SetItemDisabled take.
    EXPECT_EQ(page->AddItem(UniString("Styled"), String("extras"), 4, true, 1, String("button_big")), 0);
    EXPECT_EQ(page->AddCommandItem(UniString("Run"), String("echo"), -1, false, -1), 1);
    Ptr<CUIControl> box(new CUIControlCheckBox(false));
    EXPECT_EQ(page->AddControlItem(box, -1, false, UniString("Label")), 2);
    // No button exists yet at this point. The row has to remember the flag and hand it to the
    // button when Open builds it.
    page->SetItemDisabled(1, true);
    page->Open();
    EXPECT_TRUE(page->IsShown());

    auto* styled = dynamic_cast<CUIControlButton*>(page->FindItem(0)->m_item.Get());
    auto* command = dynamic_cast<CUIControlButton*>(page->FindItem(1)->m_item.Get());
    ASSERT_NE(styled, nullptr);
    ASSERT_NE(command, nullptr);
    EXPECT_STREQ(styled->GetStyleOverride().GetText(), "button_big");
    EXPECT_EQ(styled->textAlignment, 1) << "the row's text alignment";
    EXPECT_TRUE(styled->minimumIsPreferred);
    // A command row has no style argument, so its button gets the default one.
    EXPECT_STREQ(command->GetStyleOverride().GetText(), "button_menu");
    EXPECT_EQ(command->textAlignment, 6) << "-1 gives 6";
    EXPECT_EQ(command->minWidth, 0) << "the row sets no width";
    EXPECT_TRUE(command->IsDisabled());
    // A control row places the very control it was given, so the caller's pointer stays good for
    // reaching it.
    EXPECT_EQ(page->FindItem(2)->m_item, box);
    auto* content = dynamic_cast<CUIContainerOrder*>(page->GetContent().Get());
    // The label of a control row is kept in the layout cell, not in the control.
    EXPECT_EQ(CMenuHarness::Narrow(content->FindCell(Ptr<CUIItem>(box.Get()))->caption), "Label");

    // Disabling later reaches the control; a row added after the build
    // gets none.
    page->SetItemDisabled(0, true);
    EXPECT_TRUE(styled->IsDisabled());
    page->AddItem(UniString("Late"), String("mods"), -1, false, -1, String());
    page->RebuildItems();
    // The row itself is recorded and can be found by its id, but its control pointer stays empty
    // and the content still holds the three items of the first build.
    EXPECT_FALSE(page->FindItem(3)->m_item);
    EXPECT_EQ(Content(*page).size(), 3u);
}

TEST_F(GameMenuTest, TheWindowTakesTheManagersSkinFadeTimesAndCloseDirection)
{
    // These are set before the window is made, because it takes them over from the manager. Both
    // fractions are exact in binary, so comparing them for equality is sound.
    h.manager->SetCurrentMenuWindowFadeTimes(0.5f, 0.25f);
    h.manager->SetCurrentMenuWindowAnimatixReverseOnDestroy(false);
    Ptr<CGameMenu> plain(new CGameMenu(*h.manager, UniString(), 0));
    EXPECT_EQ(plain->GetSkin(), h.manager->GetSkin());
    EXPECT_EQ(plain->GetFrameBlendIn(), 0.5f);
    EXPECT_EQ(plain->GetFrameBlendOut(), 0.25f);
    EXPECT_FALSE(plain->IsAnimatedClose());
    EXPECT_FALSE(plain->HasWindowSounds());
    EXPECT_EQ(plain->GetAlignment(), 2050);
    // Focus wraps; no dragging, buttons or resizing; no caption bar without
    // a caption.
    EXPECT_EQ(plain->GetStyleFlags(), 0x20 | 0x40 | 0x80);
    h.manager->SetCurrentMenuWindowAnimatixReverseOnDestroy(true);
    Ptr<CGameMenu> captioned(new CGameMenu(*h.manager, UniString("Caption"), 0));
    // The caption adds just the 0x08 bit: 0xE0 for the plain window becomes 0xE8 here.
    EXPECT_EQ(captioned->GetStyleFlags(), 0x08 | 0x20 | 0x40 | 0x80);
    EXPECT_TRUE(captioned->IsAnimatedClose());
    EXPECT_TRUE(captioned->HasWindowSounds());
    plain->Detach();
    captioned->Detach();
}

// Activating a row: what is asked of the manager and whether the page
// closes (disabled, destroyed deferred, the focus hint its name).
struct SActivationRow
{
    // A row fills in either the target or the command. The loop builds a command item if there is
    // a command text and a page item otherwise.
    const char* target;
    const char* command;
    // The request is refused (a dialog is open).
    bool refused;
    const char* firstCall;
    bool closes;
};

TEST_F(GameMenuTest, ARowLeadsToItsPageAndClosesThePageUnlessItOpensOverIt)
{
    // Leaving for "extras" or going back closes the page, while the questions, the credits video
    // and resuming leave it open underneath. A refused request must leave it usable too. A command
    // closes the page only if running it asked for another page, which is the difference between
    // "echo" and "menu_page".
    const SActivationRow rows[] = {
        {"extras", "", false, "ClearQueuedEvents", true},
        {"__back", "", false, "Pop", true},
        {"exit", "", false, "Push exit 0", false},
        {"return_to_main", "", false, "Push return_to_main 0", false},
        {"restart_level", "", false, "Push restart_level 0", false},
        {"credits_video", "", false, "Push credits_video 0", false},
        {"resume_game", "", false, "Push resume_game 0", false},
        {"extras", "", true, "", false},
        {"", "echo", false, "exec echo", false},
        {"", "menu_page", false, "exec menu_page", true},
    };
    for (const SActivationRow& row : rows)
    {
        SCOPED_TRACE(std::string(row.target) + "|" + row.command + (row.refused ? " refused" : ""));
        // Every case gets its own harness, so a page closing or a dialog left by one case cannot
        // affect the next.
        CMenuHarness h2;
        h2.Start();
        ASSERT_TRUE(h2.manager->ShowMenu(String("main"), 0));
        h2.Settle();
        CGameMenu* page = h2.OpenPage();
        ASSERT_NE(page, nullptr);
        // Keeps the first page alive while it is detached and replaced, as the pointer from the
        // harness is a raw one.
        const Ptr<CGameMenu> held(page);
        int32_t id = *row.command ? page->AddCommandItem(UniString("c"), String(row.command), -1, false, -1)
                                  : page->AddItem(UniString("t"), String(row.target), -1, false, -1, String());
        // The page was built already: build a fresh one's controls.
        ASSERT_FALSE(page->FindItem(id)->m_item);
        Ptr<CGameMenu> fresh(new CGameMenu(*h2.manager, UniString("main"), 0));
        // The id is taken again because the new page numbers its rows from the start, while the
        // old page already had rows of its own.
        id = *row.command ? fresh->AddCommandItem(UniString("c"), String(row.command), -1, false, -1)
                          : fresh->AddItem(UniString("t"), String(row.target), -1, false, -1, String());
        fresh->Open();
        page->Detach();
        // The replacement is registered under the same name, which is the name expected as the
        // focus hint when it closes.
        h2.manager->SetOpenPage(String("main"), Ptr<CUIWindow>(fresh.Get()));
        // "menu_page" asks for a page while one is shown.
        h2.application.onExecute = [&h2](const String& line) {
            if (line == String("menu_page"))
                h2.manager->ShowMenu(String("options"), 0);
        };
        Ptr<CUIDialogQuestion> blocker;
        if (row.refused)
            blocker = CUIDialogQuestion::Create(Ptr<CUIItem>(), UniString(), UniString("q"), UniString("ok"),
                                                UniString(), UniString(), nullptr, Ptr<CUIWindowSkin>(),
                                                Ptr<CUIItem>());
        // Emptied after the pages and the blocking dialog are set up, so that the first entry read
        // later comes from the press.
        h2.TakeLog();
        auto* button = dynamic_cast<CUIControlButton*>(fresh->FindItem(id)->m_item.Get());
        ASSERT_NE(button, nullptr);
        button->Press();
        const Log log = h2.TakeLog();
        EXPECT_EQ(log.empty() ? std::string() : log.front(), row.firstCall);
        EXPECT_EQ(fresh->IsDisabled(), row.closes);
        // Destruction is deferred because the press arrives from a button inside the page: the
        // page has to outlive the call it is handling.
        EXPECT_EQ(h2.forms->IsDestroyDeferred(Ptr<CUIItem>(fresh.Get())), row.closes);
        if (row.closes)
        {
            EXPECT_STREQ(h2.manager->GetFocusHint().GetText(), "main");
        }
        if (blocker)
            blocker->Answer(0);
        // The handler holds a reference to the local harness, so it is dropped before that harness
        // goes out of scope.
        h2.application.onExecute = nullptr;
    }
}

TEST_F(GameMenuTest, AControlThatIsNoRowIsIgnored)
{
    Ptr<CGameMenu> page = OpenPage("main", {"main", "options"});
    page->Open();
    Ptr<CUIControlButton> stranger(new CUIControlButton(UniString("x")));
    // The page does hear this button, but finds no row that owns it. Ignoring it means neither a
    // request nor a close.
    stranger->AddObserver(page.Get());
    h.TakeLog();
    stranger->Press();
    EXPECT_TRUE(h.TakeLog().empty());
    EXPECT_FALSE(page->IsDisabled());
    page->Detach();
}

// Escape and the pad's back button: one page back unless the page is the
// main menu alone or a page without a way back; always consumed when down.
struct SBackKeyRow
{
    // The last name in the stack is also the name of the open page. Popping and consuming are
    // separate results: a key can be swallowed without leading anywhere.
    std::vector<const char*> stack;
    int32_t key;
    bool down;
    bool pops;
    bool consumed;
};

TEST_F(GameMenuTest, TheBackKeyGoesOnePageBackWhereThereIsOne)
{
    // The name alone does not decide: "main" by itself stays, but a second "main" on top of it
    // goes back. "ingame" goes back even as the only page, whereas "level_completed", "death" and
    // "credits_final" swallow the key and stay. A release or another key such as 13 is not
    // consumed.
    const SBackKeyRow rows[] = {
        {{"main"}, 27, true, false, true},
        {{"main", "main"}, 27, true, true, true},
        {{"main", "options"}, 27, true, true, true},
        {{"main", "options"}, 183, true, true, true},
        {{"ingame"}, 27, true, true, true},
        {{"level_completed"}, 27, true, false, true},
        {{"ingame", "death"}, 27, true, false, true},
        {{"main", "credits_final"}, 183, true, false, true},
        {{"main", "options"}, 27, false, false, false},
        {{"main", "options"}, 13, true, false, false},
    };
    for (const SBackKeyRow& row : rows)
    {
        std::string trace;
        for (const char* page : row.stack)
            trace += std::string(page) + " ";
        SCOPED_TRACE(trace + "key " + std::to_string(row.key) + (row.down ? " down" : " up"));
        // The stack starts empty because a vector cannot be passed as an initializer list. The
        // loop below appends the names to the script's page list one at a time.
        Ptr<CGameMenu> page = OpenPage(row.stack.back(), {});
        for (const char* name : row.stack)
            h.Run(std::string("::q_menuManager.pages.append({ name = \"") + name + "\", arg = 0 });");
        h.TakeLog();
        EXPECT_EQ(page->OnKey(row.key, row.down), row.consumed);
        const Log log = h.TakeLog();
        EXPECT_EQ(!log.empty() && log.front() == "Pop", row.pops);
        // The page asks for every key tried here, including those OnKey then declines.
        EXPECT_TRUE(page->WantsKey(row.key));
        // The manager lets go of the page before it is detached, as the next case registers
        // another one with the same manager.
        h.manager->SetOpenPage(String(), Ptr<CUIWindow>());
        page->Detach();
    }
}

// The focus one frame after building: the row leading to the hinted page,
// a named control, the first enabled row for "#1", or nothing.
struct SFocusRow
{
    // Matched against a row's target page or a control's registered name. The "#1" form asks for
    // the first row that can take the focus.
    const char* hint;
    // Row 0 disabled, row 1 disabled.
    bool firstDisabled;
    bool secondDisabled;
    // The focused row (-1 none; 9 the named control).
    int32_t focused;
    // The control row disabled too.
    bool controlDisabled = false;
};

TEST_F(GameMenuTest, TheFocusHintPicksTheRowOnTheWayBack)
{
    // With rows 0 and 1 disabled, "#1" moves on to the control in row 2, reported as 9, and gives
    // -1 once that is disabled too. A hint naming a disabled row does not move on: "mods" with row
    // 1 disabled focuses nothing. Cases that leave out the last value keep the control enabled.
    const SFocusRow rows[] = {
        {"#1", false, false, 0},
        {"#1", true, false, 1},
        // The control row is a row too.
        {"#1", true, true, 9},
        {"#1", true, true, -1, true},
        {"mods", false, false, 1},
        // A disabled button takes no focus.
        {"mods", false, true, -1},
        {"volume", false, false, 9},
        {"nothing", false, false, -1},
        {"", false, false, -1},
    };
    for (const SFocusRow& row : rows)
    {
        SCOPED_TRACE(row.hint);
        Ptr<CGameMenu> page = MakePage(0, 0, withoutSeparator);
        page->AddItem(UniString("Extras"), String("extras"), -1, false, -1, String());
        page->AddItem(UniString("Mods"), String("mods"), -1, false, -1, String());
        page->SetItemDisabled(0, row.firstDisabled);
        page->SetItemDisabled(1, row.secondDisabled);
        Ptr<CUIControl> volume(new CUIControlCheckBox(false));
        page->AddControlItem(volume, -1, false, UniString("Volume"));
        // The hint finds the control by this name, which is separate from the caption "Volume"
        // shown beside it.
        page->AddNamedControl(String("volume"), volume);
        page->SetItemDisabled(2, row.controlDisabled);
        page->Open();
        // Whatever the window's activation focused is not the hint's doing.
        for (int32_t i = 0; i < 3; ++i)
            page->FindItem(i)->m_item->SetFocus(false, false);
        h.manager->SetFocusHint(String(row.hint));
        // The hint is set after Open and still takes effect, because the page reads it when the
        // queued event is delivered and not while building.
        h.events.Dispatch();
        h.events.Dispatch();
        int32_t focused = -1;
        for (int32_t i = 0; i < 2; ++i)
            if (page->FindItem(i)->m_item->IsFocused())
                focused = i;
        if (volume->IsFocused())
            focused = 9;
        EXPECT_EQ(focused, row.focused);
        // The hint is used up even when it matched nothing, so it cannot steer the focus of a
        // later page.
        EXPECT_TRUE(h.manager->GetFocusHint().IsEmpty());
        page->Detach();
    }
}

TEST_F(GameMenuTest, AKeyBeforeTheFocusIsRestoredActsOnTheRestoredFocus)
{
    // Back to a page of three rows whose hint names the second: Down,
    // pressed before the restoring event is delivered, reaches the third,
    // and the late event leaves it there.
    h.SetStack({"main", "extras"});
    Ptr<CGameMenu> page = MakePage(0, 0, withoutSeparator);
    for (const char* target : {"a", "b", "c"})
        page->AddItem(UniString(target), String(target), -1, false, -1, String());
    h.manager->SetFocusHint(String("b"));
    page->Open();
    // The key handler has to apply the hint before moving: focus goes to "b" at index 1, then Down
    // takes it to index 2. Moving first would start from whatever the opening had focused.
    EXPECT_TRUE(page->OnKey(133, true));
    EXPECT_TRUE(page->FindItem(2)->m_item->IsFocused());
    h.events.Dispatch();
    h.events.Dispatch();
    EXPECT_TRUE(page->FindItem(2)->m_item->IsFocused());
    // Using up the hint on the key press is what keeps the late event from pulling the focus back
    // to "b".
    EXPECT_TRUE(h.manager->GetFocusHint().IsEmpty());
    page->Detach();
}

TEST_F(GameMenuTest, GoBackPopsAndCloses)
{
    Ptr<CGameMenu> page = OpenPage("options", {"main", "options"});
    h.TakeLog();
    page->GoBack();
    EXPECT_EQ(h.TakeLog().front(), "Pop");
    EXPECT_TRUE(page->IsDisabled());
    EXPECT_TRUE(h.forms->IsDestroyDeferred(Ptr<CUIItem>(page.Get())));
    // The page leaves its own name behind, so the page below can focus the row that led here.
    EXPECT_STREQ(h.manager->GetFocusHint().GetText(), "options");
}

TEST_F(GameMenuTest, TheNoPadMessageBoxIsOpenedOnceAndClosedWhenTheUserChanges)
{
    Ptr<CGameMenu> page = OpenPage("options", {"main", "options"});
    page->Open();
    // The base consumes the no-pad event and passes the user change on.
    EXPECT_TRUE(page->OnEvent(String("no_pad_connected"), nullptr, 0, 0.0f));
    // Held by the test as well, since the page drops its own pointer when the user changes and the
    // box is still examined afterwards.
    const Ptr<CUIWindow> box = page->GetDialog();
    ASSERT_TRUE(box);
    EXPECT_EQ(h.forms->GetTopWindow(), box);
    EXPECT_EQ(h.forms->GetOpenDialogCount(), 1);
    // A repeated event is consumed like the first, but the existing box is kept and the dialog
    // count stays at 1.
    EXPECT_TRUE(page->OnEvent(String("no_pad_connected"), nullptr, 0, 0.0f));
    EXPECT_EQ(h.forms->GetOpenDialogCount(), 1);
    EXPECT_EQ(page->GetDialog(), box);

    EXPECT_FALSE(page->OnEvent(String("xbox_user_changed"), nullptr, 0, 0.0f));
    EXPECT_FALSE(page->GetDialog());
    EXPECT_TRUE(h.forms->IsDestroyDeferred(Ptr<CUIItem>(box.Get())));
    // With no box left to close, the event is simply passed on again.
    EXPECT_FALSE(page->OnEvent(String("xbox_user_changed"), nullptr, 0, 0.0f));

    // Detached, the page swallows every event.
    page->Detach();
    EXPECT_TRUE(page->OnEvent(String("anything"), nullptr, 0, 0.0f));
}

TEST_F(GameMenuTest, WithoutAPadTheArtbookAndMoviesGoBack)
{
    for (const char* name : {"artbook", "movies"})
    {
        SCOPED_TRACE(name);
        Ptr<CGameMenu> page = OpenPage(name, {"main", "extras", name});
        h.TakeLog();
        // Counted once the page exists and before the event, so that the difference below shows
        // whether handling it removed a listener.
        const uint32_t listeners = h.events.CountListeners(String("no_pad_connected"));
        EXPECT_TRUE(page->OnEvent(String("no_pad_connected"), nullptr, 0, 0.0f));
        EXPECT_EQ(h.TakeLog().front(), "Pop");
        // These two pages go back instead of opening the message box, so none may be left behind.
        EXPECT_FALSE(page->GetDialog());
        // The movies page stops listening (its video stopped at once).
        EXPECT_EQ(listeners - h.events.CountListeners(String("no_pad_connected")),
                  std::string(name) == "movies" ? 1u : 0u);
        h.manager->SetOpenPage(String(), Ptr<CUIWindow>());
        page->Detach();
    }
}

} // namespace
