/*
 * Holds the editable copy of a curve and turns mouse and key input into changes of its points and
 * selection. Points live in curve units, while hit tests use pixel offsets that UpdateOffsets
 * derives from the size stored by the last Render, so the offsets have to be renewed after points
 * move. A press decides what is grabbed and stores it in m_dragIndex, m_dragPart and m_dragOffset;
 * the following moves act on these until the next button event. The selection is a set of indices
 * into m_points, so inserting or removing points has to renew it. Derived classes hear of changes
 * through the two notification hooks, called after the data is updated.
 */
#include "ui/editor/UIControlSimpleCurveEditor.h"

#include "core/curves/Curve2D.h"
#include "ui/UIFormsManager.h"
#include "ui/UIGeometry.h"
#include "ui/UIHelpers.h"
#include "ui/UIKeys.h"

#include <cmath>

namespace
{
using namespace ui_keys;
// Ctrl+arrow moves by this many pixels of the control's width.
constexpr float kNudgePixels = 5.0f;

Vec2 Unit(const Vec2& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    // A vector too short to have a direction becomes (1, 0), which avoids dividing by zero.
    return length > 1e-7f ? v * (1.0f / length) : Vec2(1.0f, 0.0f);
}
} // namespace

CUIControlSimpleCurveEditor::CUIControlSimpleCurveEditor(bool sorted)
    : CUIControl(CONTROL_VALUE_NONE), m_sorted(sorted)
{
}

const String& CUIControlSimpleCurveEditor::GetControlType() const
{
    static const String none;
    return none;
}

void CUIControlSimpleCurveEditor::SetCurve(const Ptr<CCurve2D>& curve)
{
    // An empty pointer leaves the editor without points, and observers are still told.
    m_points.Clear();
    if (curve)
        for (const auto& node : curve->GetNodes())
        {
            SPoint point;
            point.position = node.position;
            point.isBreak = node.isBreak;
            point.bezier = node.bezier;
            point.smooth = node.smooth;
            point.handleIn = node.handle[0];
            point.handleOut = node.handle[1];
            point.time = node.positionTime;
            m_points.PushBack(point);
        }
    UpdateOffsets();
    OnPointsChanged();
}

Ptr<CCurve2D> CUIControlSimpleCurveEditor::GetCurve() const
{
    Ptr<CCurve2D> curve(new CCurve2D());
    // Takes the fields back in the order SetCurve spread them; the axis locks have no place in a
    // curve key and are lost.
    for (const SPoint& point : m_points)
        curve->AddKey(point.position, point.isBreak, point.bezier, point.smooth, point.handleIn, point.handleOut,
                      point.time);
    return curve;
}

void CUIControlSimpleCurveEditor::AddPoint(const Vec2& position, bool lockX, bool lockY)
{
    SPoint point;
    point.position = position;
    point.lockX = lockX;
    point.lockY = lockY;
    // The pixel offsets of the new point are not computed here; the next Render does that.
    m_points.PushBack(point);
    InvalidateLayout();
    OnPointsChanged();
}

void CUIControlSimpleCurveEditor::SetDefaultTangents(int32_t index)
{
    const int32_t n = int32_t(m_points.Count());
    if (index < 0 || index >= n)
        return;
    SPoint& point = m_points[uint32_t(index)];
    const Vec2 flatIn(-0.05f, 0.0f), flatOut(0.05f, 0.0f);
    // From (0.5, 0.5) to a previous point at (0.1, 0.2) the difference is (-0.4, -0.3), of length
    // 0.5, so handleIn becomes (-0.08, -0.06).
    point.handleIn = index > 0 ? Unit(m_points[uint32_t(index - 1)].position - point.position) * 0.1f : flatIn;
    point.handleOut = index + 1 < n ? Unit(m_points[uint32_t(index + 1)].position - point.position) * 0.1f : flatOut;
}

void CUIControlSimpleCurveEditor::SmoothTangents(int32_t index)
{
    if (index <= 0 || index >= int32_t(m_points.Count()) - 1)
        return;
    SPoint& point = m_points[uint32_t(index)];
    const Vec2 arriving = Unit(point.position - m_points[uint32_t(index - 1)].position);
    const Vec2 leaving = Unit(m_points[uint32_t(index + 1)].position - point.position);
    // Adding two unit vectors gives the bisector regardless of how far the neighbours are.
    // Arriving along (1, 0) and leaving along (0, 1) gives about (0.071, 0.071) for handleOut and
    // its mirror for handleIn. If the curve turns straight back, the sum is zero and Unit makes
    // the handles flat.
    point.handleOut = Unit(arriving + leaving) * 0.1f;
    point.handleIn = point.handleOut * -1.0f;
}

