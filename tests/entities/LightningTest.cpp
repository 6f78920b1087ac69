// The lightning entity: its template, the bolts' simulation and their
// drawing into the shared buffer and the frame's render list.
#include "EffectRig.h"

#include "core/CrtRandom.h"
#include "core/curves/CurvesManager.h"
#include "filesystem/CurveXML.h"
#include "entities/EntityLightning.h"
#include "script/ScriptObject.h"
#include "script/ScriptSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
using SVertex = CEntityLightning::CLightning::SVertex;

// Leaves Create to the caller, because the point and bolt counts come from the settings in force
// when Create runs. Tests therefore change lengths, radii or bolt numbers first and build
// afterwards.
CEntityLightning* MakeLightning(CEffectRig& rig, const Vec3& start, const Vec3& end)
{
    CEntityLightning* l = CEntityLightning::CreateLightning(*rig.world, rig.context);
    l->SetStartPosition(start.x, start.y, start.z);
    l->SetEndPosition(end.x, end.y, end.z);
    return l;
}

} // namespace

// Arm size and segment width get nonzero values before the template is applied, so a key that is
// read (0.25) and a key that is missing (0) can both be told apart from a field that was simply
// left untouched.
TEST(LightningTemplate, KeysResetFieldsAndColourKeysStay)
{
    CScriptSystem scripts;
    ASSERT_TRUE(scripts.Start());
    CEffectRig rig;
    CEntityLightning* l = CEntityLightning::CreateLightning(*rig.world, rig.context);
    l->SetArmSize(3.0f);
    l->SetSegmentWidth(2.0f);
    // The "::T <-" form creates a slot in the script's root table, which is where the GetRootTable
    // lookup finds it. Several values have a deliberately wrong type: lightningsNumber is text,
    // visibleTime a plain number and renderBlended an int.
    ASSERT_TRUE(scripts.RunString("::T <- { texture = \"textures/fx/bolt.tga\", lightningsNumber = \"3\","
                                  " segmentWidth = 0.25, startMoveSpeed = { X = 1.5, Y = 2.5 },"
                                  " visibleTime = 7, renderBlended = 1, BeamTexture = true,"
                                  " segmentFxGap = -4 }"));
    l->SetTemplate(CScriptObject::GetRootTable().GetValue("T"));
    EXPECT_EQ(rig.textures.asked.back(), "bolt.tga") << "only the file name is asked for";
    EXPECT_EQ(l->GetLightningsNumber(), 0) << "a text where an int belongs reads as missing";
    EXPECT_FLOAT_EQ(l->GetSegmentWidth(), 0.25f);
    EXPECT_FLOAT_EQ(l->GetArmSize(), 0.0f) << "a missing key resets its field";
    EXPECT_FLOAT_EQ(l->GetStartMoveSpeed().min, 1.5f);
    EXPECT_FLOAT_EQ(l->GetStartMoveSpeed().max, 2.5f);
    EXPECT_FLOAT_EQ(l->GetVisibleTime().max, 0.0f) << "a number where a range belongs reads as missing";
    EXPECT_FALSE(l->GetRenderBlended()) << "an int where a bool belongs reads as missing";
    EXPECT_EQ(l->GetSegmentFxGap(), 0) << "gaps below 0 are stored as 0";
    EXPECT_EQ(l->GetColourTime(0), 0.0f);
    EXPECT_EQ(l->GetColourTime(1), 0.0f) << "missing colour keys leave the layers alone";
    Remove(rig, *l);
}

// Each present layer gets a slice of the texture's V axis. The pair is a start and a size, not a
// start and an end: with all three layers, 0 + 0.2 = 0.2, 0.2 + 0.4 = 0.6 and 0.6 + 0.4 = 1, so
// the slices follow one another and fill the texture.
TEST(LightningTemplate, LayerRangesForEveryCombination)
{
    CScriptSystem scripts;
    ASSERT_TRUE(scripts.Start());
    CEffectRig rig;
    struct SCase
    {
        // The flags decide which textures the script table declares. They stand in the same order
        // as the rows of v: background, beam, arms.
        bool background, beam, arms;
        float v[3][2];
    };
    // An absent layer keeps the range it had (the defaults here).
    const SCase cases[] = {
        {true, true, true, {{0.0f, 0.2f}, {0.2f, 0.4f}, {0.6f, 0.4f}}},
        {false, true, false, {{0.0f, 0.2f}, {0.0f, 1.0f}, {0.6f, 0.4f}}},
        {true, false, false, {{0.0f, 1.0f}, {0.2f, 0.4f}, {0.6f, 0.4f}}},
        {false, false, true, {{0.0f, 0.2f}, {0.2f, 0.4f}, {0.0f, 1.0f}}},
        {true, true, false, {{0.0f, 1.0f / 3.0f}, {1.0f / 3.0f, 2.0f / 3.0f}, {0.6f, 0.4f}}},
        {true, false, true, {{0.0f, 1.0f / 3.0f}, {0.2f, 0.4f}, {1.0f / 3.0f, 2.0f / 3.0f}}},
        {false, true, true, {{0.0f, 0.2f}, {0.0f, 0.5f}, {0.5f, 0.5f}}},
    };
    // Every case needs a fresh entity. An absent layer keeps its earlier range, so a reused
    // lightning would carry the slices of the previous case into the next one.
    for (const SCase& c : cases)
    {
        CEntityLightning* l = CEntityLightning::CreateLightning(*rig.world, rig.context);
        char text[160];
        std::snprintf(text, sizeof(text), "::T <- { BackgroundTexture = %s, BeamTexture = %s, ArmsTexture = %s }",
                      c.background ? "true" : "false", c.beam ? "true" : "false", c.arms ? "true" : "false");
        ASSERT_TRUE(scripts.RunString(text));
        l->SetTemplate(CScriptObject::GetRootTable().GetValue("T"));
        for (uint32_t layer = 0; layer < 3; ++layer)
        {
            EXPECT_NEAR(l->GetLayerV(layer).min, c.v[layer][0], 1e-6f) << text << " layer " << layer;
            EXPECT_NEAR(l->GetLayerV(layer).max, c.v[layer][1], 1e-6f) << text << " layer " << layer;
        }
        Remove(rig, *l);
    }
}

