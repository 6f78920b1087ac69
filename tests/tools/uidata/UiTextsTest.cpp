// The front end's committed English texts: every key the menus, pages, HUD
// messages, key placeholders and shipped trees translate is there, and
// every translation that takes arguments uses only conversions the wide
// formatter renders, as many as its callers pass.

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "UiDataRig.h"
#include "filesystem/localisation/Localization.h"
#include "filesystem/localisation/LooseLocalizationFiles.h"
#include "input/ControlsTable.h"
#include "resources/BitmapFontFile.h"
#include "resources/FontGlyphTable.h"
#include "resources/TextLayout.h"

#include <gtest/gtest.h>

namespace
{
const std::string kRepository = std::string(build_paths::kTestSourceFolder) + "/../../..";

// The keys the front end translates.
const std::vector<const char*> kKeys = {
    // Main menu, extras and page rows.
    "UI_menu_new_game", "UI_menu_resume_game", "UI_menu_load_game", "UI_menu_options", "UI_menu_profile",
    "UI_menu_extras", "UI_menu_credits", "UI_menu_movies", "UI_menu_artbook", "UI_menu_mods", "UI_menu_back",
    "UI_menu_exit",
    // The options hub's rows.
    "UI_menu_options_game", "UI_menu_options_video", "UI_menu_options_audio", "UI_menu_options_controls",
    // Labels and buttons.
    "UI_label_ok", "UI_label_cancel", "UI_label_yes", "UI_label_back", "UI_label_exit", "UI_label_profiles",
    "UI_label_achiev", "UI_label_leaderboard", "UI_label_mods_disable_all", "UI_label_no_pad",
    "UI_label_no_profile", "UI_label_service_unavailable", "UI_label_steam_error", "UI_label_steam_profile",
    "UI_label_steam_retriving_data", "UI_label_survival",
    // Profile statistics.
    "UI_label_stats_total_points", "UI_label_stats_mission_points", "UI_label_stats_time", "UI_label_stats_achiev",
    "UI_label_stats_secrets", "UI_label_stats_enemies", "UI_label_stats_dmg_done", "UI_label_stats_deaths",
    "UI_label_stats_achiev_pts", "UI_label_stats_destr", "UI_label_stats_enemies_env",
    "UI_label_stats_dmg_received", "UI_time_format",
    // Questions, profile and information texts.
    "UI_question_exit", "UI_question_exit_unsaved", "UI_question_restart_level",
    "UI_question_return_to_main_unsaved", "UI_question_return_to_main_survival", "UI_question_profile_name",
    "UI_prefix_profile", "UI_prefix_profile_local", "UI_prefix_profile_steam", "UI_profile_allowed_chars",
    "UI_info_profile_create_error", "UI_info_continue", "UI_info_changes_requires_restart",
    // HUD and objective messages, the loading screen's prompt.
    "UI_prefix_hint", "UI_message_objective_added", "UI_message_objective_completed",
    "UI_message_objective_failed", "UI_msg_secret_found", "UI_msg_level_up", "UI_msg_achiev_unlocked",
    "UI_msg_achiev_unlocked_tier", "UI_message_any_key_to_continue",
    // Key placeholders, difficulties, the level and the videos.
    "UI_keys_move", "UI_keyname_unassigned", "UI_difficulty_0", "UI_difficulty_1", "UI_difficulty_2",
    "UI_difficulty_3", "UI_difficulty_4", "levelname_sample", "video_title_intro", "video_title_logo_kzt",
    "video_title_logo_plovar", "video_title_logo_corv",
    // The pause menu, the new-game pages and the load page.
    "UI_menu_in_game", "UI_menu_save_game", "UI_menu_back_to_game", "UI_menu_new_campaign", "UI_menu_new_survival",
    "UI_menu_continue_game", "UI_menu_hero_mode", "UI_question_hero_mode", "UI_info_please_wait",
    "UI_prefix_difficulty", "UI_prefix_level", "UI_label_load", "UI_label_continue_game", "UI_label_delete",
    "UI_question_load", "UI_question_delete_save",
    // The artbook and the credits.
    // (The artbook's counter text has numbered places, no printf
    // conversions: checked on its own.)
    "UI_info_image_prev", "UI_info_image_next", "UI_info_loading_please_wait", "credits",
    // Loading hints.
    "UI_loading_hint_1", "UI_loading_hint_2", "UI_loading_hint_3",
    // The key-binding and pad pages (the action rows come from the controls
    // table).
    "UI_menu_label_options_controls_keys", "UI_menu_label_options_controls_pad", "UI_label_default",
    "UI_question_bind_key", "UI_question_bind_key_overwrite", "UI_option_controls_key_weapons",
    "UI_option_controls_key_pad_menu", "UI_option_controls_key_pad_unused", "UI_option_controls_key_jump_or_use",
    "UI_option_controls_key_pad_look", "UI_option_controls_key_pad_move", "UI_option_controls_pad_layout_triggers",
    "UI_option_controls_pad_layout_buttons", "UI_option_controls_pad_layout_sticks",
    "UI_option_controls_pad_layout_default", "UI_option_controls_pad_layout_lefty"};

// The arguments callers format into a translation: 't' a text, 'i' an
// integer. Every other key is shown as it stands.
const std::map<std::string, std::string> kArguments = {
    {"UI_time_format", "iii"},
    {"UI_msg_achiev_unlocked", "t"},
    {"UI_msg_achiev_unlocked_tier", "tt"},
    {"UI_info_profile_create_error", "t"},
    {"UI_question_bind_key", "t"},
    {"UI_question_bind_key_overwrite", "ttt"},
};

std::string Narrow(const UniString& text)
{
    std::string narrow;
    for (int32_t i = 0; i < text.Length(); ++i)
        narrow += text.GetText()[i] < 0x80 ? char(text.GetText()[i]) : '?';
    return narrow;
}

// The conversions of a translation as argument kinds; "!" for one the
// front end may not use.
std::string Conversions(const std::string& text)
{
    static const std::regex conversion("%([-+ #0]*)([0-9]*|\\*)(\\.[0-9]*)?(hh|h|ll|l|z|j|t|I64|I32|I)?([a-zA-Z%])");
    std::string kinds;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), conversion); it != std::sregex_iterator(); ++it)
    {
        const std::string flags = (*it)[1], width = (*it)[2], precision = (*it)[3], length = (*it)[4], type = (*it)[5];
        const bool plainWidth = (flags.empty() || flags == "0") && width != "*" && precision.empty();
        if (type == "%" && (*it).length() == 2)
            continue;
        if (type == "s" && flags.empty() && width.empty() && precision.empty() && (length.empty() || length == "l"))
            kinds += 't';
        else if ((type == "d" || type == "i") && plainWidth && length.empty())
            kinds += 'i';
        else
            kinds += '!';
    }
    return kinds;
}

