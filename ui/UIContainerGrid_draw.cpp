// The grid's drawing: its layout and the container's own drawing, then
// every child near the view with its caption (and dotted leader) under the
// children's clip; children far outside the view only get Update.
#include "ui/UIContainerGrid.h"
#include "ui/UIContainerOrder.h"

#include "console/definitions/DebugVars.h"
#include "render/draw/LineRender.h"
#include "resources/FontManager.h"
#include "ui/UIFormsManager.h"
#include "ui/UIGeometry.h"
#include "ui/UIWindowSkin.h"

#include <cmath>
#include <typeinfo>
#include <string>

namespace
{
constexpr uint32_t kDebugYellow = 0xFFFFFF00u;
constexpr int32_t kMaxLeaderDots = 63;
} // namespace

bool CUIContainerGrid::HoldsLastDraw()
{
    const std::type_info& type = typeid(*this);
    if (type != typeid(CUIContainerGrid) && type != typeid(CUIContainerOrder))
        return false;
    return dottedLeaders == m_drawnLeaders && secondCaptionFont == m_drawnSecondFont &&
           maxCaptionWidth == m_drawnCaptionWidth;
}

void CUIContainerGrid::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    CUIContainerGrid::SetSize(size);
    CUIContainer::Render(position, size, clip);
    m_drawnLeaders = dottedLeaders;
    m_drawnSecondFont = secondCaptionFont;
    m_drawnCaptionWidth = maxCaptionWidth;
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    CLineRender* lines = forms != nullptr ? forms->GetDrawing().lines : nullptr;
    SLineClipRect childClip = ClipWithin(position, m_viewSize, clip);
    const Vec4 childClipArea(float(childClip.left), float(childClip.top), float(childClip.right),
                             float(childClip.bottom));
    const Vec2 scroll = GetScrollOffset();
    const Vec2 origin = position - scroll;
    // The caption colours cost a walk to the window and a skin lookup each:
    // taken once, and only when a caption draws.
    bool coloursTaken = false;
    uint32_t captionColour = 0, disabledColour = 0;
    const float screenHeight = forms != nullptr ? forms->GetScreenHeight() : 0.0f;
    // The view's far edges, summed as the culling test below adds them.
    const Vec2 viewSize = m_viewSize;
    const float viewBottom = scroll.y + viewSize.y, viewRight = scroll.x + viewSize.x;
    // The culling test's answers of the last frame hold while the children,
    // their cells, the scroll offset and the view stay the same.
    const int32_t childrenVersion = m_children.Version();
    const uint32_t placements = m_placements;
    const bool cullKnown = m_cullKnown && m_cullChildren == childrenVersion && m_cullPlacements == placements &&
                           m_cullScroll == scroll && m_cullView == viewSize;

    // The walk survives changes a child's drawing makes.
    ForEachChild([&](CChildInfo& entry) {
        const Ptr<CUIItem>& child = entry.item;
        const CChildInfo* info = &entry;
        // The rectangle ScrollIntoView shows when the child gets the focus.
        if (child->IsFocusable())
            child->SetLayoutRect(info->cellPosition, info->cellSize);
        else
            child->SetLayoutRect(info->cellPosition + info->itemOffset, info->itemSize);
        if (!cullKnown)
        {
            const float x = info->cellPosition.x, y = info->cellPosition.y, w = info->cellSize.x,
                        h = info->cellSize.y;
            entry.nearView =
                !(y > viewBottom + h || y + h < scroll.y - h || x > viewRight + h || x + w < scroll.x - h);
        }
        if (!child->IsVisible() || !info->nearView)
        {
            if (!child->UpdateDoesNothing())
                child->Update();
            return;
        }
        const Vec2 cell = info->cellPosition, cellSize = info->cellSize;
        if (lines != nullptr)
        {
            lines->SetClipRect(&childClip);
            if (d_ui_forms.GetInt() != 0)
                lines->DrawRect2D(kDebugYellow, UIPointToScreen(origin + cell + Vec2(1, 1), true, screenHeight),
                                  UIPointToScreen(origin + cell + cellSize - Vec2(1, 1), true, screenHeight),
                                  kUIDrawLayer);
        }
        const CChildExtraInfo* record = m_hasCaptions ? FindCell(child) : nullptr;
        if (record != nullptr && child->showCaption && !record->caption.IsEmpty())
        {
            if (!coloursTaken)
            {
                captionColour = ApplyTransparency(m_primaryColour);
                disabledColour = ApplyTransparency(m_readOnlyColour);
                coloursTaken = true;
            }
            DrawCaption(*record, origin + cell, info->itemOffset.x,
                        child->IsDisabled() ? disabledColour : captionColour);
        }
        child->Render(origin + cell + info->itemOffset, info->itemSize, childClipArea);
    });
    if (lines != nullptr)
        lines->SetClipRect(nullptr);
    // Answers found while the children changed are not kept.
    m_cullKnown = m_children.Version() == childrenVersion;
    m_cullChildren = childrenVersion;
    m_cullPlacements = placements;
    m_cullScroll = scroll;
    m_cullView = viewSize;

    // Debug bounds draw only while d_ui_forms is on: a second walk of the
    // children costs as much as the first.
    if (d_ui_forms.GetInt() == 0)
        return;
    for (TMap<CUIItem*, CChildInfo>::Iterator it(m_children); !it.AtEnd(); it.Next())
    {
        const CChildInfo& info = it->value;
        if (info.cellPosition.y <= scroll.y + m_viewSize.y && scroll.y <= info.cellPosition.y + info.cellSize.y &&
            info.cellPosition.x <= scroll.x + m_viewSize.x && scroll.x <= info.cellPosition.x + info.cellSize.x)
            it.Key()->DrawDebugBounds(origin + info.cellPosition + info.itemOffset, info.itemSize);
    }
}

void CUIContainerGrid::DrawCaption(const CChildExtraInfo& cell, const Vec2& at, float itemOffsetX, uint32_t colour)
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    CFontManager* fonts = forms != nullptr ? forms->GetDrawing().fonts : nullptr;
    if (fonts == nullptr)
        return;
    const Ptr<CUIWindowSkin> skin = GetSkin();
    const float shift = skin ? skin->captionTextShift : 0.0f;
    const float screenHeight = forms->GetScreenHeight();
    const String& font = cell.captionFont;
    const Vec2 text = at + cell.captionPosition + Vec2(0.0f, fonts->GetLineHeight(font) * shift);
    fonts->DrawTextW(UIPointToScreen(text, false, screenHeight), colour, cell.caption.GetText(), font, kUITextSnap,
                     kUIDrawLayer, 1.0f);
    if (!dottedLeaders)
        return;
    const float textWidth = fonts->MeasureTextW(cell.caption.GetText(), font);
    const float dot = fonts->MeasureText(".", font);
    if (!(dot > 0.0f))
        return;
    const int32_t count =
        std::min(int32_t(std::floor((itemOffsetX - cell.captionPosition.x - textWidth) / dot)) + 1, kMaxLeaderDots);
    if (count <= 0)
        return;
    const std::string dots(size_t(count), '.');
    fonts->DrawText(UIPointToScreen(text + Vec2(textWidth, 0.0f), false, screenHeight), colour, dots.c_str(), font,
                    kUITextSnap, kUIDrawLayer, 1.0f);
}
