// The artbook page over the menu harness: which pictures of the artbook
// folder are listed (unlock numbers in file names, the profile's level
// points), paging with wrap-around, the pictures loaded, swapped and
// released, the cross-fade and the loading text over frames, the counter,
// and an empty folder.

#include "support/menus/MenuHarness.h"

#include "MenuTestText.h"
#include "filesystem/FileSystem.h"
#include "filesystem/localisation/Localization.h"
#include "menus/pages/GameMenuArtbook.h"
#include "ui/controls/UIControlButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <string>
#include <vector>

namespace artbook_page_test
{

using Log = std::vector<std::string>;

TEST(ArtbookNamesTest, UnlockLevelFollowsTheFirstFourteenCharacters)
{
    // The first fourteen characters are skipped whatever they hold, then digits are read up to the
    // first other character. "abcdefghijklm7" gives 0 because its 7 is the fourteenth character,
    // "12x5" after the prefix gives 12, and no digit gives 0. A number too large for the type
    // stops at INT32_MAX.
    const std::pair<const char*, int32_t> cases[] = {
        {"", 0},
        {"short.jpgimage", 0},
        {"abcdefghijklmn", 0},
        {"abcdefghijklm7", 0},
        {"abcdefghijklmn7", 7},
        {"abcdefghijklmn12x5.jpgimage", 12},
        {"abcdefghijklmnx1.jpgimage", 0},
        {"abcdefghijklmn0.jpgimage", 0},
        {"abcdefghijklmn99999999999999999999", INT32_MAX},
    };
    for (const auto& [name, level] : cases)
        EXPECT_EQ(CGameMenuArtbook::ReadUnlockLevel(String(name)), level) << name;
}

TEST(ArtbookNamesTest, PercentageRoundsUpAndCounterTakesDecimals)
{
    // 3 of 7 is 42.86 percent and shows as 43. 0 of 0 must give 0 and not divide by zero.
    EXPECT_EQ(CGameMenuArtbook::UnlockedPercentage(3, 7), 43);
    EXPECT_EQ(CGameMenuArtbook::UnlockedPercentage(7, 7), 100);
    EXPECT_EQ(CGameMenuArtbook::UnlockedPercentage(0, 7), 0);
    EXPECT_EQ(CGameMenuArtbook::UnlockedPercentage(0, 0), 0);
    // Only %1, %2 and %3 are replaced. In "%%1" the first sign stays and %1 becomes 12, while %4,
    // a lone % and printf forms pass through unchanged.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"%1 / %2 (%3%)", u"12 / 345 (-6%)"},
        {u"%%1 %4 %", u"%12 %4 %"},
        {u"%s %d", u"%s %d"},
    };
    for (const auto& [pattern, text] : cases)
        EXPECT_EQ(AsU16(CGameMenuArtbook::FormatCounter(UniString(pattern), 12, 345, -6)), text);
}

// Fixture that points the global file system at the harness's own folder and puts it back
// afterwards. Pictures are never decoded: h.extras records requests, draws and releases, and a
// picture counts as loaded once its number is in the ready set.
class ArtbookPageTest : public ::testing::Test
{
protected:
    ArtbookPageTest()
    {
        m_previousFiles = GetFileSystem();
        SetFileSystem(&h.GetFiles());
        texts.SetString(String("UI_info_image_page"), UniString(u"%1 of %2, %3%"));
        h.Start();
        // Only level 2 (index 2) has points.
        h.Run("::q_World.qm_User.qm_Profile <- { LevelPoints = function(i) { return i == 2 ? 5 : 0; } };");
    }
    // Runs before h is destroyed, so the global pointer never refers to a file system that is
    // gone.
    ~ArtbookPageTest() override { SetFileSystem(m_previousFiles); }
    void Write(const std::vector<const char*>& names)
    {
        const std::filesystem::path folder = h.GetFolder() / "data" / "textures" / "ui" / "artbook";
        // Done even for an empty list, so Write({}) leaves a folder that exists but holds nothing.
        std::filesystem::create_directories(folder);
        for (const char* name : names)
            std::ofstream(folder / name) << "x";
    }
    CGameMenuArtbook* Open()
    {
        h.manager->ShowMenu(String("artbook"), 0);
        h.Settle();
        return dynamic_cast<CGameMenuArtbook*>(h.OpenPage());
    }
    void Frame(float seconds)
    {
        h.application.realTime += seconds;
        h.application.realDelta = seconds;
        h.Frame();
    }
    // Calls the page's handler directly, so no mouse position or focus is involved.
    void Press(CGameMenuArtbook& page, const Ptr<CUIControlButton>& button)
    {
        page.OnValueChanged(Ptr<CUIControl>(button.Get()));
    }
    // Makes every picture asked for so far ready.
    void AllReady()
    {
        for (const auto& entry : h.extras.names)
            h.extras.ready.insert(entry.first);
    }
    // Names come in drawing order, so the last is the picture on top, and its alpha is the top
    // byte of the colour. The record is cleared, so each call covers only the frames since the
    // last one.
    std::vector<std::string> Drawn(uint32_t& alphaOfLast)
    {
        std::vector<std::string> names;
        for (const auto& draw : h.extras.draws)
            names.push_back(draw.name);
        alphaOfLast = h.extras.draws.empty() ? 0u : h.extras.draws.back().colour >> 24;
        h.extras.draws.clear();
        return names;
    }

