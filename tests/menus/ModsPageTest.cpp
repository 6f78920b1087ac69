// The mods page over mod folders in the harness's data folder: names,
// captions and descriptions, the stored order and enabled lists, OK and
// disable-all states, moving rows with the focus, what OK and cancel write,
// and the readers on their own (sorting, ";" folders, order swaps, cuts);
// with the UI test kit's measuring fonts, captions cut and descriptions
// wrapped to the page's width, and the rows' labels without line spacing.

#include "support/menus/MenuHarness.h"
#include "support/ui/UITestKit.h"

#include "MenuTestText.h"
#include "console/definitions/GameVars.h"
#include "menus/pages/GameMenuMods.h"
#include "menus/pages/ModFolders.h"
#include "ui/TextWrap.h"
#include "ui/UIContainerOrder.h"
#include "ui/UIKeys.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlCheckBox.h"
#include "ui/controls/UIControlLabel.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

// Opens the mods page over a real temporary tree of mod folders. The page finds them through the
// global file system, and the stored lists reach it through two global console variables, so both
// have to be put back afterwards.
class ModsPageTest : public ::testing::Test
{
protected:
    ModsPageTest()
    {
        SetFileSystem(&h.GetFiles());
        h.Start();
        h.SetStack({"main", "extras"});
    }
    ~ModsPageTest() override
    {
        // The destructor's body runs before h is destroyed, so the global pointer is cleared while
        // the files it points to still exist.
        SetFileSystem(nullptr);
        g_mods_active.SetString(String());
        g_mods_order.SetString(String());
    }
    // A mod folder; null texts: no such file.
    void Mod(const char* name, const char* caption = nullptr, const char* info = nullptr)
    {
        const std::filesystem::path folder = h.GetFolder() / "data" / "mods" / name;
        std::filesystem::create_directories(folder);
        if (caption)
            std::ofstream(folder / "caption.txt", std::ios::binary) << caption;
        if (info)
            std::ofstream(folder / "info.txt", std::ios::binary) << info;
    }
    // Stores both lists before the page opens, because it reads them on opening. Gives null when
    // the page on top is not the mods page, which is why callers assert the result before using
    // it.
    CGameMenuMods* Open(const char* active, const char* order)
    {
        g_mods_active.SetString(String(active));
        g_mods_order.SetString(String(order));
        h.manager->ShowMenu(String("mods"), 0);
        h.Settle();
        return dynamic_cast<CGameMenuMods*>(h.OpenPage());
    }
    // The rows in page order as one string, with a plus after each enabled mod: "a+ b" means that
    // a is on and b is off.
    static std::string Rows(const CGameMenuMods& page)
    {
        std::string rows;
        for (const CGameMenuMods::CMod& mod : page.GetMods())
            rows += std::string(rows.empty() ? "" : " ") + mod.m_name.GetText() + (mod.m_enabled ? "+" : "");
        return rows;
    }

    CMenuHarness h;
};

TEST_F(ModsPageTest, FoldersGiveNamesCaptionsAndDescriptions)
{
    Mod("beta", "Beta Mod", "first line\nsecond\r\n");
    Mod("Alpha");
    // Both files exist but are empty: the caption falls back to the folder name up to its dot, as
    // it does for Alpha, which has no files.
    Mod("gamma.v2", "", "");
    // The semicolon separates the names in the stored lists, so a folder with one in its name
    // could not be stored and read back.
    Mod("semi;colon", "never listed");
    CGameMenuMods* page = Open("", "");
    ASSERT_NE(page, nullptr);
    // By name, letter case ignored; the ";" folder left out.
    ASSERT_EQ(Rows(*page), "Alpha beta gamma");
    const auto& mods = page->GetMods();
    EXPECT_EQ(AsU16(mods[0].m_caption), u"ALPHA");
    EXPECT_EQ(AsU16(mods[0].m_info), u"");
    EXPECT_EQ(AsU16(mods[1].m_caption), u"BETA MOD");
    // Compares the 17 characters up to the end of "SECOND" and leaves open what becomes of the
    // line end after it.
    EXPECT_EQ(AsU16(mods[1].m_info).substr(0, 17), u"FIRST LINE\nSECOND");
    EXPECT_EQ(AsU16(mods[2].m_caption), u"GAMMA");
    EXPECT_EQ(AsU16(mods[1].m_captionLabel->GetValueText()), u"BETA MOD");
    // The first row has no up arrow, the last no down arrow.
    EXPECT_FALSE(mods[0].m_upArrow);
    EXPECT_TRUE(mods[0].m_downArrow);
    EXPECT_TRUE(mods[2].m_upArrow);
    EXPECT_FALSE(mods[2].m_downArrow);
}

