/*
 * Reads the area's PDA entries once and shows one at a time, chosen by m_current. The navigation
 * buttons only change that index and then call ShowEntry, which stops the old playback, updates
 * the controls and starts the new entry. The ids in m_sound and m_animation are the only link to
 * what is playing, so they must pass through StopPlaying before being overwritten. Detach makes
 * the final stop.
 */
#include "menus/pages/PdaPage.h"

#include "console/CommandNames.h"
#include "core/CheckedFormat.h"
#include "core/StringBuffer.h"
#include "menus/GameMenuManager.h"
#include "menus/GameMenuPages.h"
#include "menus/pages/InLevelPageBuilders.h"
#include "menus/pages/InLevelPageKeys.h"
#include "menus/InLevelServices.h"
#include "script/ScriptCall.h"
#include "ui/UIContainerGrid.h"
#include "ui/UIContainerOrder.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlLabel.h"

#include <algorithm>

namespace
{

// Used both when an entry's animation starts and when it is stopped.
constexpr float kBlendSeconds = 0.2f;
constexpr float kAnimationOrder = 2001.0f;
// The entry animation's square side, in video-canvas heights.
constexpr float kAnimationSize = 0.41f;

} // namespace

CGameMenuPDA::CGameMenuPDA(CGameMenuManager& manager)
    : CGameMenu(manager, UniString(), SEPARATOR_PICTURE_BEFORE_LAST)
{
    SetFrameBackground("hud\\menu_window_3x2_big");
    ReadPdaEntries(QueryScriptArea(), m_entries);
    const float line = GetLineHeight(GetSkin());

    Ptr<CUIContainerOrder> body(new CUIContainerOrder(0.0f, 1024));
    body->SetSpacing(line);
    body->SetLayoutOption(false);
    AddControlItem(Ptr<CUIItem>(body.Get()), -1, true, UniString());

    Ptr<CUIContainerOrder> navigation(new CUIContainerOrder(false, 0.0f, -1));
    navigation->SetSpacing(line);
    m_first = MakeButton("UI_label_pda_first", 5);
    m_previous = MakeButton("UI_label_pda_prev", 5);
    m_next = MakeButton("UI_label_pda_next", 5);
    m_last = MakeButton("UI_label_pda_last", 5);
    m_info = new CUIControlLabel(UniString());
    m_info->imageColour = 0xFFFFFFFFu;
    m_info->alignment = 2;
    navigation->Append(Ptr<CUIItem>(m_first.Get()), UniString(), -1, false);
    navigation->Append(Ptr<CUIItem>(m_previous.Get()), UniString(), -1, false);
    navigation->Append(Ptr<CUIItem>(m_info.Get()), UniString(), 8, true);
    navigation->Append(Ptr<CUIItem>(m_next.Get()), UniString(), -1, false);
    navigation->Append(Ptr<CUIItem>(m_last.Get()), UniString(), -1, false);
    body->Append(Ptr<CUIItem>(navigation.Get()), UniString(), -1, false);
    body->Append(Ptr<CUIItem>(new CUIControlLabel(UniString())), UniString(), -1, true);

    if (!m_entries.Empty())
    {
        m_entryGrid = new CUIContainerGrid(0.0f, 1024);
        m_entryGrid->SetSpacing(line, line);
        m_entryGrid->SetLayoutOption(false);
        body->Append(Ptr<CUIItem>(m_entryGrid.Get()), UniString(), -1, true);
        // Three entries give index 2, which the label shows as 3 of 3.
        m_current = int32_t(m_entries.Count()) - 1;
    }
    else
    {
        Ptr<CUIControlLabel> none(new CUIControlLabel(manager.Translate("UI_label_no_pda")));
        none->SetColorOverride(GetSkinColor(SkinColourNames.Of(ESkinColourName::PrimaryRO)));
        body->Append(Ptr<CUIItem>(none.Get()), UniString(), 2, true);
        m_current = -1;
    }

    Ptr<CUIContainerOrder> closeRow(new CUIContainerOrder(false, 0.0f, -1));
    closeRow->SetSpacing(line);
    m_close = MakeButton("UI_label_pda_close", 7);
    closeRow->Append(Ptr<CUIItem>(m_close.Get()), UniString(), 4, true);
    AddControlItem(Ptr<CUIItem>(closeRow.Get()), -1, false, UniString());

    // ShowEntry comes last because it writes to the buttons, the label and m_current, all of which
    // must be set up by then.
    Open();
    ShowEntry();
}

CGameMenuPDA::~CGameMenuPDA()
{
    m_entries.Clear();
}

// The page registers itself as observer here, which is how presses reach OnValueChanged. The
// translated caption gets two spaces on each side.
Ptr<CUIControlButton> CGameMenuPDA::MakeButton(const char* key, int32_t minWidth)
{
    Ptr<CUIControlButton> button(
        new CUIControlButton(UniString(u"  ") + GetManager().Translate(key) + UniString(u"  ")));
    button->AddObserver(this);
    button->minWidth = minWidth;
    return button;
}

