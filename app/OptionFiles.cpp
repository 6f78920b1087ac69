/*
 * Turns the chosen language into loaded texts and rebuilds the choices that the menu variables
 * offer. A load settles the language first, runs its command file and notifies the UI, then walks
 * a fixed table and translates each label into the descriptor of its variable. The language and
 * sword lists follow, since their entries are partly found at run time. Labels are stored as
 * finished text rather than as keys, so a language change needs the whole pass again. The sword
 * check belongs after a load, when the sword list exists.
 */
#include "app/OptionFiles.h"

#include "app/CVarHandlers.h"
#include "console/CCommands.h"
#include "console/CVar.h"
#include "console/CVarRegistry.h"
#include "console/definitions/CVarDefinitions.h"
#include "filesystem/FileSystem.h"
#include "filesystem/localisation/Localization.h"

#include <cstring>

namespace
{
// One option: the stored value and its label, a translation key unless
// plain is set.
struct SOptionPair
{
    // Text the variable holds when this option is chosen. It need not match the position in the
    // menu: r_fullscreen lists 0, 2, 1 and g_katana_mouse_direction uses 7, 10 and 11.
    const char* value;
    const char* label;
    bool plain;
};

struct SOptionList
{
    const char* variable;
    // Empty: the variable keeps its own description.
    const char* description;
    // Load pushes the options in this order. Slots without an initialiser have a null value and
    // are skipped; r_anisotropy fills all five, so a sixth choice needs a larger array.
    SOptionPair options[5];
};

// The menu-visible variables, in building order.
constexpr SOptionList OPTION_TABLE[] = {
    {"g_difficulty",
     "Game difficulty",
     {{"0", "UI_difficulty_0", false},
      {"1", "UI_difficulty_1", false},
      {"2", "UI_difficulty_2", false},
      {"3", "UI_difficulty_3", false}}},
    {"r_fullscreen",
     "Fullscreen Mode",
     {{"0", "UI_option_video_full_screen_2", false},
      {"2", "UI_option_video_full_screen_1", false},
      {"1", "UI_option_video_full_screen_0", false}}},
    {"r_texture_quality",
     "Texture quality",
     {{"3", "UI_option_video_textures_low", false},
      {"2", "UI_option_video_textures_normal", false},
      {"1", "UI_option_video_textures_high", false},
      {"0", "UI_option_video_textures_ultra", false}}},
    {"r_aa_quality", "Anti aliasing", {{"0", "UI_option_video_aa_none", false}, {"1", "UI_option_video_aa_mlaa", false}}},
    {"r_shadows_quality",
     "Shadows quality",
     {{"0", "UI_option_video_shadows_low", false},
      {"1", "UI_option_video_shadows_medium", false},
      {"2", "UI_option_video_shadows_high", false}}},
    {"pp_quality",
     "Post process quality",
     {{"0", "UI_option_video_pp_low", false},
      {"1", "UI_option_video_pp_medium", false},
      {"2", "UI_option_video_pp_high", false}}},
    {"r_ssao",
     "SSAO quality",
     {{"0", "UI_option_video_ssao_disabled", false}, {"1", "UI_option_video_ssao_enabled", false}}},
    {"r_draw_mirror",
     "Mirrors",
     {{"0", "UI_option_video_mirrors_disabled", false}, {"1", "UI_option_video_mirrors_enabled", false}}},
    {"r_particle_quality",
     "Particle quality",
     {{"0", "UI_option_video_particles_low", false},
      {"1", "UI_option_video_particles_medium", false},
      {"2", "UI_option_video_particles_high", false},
      {"3", "UI_option_video_particles_ultra", false}}},
    {"r_anisotropy",
     "Anisotropy",
     {{"0", "UI_option_video_anizotropy_off", false},
      {"1", "2x", true},
      {"2", "4x", true},
      {"3", "8x", true},
      {"4", "16x", true}}},
    {"s_pad_layout_buttons",
     "Pad buttons layout",
     {{"0", "UI_option_controls_pad_layout_default", false}, {"1", "UI_option_controls_pad_layout_lefty", false}}},
    {"s_pad_layout_triggers",
     "Pad buttons layout",
     {{"0", "UI_option_controls_pad_layout_default", false}, {"1", "UI_option_controls_pad_layout_lefty", false}}},
    {"s_pad_layout_sticks",
     "Pad sticks layout",
     {{"0", "UI_option_controls_pad_layout_default", false}, {"1", "UI_option_controls_pad_layout_lefty", false}}},
    {"s_pad_swap_triggers_buttons",
     "Pad triggers layout",
     {{"0", "UI_option_controls_triggers_layout_default", false},
      {"1", "UI_option_controls_triggers_layout_reversed", false}}},
    {"g_remains_quality",
     "Remains quality",
     {{"0", "UI_option_video_remains_low", false},
      {"1", "UI_option_video_remains_medium", false},
      {"2", "UI_option_video_remains_high", false},
      {"3", "UI_option_video_remains_ultra", false}}},
    {"r_foliage_quality",
     "Foliage quality",
     {{"0", "UI_option_video_foliage_disabled", false},
      {"1", "UI_option_video_foliage_low", false},
      {"2", "UI_option_video_foliage_high", false},
      {"3", "UI_option_video_foliage_ultra", false}}},
    {"g_physics_quality",
     "Physics quality",
     {{"0", "UI_option_video_physics_default", false}, {"1", "UI_option_video_physics_ultra", false}}},
    {"g_katana_mouse_direction",
     "",
     {{"7", "UI_option_game_katana_0", false},
      {"10", "UI_option_game_katana_1", false},
      {"11", "UI_option_game_katana_2", false}}},
    {"s_hud_exp_bonus_messages",
     "Bonus exp info",
     {{"2", "UI_option_hud_bonus_exp_messages_floating", false},
      {"1", "UI_option_hud_bonus_exp_messages_hud", false},
      {"0", "UI_option_hud_bonus_exp_messages_disabled", false}}},
};
static_assert(sizeof(OPTION_TABLE) / sizeof(OPTION_TABLE[0]) == 19, "nineteen option lists");

// Each row holds the value for g_player_sword, then the translation key of its label.
constexpr const char* FIXED_SWORDS[][2] = {
    {"w1_sword", "UI_option_sword_default"},
    {"w1_sword_iceaxe", "UI_option_sword_iceaxe"},
    {"w1_sword_excalibat", "UI_option_sword_excalibat"},
};

// Offered only when their weapon scripts exist.
constexpr const char* OPTIONAL_SWORDS[] = {"w1_sword_katana", "w1_sword_machete", "w1_sword_scythe",
                                           "w1_sword_lightsaber", "w1_sword_cleaver"};
static_assert(sizeof(OPTIONAL_SWORDS) / sizeof(OPTIONAL_SWORDS[0]) == 5, "five optional swords");

} // namespace

