#pragma once

// CUIControlNoScrollTextArea: the editing surface of a multi-line text. It
// splits its bound text at "\n" into lines on a monospaced grid (column
// width: the skin font's widest character; line height: the font's), draws
// them with the caret and the selection, and edits the text with the keys,
// typed characters, the clipboard and the mouse. It always asks for the size
// of its whole text; the scrolling CUIControlTextArea that owns it shows a
// window onto it.
//
// Edits store the text without telling anybody (SetBoundText); observers hear
// one value change when the focus leaves with a text different from the one
// the focus arrived with. Typed characters are 32 to 125 (and Enter);
// pasted text goes in unchanged. A position is a (column, line) pair; the
// selection runs from start to end, end exclusive, empty when both agree.
//
// The owner reference and the owner's reference to this control form a
// cycle that the clear hooks (Detach) break. Main thread only.

#include "core/DynArray.h"
#include "core/Ptr.h"
#include "core/UniString.h"
#include "ui/controls/UIControl.h"

class CUIControlTextArea;

struct STextPosition
{
    int32_t column = 0;
    int32_t line = 0;
    bool operator==(const STextPosition& other) const { return column == other.column && line == other.line; }
};

class CUIControlNoScrollTextArea : public CUIControl
{
public:
    // owner: the scrolling text area around this one; may be empty.
    CUIControlNoScrollTextArea(bool frame, const Ptr<CUIControlTextArea>& owner);

    const char* GetClassName() const override { return "CUIControlTextArea"; }
    const String& GetControlType() const override;
    // The clear hook: leaves the parent (once) and drops the owner, so the
    // owner can go. A second run changes nothing.
    void Detach() override;

    // ---- The text model
    // Splits the bound text into lines and line starts when it is not the
    // text last split; the layout is invalidated then.
    void UpdateLines();
    // Pulls the caret inside the lines (line first, then column) and asks
    // the owner, when there is one, to scroll the caret into view.
    void ScrollToCursor();
    // The caret at a text position (clamped to the text).
    void SetCaretFromPosition(int32_t position);
    bool HasSelection() const { return !(m_selectionStart == m_selectionEnd); }
    // Replaces the selected range of the bound text by text and puts the
    // caret after it; false, changing nothing, without a selection. The two
    // ends are first pulled inside the current lines and put in order, so a
    // reversed selection or one left from an older text replaces the range
    // they cover now. The selection itself is left for the caller to clear.
    bool ReplaceSelection(const UniString& text);

    const TDynArray<UniString>& GetLines() const { return m_lines; }
    const TDynArray<int32_t>& GetLineStarts() const { return m_lineStarts; }
    const STextPosition& GetCaret() const { return m_caret; }
    const STextPosition& GetSelectionStart() const { return m_selectionStart; }
    const STextPosition& GetSelectionEnd() const { return m_selectionEnd; }
    // For owners and tests: nothing is clamped or ordered here.
    void SetCaret(const STextPosition& caret) { m_caret = caret; }
    void SetSelection(const STextPosition& start, const STextPosition& end);
    const Ptr<CUIControlTextArea>& GetOwner() const { return m_owner; }
    float GetMargin() const { return m_margin; }
    float GetLineSpacing() const { return m_lineSpacing; }

    // ---- The element protocol
    bool Measure() override;
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;
    bool OnChar(int32_t character) override;
    bool OnKey(int32_t key, bool down) override;
    bool OnMouseButton(const Vec2& position, bool down) override;
    bool OnMouseMove(const Vec2& position, const Vec2& movement) override;
    void OnFocusGained(bool scroll) override;
    void OnFocusLost() override;
    bool IsFocusable() override { return true; }
    bool CanTakeFocus(bool focus, bool scroll) override { return true; }

private:
    // Column width and line height of the skin font.
    Vec2 CellSize();
    // The text position of a (column, line) pulled inside the lines.
    int32_t PositionOf(STextPosition at) const;
    STextPosition Clamped(STextPosition at) const;
    // Whether a point (control coordinates) lies beside the text rows: left
    // of or above the margin, or below the last line.
    bool IsOutsideText(const Vec2& point);
    STextPosition PositionAt(const Vec2& point);
    // The ordered pair of anchor and caret becomes the selection.
    void SelectFrom(const STextPosition& anchor);
    void ClearSelection() { m_selectionStart = m_selectionEnd = STextPosition(); }
    // Inserts text at the caret (or over the selection) and moves past it.
    void Insert(const UniString& text);
    void SelectAll();
    void DrawSelection(const Vec2& position, uint32_t colour);

    float m_margin = 4.0f;
    float m_lineSpacing = 2.0f;
    TDynArray<UniString> m_lines;
    UniString m_cachedText;
    STextPosition m_caret;
    STextPosition m_keyboardAnchor;
    float m_blink = 0.0f;
    UniString m_focusText;
    STextPosition m_selectionStart;
    STextPosition m_selectionEnd;
    TDynArray<int32_t> m_lineStarts;
    bool m_frame;
    bool m_shift = false;
    STextPosition m_mouseAnchor{-1, -1};
    Ptr<CUIControlTextArea> m_owner;
};
