/*
 * Shows the graph on top of a stack and turns mouse and key input into view changes, item moves
 * and requests to observers. The lowest flag bit of an item holds its selected state, and
 * m_selection is a list rebuilt from those bits by UpdateSelection. From construction on the stack
 * has at least one entry, so drawing and input use the top one unchecked. Entering a sub-graph
 * saves the view in the entry below; leaving restores it.
 */
#include "ui/editor/UIControlGraphCanvas.h"

#include "resources/FontManager.h"
#include "scene/graph/Graph.h"
#include "scene/reflection/ClassDescription.h"
#include "scene/graph/GraphItem.h"
#include "ui/UIFormsManager.h"
#include "ui/UIGeometry.h"
#include "ui/UIItemObserver.h"
#include "ui/UIKeys.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace ui_keys;
constexpr float kDoubleReleaseSeconds = 0.3f;
// The two factors are reciprocal, 1.25 * 0.8 = 1, so a step in undoes a step out.
constexpr float kZoomIn = 1.25f;
constexpr float kZoomOut = 0.8f;
constexpr float kFitMargin = 0.85f;
constexpr uint32_t kCaptionColour = 0xFFFFFFFFu;

// The graph a canvas shows when it is given none: no class of its own,
// no properties.
class CEmptyGraph : public CGraph
{
public:
    const char* GetClassName() const override { return "CGraph"; }
    const TPropertyList& GetProperties() const override
    {
        static const TPropertyList none;
        return none;
    }
};

float RealTime()
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    return forms != nullptr ? forms->GetClocks().GetRealTime() : 0.0f;
}
} // namespace

CUIControlGraphCanvas::CUIControlGraphCanvas()
{
    SetGraph(nullptr, true);
}

CUIControlGraphCanvas::~CUIControlGraphCanvas()
{
    DeleteOwnedRoot();
}

const String& CUIControlGraphCanvas::GetControlType() const
{
    return control_type::GraphCanvas();
}

// Only the root entry is deleted. Deeper entries copy its owned flag but hold graphs that came
// from an item's GetSubGraph.
void CUIControlGraphCanvas::DeleteOwnedRoot()
{
    if (m_stack.Count() > 0 && m_stack[0].owned)
        delete m_stack[0].graph;
    m_stack.Clear();
}

// The old root is deleted before the new entry is built, so an owned root must not be passed in
// again. Zoom and offset stay as they were, and observers get no selection notice.
void CUIControlGraphCanvas::SetGraph(CGraph* graph, bool owned)
{
    DeleteOwnedRoot();
    // The old graph's items may be gone: nothing of them stays selected or
    // dragged.
    m_selection.Clear();
    m_dragging = 0;
    SStackEntry entry;
    entry.graph = graph != nullptr ? graph : new CEmptyGraph();
    entry.owned = graph != nullptr ? owned : true;
    m_stack.PushBack(entry);
}

CGraph* CUIControlGraphCanvas::GetGraph() const
{
    return m_stack.Count() > 0 ? m_stack[m_stack.Count() - 1].graph : nullptr;
}

// Bounds the items' editor positions, not their drawn sizes, and centres that box. For a box from
// (0, 0) to (1700, 600) in an 800 by 600 control, the zoom is 0.85 * min(0.47, 1) = 0.4 and the
// offset (-850 + 400 / 0.4, -300 + 300 / 0.4) = (150, 450).
void CUIControlGraphCanvas::FitViewMasked(uint32_t mask)
{
    CGraph* graph = GetGraph();
    Vec2 low(1000000.0f, 1000000.0f), high(-1000000.0f, -1000000.0f);
    bool any = false;
    auto extend = [&](const TDynArray<CGraphItem*>& items) {
        for (CGraphItem* item : items)
        {
            if (!item->IsVisible() || (mask != 0 && (item->m_flags & mask) == 0))
                continue;
            any = true;
            low = Vec2(std::min(low.x, item->m_editorPos.x), std::min(low.y, item->m_editorPos.y));
            high = Vec2(std::max(high.x, item->m_editorPos.x), std::max(high.y, item->m_editorPos.y));
        }
    };
    if (graph != nullptr)
    {
        extend(graph->GetBlocks());
        extend(graph->GetConnections());
    }
    if (!any)
    {
        m_zoom = 1.0f;
        m_offset = Vec2(0.0f, 0.0f);
        return;
    }
    const float width = m_lastSize.x, height = m_lastSize.y;
    float zoom = kFitMargin * std::min(width / (high.x - low.x), height / (high.y - low.y));
    // Written as a negation so that a NaN is caught too: a single item makes an empty box, and the
    // division by zero then ends in zoom 1.
    if (!(zoom <= 1.0f))
        zoom = 1.0f;
    m_zoom = zoom;
    m_offset = Vec2(-(low.x + high.x) * 0.5f + width * 0.5f / zoom, -(low.y + high.y) * 0.5f + height * 0.5f / zoom);
}