// A layer's colour needs both a curve and a cycle time. The beam has both, the arms have a curve
// without a time, and the background has neither, so the last two fall back to white.
TEST(LightningTemplate, LayerColoursFromTheirCurvesAtTheAge)
{
    CScriptSystem scripts;
    ASSERT_TRUE(scripts.Start());
    CCurveXML xml;
    CCurvesManager curves(&xml);
    CEffectRig rig(&curves);
    CEntityLightning* l = MakeLightning(rig, Vec3(), Vec3(4, 0, 0));
    // Colour from 0 to 1 over the cycle, alpha 0.5; the arms' time is 0.
    ASSERT_TRUE(scripts.RunString(
        "::T <- { BeamColorCurve = \"<curve_color><curve id='alpha' use_x_as_time='1'><node position='(0,0.5)'/>"
        "<node position='(1,0.5)'/></curve><curve id='color' use_x_as_time='1'><node position='(0,0,0,0)'/>"
        "<node position='(1,1,1,1)'/></curve></curve_color>\", BeamColorTime = 3.0,"
        " ArmsColorCurve = \"<curve_color><curve id='alpha' use_x_as_time='1'><node position='(0,0.5)'/></curve>"
        "<curve id='color' use_x_as_time='1'><node position='(0,0.2,0.2,0.2)'/></curve></curve_color>\" }"));
    l->SetTemplate(CScriptObject::GetRootTable().GetValue("T"));
    // Runs after the template has handed over its curve texts and before the job samples them,
    // since the expected colours depend on up-to-date curves.
    curves.UpdateDirtyCurves();
    EXPECT_EQ(l->GetColourTime(CEntityLightning::LAYER_BEAM), 3.0f);
    l->Create();
    l->SetActive(true);
    // 7.5 is two and a half cycles of 3, so the check covers the wrap as well as the scaling: the
    // rest of 1.5 divided by 3 gives 0.5.
    rig.Step(7.5f);
    l->PostTickJob();
    ASSERT_EQ(l->GetAge(), 7.5f);
    const Vec4 beam = l->GetLayerColour(CEntityLightning::LAYER_BEAM);
    // The colour channels go through the power 2.2, so 0.5 becomes about 0.218. Alpha is left as
    // the curve gives it, which is why w is still 0.5 below.
    EXPECT_NEAR(beam.x, std::pow(0.5f, 2.2f), 0.01f) << "the curve at 7.5 mod 3 / 3 = 0.5, made linear";
    EXPECT_NEAR(beam.w, 0.5f, 1e-4f);
    EXPECT_EQ(l->GetLayerColour(CEntityLightning::LAYER_ARMS), Vec4(1, 1, 1, 1)) << "no colour time: white";
    EXPECT_EQ(l->GetLayerColour(CEntityLightning::LAYER_BACKGROUND), Vec4(1, 1, 1, 1)) << "no curve: white";
    Remove(rig, *l);
}

// The number of points is the path length over the segment length, cut to a whole number, plus
// one. The float rounding is part of the expected result, so rearranging the arithmetic can change
// a bolt's point count.
TEST(LightningBolt, PointCountInSinglePrecision)
{
    CEffectRig rig;
    struct SCase
    {
        float endX, segmentLength;
        uint32_t points;
    };
    // The length L is one and a half times the distance here: 8 gives 12, so 12 segments and 13
    // points. For 10 the quotient lands just under 15 and is cut to 14 segments, hence 15 points.
    // The almost zero path is the one case that goes below three.
    const SCase cases[] = {
        {8.0f, 1.0f, 13},            // L = 12
        {10.0f, 1.0f, 15},           // L = 15: 1 / (1 / 15) is just below 15
        {10.0f, 10.0f, 3},           // c = 0.667
        {0.0003f, 1.0f, 2},          // L = 0.00045
        {10.0f, 0.0f, 3},            // no segment length: the fewest
        {10.0f, -2.0f, 3},
        {10.0f, 30.0f, 3},           // at least three
    };
    for (const SCase& c : cases)
    {
        // The segment length has to be set between making the lightning and Create, which lays out
        // the points.
        CEntityLightning* l = MakeLightning(rig, Vec3(), Vec3(c.endX, 0.0f, 0.0f));
        l->SetSegmentLength(c.segmentLength);
        l->Create();
        ASSERT_EQ(l->GetBoltCount(), 1u);
        EXPECT_EQ(l->GetBolt(0).GetPointCount(), c.points) << c.endX << " / " << c.segmentLength;
        EXPECT_TRUE(l->GetBolt(0).IsHidden()) << "hidden until the first update";
        Remove(rig, *l);
    }
}

