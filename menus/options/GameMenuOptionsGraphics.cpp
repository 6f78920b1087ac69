/*
 * Builds the video page from a table and keeps its full-screen rows consistent while the player
 * edits them. The constructor has the host fill the option lists from the monitor down to the
 * refresh rate, and only then adds the rows. Later picks arrive in OnDeferredValueChanged, which
 * updates the m_selected fields and rebuilds the lists below the changed one, while
 * ApplyDeviceChanges runs the restart command. Those fields are the state the steps share, since a
 * pick can be ahead of its variable. Render ends with the gamma text, whose layout depends on the
 * gamma row's width.
 */
#include "menus/options/GameMenuOptionsGraphics.h"

#include "app/EventManager.h"
#include "console/CVar.h"
#include "console/definitions/GameVars.h"
#include "console/definitions/PostProcessVars.h"
#include "console/definitions/RendererVars.h"
#include "console/definitions/UserInterfaceVars.h"
#include "menus/GameMenuManager.h"
#include "menus/options/OptionsPageHost.h"
#include "ui/TextWrap.h"
#include "ui/UIFormsManager.h"
#include "ui/UIWindowSkin.h"

#include <cstdlib>

namespace
{
using B = CGameMenuOptionsBase;

// The page's rows in display order: variables, the two gamma items, the
// point where the full-screen rows take their state, and the preset row.
enum class ERow
{
    Variable,
    GammaItems,
    // Adds no row; it marks where the constructor calls ApplyFullScreenMode.
    FullScreenState,
    Preset,
};

// Only Variable entries use all the fields. Preset reads the caption alone, and the other two
// kinds read none, so their pointers are null.
struct SGraphicsOptionRow
{
    ERow kind;
    const char* captionKey;
    CVar* variable;
    bool indented;
    int32_t mode;
};

// FullScreenState has to come after the monitor, refresh-rate, aspect and resolution entries,
// because it sets the state of rows that must already exist. GammaItems follows the gamma row so
// that the picture and text appear beneath it.
const SGraphicsOptionRow kGraphicsOptionRows[] = {
    {ERow::Variable, "UI_option_video_fov", &r_fov, false, B::APPLY_IMMEDIATE},
    {ERow::Variable, "UI_option_video_gamma", &r_gamma, false, B::APPLY_IMMEDIATE},
    {ERow::GammaItems, nullptr, nullptr, false, 0},
    {ERow::Variable, "UI_option_video_full_screen", &r_fullscreen, false, B::APPLY_RESTART},
    {ERow::Variable, "UI_option_video_resolution_scale", &r_resolution_scale, false, B::APPLY_RESTART},
    {ERow::Variable, "UI_option_video_full_screen_monitor", &r_fullscreen_monitor, true, B::APPLY_RESTART_FULL},
    {ERow::Variable, "UI_option_video_full_screen_refresh_rate", &r_fullscreen_refreshes, true, B::APPLY_RESTART},
    {ERow::Variable, "UI_option_video_full_screen_aspect", &r_fullscreen_aspect, false, B::APPLY_RESTART},
    {ERow::Variable, "UI_option_video_full_screen_resolution", &r_fullscreen_modes, false, B::APPLY_RESTART},
    {ERow::FullScreenState, nullptr, nullptr, false, 0},
    {ERow::Variable, "UI_option_video_tripple_buf", &r_tripple_buffering, false, B::APPLY_RESTART},
    {ERow::Variable, "UI_option_video_vert_synchr", &r_vsync, false, B::APPLY_RESTART},
    {ERow::Variable, "UI_option_video_anti_alias", &r_aa_quality, false, B::APPLY_IMMEDIATE},
    {ERow::Preset, "UI_option_video_overall", nullptr, false, 0},
    {ERow::Variable, "UI_option_video_textures", &r_texture_quality, true, B::APPLY_RESTART_FULL},
    {ERow::Variable, "UI_option_video_anizotropy", &r_anisotropy, true, B::APPLY_IMMEDIATE},
    {ERow::Variable, "UI_option_video_shadows", &r_shadows_quality, true, B::APPLY_RESTART},
    {ERow::Variable, "UI_option_video_pp", &pp_quality, true, B::APPLY_IMMEDIATE},
    {ERow::Variable, "UI_option_video_ssao", &r_ssao, true, B::APPLY_IMMEDIATE},
    {ERow::Variable, "UI_option_video_particles", &r_particle_quality, true, B::APPLY_IMMEDIATE},
    {ERow::Variable, "UI_option_video_physics", &g_physics_quality, true, B::APPLY_IMMEDIATE},
    {ERow::Variable, "UI_option_video_remains", &g_remains_quality, true, B::APPLY_IMMEDIATE},
};

// The presets in the order the combo box lists them, and the value each
// sets. Texture quality counts downwards (0 is best): low sets "normal".
const char* const kPresetNames[] = {"UI_option_quality_low", "UI_option_quality_medium", "UI_option_quality_high",
                                    "UI_option_quality_ultra"};

struct SPresetValues
{
    CVar* variable;
    const char16_t* values[4]; // low, medium, high, ultra
};

// The columns follow kPresetNames, so the two tables must keep the same order. High and ultra
// share the shadow, post-process, texture and SSAO values and differ in particles, anisotropy,
// remains and physics. The variables are the same eight that have indented rows below the preset.
const SPresetValues kPresetValues[] = {
    {&r_particle_quality, {u"0", u"1", u"2", u"3"}},
    {&r_shadows_quality, {u"0", u"1", u"2", u"2"}},
    {&pp_quality, {u"0", u"1", u"2", u"2"}},
    {&r_texture_quality, {u"2", u"1", u"0", u"0"}},
    {&r_anisotropy, {u"0", u"2", u"3", u"4"}},
    {&g_remains_quality, {u"0", u"1", u"2", u"3"}},
    {&g_physics_quality, {u"0", u"0", u"0", u"1"}},
    {&r_ssao, {u"0", u"1", u"1", u"1"}},
};

// What a full-screen mode does to the rows: the monitor row, the aspect,
// resolution and refresh-rate rows, and whether picking it turns stereo off.
struct SFullScreenRule
{
    bool monitorDisabled;
    bool dependentsDisabled;
    bool stereoOff;
};

// Indexed by the mode's lowest byte, so the position of an entry is its meaning.
const SFullScreenRule kFullScreenRules[] = {
    {true, true, true},   // 0: windowed
    {false, false, false}, // 1: full screen
    {false, true, true},  // 2: full-screen window
};

// The monitor row is left out because it follows a flag of its own: mode 2 disables these three
// and keeps the monitor selectable.
CVar* const kDependentRows[] = {&r_fullscreen_aspect, &r_fullscreen_modes, &r_fullscreen_refreshes};

// The gamma text's render lists: above the page, below an open dialog.
constexpr uint32_t kGammaPictureLayer = 43;
constexpr uint32_t kGammaPictureLayerUnderDialog = 41;
// Tall enough that in practice the width alone limits the picture.
constexpr float kGammaPictureHeight = 9999.9f;

// The options service must be set before this page is made, since the result is a reference.
IGameMenuOptionsHost& Host(const CGameMenuManager& manager)
{
    return *manager.GetServices().options;
}

} // namespace

