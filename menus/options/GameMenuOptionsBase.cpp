/*
 * Common machinery of the options pages: rows are declared first, then Build turns them into
 * controls and buttons once. Each console variable has a record in m_variables with its values,
 * apply mode and control, and m_controlVariables leads from a control back to its variable.
 * Presets work on the controls, not on the variables, and lock the rows they name. Dialogs are
 * kept in m_dialogs, so that Detach can close the open ones without their answers reaching the
 * page.
 */
#include "menus/options/GameMenuOptionsBase.h"

#include <algorithm>
#include "menus/MenuEvents.h"
#include "ui/UIKeys.h"

#include "app/EventManager.h"
#include "console/CVar.h"
#include "filesystem/localisation/Localization.h"
#include "menus/GameMenuManager.h"
#include "menus/MenuDialogs.h"
#include "menus/pages/CaptionRow.h"
#include "ui/UIContainerOrder.h"
#include "ui/UIFormsManager.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlComboBox.h"
#include "ui/controls/UIControlLabel.h"
#include "ui/controls/UIDialogContainer.h"

namespace
{
constexpr int32_t kOptionsButtonRowAlignment = 4098;
constexpr int32_t kCaptionRowAlignment = 2;

int32_t OptionsPageStyleFlags()
{
    // Of the low seven bits this leaves 0x68 (0x7F without 0x17), and adds wrapping of the focus.
    return (0x7F & ~0x17) | UI_WINDOW_FOCUS_WRAPS;
}

} // namespace

CGameMenuOptionsBase::CGameMenuOptionsBase(CGameMenuManager& manager, const UniString& caption)
    : IMenuWindow(caption, OptionsPageStyleFlags(), IMenuWindow::kPageAlignment), m_manager(manager)
{
    SetFrameBlendTimes(manager.GetWindowFadeIn(), manager.GetWindowFadeOut());
    SetAnimatedClose(manager.GetWindowReverseOnDestroy());
    SetWindowSounds(manager.GetWindowReverseOnDestroy());
    Ptr<CUIContainerOrder> content(new CUIContainerOrder(0.0f, -1));
    content->SetSpacing(GetLineHeight(GetSkin()));
    SetContent(Ptr<CUIContainer>(content.Get()));
    SetSkin(manager.GetSkin());
    // There may be no event manager; the destructor makes the same check.
    if (CEventManager* events = manager.GetServices().events)
    {
        events->Subscribe(menu_events::NoPadConnected(), this);
        events->Subscribe(menu_events::UserChanged(), this);
    }
}

// Mirrors the constructor: an event subscribed there needs its line here too.
CGameMenuOptionsBase::~CGameMenuOptionsBase()
{
    if (CEventManager* events = m_manager.GetServices().events)
    {
        events->Unsubscribe(menu_events::NoPadConnected(), this);
        events->Unsubscribe(menu_events::UserChanged(), this);
    }
}

// ---- Declaring rows

CGameMenuOptionsBase::CVarInfo& CGameMenuOptionsBase::AddVariableRow(CVar* variable, const String& captionKey,
                                                                     bool indented, int32_t mode, int32_t editStyle,
                                                                     const Ptr<CUIControl>& extra, int32_t alignment,
                                                                     bool stretch)
{
    // The record holds the variable's state and the row only its place on the page. Build brings
    // them together through the variable's address.
    CVarInfo& info = m_variables.Insert(variable).value->value;
    info.mode = mode;
    info.editStyle = editStyle;
    info.storedValue = variable->GetString();
    // Both values start as the variable's current text, so a new row does not count as changed.
    info.appliedValue = info.storedValue;

    CRow row;
    row.caption = m_manager.Translate(captionKey.GetText());
    if (indented)
        row.caption = UniString(u"  ") + row.caption;
    // The hint's key is the caption's key with "_hint" added. Without such an entry in the table
    // the hint stays empty and Build sets none.
    const String hintKey = captionKey + "_hint";
    if (const CLocalization* table = m_manager.GetServices().localization; table && table->HasKey(hintKey))
        row.hint = table->Translate(hintKey);
    row.variable = variable;
    // For a variable row the item is the extra control, which BuildVariableRow places beside the
    // variable's own.
    row.item = Ptr<CUIItem>(extra.Get());
    row.alignment = alignment;
    row.stretch = stretch;
    m_rows.PushBack(row);
    return info;
}