// A second Create on the same entity rebuilds the bolts from the current number, so a lightning
// that had none can get two without being made again.
TEST(LightningBolt, BoltCountBelowZeroBuildsNone)
{
    CEffectRig rig;
    CEntityLightning* l = MakeLightning(rig, Vec3(), Vec3(4, 0, 0));
    l->SetLightningsNumber(-3);
    l->Create();
    EXPECT_EQ(l->GetBoltCount(), 0u);
    l->SetLightningsNumber(2);
    l->Create();
    EXPECT_EQ(l->GetBoltCount(), 2u);
    Remove(rig, *l);
}

// A point moves in a straight line from moveStart to target by timer / moveTime. The timer gains
// twice the frame time per call, so a moveTime of 0.1 is used up after 0.05 seconds of frames.
TEST(LightningBolt, RunningCycleAdvancesTwoStepsACall)
{
    CEffectRig rig;
    CEntityLightning::SeedRandom(7);
    CEntityLightning* l = MakeLightning(rig, Vec3(), Vec3(8, 0, 0));
    l->Create();
    auto& bolt = l->GetBolt(0);
    auto& p = bolt.GetPoint(3);
    p.moveStart = Vec3(0, 0, 0);
    p.target = Vec3(1, 0, 0);
    p.moveTime = 0.1f;
    // Far beyond the timer values reached here, so no new cycle starts and replaces the hand-set
    // start and target.
    p.cycleEnd = 1.0f;
    p.timer = 0.0f;
    bolt.UpdatePoint(0, 0.0f);
    bolt.UpdatePoint(bolt.GetPointCount() - 1, 0.0f);
    bolt.UpdatePoint(3, 0.025f);
    EXPECT_FLOAT_EQ(p.timer, 0.05f) << "two steps of dt";
    EXPECT_NEAR(p.current.x, 0.5f, 1e-5f) << "half way after 0.025 s";
    // The timer reaches 0.1, equal to moveTime, so the ratio is 1 and the point sits exactly on
    // its target.
    bolt.UpdatePoint(3, 0.025f);
    EXPECT_EQ(p.current, p.target) << "the target after 0.05 s of frame time";
    Remove(rig, *l);
}

// Both outcomes are seen through moveStart. A jump starts the new cycle at its own target, leaving
// no distance to travel, while a move starts from the previous cycle's target so the path stays
// continuous.
TEST(LightningBolt, JumpChanceZeroMovesAndOneJumps)
{
    CEffectRig rig;
    for (float chance : {0.0f, 1.0f})
    {
        // The same seed for both chances gives each run the same start of the random sequence.
        CEntityLightning::SeedRandom(11);
        CEntityLightning* l = MakeLightning(rig, Vec3(), Vec3(8, 0, 0));
        l->SetStartRadius(0.5f);
        l->SetStartJumpChance(chance);
        l->SetStartMoveSpeed(1.0f, 1.0f);
        l->Create();
        auto& p = l->GetBolt(0).GetPoint(0);
        for (int cycle = 0; cycle < 5; ++cycle)
        {
            // Taken before the update, because starting the new cycle overwrites the target.
            const Vec3 previousTarget = p.target;
            p.timer = p.cycleEnd;   // a new cycle at the next call
            l->GetBolt(0).UpdatePoint(0, 0.0f);
            if (chance == 1.0f)
                EXPECT_EQ(p.moveStart, p.target) << "jumps";
            else
                EXPECT_EQ(p.moveStart, previousTarget) << "moves from where it was going";
            EXPECT_NEAR((p.target - Vec3()).Length(), 0.5f, 1e-5f);
        }
        Remove(rig, *l);
    }
}

// The first part shows that a hidden time of zero causes no hidden frame, although twelve steps of
// 0.25 pass the end of the one second visible phase more than once. The second part checks a cycle
// with a real hidden phase.
TEST(LightningBolt, VisibleAndHiddenCycle)
{
    CEffectRig rig;
    CEntityLightning::SeedRandom(3);
    CEntityLightning* l = MakeLightning(rig, Vec3(), Vec3(4, 0, 0));
    l->SetVisibleTime(1.0f, 1.0f);
    l->SetHiddenTime(0.0f, 0.0f);
    l->Create();
    auto& bolt = l->GetBolt(0);
    EXPECT_TRUE(bolt.IsHidden());
    for (int frame = 0; frame < 12; ++frame)
    {
        bolt.Update(0.25f);
        EXPECT_FALSE(bolt.IsHidden()) << "frame " << frame;
    }
    l->SetHiddenTime(0.5f, 0.5f);
    l->Create();
    auto& again = l->GetBolt(0);
    bool hidden[8];
    for (bool& h : hidden)
    {
        again.Update(0.25f);
        h = again.IsHidden();
    }
    // Frame 0 shows the new bolt, frames 1 to 3 bring the visible time to 0.75, and frame 4
    // reaches 1.0 and hides it. Frame 5 is 0.25 into the hidden phase and frame 6 reaches 0.5, so
    // the bolt is back.
    const bool expected[8] = {false, false, false, false, true, true, false, false};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(hidden[i], expected[i]) << "frame " << i;
    Remove(rig, *l);
}