UniString WrapText(const UniString& text, float width, const String& font)
{
    // Also catches negative widths, which arise when a row is narrower than its margins: a row
    // width of 0 gives at most -1 in LayOutGammaText.
    if (width < 0.0000001f)
        return UniString();
    TDynArray<UniString> lines;
    WrapTextToWidth(text, width, font, lines);
    if (lines.Count() == 0)
        return UniString();
    return UniString::Join(lines, UniString(u"\n"));
}

CGameMenuOptionsGraphics::CGameMenuOptionsGraphics(CGameMenuManager& manager)
    : CGameMenuOptionsBase(manager, manager.Translate("UI_menu_label_options_video"))
{
    SetBackground(String("hud\\menu_window_3x2_big") + manager.GetWindowAnimatixSuffix());
    IGameMenuOptionsHost& host = Host(manager);
    // The order matters from here to the refresh rates: each list is built for the selections made
    // before it.
    host.UpdateMonitorOptions();
    m_selectedMonitor = r_fullscreen_monitor.GetInt();
    const int32_t desktopAspect = host.UpdateAspectOptions(m_selectedMonitor);
    // An empty variable means no aspect has been stored, so the host's answer is taken and written
    // back. A stored aspect wins over that answer, but the call above is needed either way because
    // it rebuilds the list.
    if (r_fullscreen_aspect.GetString().IsEmpty())
    {
        m_selectedAspect = desktopAspect;
        r_fullscreen_aspect.SetInt(desktopAspect);
    }
    else
        m_selectedAspect = r_fullscreen_aspect.GetInt();
    const String desktopMode = host.UpdateResolutionOptions(m_selectedMonitor, m_selectedAspect);
    m_selectedResolution = r_fullscreen_modes.GetString();
    // The same rule as for the aspect: the host's mode fills in only where none is stored.
    if (m_selectedResolution.IsEmpty())
    {
        m_selectedResolution = desktopMode;
        r_fullscreen_modes.SetString(desktopMode);
    }
    host.UpdateRefreshRateOptions(m_selectedMonitor, m_selectedAspect, m_selectedResolution);

    // Events named after r_stereo_enable come from its change handler.
    if (CEventManager* events = manager.GetServices().events)
        events->Subscribe(r_stereo_enable.GetName(), this);

    for (const SGraphicsOptionRow& row : kGraphicsOptionRows)
    {
        switch (row.kind)
        {
        case ERow::Variable:
            AddVariableRow(row.variable, String(row.captionKey), row.indented, row.mode, 0, nullptr, -1, false);
            break;
        case ERow::GammaItems:
        {
            const Ptr<CUIWindowSkin>& skin = GetSkin();
            // The picture is an entry of the UI atlas: without the atlas the
            // label would look for a texture file of that name and show none.
            m_gammaPicture = new CUIControlLabel(UniString(), String("gamma_test"), Vec2(0.0f, 9999.0f), 0xFFFFFFFFu,
                                                 ui_textures_atlas.GetString());
            m_gammaPicture->imageFrame = true;
            m_gammaPicture->imageLayer = kGammaPictureLayer;
            m_gammaPicture->fitImageToMaxWidth = true;
            m_gammaPicture->SetMargin(skin ? skin->gap : 0.0f);
            m_gammaText = new CUIControlLabel(UniString(), String(), Vec2(99999.0f, 99999.0f), 0xFFFFFFFFu);
            // Remembered apart from m_lastFont, so that LayOutGammaText can tell whether the label
            // itself still needs a new font.
            m_gammaTextFont = skin ? skin->fonts[0] : String();
            m_gammaText->SetFontName(m_gammaTextFont);
            AddItemRow(UniString(u" "), Ptr<CUIItem>(m_gammaPicture.Get()), 1, false);
            AddItemRow(UniString(u" "), Ptr<CUIItem>(m_gammaText.Get()), 1, false);
            break;
        }
        case ERow::FullScreenState:
            // With false only the row states are set; opening the page must not turn stereo off or
            // reload rows.
            ApplyFullScreenMode(r_fullscreen.GetInt(), false);
            break;
        case ERow::Preset:
        {
            TPresets presets;
            TDynArray<UniString> order;
            // The presets are keyed by translated name, and order carries the display order beside
            // them. The first pass (i = 0) gives low: r_texture_quality gets "2" and the other
            // seven variables get "0".
            for (size_t i = 0; i < std::size(kPresetNames); ++i)
            {
                const UniString name = manager.Translate(kPresetNames[i]);
                order.PushBack(name);
                TPreset& preset = presets.Insert(name).value->value;
                for (const SPresetValues& entry : kPresetValues)
                    preset.Insert(entry.variable).value->value = UniString(entry.values[i]);
            }
            AddPresetRow(manager.Translate(row.captionKey), presets, order);
            break;
        }
        }
    }
    Build();
    Show(true, true);
    Activate(true, true);
}

