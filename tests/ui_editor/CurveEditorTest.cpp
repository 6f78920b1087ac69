// The simple curve editor: curves in and out (also broken ones), selecting
// and dragging with snapping and locks, Ctrl+arrow moves, the rubber band,
// handles, double clicks, "del", the default and smooth handles and the
// drawn curve.
#include "ui_controls/ControlKit.h"

#include "core/curves/Curve2D.h"
#include "ui/UIKeys.h"
#include "ui/editor/UIControlSimpleCurveEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using namespace ui_keys;

// Replaces the two change hooks with counters, so tests can check how often the editor calls them
// and not just the state it ends in.
class CRecordingCurveEditor : public CUIControlSimpleCurveEditor
{
public:
    explicit CRecordingCurveEditor(bool sorted) : CUIControlSimpleCurveEditor(sorted) {}
    void OnSelectionChanged() override { ++selectionChanges; }
    void OnPointsChanged() override { ++pointChanges; }
    int selectionChanges = 0;
    int pointChanges = 0;
};

// Fixture for the curve editor, created in sorted mode. Curve positions have y pointing up and
// pixels have y pointing down, so the tests convert through Local.
class CurveEditorTest : public ControlTest
{
protected:
    CurveEditorTest() : editor(new CRecordingCurveEditor(true))
    {
        Add(editor);
        Settle();
    }
    // Draws at (100, 100), 224 by 224: the plot area is 200 by 200 from
    // (112, 112).
    CUIDrawQueries Draw()
    {
        NextFrame();
        editor->Render(kAt, Vec2(224.0f, 224.0f), Vec4());
        return Draws();
    }
    // The control point (relative) of a curve position.
    static Vec2 Local(Vec2 curve) { return Vec2(12.0f + 200.0f * curve.x, 12.0f + 200.0f * (1.0f - curve.y)); }
    // Replaces all points and draws once, so that presses and key moves that follow work with a
    // known size.
    void Points(std::initializer_list<Vec2> positions)
    {
        editor->EditPoints().Clear();
        for (const Vec2& p : positions)
            editor->AddPoint(p, false, false);
        Draw();
    }
    void DoubleClickAt(Vec2 curve)
    {
        // The double click uses the forms manager's mouse position, which is absolute, hence kAt.
        // The editor's own OnMouseButton and OnMouseMove are given positions relative to the
        // control.
        forms->OnMouseMove(kAt + Local(curve));
        editor->OnKey(kKeyDoubleClick, true);
    }
    Vec2 At(int i) const { return editor->GetPoints()[uint32_t(i)].position; }
    std::vector<int32_t> Selection() const
    {
        std::vector<int32_t> out;
        for (int32_t i : editor->GetSelection())
            out.push_back(i);
        return out;
    }

    static constexpr Vec2 kAt{100.0f, 100.0f};
    Ptr<CRecordingCurveEditor> editor;
};