// With neither variable nor item, the row reaches the last case in Build; an empty caption adds
// nothing there.
void CGameMenuOptionsBase::AddCaptionRow(const UniString& caption)
{
    CRow row;
    row.caption = caption;
    m_rows.PushBack(row);
}

void CGameMenuOptionsBase::AddItemRow(const UniString& caption, const Ptr<CUIItem>& item, int32_t alignment,
                                      bool stretch)
{
    CRow row;
    row.caption = caption;
    row.item = item;
    row.alignment = alignment;
    row.stretch = stretch;
    m_rows.PushBack(row);
}

// A page has one set of presets: a second call replaces the first. The order list gives the order
// in the combo box and decides which preset wins when several match; names in it that have no
// preset are skipped.
void CGameMenuOptionsBase::AddPresetRow(const UniString& caption, const TPresets& presets,
                                        const TDynArray<UniString>& order)
{
    m_presets = presets;
    m_presetOrder = order;
    CRow row;
    row.caption = caption;
    row.isPreset = true;
    m_rows.PushBack(row);
}

// For a control the caller has made and places itself. Because the record already has a control,
// Build neither creates nor appends one, but still observes it and applies hint and disabled
// state.
void CGameMenuOptionsBase::AddVariableControlRow(CVar* variable, int32_t mode, const Ptr<CUIControl>& control)
{
    CVarInfo& info = m_variables.Insert(variable).value->value;
    info.mode = mode;
    info.storedValue = variable->GetString();
    info.appliedValue = info.storedValue;
    info.control = control;
    CRow row;
    row.variable = variable;
    m_rows.PushBack(row);
}

// Works before and after Build: the flag stays in the record until there is a control to set. A
// variable that was not declared is ignored.
void CGameMenuOptionsBase::SetVariableDisabled(CVar* variable, bool disabled)
{
    CVarInfo* info = FindInfo(variable);
    if (info == nullptr)
        return;
    info->disabled = disabled;
    if (info->control && info->control->IsDisabled() != disabled)
        info->control->SetDisabled(disabled);
}

void CGameMenuOptionsBase::ReloadVariable(CVar* variable, bool resetStored)
{
    if (CVarInfo* info = FindInfo(variable))
    {
        if (resetStored)
        {
            // The current value becomes the new starting point, so it no longer counts as a
            // change.
            info->appliedValue = variable->GetString();
            info->storedValue = info->appliedValue;
        }
        if (info->control)
        {
            // The options are renewed before the value is written, so the value goes into the
            // up-to-date control.
            variable->RefreshOptionControl(info->control.Get());
            variable->WriteControl(info->control.Get());
        }
    }
    SyncPresetSelection();
}

// RestoreFocus looks items up by these names. Adding a name again replaces its item.
void CGameMenuOptionsBase::AddNamedItem(const String& name, const Ptr<CUIItem>& item)
{
    m_namedItems.Insert(name).value->value = item;
}

Ptr<CUIItem> CGameMenuOptionsBase::FindNamedItem(const String& name) const
{
    const auto* entry = m_namedItems.Find(name);
    return entry != nullptr ? entry->value : Ptr<CUIItem>();
}

// Null for a variable that was not declared, and also for one whose record was removed because it
// could not supply a control.
const CGameMenuOptionsBase::CVarInfo* CGameMenuOptionsBase::FindVariable(CVar* variable) const
{
    const auto* entry = m_variables.Find(variable);
    return entry != nullptr ? &entry->value : nullptr;
}