bool IsIdentifier(const std::string& name)
{
    return std::regex_match(name, std::regex("[A-Za-z_][A-Za-z0-9_]*"));
}

struct SEnglish
{
    SEnglish() : files(kRepository), table(&files) { loaded = table.Load(String("Database_EN")); }
    CLooseLocalizationFiles files;
    CLocalization table;
    bool loaded = false;
};

} // namespace

TEST(UiTexts, EveryKeyTheFrontEndTranslatesIsThere)
{
    SEnglish english;
    ASSERT_TRUE(english.loaded);
    for (const char* key : kKeys)
        EXPECT_TRUE(english.table.HasKey(String(key))) << key;
    // Key names of the default bindings; a name that is no identifier has
    // no entry and shows upper-cased.
    for (const SControlsRow& row : ControlsTable)
    {
        EXPECT_TRUE(english.table.HasKey(String(row.textKey))) << row.textKey;
        const std::string key = row.defaultKey;
        if (key.empty())
            continue;
        EXPECT_EQ(english.table.HasKey(String(("UI_keyname_" + key).c_str())), IsIdentifier(key)) << key;
    }
    const std::string counter = Narrow(english.table.Translate(String("UI_info_image_page")));
    for (const char* place : {"%1", "%2", "%3"})
        EXPECT_NE(counter.find(place), std::string::npos) << counter;
}