Vec2 CUIControlSimpleCurveEditor::PlotSize() const
{
    return m_lastSize - m_margins * 2.0f;
}

Vec2 CUIControlSimpleCurveEditor::OffsetOf(const Vec2& position) const
{
    const Vec2 plot = PlotSize();
    // Curve y grows upwards and pixel y downwards, hence the flip: (0.25, 0.75) on a 300 by 200
    // plot lands at (75, 50).
    return Vec2(plot.x * position.x, (1.0f - position.y) * plot.y);
}

Vec2 CUIControlSimpleCurveEditor::HandleOffsetOf(const Vec2& handle) const
{
    const Vec2 plot = PlotSize();
    // A handle is a displacement, not a place, so y only changes sign. On a 300 by 200 plot (0.1,
    // 0.1) shows as about (20, -13.3).
    return Vec2(plot.x * handle.x / m_handleScale, -(plot.y * handle.y / m_handleScale));
}

void CUIControlSimpleCurveEditor::UpdateOffsets()
{
    for (SPoint& point : m_points)
    {
        point.screenOffset = OffsetOf(point.position);
        point.handleInOffset = HandleOffsetOf(point.handleIn);
        point.handleOutOffset = HandleOffsetOf(point.handleOut);
    }
}

float CUIControlSimpleCurveEditor::Snap(float value) const
{
    // Rounds to the nearest multiple: 0.137 with step 0.01 becomes 0.14. A step of 0 turns
    // snapping off and would otherwise divide by zero.
    return snapStep != 0.0f ? std::floor(value / snapStep + 0.5f) * snapStep : value;
}

void CUIControlSimpleCurveEditor::SelectOnly(int32_t index)
{
    // Tells nobody; callers follow up with OnSelectionChanged.
    m_selection.Clear();
    m_selection.Insert(index);
}

bool CUIControlSimpleCurveEditor::Measure()
{
    if (!CUIItem::Measure())
        return false;
    const float h = CUIFormsManager::GetUILineHeight(GetSkinFontName());
    m_preferredSize = Vec2(12.0f * h, 12.0f * h);
    m_minimumSize = Vec2(6.0f * h, 6.0f * h);
    return true;
}

bool CUIControlSimpleCurveEditor::OnMouseButton(const Vec2& position, bool down)
{
    CUIControl::OnMouseButton(position, down);
    // Press and release alike end whatever drag was going on.
    m_dragIndex = -1;
    m_dragPart = 0.0f;
    if (!down)
        return false;
    const Vec2 local = position - m_margins;
    for (uint32_t i = 0; i < m_points.Count(); ++i)
    {
        const SPoint& point = m_points[i];
        if (IsPointInRect(local, point.screenOffset - m_pointHalfSize, m_pointHalfSize * 2.0f))
        {
            m_dragIndex = int32_t(i);
            // Remembers how far from the centre the point was grabbed, so that it does not jump to
            // the mouse on the first move.
            m_dragOffset = point.screenOffset - local;
            // Pressing an already selected point keeps the whole selection, which lets a group be
            // dragged by one of its members.
            if (m_selection.Contains(int32_t(i)))
                return true;
            if (!IsShiftHeld())
                m_selection.Clear();
            m_selection.Insert(int32_t(i));
            OnSelectionChanged();
            return true;
        }
        // A point that is not Bezier and does not follow a Bezier point offers no handles to grab.
        if (!point.bezier && !(i > 0 && m_points[i - 1].bezier))
            continue;
        const Vec2 handleIn = point.screenOffset + point.handleInOffset;
        const Vec2 handleOut = point.screenOffset + point.handleOutOffset;
        float part = 0.0f;
        Vec2 end;
        if (IsPointInRect(local, handleIn - m_handleHalfSize, m_handleHalfSize * 2.0f))
            part = -1.0f, end = handleIn;
        else if (IsPointInRect(local, handleOut - m_handleHalfSize, m_handleHalfSize * 2.0f))
            part = 1.0f, end = handleOut;
        if (part != 0.0f)
        {
            m_dragIndex = int32_t(i);
            m_dragPart = part;
            m_dragOffset = end - local;
            SelectOnly(int32_t(i));
            OnSelectionChanged();
            return true;
        }
    }
    m_selection.Clear();
    OnSelectionChanged();
    // The value -2 means a rubber band. m_dragOffset then holds the band's fixed corner in control
    // coordinates, margins included, instead of a grab distance.
    m_dragIndex = -2;
    m_dragOffset = position;
    return false;
}

