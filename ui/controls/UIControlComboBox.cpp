// The combo box's options and value, stepping, its keys, characters and
// presses, and the drop-down window: opening, picking from its list,
// closing, and the teardown when the combo box goes away with it open.
#include "ui/controls/UIControlComboBox.h"

#include "ui/UIContainerOrder.h"
#include "ui/UIFormsManager.h"
#include "ui/UINames.h"
#include "ui/UIWindow.h"
#include "ui/UIWindowSkin.h"
#include "ui/UIKeys.h"

namespace
{
using namespace ui_keys;
// The gap between the bar and the drop-down.
constexpr float kDropDownGap = 4.0f;
} // namespace

// The other constructors end here; the unnamed bool only sets this overload apart from the one
// with the same options and value. SetBoundText is called directly, not through SetValue, so no
// OnValueChanged follows.
CUIControlComboBox::CUIControlComboBox(const TUIValueLabels& options, const UniString& value, bool)
    : CUIControl(CONTROL_VALUE_TEXT), m_options(options)
{
    horizontalPadNavigation = false;
    SetBoundText(value);
}

CUIControlComboBox::CUIControlComboBox(const UniString& value) : CUIControlComboBox(TUIValueLabels(), value, true) {}

CUIControlComboBox::CUIControlComboBox(const String& value) : CUIControlComboBox(UniString(value)) {}

CUIControlComboBox::CUIControlComboBox(const TDynArray<UniString>& texts, const UniString& value)
    : CUIControlComboBox(MakeValueLabels(texts), value, true)
{
}

CUIControlComboBox::CUIControlComboBox(const TDynArray<String>& texts, const String& value)
    : CUIControlComboBox(MakeValueLabels(texts), UniString(value), true)
{
}

CUIControlComboBox::CUIControlComboBox(const TUIValueLabels& options, const UniString& value)
    : CUIControlComboBox(options, value, true)
{
}

CUIControlComboBox::CUIControlComboBox(const TDynArray<TPair<String, String>>& options, const String& value)
    : CUIControlComboBox(MakeValueLabels(options), UniString(value), true)
{
}

CUIControlComboBox::~CUIControlComboBox()
{
    TearDownDropDown();
}

const String& CUIControlComboBox::GetControlType() const
{
    return control_type::ComboBox();
}

void CUIControlComboBox::Detach()
{
    TearDownDropDown();
    // A combo box destroyed through its own deferred destruction must also
    // leave its parent, which would otherwise keep it (and it the parent).
    CUIItem::Detach();
}

// Ends the drop-down without telling the observers, for a combo box that is going away. Detach and
// the destructor both call it; a second call finds the handles empty and returns.
void CUIControlComboBox::TearDownDropDown()
{
    const Ptr<CUIWindow> window = m_dropDownWindow;
    if (m_dropDownList)
        m_dropDownList->RemoveObserver(this);
    // Emptied before the window is touched, so a call back into CloseDropDown finds nothing to
    // close; the local handle keeps the window alive until the end.
    m_dropDownWindow = nullptr;
    m_dropDownList = nullptr;
    if (!window)
        return;
    // The links back to this object are cut before SetModal and Detach, which could otherwise call
    // into it while it is being destroyed.
    window->SetObserver(nullptr);
    window->SetOwnerItem(Ptr<CUIItem>());
    window->SetModal(false);
    window->Detach();
}

void CUIControlComboBox::SetOptions(const TUIValueLabels& options)
{
    // The value and the disabled options stay as they are, even when the new options no longer
    // contain them.
    m_options = options;
    InvalidateLayout();
}

void CUIControlComboBox::SetMeasureChars(int32_t characters)
{
    // The comma puts both steps under the one if, so an unchanged number asks for no new layout.
    // The next three setters work the same way.
    if (characters != m_measureChars)
        m_measureChars = characters, InvalidateLayout();
}

void CUIControlComboBox::SetMinWidth(float width)
{
    if (width != m_minWidth)
        m_minWidth = width, InvalidateLayout();
}

void CUIControlComboBox::SetKeepPreferredAsMinimum(bool keep)
{
    if (keep != m_keepPreferredAsMinimum)
        m_keepPreferredAsMinimum = keep, InvalidateLayout();
}

void CUIControlComboBox::SetKeepPreferredAsMaximum(bool keep)
{
    if (keep != m_keepPreferredAsMaximum)
        m_keepPreferredAsMaximum = keep, InvalidateLayout();
}