void CUIControlGraphCanvas::NotifySelection()
{
    const int32_t count = int32_t(m_selection.Count());
    const Ptr<CUIControl> self(this);
    NotifyObservers([&](CUIItemObserver* observer) { observer->OnSelectionChanged(self, count); });
}

void CUIControlGraphCanvas::DeselectAll()
{
    if (CGraph* graph = GetGraph())
    {
        // Goes through every item of the shown graph, not just those in m_selection, and keeps the
        // other flag bits.
        for (CGraphItem* item : graph->GetBlocks())
            item->m_flags &= ~1u;
        for (CGraphItem* item : graph->GetConnections())
            item->m_flags &= ~1u;
    }
    m_selection.Clear();
    NotifySelection();
}

void CUIControlGraphCanvas::UpdateSelection()
{
    m_selection.Clear();
    if (CGraph* graph = GetGraph())
    {
        for (CGraphItem* item : graph->GetBlocks())
            if (item->m_flags & 1u)
                m_selection.PushBack(item);
        for (CGraphItem* item : graph->GetConnections())
            if (item->m_flags & 1u)
                m_selection.PushBack(item);
    }
    NotifySelection();
}

void CUIControlGraphCanvas::EnterGraph(CGraphItem* item)
{
    CGraph* graph = item != nullptr ? item->GetSubGraph() : nullptr;
    if (graph == nullptr)
        return;
    SStackEntry& last = m_stack[m_stack.Count() - 1];
    last.offset = m_offset;
    last.zoom = m_zoom;
    SStackEntry entry;
    entry.graph = graph;
    // Read here because DeselectAll below empties the selection. After the push, that call works
    // on the entered graph.
    entry.parentItem = m_selection.Count() > 0 ? m_selection[0] : nullptr;
    entry.owned = last.owned;
    m_stack.PushBack(entry);
    DeselectAll();
    FitView();
}

bool CUIControlGraphCanvas::LeaveGraph()
{
    if (m_stack.Count() < 2)
        return false;
    // Done before the pop, while GetGraph still returns the sub-graph whose bits are to be
    // cleared.
    DeselectAll();
    m_stack.PopBack();
    const SStackEntry& last = m_stack[m_stack.Count() - 1];
    m_offset = last.offset;
    m_zoom = last.zoom;
    return true;
}

void CUIControlGraphCanvas::OnDrawContent()
{
    const SStackEntry& shown = m_stack[m_stack.Count() - 1];
    shown.graph->DrawItems(*this);
    if (shown.parentItem == nullptr)
        return;
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    if (CFontManager* fonts = forms != nullptr ? forms->GetDrawing().fonts : nullptr)
        fonts->DrawText(UIPointToScreen(m_lastPosition + Vec2(5.0f, 5.0f), false), kCaptionColour,
                        shown.parentItem->GetCaption().GetText(), GetSkinFontName(), 1, kUIDrawLayer);
}

void CUIControlGraphCanvas::ZoomBy(float factor)
{
    float zoom = m_zoom * factor;
    if (factor > 1.0f && zoom > 1.0f)
        zoom = 1.0f;
    // The offset that keeps the canvas point under the mouse in place, worked out here only to
    // test it. With zoom 1, offset 0 and the mouse at 400, a factor of 0.8 gives 0 - 400 * (1 -
    // 1.25) = 100, and 400 / 0.8 - 100 is again 400.
    const Vec2 offset = m_offset - m_lastMouse * (1.0f / m_zoom - 1.0f / zoom);
    if (!std::isnormal(zoom) || !std::isfinite(offset.x) || !std::isfinite(offset.y))
        return;
    SetZoomAt(zoom, m_lastMouse);
}