bool CUIControlSimpleCurveEditor::OnMouseMove(const Vec2& position, const Vec2& movement)
{
    CUIControl::OnMouseMove(position, movement);
    if (m_dragIndex == -2)
    {
        TSet<int32_t> inside;
        const Vec2 band = position - m_dragOffset;
        for (uint32_t i = 0; i < m_points.Count(); ++i)
            if (IsPointInRect(m_margins + m_points[i].screenOffset, m_dragOffset, band))
                inside.Insert(int32_t(i));
        if (inside.Count() != m_selection.Count())
        {
            m_selection = inside;
            OnSelectionChanged();
        }
        return true;
    }
    // Also covers a point that was deleted while its drag was still on.
    if (m_dragIndex < 0 || uint32_t(m_dragIndex) >= m_points.Count())
        return true;
    const Vec2 plot = PlotSize();
    const Vec2 target = position - m_margins + m_dragOffset;
    SPoint& dragged = m_points[uint32_t(m_dragIndex)];
    // The inverse of OffsetOf: target (75, 50) on a 300 by 200 plot is (0.25, 0.75).
    const Vec2 at(target.x / plot.x, 1.0f - target.y / plot.y);
    if (m_dragPart == 0.0f)
    {
        const Vec2 moved(dragged.lockX ? dragged.position.x : at.x, dragged.lockY ? dragged.position.y : at.y);
        // The delta is taken before the loop because dragged is itself one of the points moved
        // there. It is measured from the mouse's absolute place, so slow movement is not lost to
        // snapping: a point at 0.20 stays put with the mouse at 0.204 and goes to 0.21 once it
        // reaches 0.206.
        const Vec2 delta = moved - dragged.position;
        for (int32_t index : m_selection)
        {
            // The cast turns a negative index into a huge one, so this one test rejects both ends
            // of the range.
            if (uint32_t(index) >= m_points.Count())
                continue;
            Vec2& p = m_points[uint32_t(index)].position;
            p = p + delta;
            p = Vec2(Snap(p.x), Snap(p.y));
        }
    }
    else
    {
        // Multiplying by the handle scale undoes the division in HandleOffsetOf, which keeps the
        // drawn handle under the mouse. Handles are not snapped.
        const Vec2 handle = (at - dragged.position) * m_handleScale;
        Vec2& grabbed = m_dragPart < 0.0f ? dragged.handleIn : dragged.handleOut;
        Vec2& other = m_dragPart < 0.0f ? dragged.handleOut : dragged.handleIn;
        grabbed = handle;
        // A smooth point keeps its handles opposite and equally long.
        if (dragged.smooth)
            other = handle * -1.0f;
    }
    UpdateOffsets();
    OnPointsChanged();
    return true;
}

void CUIControlSimpleCurveEditor::MoveSelection(const Vec2& delta)
{
    for (int32_t index : m_selection)
        if (uint32_t(index) < m_points.Count())
            m_points[uint32_t(index)].position = m_points[uint32_t(index)].position + delta;
    UpdateOffsets();
    OnPointsChanged();
}

