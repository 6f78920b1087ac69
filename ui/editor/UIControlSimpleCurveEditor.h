#pragma once

// CUIControlSimpleCurveEditor: edits a 2D keyed curve over the unit square
// (x to the right, y up). Keys show as numbered boxes joined by straight or
// cubic Bezier segments; the user selects them (click, Shift-click, rubber
// band, arrow keys), drags them (snapped to the snap step, each axis kept
// when locked) and their handles, moves the selection by Ctrl+arrows
// (unsnapped), adds keys by double click (Ctrl: a Bezier key; both Shift
// keys: between the neighbours it falls between), toggles a key's Bezier
// segment by Ctrl+double click on it and deletes the selection with "del".
//
// The curve goes in and out whole (SetCurve, GetCurve); meanwhile the editor
// works on its own points and tells derived classes through OnPointsChanged
// and OnSelectionChanged, which do nothing here. Handle offsets are in curve
// units and shown divided by the handle scale 1.5. Main thread only.

#include "core/AVLtree.h"
#include "core/DynArray.h"
#include "core/Ptr.h"
#include "ui/controls/UIControl.h"

class CCurve2D;

class CUIControlSimpleCurveEditor : public CUIControl
{
public:
    struct SPoint
    {
        Vec2 position;
        // Pixels from the plot area's top-left corner, as of the last draw.
        Vec2 screenOffset;
        float time = -1.0f;
        bool bezier = false;
        bool smooth = false;
        bool isBreak = false;
        Vec2 handleIn;
        Vec2 handleOut;
        Vec2 handleInOffset;
        Vec2 handleOutOffset;
        bool lockX = false;
        bool lockY = false;
    };

    // sorted: a double click inserts in order of x instead of appending.
    explicit CUIControlSimpleCurveEditor(bool sorted);

    const char* GetClassName() const override { return "CUIControlCurveEditor"; }
    const String& GetControlType() const override;
    virtual void OnSelectionChanged() {}
    virtual void OnPointsChanged() {}

    // The curve's keys become the points (locks cleared); the curve is not
    // kept.
    void SetCurve(const Ptr<CCurve2D>& curve);
    // A new curve with one key per point.
    Ptr<CCurve2D> GetCurve() const;
    void AddPoint(const Vec2& position, bool lockX, bool lockY);
    // Default handles: flat and 0.05 long away from the curve, 0.1 long
    // towards a neighbour (flat when it lies on the point).
    void SetDefaultTangents(int32_t index);
    // Both handles of an inner point along the mean direction of the curve;
    // any other index changes nothing.
    void SmoothTangents(int32_t index);

    const TDynArray<SPoint>& GetPoints() const { return m_points; }
    TDynArray<SPoint>& EditPoints() { return m_points; }
    const TSet<int32_t>& GetSelection() const { return m_selection; }
    int32_t GetDragIndex() const { return m_dragIndex; }
    float snapStep = 0.01f;

    // ---- The element protocol
    bool Measure() override;
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;
    bool OnKey(int32_t key, bool down) override;
    bool OnMouseButton(const Vec2& position, bool down) override;
    bool OnMouseMove(const Vec2& position, const Vec2& movement) override;
    bool IsFocusable() override { return true; }
    bool CanTakeFocus(bool focus, bool scroll) override { return true; }

private:
    // The plot area's size in pixels.
    Vec2 PlotSize() const;
    Vec2 OffsetOf(const Vec2& position) const;
    Vec2 HandleOffsetOf(const Vec2& handle) const;
    void UpdateOffsets();
    float Snap(float value) const;
    void SelectOnly(int32_t index);
    bool DoubleClick();
    void MoveSelection(const Vec2& delta);

    TDynArray<SPoint> m_points;
    Vec2 m_lastPosition;
    Vec2 m_lastSize;
    Vec2 m_pointHalfSize{7.0f, 7.0f};
    Vec2 m_handleHalfSize{5.0f, 5.0f};
    Vec2 m_dragOffset;
    float m_handleScale = 1.5f;
    TSet<int32_t> m_selection;
    int32_t m_dragIndex = -1;
    float m_dragPart = 0.0f;
    bool m_sorted;
    Vec2 m_margins{12.0f, 12.0f};
};
