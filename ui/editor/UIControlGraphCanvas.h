#pragma once

// CUIControlGraphCanvas: a node graph on a canvas. The user selects items
// (a press picks the first block under the mouse, else the first
// connection; Ctrl toggles and keeps the rest), drags the selection or,
// with nothing selected, pans the view, zooms with the wheel about the
// mouse, fits the view with "home", asks for a connection from the one
// selected block to another by pressing on it while "c" is held, and asks
// for the deletion of the selected deletable items with "del". Connecting
// and deleting are requests to the observers: the canvas itself only moves
// items and sets their selected bit.
//
// A stack of graphs lets a double click (two releases within 0.3 s of the
// UI's real clock) enter the one selected item's sub-graph and leave it
// with nothing selected. The root graph is the canvas's to delete when it
// was given as owned. Replacing the graph empties the selection and ends a
// drag, so no request ever names an item of a graph that is gone.
// Main thread only.

#include "core/DynArray.h"
#include "ui/editor/UIControlCanvas.h"

class CGraph;
class CGraphItem;

class CUIControlGraphCanvas : public CUIControlCanvas
{
public:
    // One level of graphs shown.
    struct SStackEntry
    {
        CGraph* graph = nullptr;
        // The item whose sub-graph this is; null for the root.
        CGraphItem* parentItem = nullptr;
        // The view saved when a deeper level was entered.
        Vec2 offset;
        float zoom = 1.0f;
        bool owned = false;
    };

    // Shows a new empty graph of its own.
    CUIControlGraphCanvas();
    ~CUIControlGraphCanvas() override;

    const char* GetClassName() const override { return "CUIControlGraphCanvas"; }
    const String& GetControlType() const override;

    // Replaces the stack by the graph (none: a new empty graph, owned),
    // deleting the old root when it was owned.
    void SetGraph(CGraph* graph, bool owned);
    CGraph* GetGraph() const;
    const TDynArray<SStackEntry>& GetStack() const { return m_stack; }
    const TDynArray<CGraphItem*>& GetSelection() const { return m_selection; }
    bool IsDragging() const { return m_dragging != 0; }

    // The visible items (those sharing a flag bit with mask; all for 0) in
    // the middle of the control, at most at zoom 1.
    void FitView() { FitViewMasked(0); }
    void FitViewMasked(uint32_t mask);
    void DeselectAll();
    // The selection becomes the items with the selected bit.
    void UpdateSelection();
    void EnterGraph(CGraphItem* item);
    bool LeaveGraph();

    void OnDrawContent() override;
    bool OnKey(int32_t key, bool down) override;
    bool OnMouseButton(const Vec2& position, bool down) override;
    bool OnMouseMove(const Vec2& position, const Vec2& movement) override;

private:
    void NotifySelection();
    // A zoom step about the last mouse point; a step whose zoom would not be
    // a normal float, or whose offset would overflow, is not taken, so the
    // view can always zoom back.
    void ZoomBy(float factor);
    void DeleteOwnedRoot();

    TDynArray<SStackEntry> m_stack;
    TDynArray<CGraphItem*> m_selection;
    Vec2 m_lastMouse;
    int32_t m_dragging = 0;
    float m_lastRelease = -1000.0f;
};