COptionFiles::COptionFiles(CLocalization& localisation, CFileSystem& files, const TDynArray<String>& languages,
                           IOptionFilesHooks& hooks)
    : m_localisation(localisation), m_files(files), m_languages(languages), m_hooks(hooks)
{
    (void)AllCVarDefinitions[0];
}

bool COptionFiles::Load(bool force)
{
    CVar* language = FindCVar("s_language");
    if (language == nullptr)
        return false;
    // m_loadedLanguage is empty until a load has finished, so the first unforced call goes on
    // whenever s_language holds a code.
    if (!force && language->GetString() == m_loadedLanguage)
        return false;

    // With s_language at DE this asks for Database_DE. On failure the variable itself is changed,
    // so later readers of s_language see EN too.
    if (!m_localisation.Load(String("Database_") + language->GetString()))
    {
        language->SetString(String("EN"));
        m_localisation.Load(String("Database_EN"));
    }
    // Read only now because the fallback may have changed it: a missing Database_DE gives EN here,
    // hence config_EN.cfg below and EN as the language remembered.
    const String value = language->GetString();
    CCommands::Global().ExecFile(
        String::Format("%sconfig_%s.cfg", "data\\localisation_unicode\\", value.GetText()), m_files);
    // A forced load leaves the fonts as they are; only an unforced language change reloads them.
    if (!force)
        m_hooks.ReloadFonts();
    m_hooks.PostViewportResized();
    m_loadedLanguage = value;

    for (const SOptionList& list : OPTION_TABLE)
    {
        CVar* variable = FindCVar(list.variable);
        if (variable == nullptr)
            continue;
        CVarDescriptor descriptor(UniString(list.description), CVT_OPTIONS);
        for (const SOptionPair& pair : list.options)
        {
            if (pair.value == nullptr || pair.value[0] == '\0')
                continue;
            // Plain labels such as 2x are shown as written; Translate would look them up as keys.
            const UniString label = pair.plain ? UniString(pair.label) : m_localisation.Translate(String(pair.label));
            descriptor.options.PushBack(CVarOption(UniString(pair.value), label));
        }
        variable->SetDescriptor(descriptor);
    }
    BuildLanguageList();
    BuildSwordList();
    return true;
}

