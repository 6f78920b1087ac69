/*
 * Builds small curves key by key and compares what they return with values worked out by hand:
 * points, lengths, sample tables, versions and handles. Keys go in first, then Evaluate takes a
 * parameter from 0 to 1 and a scale and fills the sample table that the later checks read, so
 * tests that inspect samples, segment lengths, projection or drawing evaluate first. Curves are
 * held through Ptr handles, which own them for the length of a test. The one state shared between
 * tests is the process-wide default sample count, which the test that changes it puts back.
 */
#include "core/curves/Curve2D.h"
#include "core/curves/Curve3D.h"
#include "core/curves/Curve4D.h"
#include "core/curves/CurveColor.h"
#include "core/curves/CurveDefaults.h"
#include "core/curves/CurveQuaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Absolute tolerance for points that should come out right apart from rounding. Checks that depend
// on how densely a bent or broken path is sampled pass a wider one.
constexpr float kTolerance = 1e-4f;
// Scale arguments for Evaluate. A scale of one in each component leaves node positions as they
// were entered, so results can be compared with the keys directly.
const Vec2 kUnit2(1.0f, 1.0f);
const Vec3 kUnit3(1.0f, 1.0f, 1.0f);
const Vec4 kUnit4(1.0f, 1.0f, 1.0f, 1.0f);

