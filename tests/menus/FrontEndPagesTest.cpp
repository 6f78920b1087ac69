// The extras, cheats and movies pages: their rows and entries, the keys
// that run or play the selected entry, the focus on the way back, and the
// readers they rely on (quoted level names, video title order numbers).

#include "support/menus/MenuHarness.h"

#include "MenuTestText.h"
#include "console/definitions/GameVars.h"
#include "filesystem/localisation/Localization.h"
#include "menus/GameMenu.h"
#include "menus/pages/GameMenuCheats.h"
#include "menus/pages/GameMenuExtras.h"
#include "menus/pages/GameMenuMovies.h"
#include "ui/UIKeys.h"
#include "ui/controls/UIControlListBox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>

namespace
{

using Log = std::vector<std::string>;

// Each test starts on a started harness with "main" already shown, so a page it opens lies on top
// of "main". The stack answers from its next Tick, so a request to the manager has to be followed
// by Settle before the open page or its rows can be checked.
class FrontEndPagesTest : public ::testing::Test
{
protected:
    FrontEndPagesTest()
    {
        // Every dispatch sees a second more: a delayed event is due at the
        // next one.
        h.events.SetClock([seconds = std::make_shared<std::atomic<int32_t>>(0)] { return float(++*seconds); });
        h.Start();
        // This script function writes a line for TakeLog and starts no video. The last test puts
        // in a version that also plays.
        h.Run("::q_menuManager.PlayMenuVideo <- function(v) { ::__menuNote(\"PlayMenuVideo \" + v); };");
        // "main" is the page that PopMenu returns to when a table test closes its page between two
        // rows.
        h.manager->ShowMenu(String("main"), 0);
        h.Settle();
    }
    // g_mods_enabled is global and outlives the fixture. Resetting it here rather than at the end
    // of a test also covers an ASSERT that leaves the test early.
    ~FrontEndPagesTest() override { g_mods_enabled.SetString(String("0")); }
    // Opens a page and returns it as T, or null when no page is open or the open one has another
    // type. Callers check for null before they use it.
    template <class T> T* Show(const char* name)
    {
        h.manager->ShowMenu(String(name), 0);
        h.Settle();
        return dynamic_cast<T*>(h.OpenPage());
    }
    // Reads the entries in index order, so a position in the result is also the index FindItem
    // takes.
    static std::vector<std::string> Targets(CGameMenu& page)
    {
        std::vector<std::string> targets;
        for (uint32_t i = 0; i < page.GetItemCount(); ++i)
            targets.push_back(page.FindItem(int32_t(i))->m_target.GetText());
        return targets;
    }
    // A list row is a pair: first is the value behind it, second the text shown. For a movie these
    // are, for example, "intro_corv.avi" and "Corv".
    static std::vector<std::u16string> Rows(CUIControlListBox& list, bool values)
    {
        std::vector<std::u16string> rows;
        for (const auto& row : list.GetItems())
            rows.push_back(AsU16(values ? row.first : row.second));
        return rows;
    }

    // Must stay declared before h: the harness takes its address while being built, and members
    // are destroyed in reverse order, so the texts outlive it.
    CLocalization texts;
    CMenuHarness h{CMenuHarness::EAnswer::OnTick, nullptr, &texts};
};

TEST_F(FrontEndPagesTest, ExtrasShowsTheModsRowOnlyWhileModsAreOn)
{
    // The mods row comes first and moves the others down by one: "movies" is entry 1 with mods off
    // and entry 2 with mods on.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"0", {"artbook", "movies", "credits", "__back"}},
        {"1", {"mods", "artbook", "movies", "credits", "__back"}},
    };
    for (const auto& [enabled, targets] : cases)
    {
        g_mods_enabled.SetString(String(enabled));
        CGameMenuExtras* page = Show<CGameMenuExtras>("extras");
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Targets(*page), targets) << enabled;
        // Closing the page makes the next pass open a new one, which reads the changed setting.
        h.manager->PopMenu();
        h.Settle();
    }
}

TEST_F(FrontEndPagesTest, ComingBackFromTheMoviesFocusesTheMoviesRow)
{
    CGameMenuExtras* extras = Show<CGameMenuExtras>("extras");
    ASSERT_NE(extras, nullptr);
    // Entry 1 is "movies" because mods are off here. Handing its control to OnValueChanged acts as
    // choosing that row.
    extras->OnValueChanged(Ptr<CUIControl>(dynamic_cast<CUIControl*>(extras->FindItem(1)->m_item.Get())));
    h.Settle();
    ASSERT_NE(dynamic_cast<CGameMenuMovies*>(h.OpenPage()), nullptr);
    h.OpenPage()->GoBack();
    h.Settle();
    // The open page is asked for again, since the pointer from before the movies page need not be
    // the page shown after going back.
    extras = dynamic_cast<CGameMenuExtras*>(h.OpenPage());
    ASSERT_NE(extras, nullptr);
    EXPECT_TRUE(extras->FindItem(1)->m_item->IsFocused());
}

