#pragma once

// CUIControlLineEdit: the single-line text field. It edits one text (its
// own or an outside UniString bound with BindText) with a blinking cursor, a
// selection, mouse placement and dragging, the clipboard and horizontal
// scrolling. An edit value type makes it a number field: typing and pasting
// are filtered to an integer, an unsigned integer or a decimal number, a
// range clamps the number and decimals format it when the edit is
// committed. A read-only field is a framed value display that takes no
// focus.
//
// The control's own value is always text (a TEXT control). An int, uint,
// float or bool bound beside it is written from the text only when the
// edit is committed (Enter, or losing the focus with a changed text) and is
// read back into the text while the field is not focused; observers hear
// OnValueChanged only at a commit (Enter always, focus loss only on a
// change). With a maximum length, typing into a full field refuses the
// character and a paste keeps only what fits, so the text behind the
// cursor is never pushed out; a shorter limit set later cuts the end.
//
// Characters below 32 never enter the text: typed ones are keys or travel
// on, and a paste drops them (clipboard text comes from other programs, and
// a pasted line break would reach a configuration file as a new command).
// A character outside the basic plane (a surrogate pair) is edited, cut and
// stepped over as one. Main thread only.

#include "ui/controls/UIControl.h"

// The line edit's configuration (owners write these after construction),
// apart so that it compares whole: a draw reads it all.
struct SLineEditSettings
{
    int32_t widthChars = 0;
    UniString allowedChars;
    EControlValueType editType = CONTROL_VALUE_TEXT;
    // minimum = maximum: no range.
    float minimum = 0.0f;
    float maximum = 0.0f;
    int32_t decimals = -1;
    // -1: unlimited.
    int32_t maxLength = -1;
    // 1 left, 2 centred, 4 right (read-only displays use the others).
    int32_t alignment = 1;
    bool readOnly = false;
    // A FLOAT field shows its value times 100, rounded down, and "%".
    bool percent = false;
    // How the text is drawn (ASCII letters only); the stored text never
    // changes.
    static constexpr int32_t CASE_AS_STORED = 0;
    // The first character upper case, the rest lower case.
    static constexpr int32_t CASE_CAPITALISED = 1;
    static constexpr int32_t CASE_UPPER = 2;
    int32_t caseMode = CASE_AS_STORED;

    bool operator==(const SLineEditSettings&) const = default;
};

class CUIControlLineEdit : public CUIControl, public SLineEditSettings
{
public:
    // widthChars: the width the measure asks for in characters, -1 for the
    // default (16, at least 8). decimals: digits after the point a FLOAT
    // field is formatted with, -1 to leave the number as typed.
    CUIControlLineEdit(EControlValueType editType, int32_t widthChars, int32_t decimals);
    // A TEXT field holding the text.
    CUIControlLineEdit(const UniString& text, int32_t widthChars);
    // A FLOAT field with that range.
    CUIControlLineEdit(float minimum, float maximum, int32_t widthChars, int32_t decimals);

    const char* GetClassName() const override { return "CUIControlLineEdit"; }
    const String& GetControlType() const override;

    // The text being edited.
    const UniString& GetEditText() const { return *m_text; }
    int32_t GetCursor() const { return m_cursor; }
    int32_t GetSelectionStart() const { return m_selectionStart; }
    int32_t GetSelectionEnd() const { return m_selectionEnd; }
    int32_t GetFirstVisible() const { return m_firstVisible; }
    // Characters from the first visible one that fit the field at the last
    // draw; 999999 when the rest of the text fits.
    int32_t GetVisibleCount() const { return m_visibleCount; }
    // Places the cursor (limited to the text) and clears the selection.
    void SetCursor(int32_t cursor);
    // Selects start..end (limited to the text; start = end clears it).
    void SetSelection(int32_t start, int32_t end);
    // Every inserted character must occur in the text (empty: any).
    void SetAllowedChars(const UniString& characters) { allowedChars = characters; }
    // The longest text (-1: unlimited); a different limit also cuts the
    // present text to it.
    void SetMaxLength(int32_t length);

    // ---- The element protocol
    bool Measure() override;
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;
    bool OnChar(int32_t character) override;
    bool OnKey(int32_t key, bool down) override;
    bool OnMouseButton(const Vec2& position, bool down) override;
    bool OnMouseMove(const Vec2& position, const Vec2& movement) override;
    void OnFocusGained(bool scroll) override;
    void OnFocusLost() override;
    bool CanTakeFocus(bool focus, bool scroll) override { return !readOnly; }
    // Holds while the configuration stays, no focus pulse runs, no outside
    // variable is bound and the caret's blink would show as it did.
    bool HoldsLastDraw() override;
    // The blink's clock advances as the draw's would.
    void LastDrawGivenAgain() override;

private:
    enum class EPaste { No, Yes };
    // The typed-character path (insert, with the filters); paste: the
    // clipboard's text instead of the character.
    bool Type(char16_t character, EPaste paste);
    void Insert(const UniString& text);
    void DeleteBackward();
    void DeleteForward();
    void Commit();
    void ApplyRange();
    void ApplyMaxLength();
    // The part of an insertion that fits the maximum length once the
    // selection is replaced (empty when nothing fits).
    UniString FitToRoom(const UniString& inserted) const;
    void ClampCursor();
    // The cursor position for a point x pixels right of the left margin.
    int32_t PositionAt(float x);
    // The length of the character before (after) the position: 2 across a
    // surrogate pair, else 1.
    int32_t StepBack(int32_t position) const;
    int32_t StepForward(int32_t position) const;
    bool HasSelection() const { return m_selectionStart != m_selectionEnd; }
    void ClearSelection() { m_selectionStart = m_selectionEnd = 0; }
    // The text as drawn: fixed-point or percent forms, the case mode.
    UniString DisplayText();

    int32_t m_visibleCount = 999999;
    float m_margin = 4.0f;
    UniString m_committed;
    float m_blink = 0.0f;
    // The last draw's: its configuration, whether it ran the blink's clock
    // (only while editing) and whether it drew the caret.
    SLineEditSettings m_drawnSettings;
    bool m_blinkRan = false;
    bool m_caretShown = false;
    int32_t m_cursor = 0;
    int32_t m_firstVisible = 0;
    int32_t m_selectionStart = 0;
    int32_t m_selectionEnd = 0;
    float m_verticalOffset = 0.0f;
    int32_t m_dragAnchor = -1;
};
