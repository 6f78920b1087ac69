// The death, objectives, hints and PDA pages over the menu harness: the
// area's tables come from the scripts, the sounds and animations go to the
// recording in-level fake.
#include "menus/pages/DeathPage.h"
#include "menus/pages/HintsPage.h"
#include "menus/pages/ObjectivesPage.h"
#include "menus/pages/PdaPage.h"
#include "support/menus/MenuHarness.h"
#include "MenuTestText.h"

#include "core/StringTranslator.h"
#include "ui/UIContainerGrid.h"
#include "ui/UIContainerOrder.h"
#include "ui/UIKeys.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlCheckBox.h"
#include "ui/controls/UIControlLabel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{

// Keys starting "empty_" translate to nothing; "UI_label_pda_info" has two
// conversions; others stay themselves.
class CInLevelTranslator : public IStringTranslator
{
public:
    // The fallback hands back the key itself, so expected texts in these tests are the keys as the
    // scripts or pages give them, while "empty_1" comes back with length zero. The "%d of %d" text
    // lets the PDA tests read position and count, such as "3 of 3".
    UniString Translate(const String& key) const override
    {
        const std::string text = key.GetText();
        if (text.rfind("empty_", 0) == 0)
            return UniString();
        if (text == "UI_label_pda_info")
            return UniString(u"%d of %d");
        return UniString(key);
    }
};

class InLevelPagesTest : public ::testing::Test
{
protected:
    // The translator goes in before the harness starts and before a page is built. The script
    // table gets an empty qm_Template for SetTemplate to fill, and its SetPDAEntryRead writes
    // "read <name>" into the same log that TakeLog returns, so script calls and engine calls can
    // be compared in one sequence.
    InLevelPagesTest()
    {
        m_previous = SetStringTranslator(&translator);
        h.Start();
        h.Run("::notes <- []; ::q_World.area = { qm_Template = {}, "
              "SetPDAEntryRead = function(name) { ::__menuNote(\"read \" + name); } };");
    }
    // Tears down in order: the page is detached and released, the forms then destroy the items
    // they had put off, and the earlier translator returns last. A test that ends early on a
    // failed assertion leaves its page here. Members of a derived fixture, such as pda, are
    // already gone at this point, and page still holds the object.
    ~InLevelPagesTest() override
    {
        if (page)
            page->Detach();
        page = nullptr;
        h.forms->DestroyDeferredItems();
        SetStringTranslator(m_previous);
    }
    // The value is script source, not a string: SetTemplate("Hints", "[\"A\"]") runs
    // "::q_World.area.qm_Template.Hints <- [\"A\"];". The "<-" operator creates the slot or
    // replaces an existing one. Call it before building the page, since the tests expect the
    // tables to show as soon as the constructor returns.
    void SetTemplate(const char* member, const char* value)
    {
        h.Run(std::string("::q_World.area.qm_Template.") + member + " <- " + value + ";");
    }
    // The texts of the labels in a list, in order ("" for spacers and other
    // items).
    static std::vector<std::string> Texts(const CUIContainer& list)
    {
        std::vector<std::string> out;
        for (TMap<int32_t, CUIItem*>::Iterator it(list.GetOrderMap()); !it.AtEnd(); it.Next())
        {
            const auto* label = dynamic_cast<const CUIControlLabel*>(it->value);
            out.push_back(label ? CMenuHarness::Narrow(label->GetValueText()) : "");
        }
        return out;
    }
    // Null when the page has no item 0 or when that item is not an order container, so callers
    // assert on the result before using it.
    static CUIContainerOrder* FirstList(CGameMenu& page)
    {
        const CGameMenu::CItem* row = page.FindItem(0);
        return row ? dynamic_cast<CUIContainerOrder*>(row->m_item.Get()) : nullptr;
    }
    // Takes the whole log and keeps the lines that begin with the prefix; the other lines are
    // dropped. A later Log or TakeLog therefore sees only what happened after this call, so a test
    // that needs several kinds of line from one step must call TakeLog once and search the result.
    std::vector<std::string> Log(const char* prefix)
    {
        std::vector<std::string> out;
        for (const std::string& line : h.TakeLog())
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }

    // Declared ahead of the harness and the page because members are destroyed in reverse: the
    // page reference goes first, then the harness, and the translator outlives both.
    CInLevelTranslator translator;
    CMenuHarness h;
    Ptr<CGameMenu> page;

private:
    const IStringTranslator* m_previous = nullptr;
};

// A missing button counts as disabled, so a null pointer reads as false in Buttons and fails the
// assertion in Press.
bool PdaEnabled(const Ptr<CUIControlButton>& button) { return button && !button->IsDisabled(); }

TEST_F(InLevelPagesTest, DeathRowsNeedASaveToResumeOrLoad)
{
    struct SCase
    {
        bool hasSaves;
        int32_t saveCount;
        bool resumeDisabled;
        bool loadDisabled;
    };
    // The third case separates the two conditions: with hasSaves true and a count of 0, resume is
    // enabled while load is disabled. Resume follows hasSaves and load follows saveCount.
    for (const SCase& c : {SCase{false, 0, true, true}, SCase{true, 3, false, false}, SCase{true, 0, false, true}})
    {
        // Both values are set before the page is built, because the rows' disabled flags are
        // checked straight after construction with no update in between.
        h.saves.hasSaves = c.hasSaves;
        h.inLevel.saveCount = c.saveCount;
        page = new CGameMenuDeath(*h.manager);
        ASSERT_EQ(page->GetItemCount(), 5u);
        const char* targets[] = {"resume_game", "restart_level", "load_game", "return_to_main", "exit"};
        const bool disabled[] = {c.resumeDisabled, false, c.loadDisabled, false, false};
        for (int32_t i = 0; i < 5; ++i)
        {
            EXPECT_STREQ(page->FindItem(i)->m_target.GetText(), targets[i]);
            EXPECT_EQ(page->FindItem(i)->m_disabled, disabled[i]) << targets[i];
        }
        page->Detach();
    }
    // Escape stays on the page.
    h.SetStack({"death"});
    page = new CGameMenuDeath(*h.manager);
    // Drops what building the page logged, so a "Pop" found below can come only from the Escape
    // key.
    h.TakeLog();
    page->OnKey(ui_keys::kKeyEscape, true);
    EXPECT_TRUE(Log("Pop").empty());
}