TEST_F(ModsPageTest, TheStoredListsAreAppliedAndDecideTheOkButton)
{
    Mod("a");
    Mod("b");
    Mod("c");
    struct SCase
    {
        const char* active;
        const char* order;
        const char* rows;
        bool okEnabled;
        bool disableAllEnabled;
    };
    // OK is enabled when the enabled mods, joined in row order, differ from the stored text. "c;a"
    // is read as a and c but would be written as "a;c", so there is something to save; the same
    // holds for a missing mod or for "B", which matches no folder because of its case. An order
    // list that rearranges the rows on opening does not count as a change.
    const SCase cases[] = {
        {"", "", "a b c", false, false},
        {"b", "b;a;c", "b+ a c", false, true},
        {"", "b;a;b", "c a b", false, false},
        {"", "zzz;c", "c b a", false, false},
        {"B", "", "a b c", true, false},
        {"a;missing", "", "a+ b c", true, true},
        {"c;a", "", "a+ b c+", true, true},
        {"a;c", "", "a+ b c+", false, true},
    };
    for (const SCase& row : cases)
    {
        CGameMenuMods* page = Open(row.active, row.order);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Rows(*page), row.rows) << row.active << " | " << row.order;
        EXPECT_EQ(!page->GetOkButton()->IsDisabled(), row.okEnabled) << row.active << " | " << row.order;
        EXPECT_EQ(!page->GetDisableAllButton()->IsDisabled(), row.disableAllEnabled) << row.active;
        // Closes the page so that the next case opens it anew and reads its own lists.
        h.manager->PopMenu();
        h.Settle();
    }
}

TEST_F(ModsPageTest, MovingRowsKeepsTheFocusOnTheMovedMod)
{
    Mod("a");
    Mod("b");
    Mod("c");
    CGameMenuMods* page = Open("", "");
    ASSERT_NE(page, nullptr);
    // A reference to the page's live rows. Moving changes their contents but must not rebuild
    // them, so the same indices can be used after each move.
    const auto& mods = page->GetMods();
    page->OnKey(Ptr<CUIControl>(mods[0].m_downArrow.Get()), ui_keys::kKeyEnter, true);
    EXPECT_EQ(Rows(*page), "b a c");
    // The arrows belong to the row and not to the mod: a went from row 0 to row 1, so the focus
    // goes to the down arrow of row 1 and a second press carries the same mod on.
    EXPECT_TRUE(mods[1].m_downArrow->IsFocused());
    EXPECT_FALSE(page->GetOkButton()->IsDisabled());
    page->OnKey(Ptr<CUIControl>(mods[1].m_downArrow.Get()), ui_keys::kKeyEnter, true);
    EXPECT_EQ(Rows(*page), "b c a");
    EXPECT_TRUE(mods[2].m_upArrow->IsFocused()) << "the last row has no down arrow";
    page->OnMouseButton(Ptr<CUIControl>(mods[2].m_upArrow.Get()), Vec2(), true);
    EXPECT_EQ(Rows(*page), "b a c");
    // Moving up keeps the focus on an up arrow, here that of the middle row, which has one.
    EXPECT_TRUE(mods[1].m_upArrow->IsFocused());
    // Releases and other keys move nothing; the controls stayed in place.
    page->OnKey(Ptr<CUIControl>(mods[1].m_upArrow.Get()), ui_keys::kKeyEnter, false);
    page->OnKey(Ptr<CUIControl>(mods[1].m_upArrow.Get()), 'x', true);
    EXPECT_EQ(Rows(*page), "b a c");
    // The label of row 0 is the same control as before the moves and now shows the caption of b.
    EXPECT_EQ(AsU16(mods[0].m_captionLabel->GetValueText()), u"B");
}

