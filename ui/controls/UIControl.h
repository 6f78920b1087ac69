#pragma once

// CUIControl: the base of every control, the element that shows or edits
// one value of a fixed type (EControlValueType).
//
// The value lives in the control's own storage or in one outside variable
// the owner binds by address (an int, unsigned, float, bool or text that the
// owner keeps alive, such as a console variable's value). Five typed
// pointers say where each kind of value lives. After construction only the
// pointer of the value type is set, at the own storage of that type. A bind
// re-establishes that state and then points one pointer, of the bound
// variable's kind, at the outside variable: binding the control's own type
// replaces the own storage; binding another type keeps the value in the own
// storage and converts it into the variable on every change (OnValueChanged)
// and back on every refresh (RefreshFromBinding). So a control has at most
// one outside variable, which must outlive it or be unbound first (the
// binding is not counted).
//
// Conversions follow ControlValueText.h: numbers read from text by the C
// rules, numbers written as "%d", "%u" and "%g", a bool as "1" or "0",
// floats rounded to integers as x + 0.5 truncated toward zero.
//
// Input (UIControl_input.cpp): characters, keys and mouse buttons are told
// to the observers; Tab (while no game menu page is open) and the arrow keys
// (while one is) move the focus; a control that becomes disabled hands its
// focus on; the hint shows at the cursor when the mouse rests on the control
// and beside it when a pad moves the focus there.
//
// CUIItem is a virtual base, so a composite control (a container and a
// control at once) is one element with one count. Main thread only.

#include "core/String.h"
#include "core/UniString.h"
#include "ui/UIItem.h"
#include "ui/UINames.h"

#include <cstdint>

enum EControlValueType : int32_t
{
    CONTROL_VALUE_TEXT = 0,
    CONTROL_VALUE_INT = 1,
    CONTROL_VALUE_UINT = 2,
    CONTROL_VALUE_FLOAT = 3,
    CONTROL_VALUE_BOOL = 4,
    // A control with no value of its own: no pointer is ever set by the
    // invariant, and every getter answers false until something is bound.
    CONTROL_VALUE_NONE = 5,
};

// The type tags GetControlType answers (compared by body), one function per
// row of the UI's tag list (ui/UINames.h), named by its identifier.
namespace control_type
{
#define CORV_DECLARE_CONTROL_TYPE(name, tag) const String& name();
CORV_CONTROL_TYPE_TAGS(CORV_DECLARE_CONTROL_TYPE)
#undef CORV_DECLARE_CONTROL_TYPE
} // namespace control_type

class CUIControl : public virtual CUIItem
{
public:
    explicit CUIControl(EControlValueType type);
    const char* GetClassName() const override { return "CUIControl"; }

    // ---- The control's own operations

    // After every SetHint, also when the text stayed the same; composites
    // pass their hint on to their children.
    virtual void OnHintChanged() {}
    // The type tag (control_type); the empty string for a class without one.
    virtual const String& GetControlType() const = 0;
    // After the value changed through a setter: the value is copied,
    // converted, into every pointer of another kind (the outside variable),
    // then every observer hears OnValueChanged.
    virtual void OnValueChanged();
    // Re-reads the value from a variable of another kind into the pointer of
    // the value type; nothing is notified. The label and the button run it
    // at every draw, so an outside variable shows without calls.
    virtual void RefreshFromBinding();

    // The colour an owner gives the control's text (and mark) in place of
    // the skin's; nothing in the base. Label, button and check box take it.
    virtual void SetColorOverride(uint32_t colour) {}

    EControlValueType GetValueType() const { return m_valueType; }
    // Whether a pointer names a variable outside the control: its draw may
    // show a value no setter brought.
    bool HasOutsideBinding() const
    {
        return (m_text != nullptr && m_text != &m_ownText) || (m_float != nullptr && m_float != &m_ownFloat) ||
               (m_int != nullptr && m_int != &m_ownInt) || (m_uint != nullptr && m_uint != &m_ownUInt) ||
               (m_bool != nullptr && m_bool != &m_ownBool);
    }

    // ---- Binding (each re-establishes the invariant, points one pointer at
    // the variable and refreshes)
    void BindText(UniString* variable);
    void BindInt(int32_t* variable);
    void BindUInt(uint32_t* variable);
    void BindFloat(float* variable);
    void BindBool(bool* variable);
    // TEXT controls only (others ignore it): the variable's text, widened,
    // becomes the own text, and from then on every text SetBoundText and
    // ChangeBoundText store is also written, narrowed, into the variable.
    // Neither refreshes nor notifies.
    void BindString(String* variable);
    // Drops the outside variable (back to the own storage); refresh: then
    // RefreshFromBinding.
    void Unbind(bool refresh);

    // ---- Reading. Each answers false, out untouched, when no pointer it
    // can read is set. Without skipOwnKind the variable of the getter's own
    // kind answers when it is set; otherwise the first set pointer of the
    // order below converts:
    //   text:  int "%d", uint "%u", bool "1"/"0", float "%g"
    //   float: int, uint, bool (1 or 0), text (string-to-double)
    //   int:   uint (same bits), bool, float (x + 0.5 truncated), text
    //   uint:  int (same bits), bool, float (64-bit, low 32 bits), text
    //   bool:  uint, int (non-zero), float (less or greater than 0), text
    //          (true unless empty or "0")
    bool GetValueText(UniString& out, bool skipOwnKind) const;
    // GetValueText narrowed to 8 bits.
    bool GetValueString(String& out, bool skipOwnKind) const;
    bool GetValueFloat(float& out, bool skipOwnKind) const;
    bool GetValueInt(int32_t& out, bool skipOwnKind) const;
    bool GetValueUInt(uint32_t& out, bool skipOwnKind) const;
    bool GetValueBool(bool& out, bool skipOwnKind) const;
    // The value-returning forms (skipOwnKind false; empty, 0 or false when
    // nothing is set).
    UniString GetValueText() const;
    String GetValueString() const;
    int32_t GetValueInt() const;
    bool GetValueBool() const;
    // The value through the first set pointer: float, int, uint, bool, text.
    float GetValueAsFloat() const;
    // The bound text, else a bound int, uint, bool ("1"/"0") or float
    // ("%g"), in that order; empty when nothing is set.
    UniString GetValueAsText() const;