TEST_F(InLevelPagesTest, ObjectivesShowAnIndentedTreeInOrderWithStatusLooks)
{
    // The slots are written out of display order on purpose: "second" has OrderId 1 and must
    // follow "first" with 5, and inside "first" the sub-objective "a" with 2 precedes "b" with 1.
    // "x" and "broken" have no OrderId at all.
    SetTemplate("MissionObjectives", R"({
        second = { Title = "T_second", Description = "D_second", Status = "Completed", OrderId = 1 },
        first = { Title = "T_first", Description = "D_first", Status = "Available", OrderId = 5,
            SubObjectives = {
                a = { Title = "T_sub", Description = "D_sub", Status = "Failed", OrderId = 2,
                      SubObjectives = { x = { Title = "T_deep", Description = "D_deep", Status = "Available" } } },
                b = { Title = "T_odd", Description = "D_odd", Status = "Unknown", OrderId = 1 },
            } },
        broken = 7,
    })");
    Ptr<CGameMenuObjectives> objectives(new CGameMenuObjectives(*h.manager));
    // A second pointer to the same page, held by the fixture so that its destructor detaches it;
    // the typed one is for GetList and the other members of the derived class.
    page = Ptr<CGameMenu>(objectives.Get());
    const Ptr<CUIContainerOrder>& list = objectives->GetList();
    const Ptr<CUIWindowSkin> skin = objectives->GetSkin();
    ASSERT_TRUE(skin);
    const uint32_t primary = objectives->GetSkinColor(String("Primary"));
    const uint32_t readOnly = objectives->GetSkinColor(String("PrimaryRO"));
    struct SRow
    {
        int32_t depth;
        const char* title;
        const char* description;
        bool checked;
        uint32_t colour;
    };
    // Highest "OrderId" first at each level; a value that is no table reads
    // as an objective without texts.
    const SRow expected[] = {
        {0, " T_first", " D_first", false, primary},   {1, " T_sub", nullptr, false, readOnly},
        {2, " T_deep", " D_deep", false, primary},     {1, " T_odd", nullptr, false, primary},
        {0, " T_second", nullptr, true, readOnly},     {0, nullptr, nullptr, false, primary},
    };
    // Two different heights enter the indent computed below: the line height for the skin as a
    // whole and that of its first font.
    const float line = GetLineHeight(skin);
    const float font = h.skinHost.GetLineHeight(skin->fonts[0]);
    std::vector<CUIContainerGrid*> rows;
    for (TMap<int32_t, CUIItem*>::Iterator it(list->GetOrderMap()); !it.AtEnd(); it.Next())
        if (auto* grid = dynamic_cast<CUIContainerGrid*>(it->value))
            rows.push_back(grid);
    // One spacer between neighbours.
    EXPECT_EQ(list->GetOrderMap().Count(), 2 * std::size(expected) - 1);
    // The spacers failed the grid cast above, so six rows remain from the eleven list entries (2 *
    // 6 - 1). The assertion must stop the test on a mismatch, because the loop indexes expected
    // with the row number.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const SRow& e = expected[i];
        // Grid keys pack row and column as row * 1024 + column, so key 1026 is row 1, column 2,
        // the description. Column 0 of row 0 is the indent, column 1 the check box and column 2
        // the title.
        std::map<std::pair<int32_t, int32_t>, CUIItem*> cells;
        for (TMap<int32_t, CUIItem*>::Iterator it(rows[i]->GetOrderMap()); !it.AtEnd(); it.Next())
            cells[std::make_pair(int32_t(it.Key() / 1024), int32_t(it.Key() % 1024))] = it->value;
        if (e.depth > 0)
        {
            // Indexing the map adds a null entry for an absent cell, and the cast of null stays
            // null, which is how missing cells are detected here and below. The count check for
            // unindented rows works because nothing has indexed {0, 0} for them before it.
            auto* spacer = dynamic_cast<CUIControlLabel*>(cells[{0, 0}]);
            ASSERT_NE(spacer, nullptr) << i;
            // Depth 1 gives font + 2 * gap; depth 2 gives twice that plus one line height, since
            // the line term starts counting at the second level.
            EXPECT_FLOAT_EQ(spacer->fixedTextWidth,
                            float(e.depth) * (font + 2.0f * skin->gap) + line * float(e.depth - 1))
                << i;
        }
        else
            EXPECT_EQ(cells.count({0, 0}), 0u) << i;
        auto* check = dynamic_cast<CUIControlCheckBox*>(cells[{0, 1}]);
        ASSERT_NE(check, nullptr) << i;
        // The box is ticked for the completed objective alone; a failed or unknown status leaves
        // it clear. It is disabled in each row, so the player cannot tick it.
        EXPECT_EQ(check->IsChecked(), e.checked) << i;
        EXPECT_TRUE(check->IsDisabled());
        auto* title = dynamic_cast<CUIControlLabel*>(cells[{0, 2}]);
        if (e.title != nullptr)
        {
            ASSERT_NE(title, nullptr) << i;
            EXPECT_EQ(CMenuHarness::Narrow(title->GetValueText()), e.title);
            EXPECT_EQ(title->textColour, e.colour) << i;
            EXPECT_EQ(title->separator, std::string(e.title) == " T_sub") << "only the failed one is struck through";
        }
        else
            EXPECT_EQ(title, nullptr) << i;
        auto* description = dynamic_cast<CUIControlLabel*>(cells[{1, 2}]);
        if (e.description != nullptr)
        {
            ASSERT_NE(description, nullptr) << i;
            EXPECT_EQ(CMenuHarness::Narrow(description->GetValueText()), e.description);
        }
        else
            EXPECT_EQ(description, nullptr) << i;
    }
}