// An entry pairs the console line with its label. In the second level name the inner quotes are
// escaped and the whole name is wrapped in quotes, which keeps the semicolon and the space inside
// one argument. The label has the plain name in capitals, without escapes.
TEST_F(FrontEndPagesTest, CheatEntriesQuoteLevelNamesAsOneWord)
{
    TDynArray<String> levels;
    levels.PushBack(String("e1m1"));
    levels.PushBack(String("a;quit \"x\""));
    const auto entries = CGameMenuCheats::MakeEntries(false, levels);
    std::vector<std::string> lines;
    for (const auto& entry : entries)
        lines.push_back(std::string(entry.first.GetText()) + " | " + entry.second.GetText());
    EXPECT_EQ(lines, (std::vector<std::string>{"r_safe_region 1 | SAFE REGION ON", "r_safe_region 0 | SAFE REGION OFF",
                                               "map \"e1m1\" | MAP E1M1", "map \"a;quit \\\"x\\\"\" | MAP A;QUIT \"X\"",
                                               "map test | MAP TEST"}));
    // Without levels, true gives seven entries. The list above has three for false once its two
    // level lines are taken away.
    EXPECT_EQ(CGameMenuCheats::MakeEntries(true, {}).Count(), 7u);
}

TEST_F(FrontEndPagesTest, CheatKeysRunTheSelectedLine)
{
    h.Run("::q_levels <- [\"sample\"];");
    h.SetArea(true);
    CGameMenuCheats* page = Show<CGameMenuCheats>("cheats");
    ASSERT_NE(page, nullptr);
    const Ptr<CUIControlListBox>& list = page->GetListBox();
    // The list made with false begins with SAFE REGION ON, so IMMORTALITY in front tells that the
    // page took the other list while a level is there.
    EXPECT_EQ(Rows(*list, false).front(), u"IMMORTALITY");
    const Ptr<CUIControl> control(list.Get());
    h.TakeLog();
    // Nothing selected: nothing runs.
    page->OnKey(control, ui_keys::kKeyEnter, true);
    // The selection goes by the row's value, which is the console line, not by its label.
    list->SetValue(UniString("map \"sample\""));
    for (int32_t key : {ui_keys::kKeyEnter, ui_keys::kKeySpace, ui_keys::kKeyDoubleClick, ui_keys::kKeyPadAccept})
    {
        page->OnKey(control, key, true);
        page->OnKey(control, key, false);
    }
    // Two presses that must run nothing: a key that does not accept, and Enter coming from a
    // control other than the list.
    page->OnKey(control, 'x', true);
    page->OnKey(Ptr<CUIControl>(dynamic_cast<CUIControl*>(page->FindItem(1)->m_item.Get())), ui_keys::kKeyEnter, true);
    // Four lines for four accepting keys: the releases, the Enter without a selection and the two
    // presses above added none.
    EXPECT_EQ(h.TakeLog(), Log(4, "exec map \"sample\""));
    h.SetArea(false);
}

TEST(MovieTitlesTest, OrderNumbersAreReadBeforeTheHash)
{
    struct SCase
    {
        const char16_t* text;
        bool kept;
        int32_t order;
        const char16_t* title;
    };
    // The first hash splits the text, so "1#a#b" keeps "a#b". Before it, leading blanks and a sign
    // are read, reading stops at the first other character ("+4x" is 4), no digits give 0 and too
    // large a number is held at INT32_MAX. Without a hash, or with nothing after it, the title is
    // refused.
    const SCase cases[] = {
        {u"3#Chapter three", true, 3, u"Chapter three"}, {u"  7#Seven", true, 7, u"Seven"},
        {u"-2#Minus", true, -2, u"Minus"},             {u"+4x#Plus", true, 4, u"Plus"},
        {u"x#Y", true, 0, u"Y"},                        {u"5#", false, 0, u""},
        {u"no hash", false, 0, u""},                    {u"99999999999#Big", true, INT32_MAX, u"Big"},
        {u"1#a#b", true, 1, u"a#b"},
    };
    for (const SCase& row : cases)
    {
        int32_t order = 0;
        UniString title;
        EXPECT_EQ(CGameMenuMovies::SplitTitle(UniString(row.text), order, title), row.kept) << CMenuHarness::Narrow(UniString(row.text));
        // For a refused title the order and title are left unchecked, so callers should not rely
        // on them.
        if (row.kept)
        {
            EXPECT_EQ(order, row.order);
            EXPECT_EQ(AsU16(title), row.title);
        }
    }
}