TEST_F(ModsPageTest, OkWritesBothListsAndCancelNothing)
{
    Mod("a");
    Mod("b");
    // Cancel comes first: the same edits are made in both rounds, so the empty lists after cancel
    // show that nothing is written before OK.
    for (bool ok : {false, true})
    {
        CGameMenuMods* page = Open("", "");
        ASSERT_NE(page, nullptr);
        page->GetMods()[1].m_checkBox->SetChecked(true);
        // The box is changed through the control itself, and the row's enabled flag must follow
        // it.
        EXPECT_EQ(Rows(*page), "a b+");
        page->OnKey(Ptr<CUIControl>(page->GetMods()[0].m_downArrow.Get()), ui_keys::kKeySpace, true);
        EXPECT_FALSE(page->GetDisableAllButton()->IsDisabled());
        page->OnValueChanged(Ptr<CUIControl>((ok ? page->GetOkButton() : page->GetCancelButton()).Get()));
        h.Settle();
        // The lists are written in row order after the move, so b stands before a in the order
        // list. Both buttons close the page and leave the stack as it was before opening.
        EXPECT_STREQ(g_mods_active.GetString().GetText(), ok ? "b" : "");
        EXPECT_STREQ(g_mods_order.GetString().GetText(), ok ? "b;a" : "");
        EXPECT_EQ(h.Stack(), (std::vector<std::string>{"main", "extras"}));
    }
    // Disable all clears every box and disables itself again.
    CGameMenuMods* page = Open("a;b", "");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Rows(*page), "a+ b+");
    page->OnValueChanged(Ptr<CUIControl>(page->GetDisableAllButton().Get()));
    EXPECT_EQ(Rows(*page), "a b");
    EXPECT_TRUE(page->GetDisableAllButton()->IsDisabled());
    // The stored list is still "a;b" while no box is ticked, so there is a change for OK to write.
    EXPECT_FALSE(page->GetOkButton()->IsDisabled());
}

// The page over the UI test kit's fonts (advance size / 2 + 1, line height
// size): texts are measured and the page is laid out in every frame.
class ModsPageMeasuredTest : public UITest
{
protected:
    ModsPageMeasuredTest()
    {
        SetFileSystem(&h.GetFiles());
        h.Start();
        h.SetStack({"main", "extras"});
    }
    ~ModsPageMeasuredTest() override { SetFileSystem(nullptr); }
    void Mod(const std::string& name, const std::string& caption, const std::string& info)
    {
        const std::filesystem::path folder = h.GetFolder() / "data" / "mods" / name;
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "caption.txt", std::ios::binary) << caption;
        std::ofstream(folder / "info.txt", std::ios::binary) << info;
    }
    CGameMenuMods* Open()
    {
        h.manager->ShowMenu(String("mods"), 0);
        h.Settle();
        return dynamic_cast<CGameMenuMods*>(h.OpenPage());
    }
    // The index counts from 0, as in the skin's font array.
    int FontSize(int index) { return GetFontSizeFromName(h.manager->GetSkin()->fonts[index]); }
    // How many characters of one advance fit the page's text width in the
    // skin font of that index.
    int Fitting(int index)
    {
        // The text width is 0.8 of the viewport height, less the room for three dots. The dots are
        // measured in font 0 whichever font the text uses, and the conversion to int rounds down
        // to whole characters.
        const float width = 0.8f * h.application.viewport.y - TextWidth(u"...", FontSize(0));
        return int(width / TextWidth(u"m", FontSize(index)));
    }

    CMenuHarness h{CMenuHarness::EAnswer::OnTick, nullptr, nullptr, Drawing()};
};