TEST_F(InLevelPagesTest, ObjectivesWithoutATableSayThereAreNoneAndKeysScrollOnlyALongList)
{
    Ptr<CGameMenuObjectives> objectives(new CGameMenuObjectives(*h.manager));
    page = Ptr<CGameMenu>(objectives.Get());
    // With no MissionObjectives slot the list holds exactly one label, and the translator returns
    // its key unchanged.
    EXPECT_EQ(Texts(*objectives->GetList()), std::vector<std::string>{"UI_label_no_objectives"});
    const Ptr<CUIContainerOrder>& list = objectives->GetList();
    // With no scroll bar shown, the page down key is left unhandled. Content 1000 high in a view
    // of 100 then brings up the vertical bar, and the same key is consumed and moves the list.
    EXPECT_FALSE(objectives->OnChildEvent(CUIContainer::kKeyPageDown, true));
    list->SetContentSize(Vec2(100.0f, 1000.0f));
    list->UpdateScrollBars(100.0f, 100.0f);
    ASSERT_TRUE(list->IsVerticalBarShown());
    EXPECT_TRUE(objectives->OnChildEvent(CUIContainer::kKeyPageDown, true));
    EXPECT_GT(list->GetScrollPosition().y, 0.0f);
    // The back button is a plain menu button and goes one page back.
    EXPECT_FALSE(objectives->GetBackButton()->fitText);
    EXPECT_TRUE(objectives->GetBackButton()->minimumIsPreferred);
    h.SetStack({"ingame", "objectives"});
    h.TakeLog();
    objectives->OnValueChanged(Ptr<CUIControl>(objectives->GetBackButton().Get()));
    EXPECT_EQ(Log("Pop"), std::vector<std::string>{"Pop"});
}

// Alone on the stack, the page answers the level's page keys as the level
// does: its own key closes it (spent), another page's key closes it and
// goes on to the bindings; any other key, a release or a page over another
// is the page's.
TEST_F(InLevelPagesTest, ThePageKeysCloseTheObjectivesOrLeadToAnotherPage)
{
    // The odd entries test how a line is matched: " menu_achievements " counts in spite of the
    // blanks around it, while "menu_objectives 2" does not, because of its argument. 'q' is left
    // out to stand for a key without a binding.
    h.input.pressLines = {{'o', "menu_objectives"}, {'p', "menu_pda"},  {9, "ingame_stats"},
                          {'i', " menu_achievements "}, {'w', "+move_forward"}, {'x', "menu_objectives 2"}};
    struct SCase
    {
        std::initializer_list<const char*> stack;
        int32_t key;
        bool down;
        // Whether the page went back, and whether the key was spent.
        bool closes;
        bool consumed;
    };
    const SCase cases[] = {
        {{"objectives"}, 'o', true, true, true},
        {{"objectives"}, 'p', true, true, false},
        {{"objectives"}, 9, true, true, false},
        {{"objectives"}, 'i', true, true, false},
        {{"objectives"}, 'o', false, false, false},
        {{"objectives"}, 'w', true, false, false},
        {{"objectives"}, 'x', true, false, false},
        {{"objectives"}, 'q', true, false, false},
        {{"ingame", "objectives"}, 'o', true, false, false},
    };
    for (const SCase& c : cases)
    {
        // A new page for each case, because closing leaves the page disabled and that state would
        // carry over into the next case.
        Ptr<CGameMenuObjectives> objectives(new CGameMenuObjectives(*h.manager));
        h.SetStack(c.stack);
        h.TakeLog();
        const bool consumed = objectives->OnKey(c.key, c.down);
        const MenuLog log = h.TakeLog();
        const bool popped = std::find(log.begin(), log.end(), "Pop") != log.end();
        EXPECT_EQ(popped, c.closes) << char(c.key) << " " << c.down << " " << c.stack.size();
        EXPECT_EQ(objectives->IsDisabled(), c.closes) << char(c.key);
        // What OnKey returns is compared only when the page closed; for the remaining cases the
        // test pins down that the page stays open and enabled.
        if (c.closes)
        {
            EXPECT_EQ(consumed, c.consumed) << char(c.key);
        }
        // These pages are not stored in the fixture's page member, so each one is detached and its
        // put-off items destroyed here before the next case starts.
        objectives->Detach();
        h.forms->DestroyDeferredItems();
    }
}