CGameMenuOptionsBase::CVarInfo* CGameMenuOptionsBase::FindInfo(CVar* variable)
{
    auto* entry = m_variables.Find(variable);
    return entry != nullptr ? &entry->value : nullptr;
}

// ---- Building

void CGameMenuOptionsBase::Build()
{
    // A derived constructor and Open may both call this; only the first call builds.
    if (m_built)
        return;
    m_built = true;
    auto* content = static_cast<CUIContainerOrder*>(GetContent().Get());
    content->SetScrollingAllowed(false, false);
    const float lineHeight = GetLineHeight(GetSkin());

    Ptr<CUIContainerOrder> rows(new CUIContainerOrder(0.0f, -1));
    rows->SetSpacing(lineHeight);
    rows->SetScrollingAllowed(false, m_rowsScroll);
    rows->maxCaptionWidth = kCaptionWidthShare;
    // Counts the variables that wait for confirmation or a restart. With none, no Apply button is
    // made.
    int32_t applyCount = 0;
    for (uint32_t i = 0; i < m_rows.Count(); ++i)
    {
        const CRow row = m_rows[i];
        // The order of the tests matters: a variable row may also carry an item, its extra
        // control, and must not be taken for an item row.
        if (row.isPreset)
            BuildPresetRow(row, *rows);
        else if (row.variable != nullptr)
            BuildVariableRow(row, *rows, applyCount);
        else if (row.item)
            rows->Append(row.item, row.caption, row.alignment, row.stretch);
        else if (!row.caption.IsEmpty())
        {
            const Ptr<CUIWindowSkin>& skin = GetSkin();
            const String font = skin ? skin->fonts[0] : String();
            Ptr<CUIContainerOrder> caption = CreateCaptionRow(m_manager, row.caption, font);
            rows->InsertAt(Ptr<CUIItem>(caption.Get()), kCaptionRowAlignment, -1, false);
        }
    }

    // Asks the container, not m_rows, because a declared row may have produced nothing. With rows
    // present the side item joins them; without, it takes their place.
    if (rows->GetNextIndex() > 0)
    {
        m_rowContainer = Ptr<CUIItem>(rows.Get());
        content->Append(m_rowContainer, UniString(), -1, true);
        if (m_sideItem)
            rows->Append(m_sideItem, UniString(), -1, true);
    }
    else if (m_sideItem)
    {
        m_rowContainer = m_sideItem;
        content->Append(m_sideItem, UniString(), -1, true);
    }

    // Must exist before the first MakeButton, which appends to it; the order of the calls below is
    // the order on the page.
    m_buttonRow = new CUIContainerOrder(false, 0.0f, 2);
    m_buttonRow->SetSpacing(lineHeight);
    Ptr<CUIControlLabel> separator(new CUIControlLabel(UniString(), String(), Vec2(99999.0f, 99999.0f), 0xFFFFFFFFu));
    separator->SetStyleOverride(SkinStyleNames.Of(ESkinStyleName::WindowSeparator));
    content->InsertAt(Ptr<CUIItem>(separator.Get()), -1, -1, false);
    m_hasChanges = false;
    content->Append(Ptr<CUIItem>(m_buttonRow.Get()), UniString(), kOptionsButtonRowAlignment, false);
    if (m_pageButton)
        m_buttonRow->Append(Ptr<CUIItem>(m_pageButton.Get()), UniString(), -1, false);
    if (m_hasDefaultButton)
        m_defaultButton = MakeButton("UI_label_default", true);
    m_okButton = MakeButton("UI_label_ok", true);
    if (applyCount > 0)
        m_applyButton = MakeButton("UI_label_apply", true);
    m_cancelButton = MakeButton("UI_label_cancel", false);

    // Comes after all controls exist, since matching a preset reads their values.
    SyncPresetSelection();
    UpdateButtons();
    // The focus is not set here but when the posted event comes back to OnEvent, after
    // construction.
    PostFocusRestore(m_manager.GetServices().events);
}

void CGameMenuOptionsBase::Open()
{
    Build();
    Show(true, true);
    Activate(true, true);
}

