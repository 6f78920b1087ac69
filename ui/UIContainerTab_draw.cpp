// The tab container's drawing: the strip scrolling while an arrow is held,
// the frame open under the active caption, the captions, the arrow buttons
// and the active child.
#include "ui/UIContainerTab.h"

#include "render/draw/LineRender.h"
#include "resources/FontManager.h"
#include "ui/UIFormsManager.h"
#include "ui/UIGeometry.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"

#include <algorithm>

// Both ends are inclusive and unscrolled, so a caption that only touches an edge counts as in
// view. With a scroll of 100 and a visible width of 200, a caption at x 300 passes, while one at x
// 40, 50 wide, ends at 90 and fails.
bool CUIContainerTab::CaptionInView(const CChildExtraInfo& caption) const
{
    return caption.x <= m_stripScroll + m_visibleStripWidth && caption.x + caption.width >= m_stripScroll;
}

// The base Render sets the container's clip, the captions get a narrower one, and the container's
// returns for the arrows. Without a line drawer the tabs are not drawn, but the scroll, the size
// and the choice of a first tab are still updated.
void CUIContainerTab::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    // The step follows real time, not the frame count: direction 1 and a delta of 0.016 seconds
    // move the strip 6.4 pixels, and the clamp stops it at either end.
    if (m_scrollDirection != 0 && forms != nullptr)
        m_stripScroll = std::clamp(m_stripScroll + float(m_scrollDirection) * 400.0f * forms->GetClocks().GetRealDelta(),
                                   0.0f, m_maximumStripScroll);
    SetSize(size);
    CUIContainer::Render(position, size, clip);
    SLineClipRect containerClip = ClipWithin(position, size, clip);
    m_tabAssignedSize = size;
    if (!m_activeTab)
        if (const Ptr<CUIItem> first = FirstChild())
            SelectTab(first);
    CLineRender* lines = forms != nullptr ? forms->GetDrawing().lines : nullptr;
    CFontManager* fonts = forms != nullptr ? forms->GetDrawing().fonts : nullptr;
    if (lines == nullptr)
        return;
    const float screenHeight = forms->GetScreenHeight();
    auto screen = [&](float x, float y) { return UIPointToScreen(Vec2(x, y), true, screenHeight); };
    const float x0 = position.x, y0 = position.y, w = size.x, h = size.y;
    const float H = m_stripHeight, V = m_visibleStripWidth, pad = m_captionInset;
    const uint32_t primary = GetSkinColor(SkinColourNames.Of(ESkinColourName::Primary));
    const uint32_t readOnly = GetSkinColor(SkinColourNames.Of(ESkinColourName::PrimaryRO));

    if (m_activeTab)
    {
        const CChildExtraInfo* active = FindCaption(m_activeTab);
        if (active != nullptr && CaptionInView(*active))
        {
            // The opening is cut to the visible strip: a caption at x 50, 80 wide, with a scroll
            // of 70 and V of 300 gives E = max(-20, 0) = 0 and F = min(60, 300) = 60.
            const float E = std::max(active->x - m_stripScroll, 0.0f);
            const float F = std::min(active->x + active->width - m_stripScroll, V);
            // The path leaves the stretch from E to F undrawn at the strip's bottom, which joins
            // the caption to the page; the ninth point repeats the first to close the line.
            const Vec2 frame[] = {screen(x0, y0 + H),     screen(x0, y0 + h),     screen(x0 + w, y0 + h),
                                  screen(x0 + w, y0 + H), screen(x0 + F, y0 + H), screen(x0 + F, y0),
                                  screen(x0 + E, y0),     screen(x0 + E, y0 + H), screen(x0, y0 + H)};
            lines->DrawPolyline2D(primary, frame, 9, false);
        }
        else
        {
            // With the active caption scrolled out, or without a record, there is nothing to open
            // under, so the frame is a closed box.
            lines->DrawRect2D(primary, screen(x0, y0 + H), screen(x0 + w, y0 + h), kUIDrawLayer);
        }
    }

    const float stripLeft = m_stripScroll > 0.0f ? x0 + 1.0f : x0;
    const Vec4 given = clip;
    // Captions partly in view would otherwise run into the arrow buttons, which begin at x0 + V.
    SLineClipRect stripClip = ClipWithin(Vec2(stripLeft, y0), Vec2(x0 + V - stripLeft, H), given);
    lines->SetClipRect(&stripClip);
    const Ptr<CUIWindowSkin> skin = GetSkin();
    const String font = GetSkinFontName();
    const float lh = CUIFormsManager::GetUILineHeight(font);
    const float shift = skin ? skin->captionTextShift : 0.0f;
    for (const auto& entry : m_captions)
    {
        const CChildExtraInfo& caption = entry.value;
        if (!CaptionInView(caption))
            continue;
        const float cx = caption.x - m_stripScroll;
        float textY = y0 + caption.y + pad + lh * shift;
        // The active caption has its outline from the frame; the others get a box starting 2
        // pixels lower, with their text 1 pixel lower.
        if (entry.key != m_activeTab.Get())
        {
            lines->DrawRect2D(primary, screen(x0 + cx, y0 + 2.0f), screen(x0 + cx + caption.width, y0 + caption.height),
                              kUIDrawLayer);
            textY += 1.0f;
        }
        if (fonts != nullptr)
            fonts->DrawTextW(UIPointToScreen(Vec2(x0 + cx + pad, textY), false, screenHeight), primary,
                             caption.caption.GetText(), font, 1, int(kUIDrawLayer), 1.0f);
    }
    // The arrows lie to the right of the strip's clip and would be cut away by it.
    lines->SetClipRect(&containerClip);

    if (m_stripScrolls)
    {
        const float ch = CUIFormsManager::GetUICharWidth(font);
        const float button = ch + 2.0f * pad;
        lines->DrawRect2D(primary, screen(x0 + V, y0), screen(x0 + V + button, y0 + H), kUIDrawLayer);
        lines->DrawRect2D(primary, screen(x0 + V + button, y0), screen(x0 + V + 2.0f * button, y0 + H), kUIDrawLayer);
        const float L = V + button;
        const Vec2 right[] = {screen(x0 + L + pad, y0 + pad), screen(x0 + L + pad, y0 + H - pad),
                              screen(x0 + L + pad + ch, y0 + H / 2.0f), screen(x0 + L + pad, y0 + pad)};
        lines->DrawPolyline2D(m_stripScroll < m_maximumStripScroll ? primary : readOnly, right, 4, false);
        const Vec2 left[] = {screen(x0 + V + pad + ch, y0 + pad), screen(x0 + V + pad + ch, y0 + H - pad),
                             screen(x0 + V + pad, y0 + H / 2.0f), screen(x0 + V + pad + ch, y0 + pad)};
        lines->DrawPolyline2D(m_stripScroll > 0.0f ? primary : readOnly, left, 4, false);
    }

    // With w 400, h 300, H 24 and a margin of 10, the child is drawn 10 right of and 34 below the
    // corner, 380 by 256.
    if (m_activeTab)
        m_activeTab->Render(Vec2(x0 + m_margin, y0 + H + m_margin), Vec2(w - 2.0f * m_margin, h - H - 2.0f * m_margin),
                            Vec4(float(containerClip.left), float(containerClip.top), float(containerClip.right),
                                 float(containerClip.bottom)));
}
