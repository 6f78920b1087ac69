// A container's own drawing: its clip, its background style and its scroll
// bars (styles "scroll_v_bg", "scroll_v_button", "scroll_h_bg" and
// "scroll_h_button", else outlines and fills in the primary colour). The
// children are drawn by the layout.
#include "ui/UIContainer.h"

#include "render/draw/LineRender.h"
#include "ui/UIFormsManager.h"
#include "ui/UIGeometry.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"

#include <algorithm>
#include <typeinfo>

namespace
{
// The integer rectangle of a float one, each value truncated toward zero,
// corners ordered.
SLineClipRect ClipOf(float x0, float y0, float x1, float y1)
{
    const int32_t a = int32_t(x0), b = int32_t(y0), c = int32_t(x1), d = int32_t(y1);
    return SLineClipRect{std::min(a, c), std::min(b, d), std::max(a, c), std::max(b, d)};
}
} // namespace

SLineClipRect CUIContainer::ClipWithin(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    const SLineClipRect rect = ClipOf(position.x, position.y, position.x + size.x, position.y + size.y);
    // A zero clip (the default) means none was passed.
    if (clip.x == 0.0f && clip.y == 0.0f && clip.z == 0.0f && clip.w == 0.0f)
        return rect;
    const SLineClipRect outer = ClipOf(clip.x, clip.y, clip.z, clip.w);
    // Nothing shows: the point above and left of the screen, which the
    // drawer turns into an empty scissor and which stays the same when
    // narrowed again. All zeros would read as no clip to the children.
    if (rect.bottom < outer.top || outer.bottom < rect.top || rect.right < outer.left || outer.right < rect.left)
        return SLineClipRect{-1, -1, -1, -1};
    return SLineClipRect{std::max(rect.left, outer.left), std::max(rect.top, outer.top),
                         std::min(rect.right, outer.right), std::min(rect.bottom, outer.bottom)};
}

bool CUIContainer::HoldsLastDraw()
{
    return typeid(*this) == typeid(CUIContainer);
}

void CUIContainer::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    CUIContainer::SetSize(size);
    CUIItem::Render(position, size, clip);
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    CLineRender* lines = forms != nullptr ? forms->GetDrawing().lines : nullptr;
    if (lines == nullptr)
        return;
    SLineClipRect rect = ClipWithin(position, size, clip);
    lines->SetClipRect(&rect);
    const Ptr<CUIWindowSkin> skin = GetSkin();
    if (skin && !m_styleName.IsEmpty())
        skin->DrawStyle(m_styleName, position, size, 0xFFFFFFFFu);

    const float height = forms->GetScreenHeight();
    auto outline = [&](Vec2 a, Vec2 b, uint32_t colour) {
        lines->DrawRect2D(colour, UIPointToScreen(a, true, height), UIPointToScreen(b, true, height), kUIDrawLayer);
    };
    auto fill = [&](Vec2 a, Vec2 b, uint32_t colour) {
        lines->FillRect2D(colour, UIPointToScreen(a, true, height), UIPointToScreen(b, true, height), kUIDrawLayer);
    };
    const uint32_t colour = ApplyTransparency(m_primaryColour);
    if (m_verticalBar)
    {
        const float w = m_verticalBarWidth, h = m_verticalHalfLength, length = m_viewSize.y + m_horizontalGap;
        const Vec2 bar(position.x + m_viewSize.x + m_verticalGap, position.y);
        if (!DrawStyle(SkinStyleNames.Of(ESkinStyleName::ScrollVBg), bar, Vec2(w, length), m_primaryColour))
            outline(bar, bar + Vec2(w, length), colour);
        const float c = (length - 2.0f * h - 4.0f) * m_scrollPosition.y + h + 2.0f;
        if (!DrawStyle(SkinStyleNames.Of(ESkinStyleName::ScrollVButton), Vec2(bar.x, bar.y + c - h), Vec2(w, 2.0f * h),
                       m_primaryColour))
            fill(Vec2(bar.x + 2.0f, bar.y + c - h), Vec2(bar.x + w - 3.0f, bar.y + c + h - 1.0f), colour);
    }
    if (m_horizontalBar)
    {
        const float w = m_horizontalBarHeight, h = m_horizontalHalfLength, length = m_viewSize.x + m_verticalGap;
        const Vec2 bar(position.x, position.y + m_viewSize.y + m_horizontalGap);
        if (!DrawStyle(SkinStyleNames.Of(ESkinStyleName::ScrollHBg), bar, Vec2(length, w), m_primaryColour))
            outline(bar, bar + Vec2(length, w), colour);
        const float c = (length - 2.0f * h - 4.0f) * m_scrollPosition.x + h + 2.0f;
        if (!DrawStyle(SkinStyleNames.Of(ESkinStyleName::ScrollHButton), Vec2(bar.x + c - h, bar.y), Vec2(2.0f * h, w),
                       m_primaryColour))
            fill(Vec2(bar.x + c - h, bar.y + 2.0f), Vec2(bar.x + c + h - 1.0f, bar.y + w - 3.0f), colour);
    }
}