TEST(UiTexts, TheShippedTreesTranslateOnlyKeysThatAreThere)
{
    SEnglish english;
    ASSERT_TRUE(english.loaded);
    CProgramDataRig rig;
    int translated = 0;
    for (const char* file : {"hud\\loading_menu.aix", "hud\\loading.aix", "hud\\letterbox_video.aix",
                             "hud\\briefing.aix", "screens\\sample_panel.aix"})
    {
        const CAnimatixObject::Handle root = rig.Tree(file);
        ASSERT_TRUE(root) << file;
        ForEachObject(*root, [&](CAnimatixObject& object) {
            const std::string text = Narrow(object.text);
            if (text.rfind("LOC:", 0) != 0)
                return;
            ++translated;
            EXPECT_TRUE(english.table.HasKey(String(text.substr(4).c_str()))) << file << ": " << text;
        });
    }
    EXPECT_GE(translated, 10);
}

TEST(UiTexts, TranslationsUseOnlyTheAllowedConversionsWithTheirArguments)
{
    SEnglish english;
    ASSERT_TRUE(english.loaded);
    for (const char* key : kKeys)
    {
        const auto expected = kArguments.find(key);
        EXPECT_EQ(Conversions(Narrow(english.table.Translate(String(key)))),
                  expected != kArguments.end() ? expected->second : std::string())
            << key;
    }
    // The checker itself.
    EXPECT_EQ(Conversions("%d:%02d:%02i %ls %s 100%%"), "iiitt");
    EXPECT_EQ(Conversions("%f %x %5.2d %hs %-3d %*d %ld"), "!!!!!!!");
    // A profile name takes letters, digits and blanks only.
    const std::string allowed = Narrow(english.table.Translate(String("UI_profile_allowed_chars")));
    EXPECT_TRUE(std::regex_match(allowed, std::regex("[A-Za-z0-9 ]+"))) << allowed;
    EXPECT_NE(allowed.find(' '), std::string::npos);
}

// The profile page's statistics grids draw a caption wider than a fifth of
// the window's height in a smaller font than its neighbours': every
// English caption fits, measured as the engine measures it in the UI
// font's size the menu skin picks at 720 and 1080 lines (15 and 23).
TEST(UiTexts, TheProfileStatisticsCaptionsFitTheirColumnInTheSkinsFont)
{
    SEnglish english;
    ASSERT_TRUE(english.loaded);
    const char* const captions[] = {"UI_label_stats_time",   "UI_label_stats_achiev",      "UI_label_stats_secrets",
                                    "UI_label_stats_enemies", "UI_label_stats_dmg_done",    "UI_label_stats_deaths",
                                    "UI_label_stats_achiev_pts", "UI_label_stats_destr",    "UI_label_stats_enemies_env",
                                    "UI_label_stats_dmg_received"};
    for (const auto& [height, size] : {std::pair<float, int>{720.0f, 15}, {1080.0f, 23}})
    {
        std::ifstream in(std::filesystem::path(kRepository) / "data" / "fonts_unicode" /
                             ("tobrin_" + std::to_string(size) + ".fnt"),
                         std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SBitmapFontFile file;
        ASSERT_TRUE(ReadBitmapFontFile(bytes.data(), bytes.size(), file)) << size;
        CFontGlyphTable glyphs;
        glyphs.Build(file);
        const CTextLayout layout(STextFont{&glyphs, 1.0f, true}, STextSettings{});
        for (const char* key : captions)
        {
            const UniString text = english.table.Translate(String(key));
            const std::u32string wide(text.GetText(), text.GetText() + text.Length());
            EXPECT_LE(layout.MeasureLine(wide, true), 0.2f * height) << key << " at " << height << " lines";
        }
    }
}