TEST_F(InLevelPagesTest, HintsShowNewestFirstWithSpacers)
{
    struct SCase
    {
        const char* table;
        std::vector<std::string> texts;
    };
    // The last element of the script array is the newest hint and comes first. Hints that
    // translate to nothing leave neither a label nor a spacer, and the list then stays empty; the
    // "[ NO HINTS ]" text appears only when the table itself is absent.
    const SCase cases[] = {
        {"[\"A\", \"B\", \"C\"]", {"C", "", "B", "", "A"}},
        {"[\"empty_1\", \"empty_2\"]", {}},
        {nullptr, {"[ NO HINTS ]"}},
    };
    for (const SCase& c : cases)
    {
        // The cases share one script table, so the one without hints has to delete the slot that
        // the earlier cases filled.
        if (c.table != nullptr)
            SetTemplate("Hints", c.table);
        else
            h.Run("::q_World.area.qm_Template.rawdelete(\"Hints\");");
        page = new CGameMenuHints(*h.manager);
        CUIContainerOrder* list = FirstList(*page);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(Texts(*list), c.texts) << (c.table ? c.table : "no table");
        const CGameMenu::CItem* back = page->FindItem(1);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->m_target, String("__back"));
        EXPECT_EQ(back->m_alignment, 4);
        EXPECT_EQ(back->m_textAlignment, 8);
        page->Detach();
        page = nullptr;
    }
}

class PdaPageTest : public InLevelPagesTest
{
protected:
    // The page picks its entry while being built, so MissionPDA must be set first. Both pointers
    // refer to the same object: pda for the page's own methods, page for the detaching in the
    // fixture's destructor.
    void Open()
    {
        pda = new CGameMenuPDA(*h.manager);
        page = Ptr<CGameMenu>(pda.Get());
    }
    // Refuses a disabled button, then passes the control straight to the page's handler. The
    // assertion leaves only this helper; the calling test records the failure and goes on.
    void Press(const Ptr<CUIControlButton>& button)
    {
        ASSERT_TRUE(PdaEnabled(button));
        pda->OnValueChanged(Ptr<CUIControl>(button.Get()));
    }
    // first, previous, next, last.
    std::vector<bool> Buttons()
    {
        return {PdaEnabled(pda->GetFirstButton()), PdaEnabled(pda->GetPreviousButton()), PdaEnabled(pda->GetNextButton()),
                PdaEnabled(pda->GetLastButton())};
    }
    std::string Info() { return CMenuHarness::Narrow(pda->GetInfoLabel()->GetValueText()); }

    Ptr<CGameMenuPDA> pda;
};

