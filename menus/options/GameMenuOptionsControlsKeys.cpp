/*
 * Lets the player assign two keys to each action and writes the result to the binding store. The
 * constructor has the store build its controls list and makes one grid row per entry, so a row
 * number is also the entry's index in that list. A press on a key button installs the key hook and
 * opens a prompt; OnKeyCaught then either calls AssignKey or asks first and leaves the call to
 * OnDialogAnswer. These edits change only the list and the button texts, and StoreValues turns the
 * list into bindings. The list must keep its order while the page is open, since the button maps
 * and m_currentRow hold indices into it.
 */
#include "menus/options/GameMenuOptionsControlsKeys.h"

#include "core/CheckedFormat.h"
#include "filesystem/localisation/Localization.h"
#include "input/InputBindings.h"
#include "menus/GameMenuManager.h"
#include "menus/GameMenuPages.h"
#include "menus/pages/CaptionRow.h"
#include "ui/UIContainerGrid.h"
#include "ui/UIFormsManager.h"
#include "ui/UIKeys.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlLabel.h"
#include "ui/controls/UIDialogContainer.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr int32_t kCaptionAlignment = 2;
// An action caption takes this share of the screen height.
constexpr float kLabelWidth = 0.35f;
// Key buttons are at least this many line heights wide.
constexpr int32_t kKeyButtonWidth = 6;

// Only a-z are changed: 'q' (0x71) becomes 0x71 - 0x61 + 0x41 = 0x51, 'Q'. Accented and non-Latin
// letters pass through as they are.
UniString UpperCaseLatin(const UniString& text)
{
    std::u16string out(text.GetText());
    for (char16_t& c : out)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
    return UniString(out.c_str());
}

// The keys Default gives each entry (first, second): the entry's own
// default keys, except that a key an earlier action already takes by
// default stays with that earlier one and leaves this slot empty. Two
// actions on one key would leave the first of them without a key that
// works (the later bind takes the key's press line). Section entries get
// none.
std::vector<std::pair<String, String>> DefaultKeysOfRows(const TDynArray<SControlsEntry>& entries)
{
    // The pairs start out empty, so sections and refused keys need no further handling.
    std::vector<std::pair<String, String>> keys(entries.Count());
    std::vector<String> given;
    const auto take = [&given](const String& key) {
        // Hands out each key once. If entry 0 has the defaults E and F and entry 3 has F as its
        // first default, entry 3 gets an empty first key. The same check empties the second slot
        // of an entry whose two defaults are equal.
        if (key.IsEmpty() || std::find(given.begin(), given.end(), key) != given.end())
            return String();
        given.push_back(key);
        return key;
    };
    for (uint32_t i = 0; i < entries.Count(); ++i)
        if (!entries[i].pressCommand.IsEmpty())
        {
            // The order of these calls sets the priority: an entry's second default is taken
            // before the first default of any later entry.
            keys[i].first = take(entries[i].defaultKey);
            keys[i].second = take(entries[i].secondDefaultKey);
        }
    return keys;
}

} // namespace