// Resetting each id to its "none" value (0 for the sound, -1 for the animation) makes a repeated
// call do nothing, so ShowEntry and Detach can both call it unconditionally. The level service
// must be present, as it is used without a null check.
void CGameMenuPDA::StopPlaying()
{
    IGameMenuInLevel& level = *GetManager().GetServices().inLevel;
    if (m_sound != 0)
    {
        level.StopSound(m_sound);
        m_sound = 0;
    }
    if (m_animation != -1)
    {
        level.StopAnimation(m_animation, kBlendSeconds);
        m_animation = -1;
    }
}

void CGameMenuPDA::ShowEntry()
{
    StopPlaying();
    const UniString info = GetManager().Translate("UI_label_pda_info");
    const int32_t count = int32_t(m_entries.Count());
    // Without entries there is no index to show: all four buttons are disabled and the label is
    // formatted with 0 and 0.
    if (count == 0)
    {
        for (CUIControlButton* button : {m_first.Get(), m_previous.Get(), m_next.Get(), m_last.Get()})
            button->SetDisabled(true);
        m_info->SetValueFromText(FormatChecked(info, {0, 0}));
        return;
    }
    // At either end the buttons leading further that way are disabled. Of three entries, index 0
    // disables first and previous, index 2 disables next and last; a single entry disables all
    // four.
    m_first->SetDisabled(m_current == 0);
    m_previous->SetDisabled(m_current == 0);
    m_next->SetDisabled(m_current == count - 1);
    m_last->SetDisabled(m_current == count - 1);
    m_info->SetValueFromText(FormatChecked(info, {m_current + 1, count}));
    if (m_entryGrid)
        m_entryGrid->RemoveAll(true);
    if (m_current < 0 || m_current >= count)
        return;

    // Taken by reference so that setting m_read below changes the stored entry.
    SPdaEntry& entry = m_entries[uint32_t(m_current)];
    IGameMenuInLevel& level = *GetManager().GetServices().inLevel;
    m_animation = level.StartAnimation(entry.m_animation, kBlendSeconds, kAnimationOrder);
    // -1 means that no animation started, so there is nothing to configure; the sound and the read
    // report still follow.
    if (m_animation != -1)
    {
        level.SetObjectSuffix(m_animation, String("_menu"));
        level.SetUseEngineTime(m_animation, true);
        const float side = kAnimationSize * level.GetVideoCanvasHeight();
        level.SetSize(m_animation, side, side);
        level.SetObjectColours(m_animation, GetSkinColor(SkinColourNames.Of(ESkinColourName::Primary)), false);
    }
    // The menu has its own variant of each sound, named by suffix: an entry sound "log" is played
    // as "log_menu". An entry without a sound leaves m_sound at 0.
    if (!entry.m_sound.IsEmpty())
    {
        CStringBuffer name;
        name.Append(entry.m_sound.GetText());
        name.Append("_menu");
        m_sound = level.PlaySound(String(name.GetText()), true);
    }
    if (!entry.m_read)
    {
        // Set before the area is checked, so a null area is not tried again when the player
        // returns to this entry.
        entry.m_read = true;
        // The area is queried again here because the constructor did not keep it. The entry is
        // identified to the script by its animation name.
        const CScriptObject area = QueryScriptArea();
        if (!area.IsNull())
        {
            CScriptCall call;
            CScriptCall::Begin(area, call, "SetPDAEntryRead").PushString(entry.m_animation.GetText());
            call.Call();
        }
    }
}

bool CGameMenuPDA::OnKey(int32_t key, bool down)
{
    bool consumed = false;
    // When this returns true, the key has been dealt with and consumed is the result; other keys
    // fall through to the base page.
    if (TakeInLevelPageKey(*this, GetManager(), GetGameMenuPageName(EGameMenuPage::Pda),
                           SystemCommandNames.Of(ESystemCommandName::menu_pda), key, down, consumed))
        return consumed;
    return CGameMenu::OnKey(key, down);
}

void CGameMenuPDA::OnValueChanged(const Ptr<CUIControl>& control)
{
    CGameMenu::OnValueChanged(control);
    const CUIControl* item = control.Get();
    // Kept at 0 or above because std::clamp needs its upper bound not to be below its lower one;
    // with no entries the count minus 1 would be -1.
    const int32_t last = std::max(int32_t(m_entries.Count()) - 1, 0);
    // Returns before ShowEntry, so closing does not restart the current entry.
    if (item == m_close.Get())
    {
        GoBack();
        return;
    }
    if (item == m_first.Get())
        m_current = 0;
    else if (item == m_previous.Get())
        m_current = std::clamp(m_current - 1, 0, last);
    else if (item == m_next.Get())
        m_current = std::clamp(m_current + 1, 0, last);
    else if (item == m_last.Get())
        m_current = int32_t(m_entries.Count()) - 1;
    else
        return;
    ShowEntry();
}

void CGameMenuPDA::Detach()
{
    // A second pass (the frame has played back) only closes the window.
    if (IsPageDetached())
        return CGameMenu::Detach();
    // On the first pass the base hook runs before playback stops. StopPlaying needs the manager's
    // level service, so the page must be detached while that still exists.
    CGameMenu::Detach();
    StopPlaying();
}

// Neither the name nor the argument is used: the page finds its entries itself.
Ptr<CUIWindow> BuildPdaPage(CGameMenuManager& manager, const String& name, int32_t argument)
{
    return Ptr<CUIWindow>(new CGameMenuPDA(manager));
}