    // Declared before h, which keeps a pointer to it, so that it is destroyed after h.
    CLocalization texts;
    CMenuHarness h{CMenuHarness::EAnswer::AtOnce, nullptr, &texts};

private:
    CFileSystem* m_previousFiles = nullptr;
};

// Files and the names listed (without folder and extension).
const char* const kFileA = "artbook_image_03.jpgimage";
// "artbook_image_" is exactly the fourteen skipped characters, so this name has no number and is
// open to all. 03 in the name above asks for level 3, which is index 2, the one level with points.
const char* const kFileB = "artbook_image_x.jpgimage";
const char* const kFileC = "short.jpgimage";
const char* const kA = "artbook_image_03";
const char* const kB = "artbook_image_x";
const char* const kC = "short";

TEST_F(ArtbookPageTest, ListsTheUnlockedPicturesSortedWithTheirShare)
{
    // Seven pictures count and other.png does not. Levels 1, 2, 4 and 5 have no points, which
    // leaves 3 of 7, or 43 percent.
    Write({kFileC, "artbook_image_01.jpgimage", kFileB, "artbook_image_02.jpgimage", kFileA, "artbook_image_05.jpgimage",
           "artbook_image_04.jpgimage", "other.png"});
    CGameMenuArtbook* page = Open();
    ASSERT_NE(page, nullptr);
    std::vector<std::string> names;
    for (const String& name : page->GetImages())
        names.push_back(name.GetText());
    EXPECT_EQ(names, (std::vector<std::string>{kA, kB, kC}));
    EXPECT_EQ(page->GetPercentage(), 43);
    EXPECT_EQ(page->GetCaption(), UniString()) << "no caption bar";
    EXPECT_TRUE(page->GetBackButton()->IsFocused());
}