TEST_F(ModsPageMeasuredTest, CaptionsAreCutAndDescriptionsWrappedToThePageWidth)
{
    // Fitting divides by the advance in these fonts, and without a real size the texts below would
    // test nothing.
    ASSERT_GT(FontSize(3), 0);
    ASSERT_GT(FontSize(5), 0);
    const int caption = Fitting(3);
    const int info = Fitting(5);
    // Words two thirds of the width: two never share a line.
    const std::string word(size_t(info * 2 / 3), 'w');
    const std::u16string wide(word.size(), u'W');
    const auto words = [&](int count, const char* between) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += (i ? between : "") + word;
        return text;
    };
    // The expected text: the words in capitals, one to a line, with the ending directly after the
    // last word.
    const auto lines = [&](int count, const char16_t* end) {
        std::u16string text;
        for (int i = 0; i < count; ++i)
            text += (i ? u"\n" : u"") + wide;
        return text + end;
    };
    struct SCase
    {
        const char* what;
        std::string caption;
        std::string info;
        std::u16string shownCaption;
        std::u16string shownInfo;
    };
    // Four lines is the limit, whether they come from wrapping or from line feeds. A fourth line
    // that ends the text stays as it is; if more follows, it ends in dots.
    const SCase cases[] = {
        {"a caption that just fits", std::string(size_t(caption), 'c'), "",
         std::u16string(size_t(caption), u'C'), u""},
        {"one character more is cut", std::string(size_t(caption + 1), 'c'), "",
         std::u16string(size_t(caption), u'C') + u"...", u""},
        {"a short description on one line", "x", "a few words", u"X", u"A FEW WORDS"},
        {"words wrapped at blanks", "x", words(3, " "), u"X", lines(3, u"")},
        {"line feeds and wrapping together", "x", words(2, " ") + "\n" + word, u"X", lines(3, u"")},
        {"exactly four wrapped lines", "x", words(4, " "), u"X", lines(4, u"")},
        {"a fifth line ends the fourth in dots", "x", words(5, " "), u"X", lines(4, u"...")},
        {"more lines from line feeds", "x", words(6, "\n"), u"X", lines(4, u"...")},
    };
    // The page sorts by name, and mod0 to mod7 sort as the table is written. With more than ten
    // cases mod10 would come before mod2 and the rows would no longer match their cases.
    int index = 0;
    for (const SCase& row : cases)
        Mod("mod" + std::to_string(index++), row.caption, row.info);
    CGameMenuMods* page = Open();
    ASSERT_NE(page, nullptr);
    // The counts must agree before the loop indexes both lists together.
    ASSERT_EQ(page->GetMods().Count(), std::size(cases));
    for (uint32_t i = 0; i < std::size(cases); ++i)
    {
        const CGameMenuMods::CMod& mod = page->GetMods()[i];
        EXPECT_EQ(AsU16(mod.m_caption), cases[i].shownCaption) << cases[i].what;
        EXPECT_EQ(AsU16(mod.m_info), cases[i].shownInfo) << cases[i].what;
        EXPECT_EQ(AsU16(mod.m_infoLabel->GetValueText()), cases[i].shownInfo) << cases[i].what;
    }
}

TEST_F(ModsPageMeasuredTest, RowLabelsHaveNoLineSpacingAndSeparatorsHalfTheViewport)
{
    Mod("one", "first", "a\nb\nc");
    Mod("two", "second", "");
    CGameMenuMods* page = Open();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetMods().Count(), 2u);
    const auto& mods = page->GetMods();
    const float captionLine = LineHeight(FontSize(1));
    // The first description has three lines, so its label must be exactly three of these high; a
    // leftover margin or line gap would show up as extra height.
    const float infoLine = LineHeight(FontSize(5));
    // Lines stacked without the skin's margin around or between them.
    struct SCase
    {
        const char* what;
        const CUIControlLabel* label;
        float height;
    };
    const SCase cases[] = {
        {"caption over a description", mods[0].m_captionLabel.Get(), captionLine},
        {"three description lines", mods[0].m_infoLabel.Get(), 3.0f * infoLine},
        {"caption alone", mods[1].m_captionLabel.Get(), captionLine},
    };
    for (const SCase& row : cases)
    {
        EXPECT_TRUE(row.label->ownMargin) << row.what;
        EXPECT_EQ(row.label->margin, 0.0f) << row.what;
        EXPECT_FLOAT_EQ(row.label->GetPreferredSize().y, row.height) << row.what;
    }
    // Between the two rows: the separator, exactly half the viewport height
    // wide.
    const auto* list = dynamic_cast<const CUIContainer*>(mods[0].m_grid->GetParent().Get());
    ASSERT_NE(list, nullptr);
    std::vector<const CUIControlLabel*> separators;
    // The separators are found by their style among the children of the list that holds the row
    // grids. Two rows have one separator between them and none above or below.
    for (TMap<CUIItem*, CUIContainer::CChildInfo>::Iterator it(list->GetChildMap()); !it.AtEnd(); it.Next())
        if (const auto* label = dynamic_cast<const CUIControlLabel*>(it->key))
            if (label->GetStyleOverride() == String("dialog_separator"))
                separators.push_back(label);
    ASSERT_EQ(separators.size(), 1u);
    const float half = 0.5f * h.application.viewport.y;
    // Preferred, maximum and laid-out width must all agree, so the list can neither stretch nor
    // shrink the line.
    EXPECT_FLOAT_EQ(separators[0]->GetPreferredSize().x, half);
    EXPECT_FLOAT_EQ(separators[0]->GetMaximumSize().x, half);
    EXPECT_FLOAT_EQ(separators[0]->GetScreenSize().x, half);
}