void CGameMenuOptionsBase::FitCombo(CUIControlComboBox& combo) const
{
    // The width is a share of the viewport's height, not of its width, so the boxes do not grow on
    // a wider screen of the same height.
    combo.SetMinWidth(kCaptionWidthShare * m_manager.GetServices().application->GetViewportHeight());
    combo.SetKeepPreferredAsMaximum(true);
    // The boxes line up in one column: the box measures only its options'
    // first characters, so a long option (a monitor's name) does not widen
    // it past the others but is drawn smaller to fit it, and its drop-down
    // list shows it whole.
    combo.SetMeasureChars(kComboMeasureChars);
    combo.fitText = true;
}

Ptr<CUIControlButton> CGameMenuOptionsBase::MakeButton(const char* key, bool disabled)
{
    // Two spaces on either side pad the caption.
    const UniString caption = UniString(u"  ") + m_manager.Translate(key) + u"  ";
    Ptr<CUIControlButton> button(new CUIControlButton(caption));
    button->minWidth = 5;
    button->SetStyleOverride(SkinStyleNames.Of(ESkinStyleName::ButtonHeavy));
    button->SetDisabled(disabled);
    button->AddObserver(this);
    m_buttonRow->Append(Ptr<CUIItem>(button.Get()), UniString(), -1, false);
    return button;
}

void CGameMenuOptionsBase::BuildVariableRow(const CRow& row, CUIContainerOrder& rows, int32_t& applyCount)
{
    // A second row for a variable whose record was removed below also ends here.
    CVarInfo* info = FindInfo(row.variable);
    if (info == nullptr)
        return;
    // A control supplied through AddVariableControlRow is already set and has its place, so
    // creating and appending are skipped.
    if (!info->control)
    {
        Ptr<CUIControl> control = row.variable->CreateEditControl(false, info->editStyle);
        if (!control)
        {
            // No control, no record: every later walk reads the control.
            m_variables.Remove(row.variable);
            return;
        }
        if (auto* combo = dynamic_cast<CUIControlComboBox*>(control.Get()))
        {
            FitCombo(*combo);
            combo->dropDownRows = 8;
        }
        // The row's alignment and stretch apply to the extra control only; the variable's own
        // control uses fixed values in both branches.
        if (row.item)
        {
            Ptr<CUIContainerOrder> pair(new CUIContainerOrder(false, 0.0f, -1));
            pair->SetSpacing(GetLineHeight(GetSkin()));
            pair->InsertAt(Ptr<CUIItem>(control.Get()), -1, -1, false);
            pair->InsertAt(row.item, row.alignment, -1, row.stretch);
            rows.Append(Ptr<CUIItem>(pair.Get()), row.caption, -1, false);
        }
        else
            rows.Append(Ptr<CUIItem>(control.Get()), row.caption, -1, false);
        info->control = control;
    }
    // From here on made and supplied controls are treated alike. The map entry lets a control that
    // reports a change be traced to its variable.
    info->control->AddObserver(this);
    m_controlVariables.Insert(info->control).value->value = row.variable;
    // Applies a flag that SetVariableDisabled stored before there was a control.
    if (info->control->IsDisabled() != info->disabled)
        info->control->SetDisabled(info->disabled);
    if (!row.hint.IsEmpty())
        info->control->SetHint(row.hint);
    if (info->mode == APPLY_ON_CONFIRM || info->mode == APPLY_RESTART)
        ++applyCount;
}