void CGameMenuOptionsGraphics::ApplyFullScreenMode(int32_t mode, bool changed)
{
    // Higher bits are ignored, so 257 counts as mode 1. A mode of -1 becomes 255, which has no
    // rule and leaves the rows as they are.
    const uint32_t byte = uint32_t(mode) & 0xFFu;
    if (byte >= std::size(kFullScreenRules))
        return;
    const SFullScreenRule& rule = kFullScreenRules[byte];
    // Comes before the reload below, so that r_stereo_enable already holds 0 when it is read
    // again.
    if (changed && rule.stereoOff)
        r_stereo_enable.SetInt(0);
    // Choosing windowed mode brings the rows back to what their variables hold, which drops a
    // monitor that was picked but not applied.
    if (changed && byte == 0)
        for (CVar* variable : {&r_fullscreen_monitor, &r_fullscreen_aspect, &r_fullscreen_modes,
                               &r_fullscreen_refreshes, &r_stereo_enable})
            ReloadVariable(variable, false);
    // For mode 2 this leaves the monitor row enabled and disables aspect, resolution and refresh
    // rate; mode 1 enables all four.
    SetVariableDisabled(&r_fullscreen_monitor, rule.monitorDisabled);
    for (CVar* variable : kDependentRows)
        SetVariableDisabled(variable, rule.dependentsDisabled);
    if (byte == 2)
        SetVariableDisabled(&r_resolution_scale, false);
}

