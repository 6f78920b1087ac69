/*
 * Builds an options page from a constant row table and uses the same table again while the page is
 * drawn. The constructor adds one row per table entry, then the page buttons, and opens the page.
 * Each Render goes through the table in UpdatePadRows to enable or disable the rows marked
 * needsPad. Presses on the two page buttons arrive in OnValueChanged and go to LeaveFor with the
 * name of the page to open; changes of other controls go on to the base.
 */
#include "menus/options/GameMenuOptionsControls.h"

#include "console/CVar.h"
#include "console/definitions/SystemVars.h"
#include "menus/GameMenuManager.h"
#include "menus/GameMenuPages.h"
#include "menus/options/OptionsPageHost.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"

namespace
{
using B = CGameMenuOptionsBase;

// The rows in display order; the pad layout button sits before the pad's
// variable rows.
enum class EControlsOptionRow
{
    Variable,
    Caption,
    PadLayoutButton,
};

struct SControlsOptionRow
{
    EControlsOptionRow kind;
    const char* captionKey;
    CVar* variable;
    // The row is disabled while no pad is connected.
    bool needsPad;
};

// The variable is null for captions and for the layout button. UpdatePadRows takes a needsPad row
// without a variable to be the layout button, so a caption marked needsPad would switch that
// button and not itself. The PadLayoutButton row has to stay in the table, because handling it is
// what creates m_padButton.
const SControlsOptionRow kControlsOptionRows[] = {
    {EControlsOptionRow::Variable, "UI_option_controls_attack_to_use", &s_allow_attack_as_use, false},
    {EControlsOptionRow::Caption, "UI_option_controls_mouse_settings", nullptr, false},
    {EControlsOptionRow::Variable, "UI_option_controls_mouse_sens", &s_mouse_sensitivity, false},
    {EControlsOptionRow::Variable, "UI_option_controls_mouse_invert", &s_mouse_invert, false},
    {EControlsOptionRow::Variable, "UI_option_controls_mouse_smooth", &s_mouse_smooth, false},
    {EControlsOptionRow::Caption, "UI_option_controls_pad_settings", nullptr, false},
    {EControlsOptionRow::PadLayoutButton, "UI_option_controls_pad_layout", nullptr, true},
    {EControlsOptionRow::Variable, "UI_option_controls_pad_autoaim", &s_pad_autoaim, true},
    {EControlsOptionRow::Variable, "UI_option_controls_pad_sens_x", &s_pad_look_sensitivity_x, true},
    {EControlsOptionRow::Variable, "UI_option_controls_pad_sens_y", &s_pad_look_sensitivity_y, true},
    {EControlsOptionRow::Variable, "UI_option_controls_pad_invert", &s_pad_look_invert, true},
    {EControlsOptionRow::Variable, "UI_option_controls_pad_vibration", &s_pad_vibration, true},
};

Ptr<CUIControlButton> MakePageButton(CGameMenuManager& manager, const char* key)
{
    const UniString caption = UniString(u"  ") + manager.Translate(key) + u"  ";
    Ptr<CUIControlButton> button(new CUIControlButton(caption));
    // The button row has room for the whole caption: it is never cut.
    button->minimumIsPreferred = true;
    return button;
}

void SetRowDisabled(CUIItem* item, bool disabled)
{
    // This is reached on every drawn frame, so SetDisabled is called only when the state really
    // changes.
    if (item != nullptr && item->IsDisabled() != disabled)
        item->SetDisabled(disabled);
}

} // namespace

CGameMenuOptionsControls::CGameMenuOptionsControls(CGameMenuManager& manager)
    : CGameMenuOptionsBase(manager, manager.Translate("UI_menu_label_options_controls"))
{
    SetBackground(String("hud\\menu_window_3x2_big") + manager.GetWindowAnimatixSuffix());
    for (const SControlsOptionRow& row : kControlsOptionRows)
    {
        switch (row.kind)
        {
        case EControlsOptionRow::Variable:
            // The caption key goes in untranslated here, while the other two cases pass text that
            // is already translated.
            AddVariableRow(row.variable, String(row.captionKey), false, B::APPLY_IMMEDIATE, 0, nullptr, -1, false);
            break;
        case EControlsOptionRow::Caption:
            AddCaptionRow(manager.Translate(row.captionKey));
            break;
        case EControlsOptionRow::PadLayoutButton:
            // This key gives the text on the button; the row's own captionKey gives the text
            // beside it.
            m_padButton = MakePageButton(manager, "UI_option_controls_pad_layout2");
            m_padButton->AddObserver(this);
            AddItemRow(manager.Translate(row.captionKey), Ptr<CUIItem>(m_padButton.Get()), -1, false);
            break;
        }
    }
    m_keysButton = MakePageButton(manager, "UI_menu_options_controls_keys");
    m_keysButton->AddObserver(this);
    m_keysButton->SetStyleOverride(SkinStyleNames.Of(ESkinStyleName::ButtonHeavy));
    m_keysButton->keepMeasuredSize = true;
    SetPageButton(m_keysButton);
    AddNamedItem(GetGameMenuPageName(EGameMenuPage::OptionsControlsKeys), Ptr<CUIItem>(m_keysButton.Get()));
    AddNamedItem(GetGameMenuPageName(EGameMenuPage::OptionsControlsPad), Ptr<CUIItem>(m_padButton.Get()));
    // Rows and named items are all added before the page is built, shown and activated.
    Build();
    Show(true, true);
    Activate(true, true);
}

void CGameMenuOptionsControls::OnValueChanged(const Ptr<CUIControl>& control)
{
    // Without the null checks a null control would compare equal to a button pointer that is still
    // null and open its page.
    if (control.Get() != nullptr && control.Get() == m_keysButton.Get())
        LeaveFor(GetGameMenuPageName(EGameMenuPage::OptionsControlsKeys));
    else if (control.Get() != nullptr && control.Get() == m_padButton.Get())
        LeaveFor(GetGameMenuPageName(EGameMenuPage::OptionsControlsPad));
    else
        CGameMenuOptionsBase::OnValueChanged(control);
}

void CGameMenuOptionsControls::LeaveFor(const String& page)
{
    // Closing the menu can drop the manager's reference to this page while this method is still
    // running. The local pointer keeps the object alive until ShowMenu has returned.
    const Ptr<CGameMenuOptionsControls> self(this);
    CGameMenuManager& manager = GetManager();
    manager.CloseMenu(false, true);
    manager.ShowMenu(page, 0);
}

void CGameMenuOptionsControls::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    CGameMenuOptionsBase::Render(position, size, clip);
    // The state is set after the base has drawn, so a pad that is plugged in or pulled out shows
    // from the next frame on.
    UpdatePadRows();
}

void CGameMenuOptionsControls::UpdatePadRows()
{
    const bool disabled = !GetManager().GetServices().options->IsPadConnected();
    for (const SControlsOptionRow& row : kControlsOptionRows)
    {
        if (!row.needsPad)
            continue;
        // Among the needsPad rows only the layout button has no variable. For the others
        // FindVariable leads to the control, and a row it does not find is skipped.
        if (row.variable == nullptr)
            SetRowDisabled(m_padButton.Get(), disabled);
        else if (const CVarInfo* info = FindVariable(row.variable))
            SetRowDisabled(info->control.Get(), disabled);
    }
}