void CGameMenuOptionsBase::BuildPresetRow(const CRow& row, CUIContainerOrder& rows)
{
    // Without presets there is no combo box, and SyncPresetSelection and RefreshRowStates return
    // at once.
    if (m_presets.Count() == 0)
        return;
    TUIValueLabels list;
    UniString selection;
    bool matched = false;
    for (uint32_t i = 0; i < m_presetOrder.Count(); ++i)
    {
        const auto* preset = m_presets.Find(m_presetOrder[i]);
        if (preset == nullptr)
            continue;
        list.PushBack(TPair<UniString, UniString>(m_presetOrder[i], m_presetOrder[i]));
        // The remaining presets are still listed, but the first match keeps the selection.
        if (matched)
            continue;
        bool all = true;
        // Compares the variables' exact texts, as not every control may exist yet. Build calls
        // SyncPresetSelection at its end, which chooses again from the controls.
        for (TPreset::Iterator it(preset->value); !it.AtEnd(); it.Next())
            if (UniString(it->key->GetString()) != it->value)
                all = false;
        if (all)
        {
            selection = m_presetOrder[i];
            matched = true;
        }
    }
    // The custom entry comes last and has an empty value, so an empty selection anywhere in the
    // preset code means custom.
    list.PushBack(TPair<UniString, UniString>(UniString(), m_manager.Translate("UI_option_quality_custom")));
    m_presetCombo = new CUIControlComboBox(list, selection);
    FitCombo(*m_presetCombo);
    // Enough rows to show the whole list: four presets and the custom entry give 5.
    m_presetCombo->dropDownRows = int32_t(list.Count());
    m_presetCombo->AddObserver(this);
    rows.Append(Ptr<CUIItem>(m_presetCombo.Get()), row.caption, -1, false);
}

// ---- Presets

bool CGameMenuOptionsBase::PresetMatches(const TPreset& preset) const
{
    // Reads the controls, so a change not yet applied to its variable already counts. A preset
    // without entries matches whatever the controls hold.
    for (TPreset::Iterator it(preset); !it.AtEnd(); it.Next())
    {
        const CVarInfo* info = FindVariable(it->key);
        // A variable without a control matches nothing.
        if (info == nullptr || !info->control)
            return false;
        if (!it->key->ValuesEqualWide(info->control->GetValueText(), it->value))
            return false;
    }
    return true;
}

void CGameMenuOptionsBase::SyncPresetSelection()
{
    // While ChoosePreset is writing, the controls hold a mix of old and new values. Matching then
    // could switch the combo box away from the preset just chosen.
    if (!m_presetCombo || m_applyingPreset)
        return;
    // The combo box's order decides between presets that both match, not
    // the map's order by address.
    UniString shown;
    for (uint32_t i = 0; i < m_presetOrder.Count(); ++i)
        if (const auto* preset = m_presets.Find(m_presetOrder[i]); preset && PresetMatches(preset->value))
        {
            shown = m_presetOrder[i];
            break;
        }
    // Still empty when nothing matched, which selects the custom entry.
    m_presetCombo->SetValue(shown);
    RefreshRowStates();
}

// Locks the rows the chosen preset decides and frees those that only other presets name. If one
// preset names two variables and another just the first, choosing the second preset disables the
// first variable's row and enables the other.
void CGameMenuOptionsBase::RefreshRowStates()
{
    if (!m_presetCombo)
        return;
    const UniString chosen = m_presetCombo->GetValueText();
    const auto* preset = chosen.IsEmpty() ? nullptr : m_presets.Find(chosen);
    // Collected as a set, so a variable named by several presets is handled once.
    TSet<CVar*> named;
    for (TPresets::Iterator it(m_presets); !it.AtEnd(); it.Next())
        for (TPreset::Iterator entry(it->value); !entry.AtEnd(); entry.Next())
            named.Insert(entry->key);
    for (TSet<CVar*>::Iterator it(named); !it.AtEnd(); it.Next())
    {
        CVarInfo* info = FindInfo(*it);
        if (info == nullptr || !info->control)
            continue;
        const bool disabled = !chosen.IsEmpty() && preset != nullptr && preset->value.Contains(*it);
        if (info->control->IsDisabled() != disabled)
            info->control->SetDisabled(disabled);
    }
}

