#pragma once

// The menu page names, one list in build order: every name a page can be
// requested by (the menus, the console commands, the application object,
// the pad and the scripts). Built by the program's start-up list (globals/)
// as the last group before the key placeholders and released at exit. What
// each name opens is the page table's (GameMenuPages.h); "help" and the
// three "_upgrades" names below "upgrades" are compared by nothing. Readers
// that run without the list build their own interned String of the same
// text (GetText). See core/ConstantGroup.h.

#include "core/ConstantGroupList.h"
#include "core/String.h"

#include <cstdint>

#define CORV_MENU_PAGE_NAMES(X) \
    X(Main, "main")                                   \
    X(NewGame, "new_game")                            \
    X(NewGamePlus, "new_game_plus")                   \
    X(ResumeGame, "resume_game")                      \
    X(LoadGame, "load_game")                          \
    X(LoadGamePlus, "load_game_plus")                 \
    X(NewCampaign, "new_campaign")                    \
    X(NewSurvival, "new_survival")                    \
    X(Ingame, "ingame")                               \
    X(PlayVideo, "play_video")                        \
    X(Objectives, "objectives")                       \
    X(Pda, "pda")                                     \
    X(Hints, "hints")                                 \
    X(Options, "options")                             \
    X(Cheats, "cheats")                               \
    X(Help, "help")                                   \
    X(Extras, "extras")                               \
    X(Mods, "mods")                                   \
    X(Movies, "movies")                               \
    X(Artbook, "artbook")                             \
    X(Profile, "profile")                             \
    X(Achievements, "achievements")                   \
    X(Upgrades, "upgrades")                           \
    X(WeaponsUpgrades, "weapons_upgrades")            \
    X(PowersUpgrades, "powers_upgrades")              \
    X(HeroUpgrades, "hero_upgrades")                  \
    X(Leaderboard, "leaderboard")                     \
    X(ProfileChange, "profile_change")                \
    X(OptionsVideo, "options/video")                  \
    X(OptionsAudio, "options/audio")                  \
    X(OptionsControls, "options/controls")            \
    X(OptionsControlsKeys, "options/controls/keys")   \
    X(OptionsControlsPad, "options/controls/pad")     \
    X(OptionsGame, "options/game")                    \
    X(Exit, "exit")                                   \
    X(ReturnToMain, "return_to_main")                 \
    X(BackToGame, "back_to_game")                     \
    X(Death, "death")                                 \
    X(LevelCompleted, "level_completed")              \
    X(LevelSelect, "level_select")                    \
    X(RestartLevel, "restart_level")                  \
    X(CreditsVideo, "credits_video")                  \
    X(Credits, "credits")                             \
    X(CreditsFinal, "credits_final")

CORV_DECLARE_CONSTANT_GROUP(MenuPageNames, EMenuPageName, String, char, CORV_MENU_PAGE_NAMES)