void CUIControlComboBox::SetValueDisabled(const UniString& value, bool on)
{
    SetRowValueDisabled(m_options, disabledOptions, value, on);
}

bool CUIControlComboBox::SetValue(const UniString& value)
{
    // Neither the options nor the disabled ones are consulted: any text is accepted, and true
    // means only that it changed.
    if (value == *m_text)
        return false;
    SetBoundText(value);
    CUIControl::OnValueChanged();
    return true;
}

bool CUIControlComboBox::HasEnabledOption() const
{
    // Row -1 with a forward step starts the search before row 0; a negative result means that no
    // row is enabled.
    return StepToEnabledRow(m_options, disabledOptions, -1, true) >= 0;
}

void CUIControlComboBox::StepOption(bool forward)
{
    const int32_t i = StepToEnabledRow(m_options, disabledOptions, FindValueRow(m_options, GetValueAsText()), forward);
    if (i >= 0)
        SetValue(m_options[uint32_t(i)].first);
}

// ---- Input on the bar

bool CUIControlComboBox::OnMouseButton(const Vec2& position, bool down)
{
    CUIControl::OnMouseButton(position, down);
    if (IsDisabled())
        return false;
    const float line = CUIFormsManager::GetUILineHeight(GetSkinFontName());
    // Only a press on the bar toggles. With a line of 20, a margin of 4 and an offset of 10, that
    // is y from 10 to 10 + 20 + 8 = 38.
    if (down && position.y >= m_barOffsetY && position.y <= m_barOffsetY + line + 2.0f * s_margin)
        ToggleDropDown();
    return true;
}

bool CUIControlComboBox::OnChar(int32_t character)
{
    if (CUIControl::OnChar(character))
        return true;
    if (IsDisabled())
        return false;
    if (character == kCharSpace || character == kCharEnter || character == kKeyPadAccept)
    {
        ToggleDropDown();
        return true;
    }
    if (character == kCharEscape || character == kKeyPadBack)
    {
        // With nothing open the character counts as not handled, so the caller can still use it.
        if (!m_dropDownWindow)
            return false;
        CloseDropDown();
        return true;
    }
    return false;
}

bool CUIControlComboBox::OnKey(int32_t key, bool down)
{
    if (CUIControl::OnKey(key, down))
        return true;
    if (IsDisabled() || m_options.Count() == 0)
        return false;
    // The release is taken too but steps nothing, so a press and its release move one option.
    if (!down)
        return true;
    if (key == kKeyUp || key == kKeyLeft || key == kKeyDown || key == kKeyRight)
    {
        PlaySkinSound(ESkinSoundName::ComboBoxClicked);
        StepOption(key == kKeyDown || key == kKeyRight);
    }
    return true;
}

// ---- The drop-down