TEST_F(FrontEndPagesTest, MoviesListTheProfilesVideosByOrderNumber)
{
    const std::pair<const char*, const char16_t*> table[] = {
        {"video_title_end", u"10#The end"}, {"video_title_b", u"2#Bee"}, {"video_title_c", u"x#Cee"},
        {"video_title_d", u"2#Dee"},        {"video_title_e", u"5#"},   {"video_title_logo_kzt", u"Logo"},
        {"video_title_logo_plovar", u"Plovar"},    {"video_title_logo_corv", u"Corv"},
    };
    for (const auto& [key, text] : table)
        texts.SetString(String(key), UniString(text));
    struct SCase
    {
        const char* videos;
        std::vector<std::u16string> values;
        std::vector<std::u16string> titles;
        // Data paths of the movies that are not there to play.
        std::set<std::string> missing;
    };
    // A null list gives no rows at all, while an empty one still gives the three logos, which
    // stand first. In the third case "movies/end" finds its title without the folder, "e" has an
    // empty title and "unknown" has none, so both drop out. "b" and "d" share number 2 and the
    // later one stays, which leaves Cee (0), Dee (2) and The end (10).
    const SCase cases[] = {
        {"null", {}, {}, {}},
        {"[]",
         {u"intro_kzt.avi", u"plovar_logo_corv.avi", u"intro_corv.avi"},
         {u"Logo", u"Plovar", u"Corv"},
         {}},
        {"[\"movies/end\", \"b\", \"c\", \"d\", \"e\", \"unknown\"]",
         {u"intro_kzt.avi", u"plovar_logo_corv.avi", u"intro_corv.avi", u"en\\c.avi", u"en\\d.avi", u"en\\end.avi"},
         {u"Logo", u"Plovar", u"Corv", u"Cee", u"Dee", u"The end"},
         {}},
        // Movies that are not there to play are not listed.
        {"[\"movies/end\", \"c\", \"d\"]",
         {u"intro_kzt.avi", u"intro_corv.avi", u"en\\c.avi", u"en\\end.avi"},
         {u"Logo", u"Corv", u"Cee", u"The end"},
         {"data\\cs\\plovar_logo_corv.avi", "data\\cs\\en\\d.avi"}},
    };
    for (const SCase& row : cases)
    {
        // Set before the page opens, because the list is filled from the movies that can be found
        // by then.
        h.video.missing = row.missing;
        h.Run(std::string("::q_World.qm_User.qm_Profile <- { GetVideos = function() { return ") + row.videos +
              "; } };");
        CGameMenuMovies* page = Show<CGameMenuMovies>("movies");
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Rows(*page->GetListBox(), true), row.values) << row.videos;
        EXPECT_EQ(Rows(*page->GetListBox(), false), row.titles) << row.videos;
        // The first row is selected as soon as the page opens; an empty list has an empty value.
        EXPECT_EQ(AsU16(page->GetListBox()->GetValueText()), row.values.empty() ? u"" : row.values[0]);
        EXPECT_TRUE(page->GetListBox()->fitTextScale);
        h.manager->PopMenu();
        h.Settle();
    }
}

// A chosen video plays through the manager's menu video: the page hides
// while it plays and shows again when it has ended; one that cannot start
// leaves the page shown.
TEST_F(FrontEndPagesTest, AChosenVideoPlaysAndHidesThePageUntilItEnds)
{
    h.Run("::q_menuManager.PlayMenuVideo <- function(v) { ::__menuNote(\"PlayMenuVideo \" + v); "
          "::QMenu.PlayVideo(v); };");
    // An empty array rather than null, so that the logo rows, with the one chosen below, are
    // listed.
    h.Run("::q_World.qm_User.qm_Profile <- { GetVideos = function() { return []; } };");
    CGameMenuMovies* page = Show<CGameMenuMovies>("movies");
    ASSERT_NE(page, nullptr);
    // The log is emptied after the selection, so the line checked can come only from the double
    // click. The script writes it before it starts the video, so it appears even when the video
    // cannot start.
    const auto choose = [&] {
        page->GetListBox()->SetValue(UniString("intro_corv.avi"));
        h.TakeLog();
        page->OnKey(Ptr<CUIControl>(page->GetListBox().Get()), ui_keys::kKeyDoubleClick, true);
        EXPECT_EQ(h.TakeLog(), (Log{"PlayMenuVideo intro_corv.avi"}));
    };
    choose();
    EXPECT_FALSE(page->IsShown());
    // The video instance plays as long as the host's movie does.
    h.video.playing = h.manager->GetMenuVideoId();
    h.Frame();
    EXPECT_FALSE(page->IsShown()) << "still playing";
    // The host's movie and the video instance both have to report the end before the next frame
    // brings the page back.
    h.hud.moviePlaying = false;
    h.video.playing = 0;
    h.Frame();
    EXPECT_TRUE(page->IsShown());

    h.hud.movieExists = false;
    choose();
    EXPECT_TRUE(page->IsShown());
}

} // namespace