// One long frame can owe several arms: 0.35 holds three whole delays of 0.1. The remaining 0.05 is
// thrown away and not carried over, so the timer reads exactly zero afterwards.
TEST(LightningBolt, ArmTimerDropsItsRemainder)
{
    CEffectRig rig;
    CEntityLightning* l = MakeLightning(rig, Vec3(), Vec3(4, 0, 0));
    l->SetArmTimeBetween(0.1f, 0.1f);
    l->Create();
    auto& bolt = l->GetBolt(0);
    bolt.Update(0.0f);
    EXPECT_EQ(bolt.GetPendingArms(), 0) << "the first decision only draws a delay";
    EXPECT_FLOAT_EQ(bolt.GetNextArmDelay(), 0.1f);
    bolt.Update(0.35f);
    EXPECT_EQ(bolt.GetPendingArms(), 3);
    EXPECT_EQ(bolt.GetArmTimer(), 0.0f);
    // Even a frame of ten delays adds nothing now, while the three arms already pending stay.
    l->SetArmSize(0.0f);
    bolt.Update(1.0f);
    EXPECT_EQ(bolt.GetPendingArms(), 3) << "no arms without an arm size";
    Remove(rig, *l);
}

// A trace walks along the bolt segment by segment. The first segment hit becomes the last one
// drawn, the hit fraction tells how much of it remains, and the end FX moves to that spot.
TEST(LightningBolt, TracesStopTheBoltAndMoveTheFx)
{
    CEffectRig rig;
    CEntityLightning* l = MakeLightning(rig, Vec3(), Vec3(8, 0, 0));
    // Without movement the points have the same world positions in each update, so a hit placed at
    // a point's position after one update still matches the ray cast in the next.
    l->SetSegmentMaxMoveDist(0.0f);
    l->SetEndPosTrace(true, true);
    l->Create();
    auto& bolt = l->GetBolt(0);
    bolt.Update(0.0f);   // world points
    ASSERT_EQ(bolt.GetPointCount(), 13u);
    // The hit is tied to the ray's starting point. Put at point 4 it answers the ray from 4 to 5,
    // so the last drawn point becomes 5 with a fraction of 0.3.
    rig.rays.hits.push_back({bolt.GetPoint(4).world, 0.3f, Vec3(0, 1, 0)});
    bolt.Update(0.0f);
    EXPECT_EQ(bolt.GetLastDrawnPoint(), 5);
    EXPECT_FLOAT_EQ(bolt.GetLastFraction(), 0.3f);
    const Vec3 expected = bolt.GetPoint(4).world + (bolt.GetPoint(5).world - bolt.GetPoint(4).world) * 0.3f;
    EXPECT_NEAR((bolt.GetEndFxPosition() - expected).Length(), 0.0f, 1e-4f);

    // From the middle (point 6) the end trace never reaches segment 4.
    l->SetEndPosTrace(true, false);
    // Emptied so that the front entry is the first ray of the next update. The hit at point 4
    // stays registered, yet the whole bolt is drawn up to point 12 because the trace starts beyond
    // it.
    rig.rays.cast.clear();
    bolt.Update(0.0f);
    EXPECT_EQ(bolt.GetLastDrawnPoint(), 12);
    ASSERT_FALSE(rig.rays.cast.empty());
    EXPECT_EQ(rig.rays.cast.front().first, bolt.GetPoint(6).world);
    Remove(rig, *l);
}

// The base path is a cubic curve whose inner handles come from the normals. The start trace is
// different from the end trace in that it moves the start FX without shortening the bolt.
TEST(LightningBolt, BezierBasePathAndTheStartTrace)
{
    CEffectRig rig;
    CEntityLightning* l = MakeLightning(rig, Vec3(), Vec3(4, 0, 0));
    l->SetStartNormal(1, 0, 0);
    l->SetEndNormal(1, 2, 0);
    l->SetSegmentMaxMoveDist(0.0f);
    l->SetStartPosTrace(true);
    l->Create();
    auto& bolt = l->GetBolt(0);
    // Handles start + start normal and end + end normal.
    const Vec3 mid = bolt.GetBasePoint(0.5f);
    // At 0.5 the cubic weights are 0.125, 0.375, 0.375 and 0.125. The start is the origin and adds
    // nothing, so x is 0.375 + 1.875 + 0.5 = 2.75 and y is 0.75.
    EXPECT_NEAR(mid.x, 0.375f * 1.0f + 0.375f * 5.0f + 0.125f * 4.0f, 1e-5f);
    EXPECT_NEAR(mid.y, 0.375f * 2.0f, 1e-5f);
    EXPECT_EQ(bolt.GetBasePoint(0.0f), Vec3());
    EXPECT_EQ(bolt.GetBasePoint(1.0f), Vec3(4, 0, 0));

    bolt.Update(0.0f);
    const uint32_t n = bolt.GetPointCount();
    // The cap at n - 2 keeps middle + 1 a valid index, since the first ray starts there. With
    // three points the middle is 1 and the ray starts at point 2, the last.
    const uint32_t middle = std::min(n - 2, n / 2);
    // The start trace runs from the middle back to the start; a hit on
    // segment 2 (from point 3 toward point 2) moves the start FX there.
    rig.rays.hits.push_back({bolt.GetPoint(3).world, 0.5f, Vec3(0, 0, 1)});
    rig.rays.cast.clear();
    bolt.Update(0.0f);
    ASSERT_FALSE(rig.rays.cast.empty());
    EXPECT_EQ(rig.rays.cast.front().first, bolt.GetPoint(middle + 1).world);
    const Vec3 expected = (bolt.GetPoint(3).world + bolt.GetPoint(2).world) * 0.5f;
    EXPECT_NEAR((bolt.GetStartFxPosition() - expected).Length(), 0.0f, 1e-4f);
    EXPECT_EQ(bolt.GetLastDrawnPoint(), int32_t(n - 1)) << "the start trace leaves the drawn range whole";
    Remove(rig, *l);
}