CGameMenuOptionsControlsKeys::CGameMenuOptionsControlsKeys(CGameMenuManager& manager, CInputBindings& bindings)
    : CGameMenuOptionsBase(manager, manager.Translate("UI_menu_label_options_controls_keys")), m_bindings(bindings)
{
    SetBackground(String("hud\\menu_window_3x2_big") + manager.GetWindowAnimatixSuffix());

    const float lineHeight = GetLineHeight(GetSkin());
    Ptr<CUIContainerGrid> grid(new CUIContainerGrid(0.0f, -1));
    grid->SetSpacing(lineHeight, lineHeight);
    grid->SetScrollingAllowed(false, true);
    SetSideItem(Ptr<CUIItem>(grid.Get()));

    // The list has to be built before the loop below reads it, as rows and button indices are
    // derived from its order.
    m_bindings.BuildControlsList();
    const TDynArray<SControlsEntry>& entries = Entries();
    const Ptr<CUIWindowSkin>& skin = GetSkin();
    const String font = skin ? skin->fonts[0] : String();
    for (uint32_t i = 0; i < entries.Count(); ++i)
    {
        const SControlsEntry& entry = entries[i];
        const int32_t row = int32_t(i);
        // An empty press command marks a section. Such a row gets no entry in m_rowButtons, so
        // SlotButton returns null for it and ShowKey does nothing.
        if (entry.pressCommand.IsEmpty())
        {
            Ptr<CUIContainerOrder> caption = CreateCaptionRow(manager, entry.label, font);
            grid->AddItem(Ptr<CUIItem>(caption.Get()), row, 0, 1, 3, UniString(), kCaptionAlignment);
            continue;
        }
        Ptr<CUIControlLabel> label(new CUIControlLabel(entry.label, String(), Vec2(99999.0f, 99999.0f), 0xFFFFFFFFu));
        // The width follows the screen height, not its width: a viewport 1080 high gives 0.35 *
        // 1080 = 378.
        label->fixedTextWidth = kLabelWidth * manager.GetServices().application->GetViewportHeight();
        // A long caption is drawn smaller rather than cut.
        label->fitText = true;
        grid->AddItemAt(Ptr<CUIItem>(label.Get()), row, 0, UniString(), -1);

        CBindButtons buttons;
        buttons.first = new CUIControlButton(GetKeyDisplayName(entry.savedFirstKey));
        buttons.second = new CUIControlButton(GetKeyDisplayName(entry.savedSecondKey));
        for (const Ptr<CUIControlButton>& button : {buttons.first, buttons.second})
        {
            button->minWidth = kKeyButtonWidth;
            button->AddObserver(this);
        }
        m_rowButtons.Insert(row).value->value = buttons;
        grid->AddItemAt(Ptr<CUIItem>(buttons.first.Get()), row, 1, UniString(), -1);
        grid->AddItemAt(Ptr<CUIItem>(buttons.second.Get()), row, 2, UniString(), -1);
        // Row and slot are packed into one number, 2 * row + slot. The second button of row 5 is
        // stored as 11, and OnValueChanged gets back 11 / 2 = 5 and 11 % 2 = 1.
        m_buttonIndex.Insert(Ptr<CUIControl>(buttons.first.Get())).value->value = 2 * row;
        m_buttonIndex.Insert(Ptr<CUIControl>(buttons.second.Get())).value->value = 2 * row + 1;
    }
    Open();
}

CGameMenuOptionsControlsKeys::~CGameMenuOptionsControlsKeys()
{
    // The hook was let go by the pre-destroy hook (Detach); the binding store
    // may already be gone when the last page dies at exit.
    m_rowButtons.Clear();
    m_prompt = nullptr;
    m_buttonIndex.Clear();
}

// This is the store's own list and not a copy, so a key written through it is seen by the store at
// once, while the bindings stay as they are until StoreValues.
TDynArray<SControlsEntry>& CGameMenuOptionsControlsKeys::Entries() { return m_bindings.GetControlsList(); }

const CGameMenuOptionsControlsKeys::CBindButtons* CGameMenuOptionsControlsKeys::FindRowButtons(int32_t row) const
{
    const auto* found = m_rowButtons.Find(row);
    return found != nullptr ? &found->value : nullptr;
}

CUIControlButton* CGameMenuOptionsControlsKeys::SlotButton(int32_t row, int32_t slot) const
{
    const CBindButtons* buttons = FindRowButtons(row);
    if (buttons == nullptr)
        return nullptr;
    // Any slot other than 0 counts as the second one.
    return slot == 0 ? buttons->first.Get() : buttons->second.Get();
}

void CGameMenuOptionsControlsKeys::ShowKey(int32_t row, int32_t slot, const String& name)
{
    if (CUIControlButton* button = SlotButton(row, slot))
        button->SetBoundTextIfChanged(GetKeyDisplayName(name));
}

UniString CGameMenuOptionsControlsKeys::GetKeyDisplayName(const String& name) const
{
    const String key = String("UI_keyname_") + name;
    // The manager's table comes first and the global one is used only when the manager has none.
    const CLocalization* table = GetManager().GetServices().localization;
    if (table == nullptr)
        table = GetLocalization();
    // A key without a translation is shown by its raw name, so "space" would appear as "SPACE".
    if (table != nullptr && table->HasKey(key))
        return UpperCaseLatin(table->Translate(key));
    return UpperCaseLatin(UniString(name));
}

// ---- Capture

