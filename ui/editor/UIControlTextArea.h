#pragma once

// CUIControlTextArea: the multi-line text widget for dialogs. A one-cell
// ordered container showing at least a given number of rows and columns of
// one CUIControlNoScrollTextArea, scrolling it when the text is larger, with
// the edited text as its own bound value. While it does not hold the focus
// its text is handed to the inner area every frame; when the focus arrives
// once more, and then not while the inner area is being edited. The inner
// area's value change (focus leaving after an edit) becomes the text area's.
//
// The text area and the inner area hold each other; Detach (the clear hook)
// breaks the cycle. Main thread only.

#include "ui/UIContainerOrder.h"
#include "ui/controls/UIControlComposite.h"

class CUIControlNoScrollTextArea;

class CUIControlTextArea : public TUIControlComposite<CUIContainerOrder>
{
public:
    // At least 3 rows (below 4 gives 3) and 16 columns (below 17 gives 16).
    CUIControlTextArea(int32_t rows, int32_t columns);

    const char* GetClassName() const override { return "CUIControlTextArea"; }
    const String& GetControlType() const override;
    // The container's clear step and Detach, then the inner area's hook;
    // the reference to it stays until the destructor.
    void Detach() override;

    const Ptr<CUIControlNoScrollTextArea>& GetInner() const { return m_inner; }
    int32_t GetVisibleRows() const { return m_rows; }
    int32_t GetVisibleColumns() const { return m_columns; }

    bool Measure() override;
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;
    void OnHintChanged() override;
    void OnStateChanged() override;

    // ---- The inner area
    void OnValueChanged(const Ptr<CUIControl>& control) override;
    using TUIControlComposite<CUIContainerOrder>::OnValueChanged;

private:
    Ptr<CUIControlNoScrollTextArea> m_inner;
    int32_t m_rows;
    int32_t m_columns;
    bool m_push = true;
};