void ExpectNear(const Vec2& actual, const Vec2& expected, float tolerance = kTolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance = kTolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectNear(const Vec4& actual, const Vec4& expected, float tolerance = kTolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

using Curve2DHandle = Ptr<CCurve2D, PtrGuardianMultiThreadsUnsafe>;
using Curve3DHandle = Ptr<CCurve3D, PtrGuardianMultiThreadsUnsafe>;

// Builds a curve of straight segments without breaks. The -1 given for each key means it has no
// time of its own, so segment lengths come from the distances between points.
Curve2DHandle MakeCurve2D(std::initializer_list<Vec2> points, int32_t samples = 64)
{
    Curve2DHandle curve(new CCurve2D(samples));
    for (const Vec2& p : points)
        curve->AddPlainKey(p, false, -1.0f);
    return curve;
}

// Supplies a chosen default sample count. SetCurveDefaults is given its address, so an instance
// must stay alive for as long as it is installed.
class CFixedDefaults : public ICurveDefaults
{
public:
    explicit CFixedDefaults(int32_t size) : m_size(size) {}
    int32_t GetDefaultCurveSize() const override { return m_size; }

private:
    int32_t m_size;
};

struct SLine
{
    Vec3 a;
    Vec3 b;
    uint32_t colour;
    int32_t mode;
};

// Keeps the segments in the order they are drawn, so that a test can check where the polyline
// starts and ends as well as how many pieces it has.
class CRecordingDrawer : public ICurveLineDrawer
{
public:
    void DrawLine3D(const Vec3& a, const Vec3& b, uint32_t colour, int32_t mode) override
    {
        lines.push_back({a, b, colour, mode});
    }
    std::vector<SLine> lines;
};
} // namespace

TEST(CurveEvaluate, TwoNodesAndTheEnds)
{
    Curve2DHandle curve = MakeCurve2D({{0, 0}, {1, 1}});
    ExpectNear(curve->Evaluate(0.5f, kUnit2), {0.5f, 0.5f});
    // Parameters past the end are held at the last node.
    ExpectNear(curve->Evaluate(1.5f, kUnit2), {1.0f, 1.0f});
    EXPECT_EQ(curve->Evaluate(-1.0f, kUnit2), Vec2(0.0f, 0.0f));
    // NaN fails every ordered comparison, so a plain clamp could let it through; the curve has to
    // answer with its first node, as for negative input.
    EXPECT_EQ(curve->Evaluate(std::nanf(""), kUnit2), Vec2(0.0f, 0.0f));
    EXPECT_EQ(curve->GetSamples().Count(), 64u);
    EXPECT_FLOAT_EQ(curve->GetTotalLength(), std::sqrt(2.0f));
}

TEST(CurveEvaluate, TinyParameterReturnsTheFirstNodeExactly)
{
    Curve2DHandle curve = MakeCurve2D({{0.25f, 0}, {1, 1}});
    EXPECT_EQ(curve->Evaluate(1e-8f, kUnit2), Vec2(0.25f, 0.0f));
    // The cut-off lies between 1e-8 and 2e-7. Here interpolation has already begun: y is about
    // 2e-7 instead of 0, which is enough to differ from the node yet well within the tolerance.
    const Vec2 justAbove = curve->Evaluate(2e-7f, kUnit2);
    EXPECT_NE(justAbove, Vec2(0.25f, 0.0f));
    ExpectNear(justAbove, {0.25f, 0.0f});
}

TEST(CurveEvaluate, EmptyAndSingleNodeCurves)
{
    Curve2DHandle curve(new CCurve2D(16));
    EXPECT_TRUE(curve->IsEmpty());
    // With no nodes there is nothing to interpolate, and the result is the zero vector.
    EXPECT_EQ(curve->Evaluate(0.5f, kUnit2), Vec2());
    curve->AddPlainKey({3, 4}, false, -1.0f);
    EXPECT_EQ(curve->Evaluate(0.7f, kUnit2), Vec2(3, 4));
    // A lone node is returned directly for the parameter 0.7, so no sample table is built for it.
    EXPECT_TRUE(curve->GetSamples().Empty());
}

TEST(CurveEvaluate, XAsTimeMeasuresAlongX)
{
    Curve2DHandle curve = MakeCurve2D({{0, 0}, {2, 5}, {4, 0}});
    curve->SetUseXAsTime(true);
    // A quarter of the x range 0 to 4 is x = 1, halfway along the first segment, so y is half of
    // 5.
    ExpectNear(curve->Evaluate(0.25f, kUnit2), {1.0f, 2.5f});
    // Only the x steps count, 2 + 2 = 4. Measured as distance, the two slanted segments would give
    // about 10.8.
    EXPECT_FLOAT_EQ(curve->GetTotalLength(), 4.0f);
}

TEST(CurveEvaluate, BreakJumpsAndLeavesTheLastSampleOutOfTheIndex)
{
    Curve2DHandle curve(new CCurve2D(64));
    curve->AddPlainKey({0, 0}, false, -1.0f);
    // The break flag belongs to the node where the gap starts: the path stops at (1, 0) and
    // resumes at (1, 5).
    curve->AddPlainKey({1, 0}, true, -1.0f);
    curve->AddPlainKey({1, 5}, false, -1.0f);
    curve->AddPlainKey({2, 5}, false, -1.0f);
    curve->Evaluate(0.5f, kUnit2);
    const auto& nodes = curve->GetNodes();
    // The jump of 5 units counts as no length, which leaves 1 + 0 + 1 = 2 for the whole curve.
    EXPECT_FLOAT_EQ(nodes[1].segmentLength, 0.0f);
    EXPECT_FLOAT_EQ(curve->GetTotalLength(), 2.0f);
    // One of the 64 samples is kept out of the lookup index, which therefore holds 63 entries
    // while the sample table keeps its full size.
    EXPECT_EQ(curve->GetExcludedCount(), 1);
    EXPECT_EQ(curve->GetLookupIndex().Count(), 63u);
    // The table runs along y = 0, then along y = 5, with no sample between.
    for (const Vec2& sample : curve->GetSamples())
        EXPECT_TRUE(sample.y == 0.0f || sample.y == 5.0f) << sample.x << "," << sample.y;
    EXPECT_EQ(curve->GetSamples()[0], Vec2(0, 0));
    EXPECT_EQ(curve->GetSamples().Back(), Vec2(2, 5));
    // 0.9 of length 2 is distance 1.8: one unit to the break, then 0.8 along y = 5. The tolerance
    // is wider because the samples around the gap are not evenly spread over the path.
    ExpectNear(curve->Evaluate(0.9f, kUnit2), {1.8f, 5.0f}, 0.05f);
}

TEST(CurveEvaluate, BezierBetweenEqualPositionsHasNoLength)
{
    Curve2DHandle curve(new CCurve2D(8));
    // The handles would swing the segment out into a loop, but both ends share one position. The
    // segment then gets length 0 and each sample stays on that point.
    curve->AddKey({1, 1}, false, true, false, {0, 0}, {3, 3}, -1.0f);
    curve->AddKey({1, 1}, false, false, false, {-3, 3}, {0, 0}, -1.0f);
    curve->Evaluate(0.5f, kUnit2);
    EXPECT_FLOAT_EQ(curve->GetNodes()[0].segmentLength, 0.0f);
    for (const Vec2& sample : curve->GetSamples())
        EXPECT_EQ(sample, Vec2(1, 1));
}

TEST(CurveEvaluate, BezierSegmentFollowsItsHandles)
{
    Curve2DHandle curve(new CCurve2D(64));
    // Handles are offsets from their node, the first for the incoming side and the second for the
    // outgoing side. The control points are therefore (0, 0), (0, 1), (1, 1) and (1, 0), and the
    // middle height is 3/8 + 3/8 = 0.75.
    curve->AddKey({0, 0}, false, true, false, {0, 0}, {0, 1}, -1.0f);
    curve->AddKey({1, 0}, false, false, false, {0, 1}, {0, 0}, -1.0f);
    const Vec2 middle = curve->Evaluate(0.5f, kUnit2);
    // The symmetric arch peaks at 0.75 halfway along.
    ExpectNear(middle, {0.5f, 0.75f}, 0.02f);
    // The arch must be longer than the straight line of length 1 between its ends.
    EXPECT_GT(curve->GetTotalLength(), 1.0f);
}

TEST(CurveEvaluate, NodeTimesPlaceTheNodes)
{
    // 61 samples make 60 equal steps, so one third of the curve falls on a sample and the middle
    // node can be checked with the tight tolerance.
    Curve2DHandle curve(new CCurve2D(61));
    curve->AddPlainKey({0, 0}, false, 0.0f);
    curve->AddPlainKey({10, 0}, false, 1.0f);
    curve->AddPlainKey({11, 0}, false, 3.0f);
    ExpectNear(curve->Evaluate(1.0f / 3.0f, kUnit2), {10.0f, 0.0f});
    // Given times replace distances: the total is the last time, 3, although the nodes span 11
    // units. The middle node has time 1 and so sits at 1/3.
    EXPECT_FLOAT_EQ(curve->GetTotalLength(), 3.0f);
}

TEST(CurveEvaluate, NewScaleRebuildsButKeepsTheFirstLengths)
{
    Curve2DHandle curve = MakeCurve2D({{0, 0}, {1, 0}, {1, 3}});
    curve->Evaluate(0.5f, kUnit2);
    const float first = curve->GetTotalLength();
    EXPECT_FLOAT_EQ(first, 4.0f);
    const int32_t version = curve->GetVersion();
    // Doubling the scale would double the measured path to 8, yet the length stays at the 4 found
    // by the first build. The version stays too, because it counts edits to the nodes and not
    // rebuilds.
    curve->Evaluate(0.5f, Vec2(2.0f, 2.0f));
    EXPECT_EQ(curve->GetScale(), Vec2(2.0f, 2.0f));
    EXPECT_EQ(curve->GetVersion(), version);
    EXPECT_FLOAT_EQ(curve->GetTotalLength(), first);
}

TEST(CurveEvaluate, QuaternionsTakeTheShorterArc)
{
    // Rotations are stored as x, y, z, w here, so (0, 0, 0, 1) is the identity.
    Ptr<CCurveQuaternion, PtrGuardianMultiThreadsUnsafe> curve(new CCurveQuaternion(33));
    const float half = std::sqrt(0.5f);
    curve->AddPlainKey({0, 0, 0, 1}, false, 0.0f);
    // -(90 degrees about z): the same rotation, stored on the far hemisphere.
    curve->AddPlainKey({0, 0, -half, -half}, false, 1.0f);
    // The dot product of the two keys is negative, so one must change sign before blending;
    // otherwise the path would take the 270 degree way round. Halfway along the short way is 45
    // degrees about z, whose half angle is 0.3926991 radians.
    const Vec4 middle = curve->Evaluate(0.5f, kUnit4);
    const float s = std::sin(0.3926991f);
    const float c = std::cos(0.3926991f);
    ExpectNear(middle, {0, 0, s, c});

    // Nearly equal rotations blend linearly.
    ExpectNear(CalculateQuaternion::Between({0, 0, 0, 1}, {0, 0, 0.01f, 0.99995f}, 0.5f),
               {0, 0, 0.005f, 0.999975f}, 1e-6f);
}

TEST(CurveEdit, MakeSmooth)
{
    Curve3DHandle two(new CCurve3D(16));
    two->AddPlainKey({0, 0, 0}, false, -1.0f);
    two->AddPlainKey({1, 0, 0}, false, -1.0f);
    const int32_t version = two->GetVersion();
    // Two nodes are too few to smooth: the call leaves the nodes alone and does not raise the
    // version.
    two->MakeSmooth(1.0f, false);
    EXPECT_EQ(two->GetVersion(), version);
    EXPECT_FALSE(two->GetNodes()[0].bezier);

    Curve3DHandle open(new CCurve3D(16));
    // The break flag is set on purpose, to show that smoothing clears it.
    open->AddPlainKey({0, 0, 0}, true, -1.0f);
    open->AddPlainKey({2, 0, 0}, false, -1.0f);
    open->AddPlainKey({4, 2, 0}, false, -1.0f);
    open->MakeSmooth(1.0f, false);
    const auto& nodes = open->GetNodes();
    for (const auto& node : nodes)
    {
        EXPECT_TRUE(node.bezier);
        EXPECT_FALSE(node.isBreak);
    }
    // The outer handles of an open curve's end nodes have no neighbour to lead to and stay zero.
    EXPECT_EQ(nodes[0].handle[0], Vec3());
    // The value equals half the first segment minus a quarter of the second: (1, 0) - (0.5, 0.5) =
    // (0.5, -0.5).
    ExpectNear(nodes[0].handle[1], {0.5f, -0.5f, 0});
    // An inner node follows the line between its neighbours: a fifth of (4, 2) is (0.8, 0.4), and
    // the incoming handle is its exact opposite, which keeps the tangent continuous.
    ExpectNear(nodes[1].handle[1], {0.8f, 0.4f, 0});
    ExpectNear(nodes[1].handle[0], {-0.8f, -0.4f, 0});
    EXPECT_EQ(nodes[2].handle[1], Vec3());
    ExpectNear(nodes[2].handle[0], {-0.5f, -1.0f, 0});

    Curve3DHandle closed(new CCurve3D(16));
    closed->AddPlainKey({0, 0, 0}, false, -1.0f);
    closed->AddPlainKey({2, 0, 0}, false, -1.0f);
    closed->AddPlainKey({0, 0, 0}, false, -1.0f);
    closed->MakeSmooth(1.0f, true);
    // Node 0 takes node 1 (n - 2) as its previous node.
    ExpectNear(closed->GetNodes()[0].handle[1], {0.0f, 0, 0});
    // Node 1 has the origin on both sides, so the difference between its neighbours is zero as
    // well.
    ExpectNear(closed->GetNodes()[1].handle[1], {0.0f, 0, 0});
}

TEST(CurveEdit, SetPlainKeyIgnoresIndicesOutside)
{
    Curve3DHandle curve(new CCurve3D(16));
    curve->AddKey({0, 0, 0}, false, true, true, {1, 1, 1}, {2, 2, 2}, 4.0f);
    const int32_t version = curve->GetVersion();
    // Index 1 equals the node count and is already outside. Refused calls must leave the version
    // alone, since a change would mark the curve for a needless rebuild.
    curve->SetPlainKey(1, {5, 5, 5}, false, -1.0f);
    curve->SetPlainKey(-1, {5, 5, 5}, false, -1.0f);
    EXPECT_EQ(curve->GetVersion(), version);
    // The key starts out as a curved one with handles, so this shows that setting a plain key
    // wipes what was there and raises the version by exactly one.
    curve->SetPlainKey(0, {5, 5, 5}, true, 2.0f);
    EXPECT_EQ(curve->GetVersion(), version + 1);
    const auto& node = curve->GetNodes()[0];
    EXPECT_EQ(node.position, Vec3(5, 5, 5));
    EXPECT_FALSE(node.bezier);
    EXPECT_TRUE(node.isBreak);
    EXPECT_EQ(node.handle[1], Vec3());
    EXPECT_FLOAT_EQ(node.station, 2.0f);
}

TEST(CurveDefaults, SampleCountComesFromTheSettingAndIsAtLeastTwo)
{
    EXPECT_EQ(CCurve2D().GetSampleCount(), 64u);
    CFixedDefaults one(1);
    const ICurveDefaults* previous = SetCurveDefaults(&one);
    Curve2DHandle curve(new CCurve2D());
    // The setting of 1 is raised to 2, because an interpolated table needs both a start and an end
    // sample.
    EXPECT_EQ(curve->GetSampleCount(), 2u);
    curve->AddPlainKey({0, 0}, false, -1.0f);
    curve->AddPlainKey({1, 2}, false, -1.0f);
    ExpectNear(curve->Evaluate(0.5f, kUnit2), {0.5f, 1.0f});
    CFixedDefaults large(128);
    SetCurveDefaults(&large);
    EXPECT_EQ(CCurve3D().GetSampleCount(), 128u);
    // A count given to the constructor wins over the setting, but the minimum of 2 still applies
    // to it.
    EXPECT_EQ(CCurve3D(40).GetSampleCount(), 40u);
    EXPECT_EQ(CCurve3D(0).GetSampleCount(), 2u);
    // The earlier defaults must return before the local objects go out of scope, or later curves
    // would read a dangling pointer. The checks above are the non-fatal kind, so a failure does
    // not skip this line.
    SetCurveDefaults(previous);
}

TEST(CurveKinds, Curve2DValueRange)
{
    Curve2DHandle curve = MakeCurve2D({{0, 0.5f}});
    curve->SetValueRange(-1.0f, 3.0f);
    // The stored 0.5 is mapped into the range as -1 + 0.5 * (3 - (-1)) = 1. EvaluateSampled leaves
    // the mapping out and returns the stored value.
    EXPECT_FLOAT_EQ(curve->Evaluate(0.5f, kUnit2).y, 1.0f);
    EXPECT_FLOAT_EQ(curve->EvaluateSampled(0.5f).y, 0.5f);
}

TEST(CurveKinds, StraightPathOrientationIsTheIdentity)
{
    Curve3DHandle curve(new CCurve3D(32));
    curve->AddPlainKey({0, 0, 0}, false, -1.0f);
    curve->AddPlainKey({0, 10, 0}, false, -1.0f);
    // With z as up, a path along +y needs no turn, so +y is the forward direction of the unrotated
    // frame.
    const Quaternion q = curve->GetTangentOrientation(0.5f, {0, 0, 1});
    EXPECT_NEAR(q.w, 1.0f, 1e-6f);
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);
    EXPECT_NEAR(q.y, 0.0f, 1e-6f);
    EXPECT_NEAR(q.z, 0.0f, 1e-6f);

    Curve3DHandle alongX(new CCurve3D(32));
    alongX->AddPlainKey({0, 0, 0}, false, -1.0f);
    alongX->AddPlainKey({10, 0, 0}, false, -1.0f);
    const Quaternion turn = alongX->GetTangentOrientation(0.5f, {0, 0, 1});
    EXPECT_NEAR(turn.LengthSq(), 1.0f, 1e-5f);
    // Turning from +y to +x is 90 degrees about z, so |w| and |z| are both sqrt(0.5). Absolute
    // values are compared because a quaternion and its negative are the same rotation.
    EXPECT_NEAR(std::fabs(turn.w), std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(std::fabs(turn.z), std::sqrt(0.5f), 1e-5f);
}

TEST(CurveKinds, ProjectPoint)
{
    Curve3DHandle curve(new CCurve3D(11));
    curve->AddPlainKey({0, 0, 0}, false, -1.0f);
    curve->AddPlainKey({0, 10, 0}, false, -1.0f);
    EXPECT_EQ(curve->ProjectPoint({3, 5, 0}), 0.0f) << "never built";
    curve->Evaluate(0.0f, kUnit3);
    // Projection works on the sample table and does not build it, so the curve is evaluated first.
    curve->Evaluate(0.5f, kUnit3);
    EXPECT_FLOAT_EQ(curve->ProjectPoint({3, 0, 0}), 0.0f);
    EXPECT_FLOAT_EQ(curve->ProjectPoint({0, 20, 4}), 1.0f);
    // Samples lie 1 unit apart, so y = 2.5 falls between two of them. The result 2.5 / 10 shows
    // that the point is projected onto the piece between samples and not snapped to the nearest
    // one.
    EXPECT_NEAR(curve->ProjectPoint({2, 2.5f, 0}), 0.25f, 1e-5f);
}

TEST(CurveKinds, FindPointAtDistance)
{
    Curve3DHandle curve(new CCurve3D(64));
    Vec3 point(7, 7, 7);
    // An empty curve reports -1 and leaves the output point untouched, so callers must test the
    // result before using the point.
    EXPECT_EQ(curve->FindPointAtDistance(0.0f, 1.0f, point), -1.0f);
    EXPECT_EQ(point, Vec3(7, 7, 7));
    curve->AddPlainKey({0, 0, 0}, false, -1.0f);
    // A single node is both start and end: the result is 1, and the point is filled in even though
    // the asked distance cannot be covered.
    EXPECT_EQ(curve->FindPointAtDistance(0.3f, 1.0f, point), 1.0f);
    EXPECT_EQ(point, Vec3(0, 0, 0));
    curve->AddPlainKey({10, 0, 0}, false, -1.0f);
    // The first argument is the starting parameter, the second the distance from there. 2 units
    // along a path of 10 give parameter 0.2.
    const float t = curve->FindPointAtDistance(0.0f, 2.0f, point);
    ExpectNear(point, {2, 0, 0});
    EXPECT_NEAR(t, 0.2f, 1e-4f);
    // From the middle only 5 units remain, so a distance of 20 stops at the end node.
    EXPECT_EQ(curve->FindPointAtDistance(0.5f, 20.0f, point), 1.0f);
    EXPECT_EQ(point, Vec3(10, 0, 0));
}

TEST(CurveKinds, NodeBoundsAndDrawing)
{
    Curve3DHandle curve(new CCurve3D(4));
    EXPECT_EQ(curve->GetNodeBounds(), AABB::Empty());
    curve->AddPlainKey({1, -2, 3}, false, -1.0f);
    curve->AddPlainKey({-1, 5, 0}, false, -1.0f);
    // The bounds come from the nodes themselves and are right before the curve has been evaluated.
    EXPECT_EQ(curve->GetNodeBounds(), AABB({-1, -2, 0}, {1, 5, 3}));

    CRecordingDrawer drawer;
    curve->Draw(drawer, {0, 0, 1}, 0xFF00FF00u);
    EXPECT_TRUE(drawer.lines.empty()) << "a curve never built draws nothing";
    curve->Evaluate(0.5f, kUnit3);
    curve->Draw(drawer, {0, 0, 1}, 0xFF00FF00u);
    // Four samples give three lines. A wrong count must stop the test here, because the next
    // checks index into the list.
    ASSERT_EQ(drawer.lines.size(), 3u);
    // The offset (0, 0, 1) is added to each end point: the first node (1, -2, 3) is drawn at (1,
    // -2, 4).
    EXPECT_EQ(drawer.lines[0].a, Vec3(1, -2, 4));
    EXPECT_EQ(drawer.lines[2].b, Vec3(-1, 5, 1));
    EXPECT_EQ(drawer.lines[1].mode, 29);
    EXPECT_EQ(drawer.lines[1].colour, 0xFF00FF00u);
}

TEST(CurveKinds, ColorCurve)
{
    Ptr<CCurveColor, PtrGuardianMultiThreadsUnsafe> curve(new CCurveColor(16));
    EXPECT_STREQ(curve->GetClassName(), "CCurveColor");
    EXPECT_TRUE(curve->IsEmpty());
    EXPECT_TRUE(curve->GetColorCurve()->GetUseXAsTime());
    EXPECT_TRUE(curve->GetAlphaCurve()->GetUseXAsTime());
    // In both parts x is the time. The colour curve carries its three channels in y, z and w, the
    // alpha curve its value in y, and GetColor joins them without the times. With one key in each
    // part the result is the same for each t.
    curve->GetColorCurve()->AddKey({0, 1, 0.5f, 0.25f}, false, false, false, {}, {}, -1.0f);
    curve->GetAlphaCurve()->AddPlainKey({0, 0.75f}, false, -1.0f);
    EXPECT_FALSE(curve->IsEmpty());
    for (float t : {0.0f, 0.4f, 1.0f})
        EXPECT_EQ(curve->GetColor(t), Vec4(1, 0.5f, 0.25f, 0.75f));
    curve->ClearNodes();
    EXPECT_TRUE(curve->IsEmpty());
}
