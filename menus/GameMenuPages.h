#pragma once

// The page table: every page name the game menu manager accepts, one row
// each, with what opening it does. Names are interned once for the whole
// run and compare by identity, so a name from the scripts finds its row by
// its body alone.
//
// Columns of CORV_GAME_MENU_PAGES(X): X(id, builder, showFlag, atOnce); the
// id is the page name's in the name list (MenuPageNames.h), whose text it is.
// - builder: makes the page object (null: the engine builds no page for the
//   name: the scripts' own pages and the pages that ask a question, load or
//   play a video instead). Until a page's own class exists its row builds
//   the placeholder page (caption = page name, one back row), so every flow
//   can be walked in the running program.
// - showFlag: the flag StartShowAnim gets (false for the pages that open
//   without the menu's full show animation).
// - atOnce: QMenu.Start opens the page at once, without a show animation.

#include "core/Ptr.h"
#include "core/String.h"
#include "menus/MenuPageNames.h"
#include "menus/pages/InLevelPageBuilders.h"
#include "menus/options/OptionsPages.h"

#include <cstdint>

class CGameMenuManager;
class CUIWindow;

// Builds the page for its name and argument and opens it; empty when the
// page cannot be made.
using GameMenuPageBuilder = Ptr<CUIWindow> (*)(CGameMenuManager& manager, const String& name, int32_t argument);

// The placeholder page: the name as caption and one row back.
Ptr<CUIWindow> BuildPlaceholderGameMenu(CGameMenuManager& manager, const String& name, int32_t argument);
// The key-binding page (the placeholder without a binding store) and the
// pad options page (menus/options/).
Ptr<CUIWindow> BuildKeyBindingPage(CGameMenuManager& manager, const String& name, int32_t argument);
Ptr<CUIWindow> BuildPadOptionsPage(CGameMenuManager& manager, const String& name, int32_t argument);

#define CORV_GAME_MENU_PAGES(X)                                                         \
    X(Main, BuildGameMenuMain, false, false)                                          \
    X(NewGame, BuildNewGameMenu, false, false)                                        \
    X(NewCampaign, BuildNewCampaignMenu, false, false)                                \
    X(NewSurvival, BuildNewSurvivalMenu, false, false)                                \
    X(NewGamePlus, BuildNewGamePlusMenu, false, false)                                \
    X(LevelSelect, BuildLevelSelectMenu, false, false)                                \
    X(LoadGame, BuildLoadMenu, true, false)                                           \
    X(LoadGamePlus, BuildLoadMenu, true, false)                                       \
    X(ResumeGame, nullptr, true, true)                                                \
    X(Ingame, BuildInGameMenu, false, false)                                          \
    X(Death, BuildDeathPage, true, false)                                             \
    X(LevelCompleted, BuildLevelCompletedPage, true, false)                           \
    X(Objectives, BuildObjectivesPage, true, false)                                   \
    X(Pda, BuildPdaPage, true, false)                                                 \
    X(Hints, BuildHintsPage, true, false)                                             \
    X(Achievements, BuildAchievementsMenu, true, false)                               \
    X(Leaderboard, BuildLeaderboardMenu, true, false)                                 \
    X(Options, BuildOptionsMenu, false, false)                                        \
    X(OptionsVideo, BuildOptionsVideoPage, true, false)                               \
    X(OptionsAudio, BuildOptionsAudioPage, true, false)                               \
    X(OptionsControls, BuildOptionsControlsPage, true, false)                         \
    X(OptionsControlsKeys, BuildKeyBindingPage, true, false)                          \
    X(OptionsControlsPad, BuildPadOptionsPage, true, false)                           \
    X(OptionsGame, BuildOptionsGamePage, true, false)                                 \
    X(Extras, BuildGameMenuExtras, false, false)                                      \
    X(Mods, BuildGameMenuMods, true, false)                                           \
    X(Cheats, BuildGameMenuCheats, false, false)                                      \
    X(Movies, BuildGameMenuMovies, false, false)                                      \
    X(Artbook, BuildGameMenuArtbook, true, false)                                     \
    X(Credits, BuildGameMenuCredits, true, false)                                     \
    X(Profile, BuildGameMenuProfile, true, false)                                     \
    X(ProfileChange, BuildChangeProfileMenu, false, false)                            \
    X(Exit, nullptr, true, true)                                                      \
    X(ReturnToMain, nullptr, true, true)                                              \
    X(RestartLevel, nullptr, true, true)                                              \
    X(PlayVideo, nullptr, true, false)                                                \
    X(Help, nullptr, true, false)                                                     \
    X(Upgrades, nullptr, true, false)                                                 \
    X(WeaponsUpgrades, nullptr, true, false)                                          \
    X(PowersUpgrades, nullptr, true, false)                                           \
    X(HeroUpgrades, nullptr, true, false)                                             \
    X(CreditsVideo, nullptr, true, true)                                              \
    X(CreditsFinal, nullptr, true, false)                                             \
    X(BackToGame, nullptr, true, false)

enum class EGameMenuPage : int32_t
{
#define CORV_GAME_MENU_PAGE_ID(id, builder, showFlag, atOnce) id,
    CORV_GAME_MENU_PAGES(CORV_GAME_MENU_PAGE_ID)
#undef CORV_GAME_MENU_PAGE_ID
    Count,
    // A name that is none of the table's.
    Unknown = Count,
};

inline constexpr int32_t kGameMenuPageCount = static_cast<int32_t>(EGameMenuPage::Count);
static_assert(kGameMenuPageCount == 44, "the page table holds the 44 page names");

struct SGameMenuPageEntry
{
    const char* text;
    GameMenuPageBuilder builder;
    bool showFlag;
    bool atOnce;
};

// The row of the page; Unknown has none (a null pointer).
const SGameMenuPageEntry* GetGameMenuPageEntry(EGameMenuPage page);
// The interned name of the page (held for the whole run); empty for Unknown.
const String& GetGameMenuPageName(EGameMenuPage page);
// The row a name belongs to, by identity; Unknown for any other name.
EGameMenuPage FindGameMenuPage(const String& name);
// Whether the name is the page's.
inline bool IsGameMenuPage(const String& name, EGameMenuPage page) { return name == GetGameMenuPageName(page); }