    // ---- Setting. Each converts to the value type, stores through the
    // pointer of that type when the value differs, then OnValueChanged and
    // true; false (nothing notified) when equal or there is no pointer.
    // Floats compare by the less-or-greater test, so a NaN never counts as
    // a change. A TEXT control stores through ChangeBoundText.
    bool SetValueFromText(const UniString& text);
    // The value from the text, then the colour override (SetColorOverride).
    void SetTextAndColor(const UniString& text, uint32_t colour);
    // INT: x + 0.5 truncated; UINT: 0 below 0, else x + 0.5 truncated;
    // BOOL: less or greater than 0; TEXT: "%g".
    bool SetValueFromFloat(float value);
    // UINT: 0 below 0.
    bool SetValueFromInt(int32_t value);
    bool SetValueFromUInt(uint32_t value);
    bool SetValueFromBool(bool value);
    // Store a value of their own kind through the pointer of that kind,
    // whatever the control's type, by the same rule.
    bool SetFloat(float value);
    bool SetInt(int32_t value);
    bool SetUInt(uint32_t value);
    bool SetBool(bool value);

    // ---- Text
    // False when there is no bound text or the text is the same; otherwise
    // stores it (and its 8-bit mirror), OnValueChanged, true.
    bool ChangeBoundText(const UniString& text);
    // Stores the text (and its mirror) when it differs, without notifying.
    void SetBoundText(const UniString& text);
    // SetBoundText when the text differs from the current one, and then the
    // layout is invalidated (the shown text changes size); whether it did.
    bool SetBoundTextIfChanged(const UniString& text);

    // ---- Hint
    // Stores the text when it is not the stored one; OnHintChanged in every
    // case.
    void SetHint(UniString hint);
    const UniString& GetHint() const { return m_hint; }

    // The up and down (vertical) or left and right (horizontal) arrow keys
    // move the focus while a game menu page is open.
    bool verticalPadNavigation = true;
    bool horizontalPadNavigation = true;

    // Draws one line of text for a control at position (UI pixels, the
    // line's top-left) in the font (empty: the skin's), at the scale, moved
    // down by the line height times offsetFactor; outline: the font's flag 2.
    // Characters 1, 2 and 3 draw as a down arrow, an up arrow and an
    // ellipsis sign of strokes, one character cell each. At most 1024
    // characters are drawn.
    void DrawTextLine(const Vec2& position, uint32_t colour, const UniString& text, const String& font, float scale,
                      float offsetFactor, bool outline);

    // ---- The element protocol (UIControl_input.cpp)
    void OnStateChanged() override;
    void DrawDebugBounds(const Vec2& position, const Vec2& size) override;
    bool OnChar(int32_t character) override;
    bool OnKey(int32_t key, bool down) override;
    bool OnMouseButton(const Vec2& position, bool down) override;
    bool OnMouseMove(const Vec2& position, const Vec2& movement) override;
    bool OnMouseEnter(const Vec2& position) override;
    void OnMouseLeave() override;
    void OnFocusGained(bool scroll) override;
    void OnFocusLost() override;
    bool IsFocusable() override { return true; }

protected:
    // Re-establishes the binding invariant (the own-type pointer at the own
    // storage, every other pointer cleared; a TEXT control keeps its 8-bit
    // mirror).
    void ResetBindings();
    // OnValueChanged when stored is true; answers stored.
    bool StoreAndNotify(bool stored);
    // Tells the observers; used by OnValueChanged and by controls that
    // notify without copying.
    void NotifyValueChanged();
    // Plays the sound the control's skin binds to the key.
    void PlaySkinSound(ESkinSoundName key);
    // Whether the engine key is held (services record).
    static bool IsKeyHeld(int32_t key);
    static bool IsShiftHeld() { return IsKeyHeld(138) || IsKeyHeld(139); }
    // Pad highlighting is on or a pad is connected.
    static bool IsHighlightMode();
    // The skin's inner margin of controls.
    float GetSkinMargin();
    // The colour a plain control draws in: "PrimaryRO" disabled, else
    // "PrimaryFocus" focused, else "Primary", through ApplyTransparency.
    uint32_t GetStateColor();

    EControlValueType m_valueType;
    String* m_boundString = nullptr;
    UniString* m_text = nullptr;
    float* m_float = nullptr;
    int32_t* m_int = nullptr;
    uint32_t* m_uint = nullptr;
    bool* m_bool = nullptr;
    UniString m_ownText;
    float m_ownFloat = 0.0f;
    int32_t m_ownInt = 0;
    uint32_t m_ownUInt = 0;
    bool m_ownBool = false;
    UniString m_hint;

private:
    // Moves the focus through the parent; false without a parent, so the
    // key travels on.
    bool MoveFocusFromHere(bool forward, int32_t mode);
};

// The control's value as 8-bit text (GetValueString without skipping its
// own kind); empty for a null control. Factories and pages use it to copy a
// control's value back into a variable.
String GetControlValueString(const CUIControl* control);
// The control's value as an unsigned integer (a packed colour); 0 for a
// null control or one with nothing bound.
uint32_t GetControlValueUInt(const CUIControl* control);