void CGameMenuOptionsControlsKeys::OnValueChanged(const Ptr<CUIControl>& control)
{
    const auto* index = m_buttonIndex.Find(control);
    if (index == nullptr)
    {
        CGameMenuOptionsBase::OnValueChanged(control);
        return;
    }
    // Row and slot are kept in members because the key, and perhaps the answer to the overwrite
    // question, arrive in later calls.
    m_currentRow = index->value / 2;
    m_currentSlot = index->value % 2;
    m_bindings.SetKeyHook(this);
    const UniString text = FormatChecked(GetManager().Translate("UI_question_bind_key"),
                                         {Entries()[uint32_t(m_currentRow)].label});
    m_prompt = OpenDialog(kQuestionPrompt, Ptr<CUIItem>(control.Get()), text, UniString(), UniString(), false);
}

bool CGameMenuOptionsControlsKeys::OnKeyCaught(int32_t code, int32_t windowsKey)
{
    // Escape is tested before the name lookup, so it always cancels and cannot be bound from this
    // page.
    if (code == ui_keys::kKeyEscape)
    {
        EndCapture();
        return true;
    }
    const String name = m_bindings.GetKeyName(code);
    if (name.IsEmpty())
        return false;
    const TDynArray<SControlsEntry>& entries = Entries();
    int32_t conflict = -1;
    // The current row is left out, so moving a key between its own two slots asks nothing;
    // AssignKey empties the old slot. The search stops at the first other row with the key, and
    // that row is named in the question.
    for (uint32_t i = 0; i < entries.Count() && conflict < 0; ++i)
        if (int32_t(i) != m_currentRow && (entries[i].firstKey == name || entries[i].secondKey == name))
            conflict = int32_t(i);
    // The prompt goes first, so the question it leads to keeps the focus.
    EndCapture();
    if (conflict < 0)
    {
        AssignKey(code);
        return true;
    }
    // Only the code is kept; OnDialogAnswer hands it to AssignKey if the question is confirmed.
    m_caughtKey = code;
    const UniString text =
        FormatChecked(GetManager().Translate("UI_question_bind_key_overwrite"),
                      {GetKeyDisplayName(name), entries[uint32_t(conflict)].label, entries[uint32_t(m_currentRow)].label});
    OpenDialog(kQuestionOverwrite, Ptr<CUIItem>(SlotButton(m_currentRow, m_currentSlot)), text,
               GetManager().Translate("UI_label_ok"), GetManager().Translate("UI_label_cancel"), true);
    return true;
}

void CGameMenuOptionsControlsKeys::EndCapture()
{
    // The member is cleared before the prompt is touched, so a nested or repeated call finds
    // nothing left to close. The observer is removed before the destruction is queued, so the
    // closing prompt sends no answer to this page.
    if (const Ptr<CUIDialogQuestion> prompt = m_prompt)
    {
        m_prompt = nullptr;
        prompt->ClearDialogObserver();
        CUIItem::DestroyDeferred(Ptr<CUIItem>(prompt.Get()));
    }
    if (m_bindings.GetKeyHook() == this)
        m_bindings.SetKeyHook(nullptr);
}

void CGameMenuOptionsControlsKeys::OnDialogAnswer(int32_t dialogId, int32_t button)
{
    CGameMenuOptionsBase::OnDialogAnswer(dialogId, button);
    // Button 0 is the confirming one. With any other answer the keys stay as they were.
    if (dialogId == kQuestionOverwrite && button == 0)
        AssignKey(m_caughtKey);
}

void CGameMenuOptionsControlsKeys::AssignKey(int32_t code)
{
    const String name = m_bindings.GetKeyName(code);
    TDynArray<SControlsEntry>& entries = Entries();
    // All holders are emptied before the new slot is written, the current row included; the other
    // way round, the loop would wipe the key just set. If a row has F first and F is now put in
    // its second slot, the first becomes empty and the second F. The key that was in the target
    // slot before is simply replaced.
    for (uint32_t i = 0; i < entries.Count(); ++i)
    {
        if (entries[i].firstKey == name)
        {
            entries[i].firstKey = String();
            ShowKey(int32_t(i), 0, String());
        }
        if (entries[i].secondKey == name)
        {
            entries[i].secondKey = String();
            ShowKey(int32_t(i), 1, String());
        }
    }
    if (m_currentRow >= 0 && uint32_t(m_currentRow) < entries.Count())
    {
        SControlsEntry& entry = entries[uint32_t(m_currentRow)];
        (m_currentSlot == 0 ? entry.firstKey : entry.secondKey) = name;
        ShowKey(m_currentRow, m_currentSlot, name);
    }
    UpdateButtons();
}