// Relies on Load having found s_language, which is why the pointer is used without a check; any
// new caller has to ensure the same.
void COptionFiles::BuildLanguageList()
{
    CVar* variable = FindCVar("s_language");
    CVarDescriptor descriptor = variable->GetDescriptor();
    descriptor.type = CVT_OPTIONS;
    // The copy still holds the options of the previous load; without clearing them, each language
    // change would append a second set.
    descriptor.options.Clear();
    const String english("EN");
    // English comes first whether or not m_languages contains it, so the list is never empty; the
    // loop then skips it to avoid a second entry.
    descriptor.options.PushBack(CVarOption(UniString("EN"), m_localisation.Translate(String("UI_language_en"))));
    for (const String& code : m_languages)
    {
        if (code == english)
            continue;
        // Only the key is lowered: DE stays the stored value while its label comes from
        // UI_language_de.
        descriptor.options.PushBack(
            CVarOption(UniString(code), m_localisation.Translate(String("UI_language_") + code.ToLower())));
    }
    variable->SetDescriptor(descriptor);
}

void COptionFiles::BuildSwordList()
{
    CVar* variable = FindCVar("g_player_sword");
    if (variable == nullptr)
        return;
    CVarDescriptor descriptor = variable->GetDescriptor();
    descriptor.type = CVT_OPTIONS;
    descriptor.options.Clear();
    for (const auto& sword : FIXED_SWORDS)
        descriptor.options.PushBack(CVarOption(UniString(sword[0]), m_localisation.Translate(String(sword[1]))));
    for (const char* name : OPTIONAL_SWORDS)
    {
        const String script = m_files.GetDataFolder() + "\\scriptsbin64\\gameplay\\base_templates\\weapons\\" +
                              name + ".nut";
        if (!m_files.FileExists(script))
            continue;
        const String templateName(name);
        // The label key is derived from the template name: w1_sword_katana gives
        // UI_option_sword_katana. A new optional sword therefore needs a text under the key formed
        // this way.
        const String key = templateName.Replace(String("w1_"), String("UI_option_"));
        descriptor.options.PushBack(CVarOption(UniString(name), m_localisation.Translate(key)));
    }
    variable->SetDescriptor(descriptor);
}

void COptionFiles::AddChangeCallback(const char* variable)
{
    AttachCVarHandler(variable);
}

// Runs the change handler once by hand, so that a value set before the handler was attached is
// checked too, then attaches it for later changes. Without the variable, only the attaching is
// done.
void COptionFiles::CheckPlayerSword()
{
    if (CVar* sword = FindCVar("g_player_sword"))
        OnPlayerSwordChanged(sword->GetName(), sword);
    AttachPlayerSwordHandler();
}