// With a gap of 2 an FX sits on every third point: 3, 6 and 9. The next place would be point 12,
// the end itself, and the count (13 - 2) / 3 = 3 leaves it out.
TEST(LightningBolt, SegmentFxPlacedAlongAndNeverPastTheEnd)
{
    CEffectRig rig;
    CEntityLightning* l = MakeLightning(rig, Vec3(), Vec3(8, 0, 0));
    l->SetSegmentMaxMoveDist(0.0f);
    l->SetSegmentFxGap(2);
    l->Create();
    ASSERT_EQ(l->GetSegmentFxCount(0), 3) << "(13 - 2) / 3";
    std::vector<CTestEntity*> fx;
    // Five effects are added for three places. Adding succeeds for the two extra ones as well, and
    // the far-off position makes it visible that the update did not move them.
    for (int i = 0; i < 5; ++i)
    {
        fx.push_back(new CTestEntity(*rig.world));
        fx.back()->AttachToWorld(*rig.world);
        fx.back()->SetLocalPosition(Vec3(-5, -5, -5));
        EXPECT_TRUE(l->AddSegmentFx(0, int32_t(fx.back()->GetId())));
    }
    auto& bolt = l->GetBolt(0);
    bolt.Update(0.0f);   // the first update makes the bolt visible
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(fx[size_t(k)]->GetPosition(), bolt.GetPoint(uint32_t((k + 1) * 3)).current) << k;
    for (int k = 3; k < 5; ++k)
        EXPECT_EQ(fx[size_t(k)]->GetPosition(), Vec3(-5, -5, -5)) << "beyond the count: left alone";

    // Bolt indices outside the bolts change nothing.
    EXPECT_FALSE(l->AddSegmentFx(1, 3));
    EXPECT_FALSE(l->SetStartFx(-1, 3));
    EXPECT_EQ(l->GetSegmentFxCount(4), 0);
    EXPECT_FALSE(l->IsHidden(9));
    Remove(rig, *l);
}

// These helpers are random or have more than one valid answer, so the checks use properties such
// as length, angle and direction instead of fixed vectors.
TEST(LightningBolt, DirectionHelpersAsProperties)
{
    CEntityLightning::SeedRandom(5);
    for (int i = 0; i < 50; ++i)
    {
        // Equal lower and upper angles turn the cone into a ring, which fixes the angle to the
        // axis at 0.5 radians while the turn around the axis stays random.
        const Vec3 v = CEntityLightning::GetRandFromCone(Vec3(0, 0, 1), 0.5f, 0.5f);
        EXPECT_NEAR(v.Length(), 1.0f, 1e-5f);
        EXPECT_NEAR(std::acos(v.z), 0.5f, 1e-4f);
        const Vec3 p = RandomPerpendicular(Vec3(0, 1, 0));
        EXPECT_NEAR(p.y, 0.0f, 1e-5f);
        EXPECT_NEAR(p.Length(), 1.0f, 1e-5f);
    }
    // The directions are mostly not of unit length, and one points down a negative axis, so the
    // rotation has to cope with both. The result is compared with the normalized direction.
    const Vec3 directions[] = {{0, 0, 1}, {1, 0, 0}, {0, -3, 0}, {1, 2, 3}, {-0.2f, 0.1f, -5}};
    for (const Vec3& d : directions)
    {
        const Vec3 z = QuaternionFromDirection(d).Rotate(Vec3(0, 0, 1));
        const Vec3 n = d / d.Length();
        EXPECT_NEAR((z - n).Length(), 0.0f, 1e-5f) << d.x << " " << d.y << " " << d.z;
    }
    std::set<std::pair<float, float>> tiles;
    // With four equally likely tiles, 64 draws miss a given one with a chance of 0.75 to the power
    // 64, about one in a hundred million.
    for (int i = 0; i < 64; ++i)
    {
        float u, v;
        RandomBeamTile(0.2f, 0.4f, u, v);
        tiles.insert({u, v});
    }
    const std::set<std::pair<float, float>> four = {{0.0f, 0.2f}, {0.5f, 0.2f}, {0.0f, 0.4f}, {0.5f, 0.4f}};
    EXPECT_EQ(tiles, four);
}