// ---- The page's own settings

bool CGameMenuOptionsControlsKeys::HasOwnChanges()
{
    // The comparison is with the saved keys, so a key that was changed and then put back does not
    // count as a change.
    for (const SControlsEntry& entry : Entries())
        if (entry.firstKey != entry.savedFirstKey || entry.secondKey != entry.savedSecondKey)
            return true;
    return false;
}

bool CGameMenuOptionsControlsKeys::AreOwnSettingsDefault()
{
    const TDynArray<SControlsEntry>& entries = Entries();
    // These are the same filtered defaults that ResetOwnToDefaults writes. Against the raw
    // defaultKey values, a default shared by two actions would make the page look changed right
    // after a reset.
    const std::vector<std::pair<String, String>> defaults = DefaultKeysOfRows(entries);
    for (uint32_t i = 0; i < entries.Count(); ++i)
        if (entries[i].firstKey != defaults[i].first || entries[i].secondKey != defaults[i].second)
            return false;
    return true;
}

void CGameMenuOptionsControlsKeys::ResetOwnToDefaults()
{
    TDynArray<SControlsEntry>& entries = Entries();
    const std::vector<std::pair<String, String>> defaults = DefaultKeysOfRows(entries);
    for (uint32_t i = 0; i < entries.Count(); ++i)
    {
        SControlsEntry& entry = entries[i];
        // Sections are skipped here but compared with empty keys in AreOwnSettingsDefault, so they
        // must hold no keys.
        if (entry.pressCommand.IsEmpty())
            continue;
        entry.firstKey = defaults[i].first;
        entry.secondKey = defaults[i].second;
        ShowKey(int32_t(i), 0, entry.firstKey);
        ShowKey(int32_t(i), 1, entry.secondKey);
    }
}

void CGameMenuOptionsControlsKeys::StoreValues()
{
    CGameMenuOptionsBase::StoreValues();
    const TDynArray<SControlsEntry>& entries = Entries();
    // Commands are collected from all entries, also those whose slots are now empty, so that a key
    // taken from an action does not stay bound to it.
    TDynArray<String> commands;
    for (const SControlsEntry& entry : entries)
    {
        if (!entry.pressCommand.IsEmpty())
            commands.PushBack(entry.pressCommand);
        if (!entry.releaseCommand.IsEmpty())
            commands.PushBack(entry.releaseCommand);
    }
    m_bindings.ClearCommandBindings(commands);
    for (const SControlsEntry& entry : entries)
    {
        if (entry.pressCommand.IsEmpty())
            continue;
        const String* keys[2] = {&entry.firstKey, &entry.secondKey};
        for (int32_t slot = 0; slot < 2; ++slot)
        {
            // An empty slot must not reach Bind, which would get a bare "+" without a key name.
            if (keys[slot]->IsEmpty())
                continue;
            const bool first = slot == 0;
            // A key gives up to two bindings: W becomes "+W" with the press command and, if the
            // action has a release command, "-W" with that one. The last argument is true for the
            // first slot only.
            m_bindings.Bind(String("+") + *keys[slot], entry.pressCommand, first);
            if (!entry.releaseCommand.IsEmpty())
                m_bindings.Bind(String("-") + *keys[slot], entry.releaseCommand, first);
        }
    }
    // The index is built after the last Bind so that it covers the new bindings.
    m_bindings.BuildCommandIndex();
}

void CGameMenuOptionsControlsKeys::Detach()
{
    // With no capture running this call changes nothing, so it needs no check here.
    EndCapture();
    CGameMenuOptionsBase::Detach();
}

Ptr<CUIWindow> BuildKeyBindingPage(CGameMenuManager& manager, const String& name, int32_t argument)
{
    // The page holds the store by reference, so without a store it cannot be created and a
    // placeholder menu is returned.
    CInputBindings* bindings = manager.GetServices().bindings;
    if (bindings == nullptr)
        return BuildPlaceholderGameMenu(manager, name, argument);
    return Ptr<CUIWindow>(new CGameMenuOptionsControlsKeys(manager, *bindings));
}