// Writes the preset's values into the controls, which report their changes as if the player had
// made them. The page must have a preset combo box.
void CGameMenuOptionsBase::ChoosePreset()
{
    const UniString chosen = m_presetCombo->GetValueText();
    const auto* preset = chosen.IsEmpty() ? nullptr : m_presets.Find(chosen);
    if (preset != nullptr)
    {
        m_applyingPreset = true;
        for (TPreset::Iterator it(preset->value); !it.AtEnd(); it.Next())
        {
            CVarInfo* info = FindInfo(it->key);
            if (info == nullptr || !info->control)
                continue;
            // The previous preset may have locked this row, so it is freed before the value is
            // written; RefreshRowStates locks it again afterwards.
            if (info->control->IsDisabled())
                info->control->SetDisabled(false);
            info->control->SetValueFromText(it->value);
        }
        RefreshRowStates();
        // Cleared only after the row states are set, so nothing in between chooses the preset
        // anew.
        m_applyingPreset = false;
        return;
    }
    // "custom": the rows of every preset are free again (the first preset
    // of a map ordered by address would make it a matter of chance).
    RefreshRowStates();
}

// ---- Input and events

bool CGameMenuOptionsBase::WantsKey(int32_t key)
{
    // Without these two keys here the window would not ask for them, and OnKey could not close the
    // page with them.
    return CUIWindow::WantsKey(key) || key == ui_keys::kKeyEscape || key == ui_keys::kKeyPadBack;
}

bool CGameMenuOptionsBase::OnKey(int32_t key, bool down)
{
    // Done for every key press, before the page decides whether the key is its own.
    if (down)
        RestoreFocusBeforeKey();
    // Key releases, other keys and all keys on a disabled page take the window's normal way.
    if (!down || IsDisabled() || (key != ui_keys::kKeyEscape && key != ui_keys::kKeyPadBack))
        return CUIWindow::OnKey(key, down);
    if (!m_hasChanges)
    {
        HandleButton(0);
        return true;
    }
    // Set before the dialog opens, so both are in place whenever the answer comes.
    m_closeAfterQuestion = true;
    m_saveAfterQuestion = true;
    OpenDialog(kQuestionKeepChanges, "UI_question_keep_changes", "UI_label_ok", "UI_label_undo");
    return true;
}

void CGameMenuOptionsBase::RestoreFocus()
{
    const String hint = m_manager.GetFocusHint();
    if (!hint.IsEmpty())
        if (const auto* named = m_namedItems.Find(hint); named && named->value)
            named->value->GrabFocus();
    // Cleared even when no item has that name, so a hint serves one page opening and cannot move
    // the focus later.
    m_manager.SetFocusHint(String());
}

bool CGameMenuOptionsBase::OnEvent(const String& name, void* parameter, uint32_t frames, float seconds)
{
    // A detached page does no more work. Answering true also stops derived pages that ask the base
    // first; only the user change gets false, as it does on a live page.
    if (m_detached)
        return name != menu_events::UserChanged();
    if (name == menu_events::FocusPrevious())
    {
        // The event counts only if this page is waiting for it, but it is claimed in either case.
        if (TakeFocusRestoreEvent())
            RestoreFocus();
        return true;
    }
    if (name == menu_events::NoPadConnected())
    {
        CUIFormsManager* forms = CUIFormsManager::GetCurrent();
        const Ptr<CUIWindow> top = forms != nullptr ? forms->GetTopWindow() : Ptr<CUIWindow>();
        // A repeated event does not stack a second message on one that is already on top.
        if (m_noPadMessage && top == m_noPadMessage)
            return true;
        // Opened without an observer and outside m_dialogs: its button needs no handling, and
        // Detach closes it separately.
        Ptr<CUIDialogQuestion> message =
            ShowMessageDialog(Ptr<CUIItem>(this), UniString(), m_manager.Translate("UI_label_no_pad"),
                              m_manager.Translate("UI_label_ok"), nullptr, GetSkin(), Ptr<CUIItem>());
        m_noPadMessage = Ptr<CUIWindow>(message.Get());
        return true;
    }
    if (name == menu_events::UserChanged())
    {
        // A change of user makes the message pointless, so it is closed without waiting for the
        // button. The event is still reported as not handled.
        if (const Ptr<CUIWindow> message = m_noPadMessage)
        {
            m_noPadMessage = nullptr;
            CUIItem::DestroyDeferred(Ptr<CUIItem>(message.Get()));
        }
        return false;
    }
    return false;
}