bool CGameMenuOptionsGraphics::ApplyDeviceChanges(bool fullRestart)
{
    const SGameMenuServices& services = GetManager().GetServices();
    const bool restarted = services.application->ExecuteLine(String(fullRestart ? "vid_restart_full" : "vid_restart"));
    // Done whether or not the command succeeded; the result was saved beforehand for the caller.
    services.input->SetMouseCaptured(false);
    return restarted;
}

void CGameMenuOptionsGraphics::OnDeferredValueChanged(CVar* variable, const String& value)
{
    IGameMenuOptionsHost& host = Host(GetManager());
    // Text without a number parses as 0 and so counts as windowed mode.
    if (variable == &r_fullscreen)
        ApplyFullScreenMode(int32_t(std::strtol(value.GetText(), nullptr, 10)), true);
    else if (variable == &r_fullscreen_monitor)
    {
        m_selectedMonitor = int32_t(std::strtoul(value.GetText(), nullptr, 10));
        // Each answer feeds the next call. If monitor 1 yields aspect class 2 and that yields
        // "1920x1080", the rates are listed for exactly these three values.
        m_selectedAspect = host.UpdateAspectOptions(m_selectedMonitor);
        m_selectedResolution = host.UpdateResolutionOptions(m_selectedMonitor, m_selectedAspect);
        host.UpdateRefreshRateOptions(m_selectedMonitor, m_selectedAspect, m_selectedResolution);
        // The variables are set after their lists were rebuilt and before the rows reload, so the
        // rows show selections that belong to the new lists. For the refresh rate only the list
        // and the row are renewed here.
        r_fullscreen_aspect.SetInt(m_selectedAspect);
        r_fullscreen_modes.SetString(m_selectedResolution);
        for (CVar* dependent : {&r_fullscreen_aspect, &r_fullscreen_modes, &r_fullscreen_refreshes})
            ReloadVariable(dependent, false);
    }
    else if (variable == &r_fullscreen_aspect)
    {
        m_selectedAspect = int32_t(std::strtol(value.GetText(), nullptr, 10));
        // Uses the page's monitor and not r_fullscreen_monitor, which still holds the old one
        // until Apply.
        m_selectedResolution = host.UpdateResolutionOptions(m_selectedMonitor, m_selectedAspect);
        host.UpdateRefreshRateOptions(m_selectedMonitor, m_selectedAspect, m_selectedResolution);
        r_fullscreen_modes.SetString(m_selectedResolution);
        ReloadVariable(&r_fullscreen_modes, false);
        ReloadVariable(&r_fullscreen_refreshes, false);
    }
    else if (variable == &r_fullscreen_modes)
    {
        // The last link of the chain: only the rates depend on the resolution. The pick is kept in
        // the page, and this branch does not write r_fullscreen_modes.
        m_selectedResolution = value;
        host.UpdateRefreshRateOptions(m_selectedMonitor, m_selectedAspect, value);
        ReloadVariable(&r_fullscreen_refreshes, false);
    }
}

bool CGameMenuOptionsGraphics::IsExcludedFromDefaults(CVar* variable)
{
    // Compared by address. r_resolution_scale is not among them, although it too is applied by a
    // restart.
    return variable == &r_fullscreen || variable == &r_fullscreen_monitor || variable == &r_fullscreen_modes ||
           variable == &r_fullscreen_refreshes || variable == &r_fullscreen_aspect;
}