// The work is split in two: PostTickJob advances the simulation, and PostPhysicsTick does the
// scene registration. Being unseen skips the job's update, except for the first one, which is
// needed to get real bounds in place of the default box.
TEST(LightningEntity, BoundsFirstUpdateAndSkippingWhileUnseen)
{
    CEffectRig rig;
    CEntityLightning* l = MakeLightning(rig, Vec3(), Vec3(4, 0, 0));
    EXPECT_EQ(l->GetBoundingBox(), AABB(Vec3(-1, -1, -1), Vec3(1, 1, 1))) << "never updated";
    l->SetVisibilityEvents(true);
    l->Create();
    l->SetActive(true);
    rig.Step(0.1f);
    // The low 16 bits hold the index that the test scene uses in its hidden set, and 0xFFFF there
    // means the entity has no scene object yet.
    const uint32_t handle = l->GetSceneHandle() & 0xFFFF;
    ASSERT_NE(handle, 0xFFFFu);
    rig.scene->hidden.insert(uint16_t(handle));
    l->PostTickJob();
    EXPECT_EQ(std::count(rig.scene->calls.begin(), rig.scene->calls.end(), "events on"), 0)
        << "not from the job: the main thread registers";
    l->PostPhysicsTick();
    EXPECT_TRUE(l->WasUpdatedOnce()) << "the first update runs unseen";
    EXPECT_GT(l->GetAge(), 0.0f);
    const AABB box = l->GetBoundingBox();
    // The path runs from 0 to 4 in x and the normals have length 1, so the box must reach at least
    // from -1 to 5. This leaves room for a curve that bulges past its end points.
    EXPECT_LE(box.min.x, -1.0f + 1e-5f) << "grown by the normals' length";
    EXPECT_GE(box.max.x, 5.0f - 1e-5f);
    EXPECT_EQ(std::count(rig.scene->calls.begin(), rig.scene->calls.end(), "events on"), 1);
    const float age = l->GetAge();
    l->PostTickJob();
    EXPECT_EQ(l->GetAge(), age) << "unseen after the first update: skipped";
    rig.scene->hidden.clear();
    l->PostTickJob();
    l->PostPhysicsTick();
    EXPECT_GT(l->GetAge(), age);
    EXPECT_EQ(std::count(rig.scene->calls.begin(), rig.scene->calls.end(), "events on"), 1)
        << "registered in the first update only";
    l->SetVisibilityEvents(false);
    EXPECT_EQ(rig.scene->calls.back(), "events off");
    Remove(rig, *l);
}

// An end entity with bone -1 is followed through its centre of mass, converted to the lightning's
// space on each job. The lightning stands at (1, 0, 0), so a target at (3, 2, 0) gives (2, 2, 0).
TEST(LightningEntity, EndPointFollowsAnEntity)
{
    CEffectRig rig;
    CEntityLightning* l = MakeLightning(rig, Vec3(), Vec3(4, 0, 0));
    l->SetLocalPosition(Vec3(1, 0, 0));
    CTestEntity* target = new CTestEntity(*rig.world);
    target->AttachToWorld(*rig.world);
    target->SetLocalPosition(Vec3(3, 2, 0));
    l->SetEndPositionEntity(int32_t(target->GetId()), -1);
    // Both transforms are brought up to date by hand before the job, as the conversion needs the
    // current world position of the target and of the lightning.
    rig.world->GetTransformManager().UpdateIfDirty(l->GetTransformNode());
    rig.world->GetTransformManager().UpdateIfDirty(target->GetTransformNode());
    l->Create();
    l->SetActive(true);
    l->PostTickJob();
    EXPECT_EQ(l->GetEndPosition(), Vec3(2, 2, 0)) << "its centre of mass in the lightning's space";
    l->SetEndPositionEntity(int32_t(target->GetId()), 3);
    // Moved far away so that an end still at (2, 2, 0) proves the failed bone lookup left the old
    // value in place and did not fall back to the entity's centre.
    target->SetLocalPosition(Vec3(9, 9, 9));
    rig.world->GetTransformManager().UpdateIfDirty(target->GetTransformNode());
    l->PostTickJob();
    EXPECT_EQ(l->GetEndPosition(), Vec3(2, 2, 0)) << "a bone of no skinned mesh: the end stays";
    l->SetEndPosition(5, 0, 0);
    l->PostTickJob();
    EXPECT_EQ(l->GetEndPosition(), Vec3(5, 0, 0)) << "SetEndPosition stops the following";
    Remove(rig, *l);
}

// A bolt's change between hidden and visible queues an event during Update, and PostPhysicsTick
// empties the queue. Without an agent id the same change leaves the queue empty.
TEST(LightningEntity, VisibilityEventsOnlyWithAnAgent)
{
    CEffectRig rig;
    CEntityLightning* l = MakeLightning(rig, Vec3(), Vec3(4, 0, 0));
    l->Create();
    l->GetBolt(0).Update(0.1f);
    EXPECT_EQ(l->GetQueuedEvents(), 0u) << "no agent id: nothing queued";
    l->SetAgent(12);
    l->SetHiddenTime(1.0f, 1.0f);
    // Building again gives a bolt that is hidden until its first update, so the next Update makes
    // the hidden to visible change once more, this time with an agent set.
    l->Create();
    l->GetBolt(0).Update(0.1f);
    EXPECT_EQ(l->GetQueuedEvents(), 1u) << "hidden to visible";
    l->PostPhysicsTick();
    EXPECT_EQ(l->GetQueuedEvents(), 0u);
    Remove(rig, *l);
}

// ---- Drawing