bool CUIControlGraphCanvas::OnKey(int32_t key, bool down)
{
    CUIControl::OnKey(key, down);
    switch (key)
    {
    case kKeyWheelUp:
        ZoomBy(kZoomIn);
        break;
    case kKeyWheelDown:
        ZoomBy(kZoomOut);
        break;
    case kKeyHome:
        FitView();
        break;
    case kKeyDelete:
    {
        // Collected first, since DeselectAll empties m_selection. Deselecting before the request
        // keeps items about to be deleted out of the selection.
        TDynArray<CGraphItem*> doomed;
        for (CGraphItem* item : m_selection)
            if (item->CanDelete())
                doomed.PushBack(item);
        DeselectAll();
        if (doomed.Count() > 0)
        {
            const Ptr<CUIControl> self(this);
            NotifyObservers([&](CUIItemObserver* observer) { observer->OnDeleteItems(self, doomed); });
        }
        break;
    }
    default:
        break;
    }
    return true;
}

bool CUIControlGraphCanvas::OnMouseButton(const Vec2& position, bool down)
{
    CUIControl::OnMouseButton(position, down);
    CGraph* graph = GetGraph();
    if (!down)
    {
        m_dragging = 0;
        const float now = RealTime();
        if (now - m_lastRelease < kDoubleReleaseSeconds)
        {
            if (m_selection.Count() == 1)
                EnterGraph(m_selection[0]);
            else if (m_selection.Count() == 0)
                LeaveGraph();
        }
        m_lastRelease = now;
        return true;
    }
    const bool ctrl = IsKeyHeld(kKeyCtrl);
    const Vec2 point = ScreenToCanvas(position);
    // A press with this key held ends here whether or not a request is sent, without changing the
    // selection or starting a drag. The search stops at the first block hit, so pressing on the
    // selected block itself asks for nothing.
    if (!ctrl && IsKeyHeld(kKeyC))
    {
        if (m_selection.Count() == 1 && m_selection[0]->IsBlock())
            for (CGraphItem* block : graph->GetBlocks())
                if (block->HitTest(*this, point))
                {
                    if (block != m_selection[0])
                    {
                        CGraphItem* from = m_selection[0];
                        const Ptr<CUIControl> self(this);
                        NotifyObservers([&](CUIItemObserver* observer) { observer->OnConnect(self, from, block); });
                    }
                    break;
                }
        return true;
    }
    GrabFocus();
    if (!ctrl)
        DeselectAll();
    CGraphItem* hit = nullptr;
    for (CGraphItem* block : graph->GetBlocks())
        if (block->IsVisible() && block->HitTest(*this, point))
        {
            hit = block;
            break;
        }
    if (hit == nullptr)
        for (CGraphItem* connection : graph->GetConnections())
            if (connection->IsVisible() && connection->HitTest(*this, point))
            {
                hit = connection;
                break;
            }
    // Without Ctrl everything was just deselected, so the item hit ends up alone; observers hear
    // first of the empty selection, then of the new one.
    if (hit != nullptr)
        hit->m_flags = ctrl ? uint8_t(hit->m_flags ^ 1u) : uint8_t(hit->m_flags | 1u);
    UpdateSelection();
    m_dragging = 1;
    m_lastMouse = position;
    return true;
}

bool CUIControlGraphCanvas::OnMouseMove(const Vec2& position, const Vec2& movement)
{
    CUIControl::OnMouseMove(position, movement);
    if (m_dragging != 0)
    {
        // Turns screen distance into canvas distance: 10 pixels at zoom 0.5 move an item by 20.
        const Vec2 delta = (position - m_lastMouse) * (1.0f / m_zoom);
        if (m_selection.Count() == 0)
            m_offset = m_offset + delta;
        else
            for (CGraphItem* item : m_selection)
                item->Move(delta);
    }
    // Updated without a drag too, because ZoomBy zooms about this point.
    m_lastMouse = position;
    return true;
}
