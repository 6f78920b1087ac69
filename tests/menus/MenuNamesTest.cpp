// The front end's name lists: the 44 page names and what the page table
// does with them, the front end's own names with their odd spellings, and
// the key placeholders' list against the texts the front end shows.

#include "support/ConstantListChecks.h"

#include "core/CoreStrings.h"
#include "menus/FrontEndNames.h"
#include "menus/GameMenuPages.h"
#include "menus/KeyPlaceholders.h"
#include "menus/MenuPageNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
// Each list is checked for its count, its first and last text and some texts in between. In a list
// of one the same text is both first and last, so it stands twice.
TEST(MenuNamesTest, EachListHoldsItsNamesOnceInOrder)
{
    ExpectConstantListFacts(MenuPageNames, {"pages", 44, "main", "credits_final",
                                            {"options/controls/keys", "help", "weapons_upgrades", "powers_upgrades",
                                             "hero_upgrades", "load_game_plus"},
                                            {}});
    // The blank at the end of the refresh event's name is part of the expected text and must not
    // be trimmed.
    ExpectConstantListFacts(FrontEndNames, {"front end", 4, "__back", "eventNameRefreshHelperWindow ",
                                            {"eventNameFocusPrevious", "#1"}, {}});
    ExpectConstantListFacts(MenuCaptionPadding, {"caption padding", 1, "  ", "  ", {}, {}});
    ExpectConstantListFacts(UserServiceEventNames, {"user service", 1, "no_pad_connected", "no_pad_connected", {}, {}});
    ExpectConstantListFacts(UnknownUserText, {"unknown user", 1, "<?>", "<?>", {}, {}});
    // The spelling "singed" is the expected value; changing it here or in the list alone makes the
    // test fail.
    ExpectConstantListFacts(ProfileSignedOutNames,
                            {"signed out", 1, "profile_singed_out", "profile_singed_out", {}, {}});
    ExpectConstantListFacts(KeyPlaceholders, {"key placeholders", 29, "$KEYS_MOVE$", "$KEY_PDA$",
                                              {"$KEY_FAST_ATTACK$", "$KEY_WEAPON_9$", "$KEY_WEAPONS$"}, {}});
    // Checked while compiling, so a list that changes its character width stops the build. The
    // placeholders, the unknown user's text and the caption padding are wide; the page names and
    // front end names below are not.
    static_assert(IsWideConstantGroup<decltype(KeyPlaceholders)>() && IsWideConstantGroup<decltype(UnknownUserText)>() &&
                  IsWideConstantGroup<decltype(MenuCaptionPadding)>());
    static_assert(!IsWideConstantGroup<decltype(MenuPageNames)>() && !IsWideConstantGroup<decltype(FrontEndNames)>());
    // Every placeholder begins and ends with "$".
    for (const std::string& text : ConstantListTexts(KeyPlaceholders))
        EXPECT_TRUE(text.size() > 2 && text.front() == '$' && text.back() == '$') << text;
}

// All three lists stay built until the last check, because their texts are compared with one
// another.
TEST(MenuNamesTest, TheTrailingBlankAndTheTwoBlanksAreTheirOwnBodies)
{
    FrontEndNames.Build();
    MenuCaptionPadding.Build();
    CoreUniStrings.Build();
    const String& refresh = FrontEndNames.Get(EFrontEndName::RefreshHelperWindow);
    // The blank counts in a comparison: without it the name is a different string.
    EXPECT_FALSE(refresh == String("eventNameRefreshHelperWindow"));
    // EXPECT_EQ on two text pointers compares addresses, not characters. It holds only if equal
    // strings share one body.
    EXPECT_EQ(refresh.GetText(), String("eventNameRefreshHelperWindow ").GetText());
    EXPECT_EQ(MenuCaptionPadding.Get(EMenuCaptionPadding::TwoBlanks).GetText(),
              CoreUniStrings.Get(ECoreUniString::TwoBlanks).GetText());
    CoreUniStrings.Release();
    MenuCaptionPadding.Release();
    FrontEndNames.Release();
}

// Goes from name to page and back to the name for each entry, so a row placed under the wrong page
// shows up.
TEST(MenuNamesTest, EveryPageNameHasARowAndTheRowsFollowTheirNames)
{
    MenuPageNames.Build();
    // The index is cast straight to the enum, so its values must run from 0 without gaps.
    for (uint32_t i = 0; i < MenuPageNames.Count(); ++i)
    {
        const String& name = MenuPageNames.Get(EMenuPageName(i));
        const EGameMenuPage page = FindGameMenuPage(name);
        // Stops here on an unknown page, since the lookup below needs a real one.
        ASSERT_NE(page, EGameMenuPage::Unknown) << name.GetText();
        EXPECT_EQ(GetGameMenuPageName(page).GetText(), name.GetText());
    }
    MenuPageNames.Release();

    // Requested at once instead of stacked: the five of the list.
    std::set<std::string> atOnce;
    for (int32_t i = 0; i < kGameMenuPageCount; ++i)
        if (GetGameMenuPageEntry(EGameMenuPage(i))->atOnce)
            atOnce.insert(GetGameMenuPageName(EGameMenuPage(i)).GetText());
    // Compared as sets, so the order of the table's rows does not matter.
    EXPECT_EQ(atOnce, (std::set<std::string>{"credits_video", "restart_level", "exit", "return_to_main", "resume_game"}));
    // The ordinary and the new-game-plus saves open one page class.
    EXPECT_EQ(GetGameMenuPageEntry(FindGameMenuPage(String("load_game")))->builder,
              GetGameMenuPageEntry(FindGameMenuPage(String("load_game_plus")))->builder);
    // Without this check, two missing builders would also pass as equal.
    EXPECT_NE(GetGameMenuPageEntry(FindGameMenuPage(String("load_game")))->builder, nullptr);
    // Names nothing compares with build no page.
    for (const char* unread : {"help", "weapons_upgrades", "powers_upgrades", "hero_upgrades"})
        EXPECT_EQ(GetGameMenuPageEntry(FindGameMenuPage(String(unread)))->builder, nullptr) << unread;
}
} // namespace