void CGameMenuOptionsBase::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    CUIWindow::Render(position, size, clip);
    // Called once per drawing of the page, after the window itself has been drawn.
    RunCountdown();
}

void CGameMenuOptionsBase::Detach()
{
    // Holds the page until the end of the method: the base's Detach may release the last other
    // reference, and members are used after it.
    const Ptr<CGameMenuOptionsBase> self(this);
    const bool first = !m_detached;
    // Set before the base call, so events that arrive during it already find the page detached. A
    // second call still reaches the base but skips the cleanup.
    m_detached = true;
    IMenuWindow::Detach();
    if (!first)
        return;
    if (const Ptr<CUIWindow> message = m_noPadMessage)
    {
        m_noPadMessage = nullptr;
        CUIItem::DestroyDeferred(Ptr<CUIItem>(message.Get()));
    }
    // Dialogs still open answer no one: the page is going away.
    TDynArray<Ptr<CUIDialogQuestion>> dialogs = m_dialogs;
    // The member is emptied and the copy walked, so a call back into the page meanwhile finds no
    // dialogs.
    m_dialogs.Clear();
    m_keepQuestion = nullptr;
    for (uint32_t i = 0; i < dialogs.Count(); ++i)
        if (!dialogs[i]->IsDialogClosed())
        {
            // The observer goes first; otherwise closing the dialog could still deliver an answer.
            dialogs[i]->ClearDialogObserver();
            CUIItem::DestroyDeferred(Ptr<CUIItem>(dialogs[i].Get()));
        }
}

// Without a second key this is a message with one button, otherwise a question with two. The page
// owns the dialog.
Ptr<CUIDialogQuestion> CGameMenuOptionsBase::OpenDialog(int32_t id, const char* textKey, const char* firstKey,
                                                        const char* secondKey)
{
    return OpenDialog(id, Ptr<CUIItem>(this), m_manager.Translate(textKey), m_manager.Translate(firstKey),
                      secondKey != nullptr ? m_manager.Translate(secondKey) : UniString(), secondKey != nullptr);
}

// Closed dialogs are dropped from the list from the end backwards, so a removal does not shift
// entries still to be visited.
Ptr<CUIDialogQuestion> CGameMenuOptionsBase::OpenDialog(int32_t id, const Ptr<CUIItem>& owner, const UniString& text,
                                                        const UniString& first, const UniString& second,
                                                        bool question)
{
    // Answered dialogs are done with; only open ones need closing later.
    for (uint32_t i = m_dialogs.Count(); i-- > 0;)
        if (m_dialogs[i]->IsDialogClosed())
            m_dialogs.RemoveAt(i);
    Ptr<CUIDialogQuestion> dialog =
        question ? ShowQuestionDialog(owner, UniString(), text, first, second, this, GetSkin(), Ptr<CUIItem>())
                 : ShowMessageDialog(owner, UniString(), text, first, this, GetSkin(), Ptr<CUIItem>());
    // A dialog that could not be shown is not recorded, and the caller gets the empty pointer.
    if (dialog)
    {
        dialog->dialogId = id;
        m_dialogs.PushBack(dialog);
    }
    return dialog;
}

// The page is disabled first so that it takes no more input before the deferred destruction.
void CGameMenuOptionsBase::ClosePage()
{
    SetDisabled(true);
    // Must come before PopMenu, while the open menu is still this page. The name is left as the
    // hint, so a page that has an item of that name puts the focus back on it.
    m_manager.SetFocusHint(m_manager.GetOpenMenuName());
    CUIItem::DestroyDeferred(Ptr<CUIItem>(this));
    m_manager.PopMenu();
}