TEST_F(ArtbookPageTest, PagesWithWrapAroundAndCrossFades)
{
    Write({kFileA, kFileB, kFileC});
    CGameMenuArtbook* page = Open();
    ASSERT_NE(page, nullptr);
    // The first picture is loading: the counter reads 0, the loading text
    // fades in.
    Frame(0.1f);
    EXPECT_EQ(h.extras.names[1], kA);
    EXPECT_EQ(AsU16(page->GetCounterText()), u"0 of 3, 100%");
    // Half after 0.1 s, so the full fade takes 0.2 s.
    EXPECT_FLOAT_EQ(page->GetLoadingOpacity(), 0.5f);
    Frame(0.1f);
    EXPECT_FLOAT_EQ(page->GetLoadingOpacity(), 1.0f);
    AllReady();
    Frame(0.1f);
    EXPECT_EQ(page->GetShownIndex(), 0);
    EXPECT_EQ(AsU16(page->GetCounterText()), u"1 of 3, 100%");
    EXPECT_FLOAT_EQ(page->GetLoadingOpacity(), 0.5f);
    uint32_t alpha = 0;
    EXPECT_EQ(Drawn(alpha), std::vector<std::string>{kA});
    EXPECT_EQ(alpha, 0u) << "the new picture starts transparent";
    Frame(0.1f);
    Drawn(alpha);
    EXPECT_NEAR(alpha, 128u, 1u);

    // Next: the old picture stays under the new one for 0.2 s.
    Press(*page, page->GetNextButton());
    // Marks the next picture number ready before it is handed out, since AllReady reaches only
    // pictures already asked for. The page can then swap in the very next frame.
    h.extras.ready.insert(h.extras.pictures + 1);
    Frame(0.1f);
    EXPECT_EQ(page->GetShownIndex(), 1);
    EXPECT_EQ(Drawn(alpha), (std::vector<std::string>{kA, kB}));
    Frame(0.1f);
    EXPECT_EQ(Drawn(alpha), (std::vector<std::string>{kA, kB}));
    EXPECT_NEAR(alpha, 128u, 1u);
    h.TakeLog();
    Frame(0.1f);
    EXPECT_EQ(Drawn(alpha), std::vector<std::string>{kB});
    EXPECT_EQ(alpha, 255u);
    // Picture 1 is kA, released only once the new picture is fully opaque.
    EXPECT_EQ(h.TakeLog(), Log{"release 1"});
    EXPECT_EQ(h.extras.held.size(), 1u);

    // Next on the last picture shows the first; previous on the first the
    // last.
    Press(*page, page->GetNextButton());
    // No frame runs between these presses: the requested index moves at once, going 2, 0, then
    // back through 2 to 1.
    EXPECT_EQ(page->GetRequestedIndex(), 2);
    Press(*page, page->GetNextButton());
    EXPECT_EQ(page->GetRequestedIndex(), 0);
    Press(*page, page->GetPreviousButton());
    Press(*page, page->GetPreviousButton());
    EXPECT_EQ(page->GetRequestedIndex(), 1);
}

TEST_F(ArtbookPageTest, AQuickSecondNextReleasesTheSkippedPicture)
{
    Write({kFileA, kFileB, kFileC});
    CGameMenuArtbook* page = Open();
    ASSERT_NE(page, nullptr);
    Frame(0.1f);
    AllReady();
    Frame(0.1f);
    ASSERT_EQ(page->GetShownIndex(), 0);
    Press(*page, page->GetNextButton());
    Frame(0.1f);
    // The second picture was asked for but never marked ready, so it is still pending when the
    // next press skips it.
    const uint32_t skipped = page->GetPendingPicture();
    ASSERT_NE(skipped, 0u);
    Press(*page, page->GetNextButton());
    h.TakeLog();
    Frame(0.1f);
    // The order matters: the skipped picture is released before the next one is requested.
    EXPECT_EQ(h.TakeLog(), (Log{"release " + std::to_string(skipped), std::string("picture ") + kC}));
    EXPECT_LE(h.extras.held.size(), 3u);
    EXPECT_EQ(page->GetShownIndex(), 0);
}

TEST_F(ArtbookPageTest, AnEmptyFolderShowsOnlyTheCounter)
{
    // Gives the back button a page to return to.
    h.manager->ShowMenu(String("main"), 0);
    h.Settle();
    // The first pass runs with no folder at all, the second with an empty one.
    for (const bool folder : {false, true})
    {
        SCOPED_TRACE(folder);
        if (folder)
            Write({});
        CGameMenuArtbook* page = Open();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetPercentage(), 0);
        // With no pictures there is nothing to wrap around, so both buttons must leave the index
        // at 0.
        Press(*page, page->GetNextButton());
        Press(*page, page->GetPreviousButton());
        Frame(0.1f);
        EXPECT_EQ(AsU16(page->GetCounterText()), u"0 of 0, 0%");
        EXPECT_EQ(page->GetRequestedIndex(), 0);
        EXPECT_EQ(h.extras.pictures, 0u) << "no picture asked for";
        EXPECT_FLOAT_EQ(page->GetLoadingOpacity(), 0.0f);
        h.TakeLog();
        Press(*page, page->GetBackButton());
        h.Settle();
        EXPECT_EQ(h.Stack(), std::vector<std::string>{"main"});
    }
}

} // namespace artbook_page_test