TEST(ModFoldersTest, NamesSortingAndTheStoredOrder)
{
    // The last folder counts, with or without a drive in front and with either kind of slash at
    // the end, and its name stops at the dot.
    EXPECT_STREQ(mod_folders::NameFromPath(String("c:\\g\\data\\mods\\Big.Mod\\")).GetText(), "Big");
    EXPECT_STREQ(mod_folders::NameFromPath(String("data/mods/plain/")).GetText(), "plain");
    TDynArray<String> paths;
    // The folder with a semicolon is dropped, and so is .hidden, which has nothing in front of its
    // dot. B and b are equal when case is ignored, so they need a fixed order between them.
    for (const char* path : {"m\\b\\", "m\\a;b\\", "m\\B\\", "m\\A\\", "m\\.hidden\\"})
        paths.PushBack(String(path));
    TDynArray<String> reversed;
    for (uint32_t i = paths.Count(); i-- > 0;)
        reversed.PushBack(paths[i]);
    mod_folders::SortAndFilterPaths(paths);
    mod_folders::SortAndFilterPaths(reversed);
    std::vector<std::string> sorted;
    for (uint32_t i = 0; i < paths.Count(); ++i)
    {
        sorted.push_back(paths[i].GetText());
        EXPECT_EQ(paths[i], reversed[i]) << "another listing order gives the same rows";
    }
    EXPECT_EQ(sorted, (std::vector<std::string>{"m\\A\\", "m\\B\\", "m\\b\\"}));

    const auto order = [](std::vector<const char*> rows, const char* stored) {
        TDynArray<String> names;
        for (const char* row : rows)
            names.PushBack(String(row));
        // Each pair holds positions as they are after the earlier swaps, so the pairs have to be
        // applied one after the other in the order given.
        for (const auto& swap : mod_folders::OrderSwaps(names, mod_folders::SplitNames(String(stored))))
            std::swap(names[uint32_t(swap.first)], names[uint32_t(swap.second)]);
        std::string out;
        for (const String& name : names)
            out += std::string(out.empty() ? "" : " ") + name.GetText();
        return out;
    };
    // From a b c: b is swapped to the top, giving b a c; a is already second; the second b is
    // found at the top and swapped with the third, giving c a b.
    EXPECT_EQ(order({"a", "b", "c"}, "b;a;b"), "c a b");
    // c goes to row 0, giving c b a, then to row 1, giving b c a, then to row 2, giving b a c. The
    // fourth c has no row left to go to.
    EXPECT_EQ(order({"a", "b", "c"}, "c;c;c;c"), "b a c") << "each name is searched from the top again";
    // Empty names, unknown names and names in another case take up no row, so b is the first to be
    // placed and goes to the top.
    EXPECT_EQ(order({"a", "b"}, ";;x;A;b"), "b a");
    EXPECT_EQ(order({}, "a;b"), "");
    EXPECT_STREQ(mod_folders::JoinNames(mod_folders::SplitNames(String("x;y"))).GetText(), "x;y");
    // An empty list gives no names, not one empty name.
    EXPECT_EQ(mod_folders::SplitNames(String()).Count(), 0u);
}

TEST(ModFoldersTest, DescriptionsShowAtMostFourLines)
{
    // The dots follow the fourth line directly, without a blank or a new line. Exactly four lines,
    // as in the next check, stay without them.
    EXPECT_EQ(AsU16(mod_folders::MakeInfo(String("a\nb\nc\nd\ne\nf"), 100.0f, String())), u"A\nB\nC\nD...");
    EXPECT_EQ(AsU16(mod_folders::MakeInfo(String("a\nb\nc\nd"), 100.0f, String())), u"A\nB\nC\nD");
    EXPECT_EQ(AsU16(mod_folders::MakeInfo(String("one\ntwo"), 100.0f, String())), u"ONE\nTWO");
    EXPECT_EQ(AsU16(mod_folders::MakeInfo(String(), 100.0f, String())), u"");
    EXPECT_EQ(AsU16(mod_folders::MakeCaption(String(), String("name"), 100.0f, String())), u"NAME");
    EXPECT_EQ(AsU16(mod_folders::MakeCaption(String("\xe9t\xe9"), String("x"), 100.0f, String())), u"\u00e9T\u00e9")
        << "bytes widened as Latin-1, only a to z raised";
    // When the width leaves no room for even one character, the dots alone remain.
    EXPECT_EQ(AsU16(mod_folders::MakeCaption(String("long"), String("x"), -10.0f, String())), u"...");
}

} // namespace