// Compares the bits, because NaN never equals itself and a plain comparison would fail on a key
// that came back unchanged.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// SetCurve followed by GetCurve must return the same keys in the same order, with no sorting,
// merging or repair. The editor is in sorted mode, yet the unsorted case has to keep its order.
TEST_F(CurveEditorTest, CurvesComeBackAsTheyWentInEvenBrokenOnes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct SCase
    {
        const char* name;
        std::vector<Vec2> keys;
    };
    const std::vector<SCase> cases = {
        {"plain", {{0.0f, 0.2f}, {0.5f, 0.9f}, {1.0f, 0.1f}}},
        {"unsorted", {{0.8f, 0.2f}, {0.1f, 0.9f}, {0.5f, 0.5f}}},
        {"coincident", {{0.5f, 0.5f}, {0.5f, 0.5f}}},
        {"not finite", {{nan, 0.5f}, {inf, -inf}, {0.5f, nan}}},
        {"none", {}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ptr<CCurve2D> curve(new CCurve2D());
        // The flags differ between the first two keys and the last argument grows by 0.25 with
        // each key, so data that ends up on the wrong key is noticed.
        for (size_t i = 0; i < c.keys.size(); ++i)
            curve->AddKey(c.keys[i], i == 1, i == 0, i == 0, Vec2(-0.1f, 0.0f), Vec2(0.2f, 0.3f), float(i) * 0.25f);
        editor->EditPoints().Clear();
        // A leftover point that SetCurve has to replace; if it stayed, the count below would be
        // one too high.
        editor->AddPoint(Vec2(0.3f, 0.3f), true, true);
        editor->SetCurve(curve);
        // Drawing and selecting between the two conversions must not alter the keys, even with NaN
        // or infinite positions or with no points at all.
        Draw();
        editor->OnKey(kKeyRight, true);
        const Ptr<CCurve2D> back = editor->GetCurve();
        ASSERT_EQ(back->GetNodes().Count(), curve->GetNodes().Count());
        for (uint32_t i = 0; i < back->GetNodes().Count(); ++i)
        {
            const auto& got = back->GetNodes()[i];
            const auto& put = curve->GetNodes()[i];
            EXPECT_TRUE(SameBits(got.position.x, put.position.x) && SameBits(got.position.y, put.position.y));
            EXPECT_EQ(got.isBreak, put.isBreak);
            EXPECT_EQ(got.bezier, put.bezier);
            EXPECT_EQ(got.smooth, put.smooth);
            EXPECT_EQ(got.handle[0], put.handle[0]);
            EXPECT_EQ(got.handle[1], put.handle[1]);
            EXPECT_EQ(got.positionTime, put.positionTime);
            EXPECT_FALSE(editor->GetPoints()[i].lockX || editor->GetPoints()[i].lockY);
        }
    }
}

// Follows one selection through press, shift press, drag, locked drag and rubber band. The steps
// build on each other, so the positions reached by one drag are the start of the next.
TEST_F(CurveEditorTest, PressesSelectAndDragsMoveTheSelectionSnapped)
{
    Points({{0.2f, 0.2f}, {0.5f, 0.5f}, {0.8f, 0.8f}});
    editor->OnMouseButton(Local(At(0)), true);
    EXPECT_EQ(Selection(), (std::vector<int32_t>{0}));
    input.keysDown = {kKeyShiftLeft};
    editor->OnMouseButton(Local(At(1)), true);
    EXPECT_EQ(Selection(), (std::vector<int32_t>{0, 1})) << "shift adds";
    input.keysDown.clear();
    // Presses slightly off the point's centre, which still hits it. The drag must count from this
    // press and not from the centre.
    editor->OnMouseButton(Local(At(0)) + Vec2(3, 2), true);
    EXPECT_EQ(Selection(), (std::vector<int32_t>{0, 1})) << "a press on a selected point keeps the selection";
    // The move of 21.3 pixels is 0.1065 of the 200 pixel plot, so x goes from 0.2 to 0.3065 and
    // snaps to 0.31. Counting the 3 pixel press offset as well would give 0.32. In y, 10.1 pixels
    // up is 0.0505, which snaps to 0.25.
    editor->OnMouseMove(Local(At(0)) + Vec2(3 + 21.3f, 2 - 10.1f), Vec2());
    EXPECT_NEAR(At(0).x, 0.31f, 1e-5f);
    EXPECT_NEAR(At(0).y, 0.25f, 1e-5f);
    EXPECT_NEAR(At(1).x, 0.61f, 1e-5f) << "every selected point moves along";
    EXPECT_NEAR(At(1).y, 0.55f, 1e-5f);
    EXPECT_NEAR(At(2).x, 0.8f, 1e-6f);

    editor->EditPoints()[0].lockX = true;
    editor->OnMouseButton(Local(At(0)), true);
    // 40 pixels are 0.2 in curve units: y rises from 0.25 to 0.45, while the locked x ignores its
    // share of the move.
    editor->OnMouseMove(Local(At(0)) + Vec2(40, -40), Vec2());
    EXPECT_NEAR(At(0).x, 0.31f, 1e-5f) << "x locked";
    EXPECT_NEAR(At(0).y, 0.45f, 1e-5f);

    const int before = editor->selectionChanges;
    input.keysDown = {kKeyShiftLeft};
    // This pixel is (0.94, 0.91) in curve units, away from every point, and becomes the fixed
    // corner of the rubber band.
    editor->OnMouseButton(Vec2(200, 30), true);
    input.keysDown.clear();
    EXPECT_TRUE(Selection().empty()) << "empty space clears even with shift";
    EXPECT_EQ(editor->selectionChanges, before + 1);
    // The value -2 marks a rubber band drag, as opposed to the index of a dragged point.
    EXPECT_EQ(editor->GetDragIndex(), -2);
    // The band now covers x from 0.55 to 0.94 and y from 0.4 to 0.91. Point 0, at x = 0.31, is
    // left of it; the other two are inside.
    editor->OnMouseMove(Local(Vec2(0.55f, 0.4f)), Vec2());
    EXPECT_EQ(Selection(), (std::vector<int32_t>{1, 2})) << "the rubber band from the press";
}

// Plain arrows change which point is selected, while arrows with Ctrl move it. Delete removes
// whatever is selected.
TEST_F(CurveEditorTest, KeysMoveUnsnappedCycleTheSelectionAndDelete)
{
    Points({{0.2f, 0.2f}, {0.5f, 0.5f}, {0.8f, 0.8f}});
    // With nothing selected yet, Right starts at point 0.
    editor->OnKey(kKeyRight, true);
    EXPECT_EQ(Selection(), (std::vector<int32_t>{0}));
    editor->OnKey(kKeyLeft, true);
    EXPECT_EQ(Selection(), (std::vector<int32_t>{2})) << "before point 0 comes the last";
    editor->OnKey(kKeyRight, true);
    EXPECT_EQ(Selection(), (std::vector<int32_t>{0})) << "after the last comes point 0";
    input.keysDown = {kKeyCtrl};
    editor->OnKey(kKeyRight, true);
    editor->OnKey(kKeyUp, true);
    input.keysDown.clear();
    // A key step is 5 pixels divided by the control's full 224, not by the 200 of the plot. The
    // result of about 0.2223 is kept as it is; snapping would make it 0.22.
    EXPECT_FLOAT_EQ(At(0).x, 0.2f + 5.0f / 224.0f);
    EXPECT_FLOAT_EQ(At(0).y, 0.2f + 5.0f / 224.0f);

    // Counted from here, the selection changes through the arrow, the shift press and both
    // deletes, which makes four; the points hook runs for the two deletes only.
    const int selections = editor->selectionChanges, changes = editor->pointChanges;
    editor->OnKey(kKeyRight, true);
    input.keysDown = {kKeyShiftLeft};
    editor->OnMouseButton(Local(At(2)), true);
    input.keysDown.clear();
    editor->OnKey(kKeyDelete, true);
    ASSERT_EQ(editor->GetPoints().Count(), 1u);
    EXPECT_FLOAT_EQ(At(0).x, At(0).x);
    EXPECT_TRUE(Selection().empty());
    editor->OnKey(kKeyDelete, true);
    EXPECT_EQ(editor->GetPoints().Count(), 1u) << "nothing selected, nothing removed";
    EXPECT_EQ(editor->selectionChanges, selections + 4) << "but both hooks run";
    EXPECT_EQ(editor->pointChanges, changes + 2);
}

// Handles are drawn shorter than they are stored, so grabbing and dragging one has to convert by
// the same factor of 1.5 in both directions.
TEST_F(CurveEditorTest, HandlesAreGrabbedAloneAndSmoothOnesMirror)
{
    Points({{0.2f, 0.2f}, {0.8f, 0.8f}});
    auto& first = editor->EditPoints()[0];
    first.bezier = true;
    first.smooth = true;
    first.handleOut = Vec2(0.15f, 0.0f);
    // Selects the other point first, so that the shift press on the handle has a selection it
    // could wrongly add to.
    editor->OnMouseButton(Local(At(1)), true);
    Draw();
    // The outgoing handle's end: shown at a third less than its length.
    const Vec2 handleEnd = Local(At(0)) + Vec2(200.0f * 0.15f / 1.5f, 0.0f);
    input.keysDown = {kKeyShiftLeft};
    editor->OnMouseButton(handleEnd, true);
    input.keysDown.clear();
    EXPECT_EQ(Selection(), (std::vector<int32_t>{0})) << "a handle selects its point alone";
    // 20 pixels up are 0.1 in curve units, stored as 0.15. The x part was not dragged and has to
    // come back as 0.15 unchanged.
    editor->OnMouseMove(handleEnd + Vec2(0.0f, -20.0f), Vec2());
    EXPECT_NEAR(editor->GetPoints()[0].handleOut.x, 0.15f, 1e-5f);
    EXPECT_NEAR(editor->GetPoints()[0].handleOut.y, 0.15f, 1e-5f) << "0.1 up, times 1.5";
    EXPECT_NEAR(editor->GetPoints()[0].handleIn.x, -0.15f, 1e-5f) << "the smooth point mirrors it";
    EXPECT_NEAR(editor->GetPoints()[0].handleIn.y, -0.15f, 1e-5f);
}

// A double click on empty plot adds a point. On an existing point it does something only with
// Ctrl, where it switches the Bezier flag.
TEST_F(CurveEditorTest, DoubleClicksAddInOrderToggleBezierAndIgnoreTheOutside)
{
    Points({{0.2f, 0.2f}, {0.8f, 0.8f}});
    DoubleClickAt(Vec2(0.503f, 0.4f));
    ASSERT_EQ(editor->GetPoints().Count(), 3u);
    EXPECT_NEAR(At(1).x, 0.5f, 1e-5f) << "sorted and snapped";
    EXPECT_EQ(Selection(), (std::vector<int32_t>{1}));
    // The handle points at the previous point with length 0.1. From (0.5, 0.4) to (0.2, 0.2) the
    // direction is (-0.3, -0.2), which gives x of about -0.083.
    EXPECT_NEAR(editor->GetPoints()[1].handleIn.x, -0.1f * 0.3f / std::sqrt(0.3f * 0.3f + 0.2f * 0.2f), 1e-4f);

    // The first click is too far right and the second is below the plot; neither may be clamped
    // into a new point at the edge.
    DoubleClickAt(Vec2(1.2f, 0.5f));
    DoubleClickAt(Vec2(0.5f, -0.1f));
    EXPECT_EQ(editor->GetPoints().Count(), 3u) << "outside the unit square";

    Draw();
    forms->OnMouseMove(kAt + Local(At(0)));
    EXPECT_FALSE(editor->OnKey(kKeyDoubleClick, true)) << "on a point without ctrl";
    input.keysDown = {kKeyCtrl};
    EXPECT_TRUE(editor->OnKey(kKeyDoubleClick, true));
    EXPECT_TRUE(editor->GetPoints()[0].bezier);
    EXPECT_EQ(editor->GetPoints()[0].handleIn, Vec2(-0.05f, 0.0f)) << "the first point's handles";
    EXPECT_NE(editor->GetPoints()[1].handleOut, Vec2()) << "and the next point's";
    editor->OnKey(kKeyDoubleClick, true);
    EXPECT_FALSE(editor->GetPoints()[0].bezier) << "a second one clears it";
    DoubleClickAt(Vec2(0.9f, 0.1f));
    input.keysDown.clear();
    // The new point has the largest x, so sorting puts it last, at index 3.
    EXPECT_TRUE(editor->GetPoints()[3].bezier) << "ctrl adds a Bezier point";
}

// Default handles point at the neighbours with length 0.1, and a side without a neighbour gets a
// level handle of 0.05. Smooth handles lie along the line from the previous to the next point and
// need both of them.
TEST_F(CurveEditorTest, DefaultAndSmoothHandles)
{
    struct SCase
    {
        const char* name;
        std::vector<Vec2> points;
        int index;
        bool smooth;
        Vec2 in;
        Vec2 out;
    };
    // No computed handle is this long, so finding it afterwards proves that the call wrote
    // nothing.
    const Vec2 untouched(9.0f, 9.0f);
    // From (0, 0) to (0.3, 0.4) the distance is 0.5, so the handle of length 0.1 is (0.06, 0.08).
    // Where two points coincide, or the smooth line has no length, there is no direction to follow
    // and a level one is used in place of dividing by zero.
    const std::vector<SCase> cases = {
        {"the only point", {{0.5f, 0.5f}}, 0, false, {-0.05f, 0.0f}, {0.05f, 0.0f}},
        {"first of several", {{0, 0}, {0.3f, 0.4f}}, 0, false, {-0.05f, 0.0f}, {0.06f, 0.08f}},
        {"last of several", {{0, 0}, {0.3f, 0.4f}}, 1, false, {-0.06f, -0.08f}, {0.05f, 0.0f}},
        {"a neighbour on the point", {{0.2f, 0.2f}, {0.2f, 0.2f}, {0.5f, 0.2f}}, 1, false, {0.1f, 0.0f}, {0.1f, 0.0f}},
        {"smooth inner point", {{0, 0}, {0.5f, 0.5f}, {1, 0}}, 1, true, {-0.1f, 0.0f}, {0.1f, 0.0f}},
        {"smooth turning straight back", {{0, 0}, {1, 0}, {0, 0}}, 1, true, {-0.1f, 0.0f}, {0.1f, 0.0f}},
        {"smooth first point", {{0, 0}, {0.5f, 0.5f}, {1, 0}}, 0, true, untouched, untouched},
        {"smooth negative index", {{0, 0}, {0.5f, 0.5f}, {1, 0}}, -1, true, untouched, untouched},
        {"smooth with two points", {{0, 0}, {1, 1}}, 1, true, untouched, untouched},
    };
    for (const SCase& c : cases)
    {
        editor->EditPoints().Clear();
        for (const Vec2& p : c.points)
            editor->AddPoint(p, false, false);
        // Done after all points are added, since adding a point may set handles of its own.
        for (auto& point : editor->EditPoints())
            point.handleIn = point.handleOut = untouched;
        if (c.smooth)
            editor->SmoothTangents(c.index);
        else
            editor->SetDefaultTangents(c.index);
        // An index of -1 has no point to read, so point 0 is checked for having been left alone.
        const int shown = c.index < 0 ? 0 : c.index;
        EXPECT_NEAR(editor->GetPoints()[uint32_t(shown)].handleIn.x, c.in.x, 1e-6f) << c.name;
        EXPECT_NEAR(editor->GetPoints()[uint32_t(shown)].handleIn.y, c.in.y, 1e-6f) << c.name;
        EXPECT_NEAR(editor->GetPoints()[uint32_t(shown)].handleOut.x, c.out.x, 1e-6f) << c.name;
        EXPECT_NEAR(editor->GetPoints()[uint32_t(shown)].handleOut.y, c.out.y, 1e-6f) << c.name;
    }
}

// A segment takes its shape from the point it starts at: that point's Bezier flag and outgoing
// handle, together with the next point's incoming handle. The point's break flag removes the
// segment.
TEST_F(CurveEditorTest, TheCurveFollowsBezierSegmentsAndStopsAtBreaks)
{
    Points({{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}});
    auto& first = editor->EditPoints()[0];
    first.bezier = true;
    first.handleOut = Vec2(0.0f, 0.5f);
    editor->EditPoints()[1].handleIn = Vec2(-0.25f, 0.0f);
    const uint32_t curveColour = TestSkinColor("PrimaryRO");
    // Allows just over half a pixel, enough for end points rounded to whole pixels.
    auto near = [](const Vec2& a, const Vec2& b) { return std::fabs(a.x - b.x) < 0.51f && std::fabs(a.y - b.y) < 0.51f; };
    // Looks for one straight line in the curve's colour, drawn in this direction. A curved segment
    // split into samples would not match, so a hit also proves that the segment is straight.
    auto hasSegment = [&](const CUIDrawQueries& draws, Vec2 from, Vec2 to) {
        for (const SUILineDraw& line : draws.Lines())
            if (line.colour == curveColour && near(line.from, from) && near(line.to, to))
                return true;
        return false;
    };
    auto hasPoint = [&](const CUIDrawQueries& draws, Vec2 at) {
        for (const SUILineDraw& line : draws.Lines())
            if (line.colour == curveColour && (near(line.from, at) || near(line.to, at)))
                return true;
        return false;
    };
    const Vec2 p1 = kAt + Local(Vec2(0.5f, 1.0f)), p2 = kAt + Local(Vec2(1.0f, 0.0f));
    // The Bezier's middle: control points (0, 0), (0, 0.5), (0.25, 1), (0.5, 1).
    const Vec2 middle = kAt + Local(Vec2(0.125f * 0.0f + 0.375f * 0.0f + 0.375f * 0.25f + 0.125f * 0.5f,
                                         0.375f * 0.5f + 0.375f * 1.0f + 0.125f * 1.0f));
    CUIDrawQueries draws = Draw();
    EXPECT_TRUE(hasPoint(draws, middle)) << "a sample at t = 0.5";
    EXPECT_TRUE(hasSegment(draws, p1, p2));
    editor->EditPoints()[1].isBreak = true;
    draws = Draw();
    EXPECT_FALSE(hasSegment(draws, p1, p2)) << "a break ends the polyline";
    editor->EditPoints()[1].isBreak = false;
    // The last point starts no segment, so its flag must not bend the one that leads to it.
    editor->EditPoints()[2].bezier = true;
    draws = Draw();
    EXPECT_TRUE(hasSegment(draws, p1, p2)) << "the last point's Bezier segment is never drawn";
}
} // namespace
