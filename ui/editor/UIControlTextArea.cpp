/*
 * Draws a framed text block whose size comes from the skin font, and keeps its bound text in step
 * with the one control inside it. Text goes down to the inner control in Render and comes back up
 * in OnValueChanged, with the focus deciding which side leads. Hint and disabled state are only
 * passed down.
 */
#include "ui/editor/UIControlTextArea.h"

#include "render/draw/LineRender.h"
#include "ui/UIFormsManager.h"
#include "ui/UINames.h"
#include "ui/controls/ControlDraw.h"
#include "ui/editor/UIControlNoScrollTextArea.h"

namespace
{
constexpr int32_t kFewestRows = 3;
constexpr int32_t kFewestColumns = 16;
// The container's room around its one cell (the grid's default is larger).
constexpr float kInnerMargin = 1.0f;
} // namespace

CUIControlTextArea::CUIControlTextArea(int32_t rows, int32_t columns)
    : TUIControlComposite<CUIContainerOrder>(CONTROL_VALUE_TEXT, true, kInnerMargin, -1),
      m_rows(rows < kFewestRows + 1 ? kFewestRows : rows),
      m_columns(columns < kFewestColumns + 1 ? kFewestColumns : columns)
{
    SetSpacing(0.0f);
    InvalidateLayout();
    m_inner = new CUIControlNoScrollTextArea(false, Ptr<CUIControlTextArea>(this));
    m_inner->AddObserver(this);
    Append(Ptr<CUIItem>(m_inner.Get()), UniString(), -1, true);
}

const String& CUIControlTextArea::GetControlType() const
{
    static const String none;
    return none;
}

void CUIControlTextArea::Detach()
{
    TUIControlComposite<CUIContainerOrder>::Detach();
    if (m_inner)
        m_inner->Detach();
}

bool CUIControlTextArea::Measure()
{
    if (!CUIContainerGrid::Measure())
        return false;
    const String font = GetSkinFontName();
    const float w = CUIFormsManager::GetUICharWidth(font);
    const float h = CUIFormsManager::GetUILineHeight(font);
    const float m = m_inner->GetMargin();
    const float s = m_inner->GetLineSpacing();
    // Minimum and preferred size are the same and replace what the grid measured. With 16 columns
    // of 8 units and a margin of 2 the width is 16 * 8 + 4 = 132; 3 rows of 14 with a spacing of 1
    // give 45 + 4 = 49.
    m_minimumSize = m_preferredSize = Vec2(w * float(m_columns) + 2.0f * m, (h + s) * float(m_rows) + 2.0f * m);
    return true;
}

void CUIControlTextArea::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    // Must come before the pushes below, which hand on the refreshed text.
    RefreshFromBinding();
    // While the inner area is edited its text is its own; the text area's
    // reaches it every frame before that and once more as the focus arrives.
    if (!IsFocused())
    {
        m_inner->SetValueFromText(GetValueText());
        // Arms the single push made when the focus arrives.
        m_push = true;
    }
    else if (m_push)
    {
        m_inner->SetValueFromText(GetValueText());
        m_push = false;
    }
    Measure();
    CUIContainerGrid::Render(position, size, clip);
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    CLineRender* lines = forms != nullptr ? forms->GetDrawing().lines : nullptr;
    if (lines == nullptr)
        return;
    const SLineClipRect rect{int32_t(clip.x), int32_t(clip.y), int32_t(clip.z), int32_t(clip.w)};
    // Four zeros stand for no clipping, and the renderer then gets a null rectangle instead of an
    // empty one.
    const bool clipped = clip.x != 0.0f || clip.y != 0.0f || clip.z != 0.0f || clip.w != 0.0f;
    lines->SetClipRect(clipped ? &rect : nullptr);
    static const String primary(SkinColourNames.Of(ESkinColourName::Primary));
    OutlineUIRect(GetSkinColor(primary), position, position + size);
    // The line renderer belongs to the forms manager and is shared, so a clip left set here would
    // also cut lines that others draw later.
    lines->SetClipRect(nullptr);
}

void CUIControlTextArea::OnHintChanged()
{
    if (m_inner)
        PassHint(*m_inner);
}

void CUIControlTextArea::OnStateChanged()
{
    if (m_inner)
        PassDisabled(*m_inner);
}

void CUIControlTextArea::OnValueChanged(const Ptr<CUIControl>& control)
{
    if (control.Get() != m_inner.Get())
        return;
    // The bound text is set before the observers are told, so they read the new value.
    SetBoundText(m_inner->GetValueText());
    CUIControl::OnValueChanged();
}
