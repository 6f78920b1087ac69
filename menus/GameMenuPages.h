#pragma once

// The page table: every page name the game menu manager accepts, one row
// each, with what opening it does. Names are interned once for the whole
// run and compare by identity, so a name from the scripts finds its row by
// its body alone.
//
// Columns of CORV_GAME_MENU_PAGES(X): X(id, text, builder, showFlag, atOnce)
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
    X(Main, "main", BuildGameMenuMain, false, false)                                    \
    X(NewGame, "new_game", BuildNewGameMenu, false, false)                              \
    X(NewCampaign, "new_campaign", BuildNewCampaignMenu, false, false)                  \
    X(NewSurvival, "new_survival", BuildNewSurvivalMenu, false, false)                  \
    X(NewGamePlus, "new_game_plus", BuildNewGamePlusMenu, false, false)                 \
    X(LevelSelect, "level_select", BuildLevelSelectMenu, false, false)                  \
    X(LoadGame, "load_game", BuildLoadMenu, true, false)                                \
    X(LoadGamePlus, "load_game_plus", BuildLoadMenu, true, false)                       \
    X(ResumeGame, "resume_game", nullptr, true, true)                                   \
    X(Ingame, "ingame", BuildInGameMenu, false, false)                                  \
    X(Death, "death", BuildDeathPage, true, false)                                      \
    X(LevelCompleted, "level_completed", BuildLevelCompletedPage, true, false)          \
    X(Objectives, "objectives", BuildObjectivesPage, true, false)                       \
    X(Pda, "pda", BuildPdaPage, true, false)                                            \
    X(Hints, "hints", BuildHintsPage, true, false)                                      \
    X(Achievements, "achievements", BuildAchievementsMenu, true, false)                 \
    X(Leaderboard, "leaderboard", BuildLeaderboardMenu, true, false)                    \
    X(Options, "options", BuildOptionsMenu, false, false)                               \
    X(OptionsVideo, "options/video", BuildOptionsVideoPage, true, false)                \
    X(OptionsAudio, "options/audio", BuildOptionsAudioPage, true, false)                \
    X(OptionsControls, "options/controls", BuildOptionsControlsPage, true, false)       \
    X(OptionsControlsKeys, "options/controls/keys", BuildKeyBindingPage, true, false)   \
    X(OptionsControlsPad, "options/controls/pad", BuildPadOptionsPage, true, false)     \
    X(OptionsGame, "options/game", BuildOptionsGamePage, true, false)                   \
    X(Extras, "extras", BuildGameMenuExtras, false, false)                              \
    X(Mods, "mods", BuildGameMenuMods, true, false)                                     \
    X(Cheats, "cheats", BuildGameMenuCheats, false, false)                              \
    X(Movies, "movies", BuildGameMenuMovies, false, false)                              \
    X(Artbook, "artbook", BuildGameMenuArtbook, true, false)                            \
    X(Credits, "credits", BuildGameMenuCredits, true, false)                            \
    X(Profile, "profile", BuildGameMenuProfile, true, false)                            \
    X(ProfileChange, "profile_change", BuildChangeProfileMenu, false, false)            \
    X(Exit, "exit", nullptr, true, true)                                                \
    X(ReturnToMain, "return_to_main", nullptr, true, true)                              \
    X(RestartLevel, "restart_level", nullptr, true, true)                               \
    X(PlayVideo, "play_video", nullptr, true, false)                                    \
    X(Help, "help", nullptr, true, false)                                               \
    X(Upgrades, "upgrades", nullptr, true, false)                                       \
    X(WeaponsUpgrades, "weapons_upgrades", nullptr, true, false)                        \
    X(PowersUpgrades, "powers_upgrades", nullptr, true, false)                          \
    X(HeroUpgrades, "hero_upgrades", nullptr, true, false)                              \
    X(CreditsVideo, "credits_video", nullptr, true, true)                               \
    X(CreditsFinal, "credits_final", nullptr, true, false)                              \
    X(BackToGame, "back_to_game", nullptr, true, false)

enum class EGameMenuPage : int32_t
{
#define CORV_GAME_MENU_PAGE_ID(id, text, builder, showFlag, atOnce) id,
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