TEST_F(PdaPageTest, OpensOnTheLastEntryAndStepsWithTheButtons)
{
    SetTemplate("MissionPDA", R"([
        { AnimatixId = "pda_one", SoundId = "vo_one", Read = false },
        { AnimatixId = "pda_two", Read = true },
        { AnimatixId = "pda_three", SoundId = 5, Read = "yes" },
    ])");
    Open();
    // The index counts from zero and the label from one, so the last of three entries is index 2
    // and "3 of 3".
    EXPECT_EQ(pda->GetCurrentIndex(), 2);
    EXPECT_EQ(Info(), "3 of 3");
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, false, false}));
    // The entry's animation as the page sets it; a sound id that is no text
    // reads as none; "Read" that is no bool reads as unread.
    const uint32_t primary = pda->GetSkinColor(String("Primary"));
    char colours[64];
    std::snprintf(colours, sizeof colours, "colours 1 %08X 0", primary);
    // The full log is compared, so order and absence both matter: no sound line may appear for
    // SoundId 5, and the entry is reported read although its "Read" holds the text "yes".
    EXPECT_EQ(h.TakeLog(), (MenuLog{"animation pda_three 1", "suffix 1 _menu", "engine time 1", "size 1 410x410",
                                    colours, "read pda_three"}));
    Press(pda->GetFirstButton());
    EXPECT_EQ(Info(), "1 of 3");
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, true, true}));
    // Animations are numbered as they start: opening made 1, so moving to the first entry stops 1
    // and starts 2. This call also drops that step's sound and read lines from the log.
    EXPECT_EQ(Log("stop animation"), std::vector<std::string>{"stop animation 1"});
    Press(pda->GetNextButton());
    EXPECT_EQ(Info(), "2 of 3");
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, true, true}));
    const MenuLog stepped = h.TakeLog();
    // Entry 1's sound and animation stop; entry 2 was read before.
    EXPECT_NE(std::find(stepped.begin(), stepped.end(), "stop sound 1"), stepped.end());
    EXPECT_NE(std::find(stepped.begin(), stepped.end(), "stop animation 2"), stepped.end());
    EXPECT_EQ(std::count_if(stepped.begin(), stepped.end(), [](const std::string& l) { return l.rfind("read", 0) == 0; }),
              0);
    // Back to entry 1: reported once per opening only.
    Press(pda->GetPreviousButton());
    Press(pda->GetLastButton());
    EXPECT_EQ(Log("read"), std::vector<std::string>{});
    // Closing stops what plays.
    h.SetStack({"ingame", "pda"});
    Press(pda->GetCloseButton());
    pda->Detach();
    // Taken after both the press and Detach, so the stop may come from either of them.
    const MenuLog closed = h.TakeLog();
    EXPECT_NE(std::find(closed.begin(), closed.end(), "Pop"), closed.end());
    EXPECT_NE(std::find(closed.begin(), closed.end(), "stop animation 5"), closed.end());
}

TEST_F(PdaPageTest, FirstPressPlaysTheEntrySoundAndReportsItRead)
{
    SetTemplate("MissionPDA", R"([ { AnimatixId = "pda_one", SoundId = "vo_one" }, { AnimatixId = "pda_two" } ])");
    Open();
    // Clears the lines from opening on the second entry; what remains belongs to the step to the
    // first one. Its sound is played under the id with "_menu" appended, and a missing "Read"
    // counts as unread.
    h.TakeLog();
    Press(pda->GetFirstButton());
    const MenuLog log = h.TakeLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "sound vo_one_menu camera"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "read pda_one"), 1);
}

TEST_F(PdaPageTest, OneEntryDisablesEveryStepAndAnAnimationThatDoesNotLoadIsSkipped)
{
    SetTemplate("MissionPDA", R"([ { AnimatixId = "missing" } ])");
    h.inLevel.loadsAnimations = false;
    Open();
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(Info(), "1 of 1");
    // A failed load yields -1, and none of the suffix, time, size or colour calls follow. The
    // entry is still reported read. As nothing is playing, detaching has nothing to stop and logs
    // nothing.
    EXPECT_EQ(h.TakeLog(), (MenuLog{"animation missing -1", "read missing"}));
    pda->Detach();
    EXPECT_TRUE(h.TakeLog().empty());
}

TEST_F(PdaPageTest, NoTableShowsNoEntries)
{
    Open();
    // Without a table the index is -1, which the label shows as "0 of 0", and no script or engine
    // call is made.
    EXPECT_EQ(pda->GetCurrentIndex(), -1);
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(Info(), "0 of 0");
    EXPECT_TRUE(h.TakeLog().empty());
}

} // namespace