bool CUIControlSimpleCurveEditor::OnKey(int32_t key, bool down)
{
    CUIControl::OnKey(key, down);
    if (!down)
        return true;
    const bool ctrl = IsKeyHeld(kKeyCtrl);
    const int32_t count = int32_t(m_points.Count());
    // The same step serves both axes and comes from the full width, margins included: 500 pixels
    // give 0.01.
    const float step = kNudgePixels / m_lastSize.x;
    const bool arrow = key == kKeyLeft || key == kKeyRight || key == kKeyUp || key == kKeyDown;
    if (arrow && ctrl)
    {
        MoveSelection(key == kKeyRight  ? Vec2(step, 0.0f)
                      : key == kKeyLeft ? Vec2(-step, 0.0f)
                      : key == kKeyUp   ? Vec2(0.0f, step)
                                        : Vec2(0.0f, -step));
        return true;
    }
    if (key == kKeyRight || key == kKeyLeft)
    {
        const bool right = key == kKeyRight;
        if (m_selection.Count() == 0)
        {
            if (count > 0)
                SelectOnly(right ? 0 : count - 1);
        }
        else
        {
            // Several selected points collapse to one neighbour of the set's first index. It wraps
            // around: with four points, right from 3 goes to 0 and left from 0 goes to 3.
            const int32_t lowest = *m_selection.begin();
            int32_t next = right ? lowest + 1 : lowest - 1;
            if (next >= count)
                next = 0;
            if (next < 0)
                next = count - 1;
            m_selection.Clear();
            if (count > 0)
                m_selection.Insert(next);
        }
        OnSelectionChanged();
        return true;
    }
    if (key == kKeyDelete)
    {
        // Going down from the highest index keeps the lower ones valid: with 1 and 3 selected,
        // removing 1 first would move point 3 to 2.
        for (int32_t i = count - 1; i >= 0; --i)
            if (m_selection.Contains(i))
                m_points.RemoveAt(uint32_t(i));
        m_selection.Clear();
        OnSelectionChanged();
        OnPointsChanged();
        return true;
    }
    if (key == kKeyDoubleClick)
        return DoubleClick();
    return true;
}

bool CUIControlSimpleCurveEditor::DoubleClick()
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    const Vec2 mouse = forms != nullptr ? forms->GetMousePosition() : Vec2();
    // The manager's mouse position is not relative to this control, so the place of the last
    // Render is subtracted.
    const Vec2 local = mouse - m_lastPosition - m_margins;
    const bool ctrl = IsKeyHeld(kKeyCtrl);
    const uint32_t count = m_points.Count();
    for (uint32_t i = 0; i < count; ++i)
    {
        SPoint& point = m_points[i];
        if (!IsPointInRect(local, point.screenOffset - m_pointHalfSize, m_pointHalfSize * 2.0f))
            continue;
        if (!ctrl)
            return false;
        // A Bezier segment needs a following point, so on the last point the flag can only be
        // cleared. Default handles go just to ends that no neighbouring Bezier segment uses yet;
        // the others keep the shape already set.
        if (!point.bezier && i + 1 < count)
        {
            point.bezier = true;
            if (i == 0 || !m_points[i - 1].bezier)
                SetDefaultTangents(int32_t(i));
            if (!m_points[i + 1].bezier)
                SetDefaultTangents(int32_t(i + 1));
        }
        else
            point.bezier = false;
        UpdateOffsets();
        OnPointsChanged();
        return true;
    }
    const Vec2 plot = PlotSize();
    const Vec2 at(Snap(local.x / plot.x), Snap(1.0f - local.y / plot.y));
    // Written as a negated "inside" test so that NaN, as from a plot of size zero, is turned away
    // too.
    if (!(at.x >= 0.0f && at.x <= 1.0f && at.y >= 0.0f && at.y <= 1.0f))
        return true;
    SPoint point;
    point.position = at;
    point.screenOffset = local;
    point.bezier = ctrl;
    uint32_t index = count;
    bool placed = false;
    if (IsKeyHeld(kKeyShiftLeft) && IsKeyHeld(kKeyShiftRight) && count >= 2)
        for (uint32_t j = 0; j + 1 < count && !placed; ++j)
            if (IsWithinBand(at.x, m_points[j].position.x, m_points[j + 1].position.x, 0.0f) &&
                IsWithinBand(local.y, m_points[j].screenOffset.y, m_points[j + 1].screenOffset.y, 7.0f))
            {
                index = j + 1;
                placed = true;
            }
    if (!placed && m_sorted)
    {
        index = 0;
        // A point with equal x goes behind those present: 0.5 among 0.2, 0.5, 0.5, 0.8 gets index
        // 3.
        while (index < count && !(m_points[index].position.x > at.x))
            ++index;
    }
    m_points.Insert(index, point);
    // Needs the point in place, as it reads the neighbours on both sides.
    SetDefaultTangents(int32_t(index));
    UpdateOffsets();
    SelectOnly(int32_t(index));
    OnSelectionChanged();
    OnPointsChanged();
    // Ends a drag or rubber band begun by an earlier press, whose index or band no longer fits the
    // new points and selection.
    m_dragIndex = -1;
    return true;
}
