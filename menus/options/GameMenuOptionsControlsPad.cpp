/*
 * Puts a pad picture and three layout rows on one options page and keeps the rows' availability in
 * step with the pad. The constructor adds the items from top to bottom and opens the page only
 * when all of them are in. After that Render does the remaining work, setting the row states again
 * at each drawing. BuildPadOptionsPage wraps a new page in a window pointer for its caller.
 */
#include "menus/options/GameMenuOptionsControlsPad.h"

#include "console/definitions/SystemVars.h"
#include "menus/GameMenuManager.h"
#include "menus/GameMenuPages.h"
#include "menus/GameStateQueries.h"
#include "menus/options/PadLayout.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlLabel.h"

namespace
{

constexpr int32_t kPictureAlignment = 8194;
constexpr int32_t kSpacerAlignment = 8192;

} // namespace

CGameMenuOptionsControlsPad::CGameMenuOptionsControlsPad(CGameMenuManager& manager)
    : CGameMenuOptionsBase(manager, manager.Translate("UI_menu_label_options_controls_pad"))
{
    SetBackground(String("hud\\menu_window_3x2_big") + manager.GetWindowAnimatixSuffix());
    const Ptr<CUIWindowSkin>& skin = manager.GetSkin();
    const String font = skin ? skin->fonts[0] : String();
    const bool thirdWeapon = CallWorldUser("IsKatanaEnabled").ToBool();
    m_padLayout = new CPadLayout(manager.GetPrimaryColour(), font, thirdWeapon);
    AddItemRow(UniString(), Ptr<CUIItem>(m_padLayout.Get()), kPictureAlignment, true);

    Ptr<CUIControlLabel> spacer(new CUIControlLabel(UniString(), String(), Vec2(99999.0f, 99999.0f), 0xFFFFFFFFu));
    spacer->relayoutOnValueChange = true;
    AddItemRow(UniString(), Ptr<CUIItem>(spacer.Get()), kSpacerAlignment, true);

    for (auto [variable, key] : {std::pair<CVar*, const char*>{&s_pad_layout_triggers, "UI_option_controls_pad_layout_triggers"},
                                 {&s_pad_layout_buttons, "UI_option_controls_pad_layout_buttons"},
                                 {&s_pad_layout_sticks, "UI_option_controls_pad_layout_sticks"}})
        AddVariableRow(variable, String(key), false, APPLY_IMMEDIATE, 0, nullptr, -1, false);
    Open();
}

// The header only forward-declares CPadLayout, so the destructor stands here, where the full type
// is known when the reference is dropped.
CGameMenuOptionsControlsPad::~CGameMenuOptionsControlsPad() { m_padLayout = nullptr; }

void CGameMenuOptionsControlsPad::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    // The base draws first, so a state changed below shows from the next drawing on.
    CGameMenuOptionsBase::Render(position, size, clip);
    const bool disabled = !GetManager().GetPadConnected();
    for (CVar* variable : {&s_pad_layout_buttons, &s_pad_layout_triggers, &s_pad_layout_sticks})
        if (FindVariable(variable) != nullptr)
            SetVariableDisabled(variable, disabled);
}

Ptr<CUIWindow> BuildPadOptionsPage(CGameMenuManager& manager, const String& name, int32_t argument)
{
    return Ptr<CUIWindow>(new CGameMenuOptionsControlsPad(manager));
}
