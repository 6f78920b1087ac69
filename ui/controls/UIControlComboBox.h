#pragma once

// CUIControlComboBox: the one-line choice control. A bar shows the label of
// the option whose value equals the control's value (a TEXT control; a
// value of no option shows as itself) beside an arrow box. A press, Space,
// Enter or pad A opens a modal drop-down window holding a list box of the
// options; picking a row (mouse, or Enter, Space or pad A in the list)
// makes that option's value the control's and closes it, and Escape, pad B
// or a press outside closes it without a change. Arrows in the list move
// only the list until a row is picked; arrows on the bar step through the
// options without opening anything, skipping disabled ones and wrapping.
//
// The drop-down is closed and destroyed (deferred) on every way out, also
// when the combo box itself is destroyed while it is open; the combo box
// then leaves its parent too. Observers hear OnDropDownClosed at each
// close. The combo margin is one value shared by every combo box: each
// measure sets it from its skin. Main thread only.

#include "ui/UIItemObserver.h"
#include "ui/UIWindowObserver.h"
#include "ui/controls/UIControlListBox.h"

class CUIWindow;

class CUIControlComboBox : public CUIControl, public CUIWindowObserver, public CUIItemObserver
{
public:
    explicit CUIControlComboBox(const UniString& value);
    explicit CUIControlComboBox(const String& value);
    CUIControlComboBox(const TDynArray<UniString>& texts, const UniString& value);
    CUIControlComboBox(const TDynArray<String>& texts, const String& value);
    CUIControlComboBox(const TUIValueLabels& options, const UniString& value);
    CUIControlComboBox(const TDynArray<TPair<String, String>>& options, const String& value);
    ~CUIControlComboBox() override;

    // The pre-destroy hook: an open drop-down is closed and detached, and
    // the combo box leaves its parent.
    void Detach() override;
    const char* GetClassName() const override { return "CUIControlComboBox"; }
    const String& GetControlType() const override;

    void SetOptions(const TUIValueLabels& options);
    void SetOptions(const TDynArray<UniString>& texts) { SetOptions(MakeValueLabels(texts)); }
    void SetOptions(const TDynArray<String>& texts) { SetOptions(MakeValueLabels(texts)); }
    void SetOptions(const TDynArray<TPair<String, String>>& options) { SetOptions(MakeValueLabels(options)); }
    const TUIValueLabels& GetOptions() const { return m_options; }

    // False when the text is the current value; otherwise stores it,
    // OnValueChanged, true.
    bool SetValue(const UniString& value);
    // An option value joins (true) or leaves (false) the disabled options; a
    // text that is no option's value changes nothing.
    void SetValueDisabled(const UniString& value, bool disabled);
    // The next (previous) enabled option's value, wrapping; nothing when no
    // option is enabled.
    void StepOption(bool forward);
    // Opens the drop-down, or closes an open one. A drop-down closed since
    // the last draw is not reopened (the press that closed it must not open
    // it again). Nothing without an enabled option.
    void ToggleDropDown();
    // Where the drop-down opens: under this item instead of under the bar.
    void SetDropDownAnchor(const Ptr<CUIItem>& anchor) { m_anchor = anchor; }
    // The box is measured by the first characters of its options' labels.
    void SetMeasureChars(int32_t characters);
    int32_t GetMeasureChars() const { return m_measureChars; }
    void SetMinWidth(float width);
    void SetKeepPreferredAsMinimum(bool keep);
    void SetKeepPreferredAsMaximum(bool keep);

    bool IsDropDownOpen() const { return bool(m_dropDownWindow); }
    const Ptr<CUIWindow>& GetDropDownWindow() const { return m_dropDownWindow; }
    const Ptr<CUIControlListBox>& GetDropDownList() const { return m_dropDownList; }
    // The margin every combo box shares (the last measure's skin margin).
    static float GetComboMargin() { return s_margin; }
    // The label shown for the current value.
    UniString GetShownText() const;

    // ---- The element protocol
    bool Measure() override;
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;
    bool OnMouseButton(const Vec2& position, bool down) override;
    bool OnChar(int32_t character) override;
    bool OnKey(int32_t key, bool down) override;
    bool CanTakeFocus(bool focus, bool scroll) override { return focusable && !IsDisabled(); }

    // ---- CUIWindowObserver: the drop-down deactivated (a press outside).
    void OnWindowDeactivated(const Ptr<CUIWindow>& window) override;

    // ---- CUIItemObserver: the drop-down list's events.
    void OnValueChanged(const Ptr<CUIControl>& control) override;
    void OnMouseButton(const Ptr<CUIControl>& control, Vec2 position, bool down) override;
    void OnChar(const Ptr<CUIControl>& control, int32_t character) override;
    using CUIControl::OnValueChanged;
    using CUIItemObserver::OnKey;

    // ---- Owners set these directly
    TSet<UniString> disabledOptions;
    TMap<UniString, UniString> optionNotes;
    int32_t dropDownRows = 4;
    bool focusable = true;
    bool showText = true;
    bool colourMode = false;
    // A label too wide for the bar is drawn in a smaller font until it fits
    // instead of cut in the skin's: a box of a fixed width shows a long
    // option (a monitor's name) whole. Too wide even in the smallest font,
    // it keeps its start and end around "..." there.
    bool fitText = false;

private:
    CUIControlComboBox(const TUIValueLabels& options, const UniString& value, bool);
    void CloseDropDown();
    // Closes an open drop-down at once, without notifying anyone: the
    // combo box is going away.
    void TearDownDropDown();
    // Whether some option can be chosen.
    bool HasEnabledOption() const;
    // The value of the list inside the drop-down.
    void PickFromList();

    TUIValueLabels m_options;
    int32_t m_measureChars = 16;
    Vec2 m_barPosition;
    Ptr<CUIItem> m_anchor;
    float m_barOffsetY = 0.0f;
    float m_barWidth = 0.0f;
    float m_minWidth = 0.0f;
    bool m_keepPreferredAsMinimum = false;
    bool m_keepPreferredAsMaximum = false;
    Ptr<CUIWindow> m_dropDownWindow;
    Ptr<CUIControlListBox> m_dropDownList;
    bool m_pressInList = false;
    bool m_closedThisFrame = false;

    static inline float s_margin = 4.0f;
};