namespace
{
// Holds the shared geometry buffer for the length of one drawing test. The destructor's body runs
// before the rig member is destroyed, so the context still exists when the buffer is released.
// Tests remove the lightning themselves before that.
struct SDrawRig
{
    CEffectRig rig;
    CEntityLightning* l = nullptr;
    SDrawRig()
    {
        CEntityLightning::InitGeometryBuffer(rig.context);
        rig.frame.camera.position = Vec3(2, 0, 10);
    }
    ~SDrawRig() { CEntityLightning::ReleaseGeometryBuffer(rig.context); }
    // A still bolt from (0,0,0) to (endX,0,0) of the segment length.
    CEntityLightning::CLightning& Bolt(float endX, float segmentLength)
    {
        l = MakeLightning(rig, Vec3(), Vec3(endX, 0, 0));
        l->SetSegmentLength(segmentLength);
        // No movement and no arms leave the quad count dependent on the polyline and the layers
        // alone, which the exact numbers in the tests rely on.
        l->SetSegmentMaxMoveDist(0.0f);
        l->SetArmSize(0.0f);
        l->Create();
        // A step of zero seconds is enough to make the bolt visible and to fill in the world
        // points that Render reads.
        l->GetBolt(0).Update(0.0f);
        return l->GetBolt(0);
    }
};
} // namespace

// The index list is built once and holds 98304 / 6 = 16384 quads. At four vertices each they cover
// 65536 vertices, the full range of a 16-bit index. Quad 7 starts at index 42 and vertex 28.
TEST(LightningDraw, BufferIndicesAreFixedQuads)
{
    SDrawRig d;
    const auto& buffer = d.rig.frame.buffers.at(d.rig.context.lightningBuffer);
    EXPECT_EQ(buffer.format, 11);
    EXPECT_EQ(buffer.capacity, 65536u);
    ASSERT_EQ(buffer.indices.size(), 98304u);
    const uint16_t quad7[6] = {28, 29, 31, 28, 31, 30};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(buffer.indices[size_t(42 + i)], quad7[i]);
}