void CUIControlComboBox::ToggleDropDown()
{
    if (!HasEnabledOption())
        return;
    // A press on the bar may first deactivate the open window and so close it through
    // OnWindowDeactivated. m_closedThisFrame then stops the same press from opening it again.
    if (m_dropDownWindow || m_closedThisFrame)
    {
        CloseDropDown();
        return;
    }
    PlaySkinSound(ESkinSoundName::ComboBoxClicked);
    const Ptr<CUIContainerOrder> content(new CUIContainerOrder(0.0f, -1));
    // The list cuts its labels to its width; the window's frame margins must
    // not make the content scroll sideways.
    content->SetScrollingAllowed(false, true);
    const Ptr<CUIControlListBox> list(new CUIControlListBox(m_options, GetValueAsText()));
    m_dropDownList = list;
    for (const auto& note : optionNotes)
        list->SetItemNote(note.key, note.value);
    list->disabled = disabledOptions;
    list->AddObserver(this);
    list->dropDownMode = true;
    content->Append(Ptr<CUIItem>(list.Get()), UniString(), -1, true);

    const Ptr<CUIWindow> window(new CUIWindow(Ptr<CUIContainer>(content.Get()), UniString(), 0, -1));
    m_dropDownWindow = window;
    const Ptr<CUIWindowSkin> skin = GetSkin();
    window->SetSkin(skin);
    static const String dropDownStyle(SkinStyleNames.Of(ESkinStyleName::ComboBoxDropDown));
    if (!skin || !skin->HasStyle(dropDownStyle))
        window->SetComboBackground(true);
    window->SetObserver(this);
    const float below = CUIFormsManager::GetUILineHeight(GetSkinFontName()) + 2.0f * s_margin + kDropDownGap;
    const Vec2 at = m_anchor ? m_anchor->GetScreenPosition() : m_barPosition;
    window->SetPosition(Vec2(at.x, at.y + below));
    window->InvalidateLayout();
    window->Show(true, true);
    window->SetOwnerItem(Ptr<CUIItem>(this));

    int32_t longest = 0;
    for (const TPair<UniString, UniString>& option : m_options)
        longest = option.second.Length() > longest ? option.second.Length() : longest;
    list->SetMeasureChars(longest);
    list->SetRowLimits(1, dropDownRows);
    // Must follow the character count and the row limits and come before GetPreferredSize, whose
    // width sizes the window.
    list->Measure();
    list->alwaysNotify = true;
    list->colourMode = colourMode;
    list->SetHint(m_hint);

    const float listWidth = list->GetPreferredSize().x;
    float width = m_barWidth > listWidth ? m_barWidth : listWidth;
    if (m_anchor)
    {
        // Subtracting the gap leaves the bar's height, so an anchor 200 wide with a bar 28 high
        // gives at least 228; a wider list wins.
        const float anchorWidth = m_anchor->GetScreenSize().x + below - kDropDownGap;
        width = listWidth > anchorWidth ? listWidth : anchorWidth;
    }
    window->SetWidth(width);
    SetFocus(false, true);
    window->SetModal(true);
    window->InvalidateLayout();
    // Until a mouse event on the list's text sets this, a changed list value is not taken as a
    // pick and the drop-down stays open.
    m_pressInList = false;
}

void CUIControlComboBox::CloseDropDown()
{
    if (!m_dropDownWindow)
        return;
    m_closedThisFrame = true;
    const Ptr<CUIWindow> window = m_dropDownWindow;
    if (m_dropDownList)
        m_dropDownList->RemoveObserver(this);
    m_dropDownWindow = nullptr;
    m_dropDownList = nullptr;
    window->SetModal(false);
    // Deferred because this can run inside a call from the list or the window itself, which must
    // outlive that call.
    CUIItem::DestroyDeferred(Ptr<CUIItem>(window.Get()));
    const Ptr<CUIControl> self(this);
    NotifyObservers([&](CUIItemObserver* observer) { observer->OnDropDownClosed(self); });
}

void CUIControlComboBox::OnWindowDeactivated(const Ptr<CUIWindow>& window)
{
    CloseDropDown();
}

void CUIControlComboBox::PickFromList()
{
    // Read before SetValue, whose observers may close the drop-down and empty m_dropDownList.
    // Closing follows even when the value was already current, and comes last so that
    // OnDropDownClosed finds the new value stored.
    const UniString value = m_dropDownList->GetValueAsText();
    SetValue(value);
    CloseDropDown();
}

void CUIControlComboBox::OnValueChanged(const Ptr<CUIControl>& control)
{
    if (m_dropDownWindow && m_pressInList && control.Get() == m_dropDownList.Get())
        PickFromList();
}

void CUIControlComboBox::OnMouseButton(const Ptr<CUIControl>& control, Vec2 position, bool down)
{
    if (!m_dropDownWindow || control.Get() != m_dropDownList.Get())
        return;
    const CUIControlListBox& list = *m_dropDownList;
    const float margin = list.GetMargin();
    const float charWidth = CUIFormsManager::GetUICharWidth(m_dropDownList->GetSkinFontName());
    // With 10 characters of width 8 and a margin of 4, x must lie between 4 and 80 + 8 = 88. The
    // flag is only set here; the next opening clears it.
    if (position.x > margin && position.x < charWidth * float(list.GetMeasureChars()) + 2.0f * margin)
        m_pressInList = true;
}

// Accepting by key needs no earlier press, unlike OnValueChanged. Escape closes without SetValue,
// so the combo box keeps its old value whatever row the list has reached.
void CUIControlComboBox::OnChar(const Ptr<CUIControl>& control, int32_t character)
{
    if (!m_dropDownWindow || control.Get() != m_dropDownList.Get())
        return;
    if (character == kCharEnter || character == kCharSpace || character == kKeyPadAccept)
    {
        PlaySkinSound(ESkinSoundName::ListBoxClicked);
        PickFromList();
    }
    else if (character == kCharEscape || character == kKeyPadBack)
        CloseDropDown();
}
