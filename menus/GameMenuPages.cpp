/*
 * Turns the header's page list into a table and answers lookups from page to row, page to name and
 * name to page. Rows and enum values expand from the same list, so a page's value is its row
 * index.
 */
#include "menus/GameMenuPages.h"
#include "menus/pages/PlayPageBuilders.h"

#include "menus/pages/GameMenuAchievements.h"
#include "menus/pages/GameMenuChangeProfile.h"
#include "menus/pages/GameMenuLeaderboard.h"

#include "menus/pages/FrontEndPageBuilders.h"

namespace
{

const SGameMenuPageEntry kEntries[kGameMenuPageCount] = {
#define CORV_GAME_MENU_PAGE_ENTRY(id, builder, showFlag, atOnce) \
    {MenuPageNames.GetText(EMenuPageName::id), builder, showFlag, atOnce},
    CORV_GAME_MENU_PAGES(CORV_GAME_MENU_PAGE_ENTRY)
#undef CORV_GAME_MENU_PAGE_ENTRY
};

// Interned on first use and held for the run, so that a name compares by
// its body from the first request on.
const String* Names()
{
    // The static initialiser runs once, and the table is static too, so references handed out by
    // GetGameMenuPageName stay valid.
    static const String* names = [] {
        static String table[kGameMenuPageCount];
        for (int32_t i = 0; i < kGameMenuPageCount; ++i)
            table[i] = String(kEntries[i].text);
        return table;
    }();
    return names;
}

} // namespace

// Unknown equals the row count, 44, so it fails the range check and yields null.
const SGameMenuPageEntry* GetGameMenuPageEntry(EGameMenuPage page)
{
    const int32_t index = static_cast<int32_t>(page);
    return index >= 0 && index < kGameMenuPageCount ? &kEntries[index] : nullptr;
}

const String& GetGameMenuPageName(EGameMenuPage page)
{
    const int32_t index = static_cast<int32_t>(page);
    return index >= 0 && index < kGameMenuPageCount ? Names()[index] : String::Empty();
}

// The matching index is the page value itself: a match at index 0 is Main.
EGameMenuPage FindGameMenuPage(const String& name)
{
    const String* names = Names();
    for (int32_t i = 0; i < kGameMenuPageCount; ++i)
        if (names[i] == name)
            return static_cast<EGameMenuPage>(i);
    return EGameMenuPage::Unknown;
}