bool CGameMenuOptionsGraphics::OnEvent(const String& name, void* parameter, uint32_t frames, float seconds)
{
    // The base sees the event first, and when it reports it as handled the reload below is
    // skipped.
    if (CGameMenuOptionsBase::OnEvent(name, parameter, frames, seconds))
        return true;
    if (name != r_stereo_enable.GetName())
        return false;
    ReloadVariable(&r_stereo_enable, false);
    return true;
}

void CGameMenuOptionsGraphics::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    CGameMenuOptionsBase::Render(position, size, clip);
    LayOutGammaText();
}

// Meant to run every frame: it compares three remembered values with the current ones and does the
// costly wrapping only on a difference. The values are stored only when a layout is really made,
// so a blanked frame tries again at the next call.
void CGameMenuOptionsGraphics::LayOutGammaText()
{
    if (!m_gammaPicture || !m_gammaText)
        return;
    const CVarInfo* gamma = FindVariable(&r_gamma);
    // Without a gamma row or its control the width counts as 0, which in the end gives an empty
    // text.
    const float w = gamma != nullptr && gamma->control ? gamma->control->GetAssignedSize().x : 0.0f;
    const float h = GetManager().GetServices().application->GetViewportHeight();
    const String f = GetSkinFontName();
    if (w != m_lastGammaWidth || h != m_lastViewportHeight || f != m_lastFont)
    {
        // A viewport change the row has not followed yet: blank until the
        // layout catches up, so no text of the old size shows.
        const bool heightChanged = h != m_lastViewportHeight;
        // The row has followed when its width moved the same way as the height. After 1080 and
        // 600, a height of 720 with the width still 600 blanks the text; once the width is 400 the
        // layout is made. On the first call both remembered values are 0, so any positive height
        // and width pass.
        const bool widthFollowed =
            (h < m_lastViewportHeight && w < m_lastGammaWidth) || (h > m_lastViewportHeight && w > m_lastGammaWidth);
        // A change of width or font alone does not wait and goes straight to the layout.
        if (heightChanged && !widthFollowed)
        {
            // The size is tested first so that the layout is invalidated once, not in each frame
            // spent waiting.
            if (m_gammaPicture->maxImageSize.x != 0.0f || m_gammaPicture->maxImageSize.y != 0.0f)
            {
                m_gammaPicture->maxImageSize = Vec2(0.0f, 0.0f);
                m_gammaPicture->InvalidateLayout();
            }
            m_gammaText->SetValueFromText(UniString());
        }
        else
        {
            m_lastViewportHeight = h;
            m_lastGammaWidth = w;
            m_lastFont = f;
            // One unit and both side margins come off the row's width: 400 with a margin of 8
            // leaves 383.
            const Vec2 pictureSize(w - 1.0f - 2.0f * m_gammaPicture->margin, kGammaPictureHeight);
            if (m_gammaPicture->maxImageSize.x != pictureSize.x || m_gammaPicture->maxImageSize.y != pictureSize.y)
            {
                m_gammaPicture->maxImageSize = pictureSize;
                m_gammaPicture->InvalidateLayout();
            }
            const Ptr<CUIWindowSkin>& skin = GetSkin();
            const float labelMargin = skin ? skin->gap : 0.0f;
            const UniString text =
                WrapText(GetManager().Translate("UI_option_video_gamma_info"), w - 1.0f - 2.0f * labelMargin, f);
            // A new width can wrap to the same lines, and a new font can leave the text unchanged,
            // so both are compared before the label is touched.
            if (text != m_gammaText->GetValueText() || m_gammaTextFont != f)
            {
                m_gammaText->SetValueFromText(text);
                m_gammaText->SetFontName(f);
                m_gammaTextFont = f;
            }
        }
    }
    // Stands outside the change test because a dialog can open or close while width, height and
    // font stay the same. Without a forms manager no dialog counts as open.
    const CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    const bool dialogOpen = forms != nullptr && forms->GetOpenDialogCount() > 0;
    m_gammaPicture->imageLayer = dialogOpen ? kGammaPictureLayerUnderDialog : kGammaPictureLayer;
}