// The polyline has one point for the start and ten samples per segment, so 12 segments give 121. A
// cut segment adds one sample per full tenth of its fraction: four whole segments make 41, and
// 0.35 adds three more.
TEST(LightningDraw, PolylineSampleCounts)
{
    struct SCase
    {
        int32_t lastPoint;
        float fraction;
        uint32_t polyline;
    };
    // 13 points (end 8, segment length 1).
    const SCase cases[] = {
        {12, 1.0f, 121},   // whole: 10 samples a segment after point 0
        {5, 0.35f, 44},    // segment 4 sampled at 0.1, 0.2, 0.3
        {5, 0.05f, 41},    // below 0.1: nothing of it
        {1, 0.3f, 11},     // a cut in the first segment draws it whole
    };
    for (const SCase& c : cases)
    {
        SDrawRig d;
        auto& bolt = d.Bolt(8.0f, 1.0f);
        ASSERT_EQ(bolt.GetPointCount(), 13u);
        bolt.SetDrawnRange(c.lastPoint, c.fraction);
        bolt.Render();
        EXPECT_EQ(bolt.GetLastPolylinePoints(), c.polyline) << c.lastPoint << " " << c.fraction;
        Remove(d.rig, *d.l);
    }
    SDrawRig d;
    auto& three = d.Bolt(0.003f, 1.0f);   // three points almost together
    ASSERT_EQ(three.GetPointCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        three.GetPoint(i).world = Vec3();
    three.Render();
    EXPECT_EQ(three.GetLastPolylinePoints(), 1u) << "samples equal to the last point are dropped";
    Remove(d.rig, *d.l);
}

// A polyline of 11 points has 10 pieces, each with a beam and a background quad, so Render returns
// 20. Together they make one record of 120 indices; with RenderBlended each layer gets its own
// record of 60.
TEST(LightningDraw, RecordsPerLayerWithRenderBlendedOnAndOff)
{
    for (bool blended : {false, true})
    {
        SDrawRig d;
        auto& bolt = d.Bolt(0.5f, 1.0f);   // 3 points; cut to the first segment: 11 polyline points
        bolt.SetDrawnRange(1, 1.0f);
        d.l->SetRenderBlended(blended);
        EXPECT_EQ(bolt.Render(), 20u);
        const CRenderList& list = d.rig.frame.list;
        ASSERT_EQ(list.GetCount(), blended ? 2u : 1u);
        const SDrawRecord& main = list.GetRecord(0);
        EXPECT_EQ(main.bucket, 29u);
        EXPECT_EQ(main.count, blended ? 60u : 120u);
        EXPECT_EQ(main.blendState, 10);
        EXPECT_EQ(main.depthStencilState, 31);
        EXPECT_EQ(main.rasterizerState, 2);
        EXPECT_EQ(main.passMask, 1u);
        EXPECT_EQ(main.shaderProgram, 102) << "BLEND_MODE_ADD without SOFT";
        // Quads take four vertices each, so v[0] opens the first beam quad and, in the combined
        // record, v[4] opens the first background quad.
        const SVertex* v = d.rig.frame.Vertices<SVertex>(d.rig.context.lightningBuffer);
        if (!blended)
        {
            // Beam and background quads alternate; the background's green is full.
            EXPECT_EQ(v[0].weights & 0xFF00u, (v[0].weights >> 8) & 0xFF00u);
            EXPECT_EQ((v[4].weights >> 8) & 0xFFu, 255u);
        }
        else
        {
            // The background's quads lie after the 10 beam quads, which take 40 vertices, hence
            // the base vertex. Its different blend state is what forces the second record.
            const SDrawRecord& back = list.GetRecord(1);
            EXPECT_EQ(back.blendState, 8);
            EXPECT_EQ(back.count, 60u);
            EXPECT_EQ(back.baseVertex, 40);
            EXPECT_EQ(back.shaderProgram, 100);
        }
        Remove(d.rig, *d.l);
    }
}

// Red is a x w >> 8. Green repeats red, or is 255 when the green flag is set. Blue is a x (255 -
// w) >> 8 for a second texture and 255 otherwise. With 191 and 128 that is 95 for red and 191 x
// 127 >> 8 = 94 for blue.
TEST(LightningDraw, PackedWeights)
{
    struct SCase
    {
        uint32_t a, w;
        bool green, second;
        uint32_t packed;
    };
    const SCase cases[] = {
        {255, 255, false, true, (254u << 16) | (254u << 8) | 0u},
        {255, 0, false, true, (0u << 16) | (0u << 8) | 254u},
        {191, 128, false, true, (95u << 16) | (95u << 8) | 94u},
        {191, 255, true, false, (190u << 16) | (255u << 8) | 255u},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CEntityLightning::CLightning::PackWeights(c.a, c.w, c.green, c.second), c.packed)
            << c.a << " " << c.w;
}

// A hidden bolt is still drawn while it fades out. At 1.1 with the visible phase ending at 1.0,
// 0.1 of the 0.4 fade has passed, so three quarters of 255 remain, cut to 191.
TEST(LightningDraw, AlphaDuringBlendOut)
{
    SDrawRig d;
    auto& bolt = d.Bolt(0.5f, 1.0f);
    d.l->SetBlendOutTime(0.4f);
    bolt.SetVisibilityState(true, 1.1f, 1.0f, 2.0f);
    ASSERT_GT(bolt.Render(), 0u);
    const SVertex* v = d.rig.frame.Vertices<SVertex>(d.rig.context.lightningBuffer);
    // The background quad: red = A x 255 >> 8 with A = 191.
    EXPECT_EQ((v[4].weights >> 16) & 0xFFu, (191u * 255u) >> 8);
    d.l->SetBlendOutTime(0.0f);
    EXPECT_EQ(bolt.Render(), 0u) << "no blend-out time: a hidden bolt is not drawn";
    Remove(d.rig, *d.l);
}

// Render turns pending arms into real ones, at most 50 of them, and limits each arm's point to
// between 1 and the last polyline point, because an arm needs a point before its own.
TEST(LightningDraw, ArmCapAndClampedArmPoints)
{
    SDrawRig d;
    auto& bolt = d.Bolt(8.0f, 1.0f);
    d.l->SetArmSize(0.8f);
    d.l->SetArmPosition(0.0f, 0.0f);   // would draw point 0
    bolt.SetPendingArms(70);
    bolt.Render();
    EXPECT_EQ(bolt.GetArms().size(), 50u);
    for (const auto& [key, arm] : bolt.GetArms())
        EXPECT_EQ(arm.point, 1) << "kept where a point before it exists";
    d.l->SetArmPosition(2.0f, 3.0f);   // past the polyline
    // Arms persist from one Render to the next. Without clearing, the 50 old ones would still sit
    // at point 1 and fail the check for the far end.
    bolt.Arms().clear();
    bolt.SetPendingArms(5);
    bolt.Render();
    for (const auto& [key, arm] : bolt.GetArms())
        EXPECT_EQ(uint32_t(arm.point), bolt.GetLastPolylinePoints() - 1);
    Remove(d.rig, *d.l);
}

// The soft program is chosen for a softness above 0.0001, and the value itself still takes the
// plain one. Testing exactly at the limit guards the comparison against turning into
// greater-or-equal.
TEST(LightningDraw, SoftPermutationAndItsConstant)
{
    for (float softness : {0.0001f, 0.5f})
    {
        SDrawRig d;
        auto& bolt = d.Bolt(0.5f, 1.0f);
        d.l->SetSoftness(softness);
        bolt.Render();
        ASSERT_EQ(d.rig.frame.list.GetCount(), 1u);
        const SDrawRecord& r = d.rig.frame.list.GetRecord(0);
        if (softness > 0.0001f)
        {
            EXPECT_EQ(r.shaderProgram, 103);
            EXPECT_FLOAT_EQ(d.rig.frame.Constant(r, 0), 4.0f);
        }
        else
            EXPECT_EQ(r.shaderProgram, 102);
        Remove(d.rig, *d.l);
    }
}

// The uncut bolt has 20 polyline pieces in two layers, which need 160 vertices. With 10 left,
// Render gives up as a whole, adding no partial draw and no record, and it works again once the
// pool has room.
TEST(LightningDraw, FullPoolOrNoTextureOrNoCamera)
{
    SDrawRig d;
    auto& bolt = d.Bolt(0.5f, 1.0f);
    d.rig.frame.buffers.at(d.rig.context.lightningBuffer).used = 65536 - 10;
    EXPECT_EQ(bolt.Render(), 0u);
    EXPECT_EQ(d.rig.frame.list.GetCount(), 0u) << "a full pool draws nothing";
    d.rig.frame.buffers.at(d.rig.context.lightningBuffer).used = 0;
    EXPECT_GT(bolt.Render(), 0u);
    EXPECT_EQ(d.rig.frame.list.GetRecord(0).pixelTextures[0], 0) << "no texture: handle 0";
    d.rig.frame.hasCamera = false;
    EXPECT_EQ(bolt.Render(), 0u);
    Remove(d.rig, *d.l);
}
