// Sampling analytic clips and extracting their root motion.
#include "AnimFixtures.h"

#include "platform/anim/Sampling.h"

#include <gtest/gtest.h>

using namespace animtest;

namespace
{
// Samples ramps whose values are known at any time, then extracts root motion from a clip moving
// at constant speed. A time is first turned into a sample position, which then serves the
// transform and float tracks of that clip alike. Root motion is instead asked for by start time,
// end time and a signed count of loops between them.
float AngleAboutZ(const kit::Quaternion& q) { return 2.0f * std::atan2(q.z, q.w); }
} // namespace

TEST(AnimSampling, OnBetweenAndOutsideSamples)
{
    // Five samples over 2 s: one every 0.5 s.
    const auto clip = Ramp(5, 2.0f, 2, 1);
    // Times outside the clip take its nearest end, and NaN reads as the start. Inside, 0.75 s is
    // 1.5 samples in, so x is 1.5 and the turn 0.15.
    struct SCase
    {
        float time;
        float x; // track 0
        float value;
    } const cases[] = {
        {0.0f, 0.0f, 0.0f},   {0.5f, 1.0f, 1.0f},  {0.75f, 1.5f, 1.5f}, {1.9f, 3.8f, 3.8f},
        {2.0f, 4.0f, 4.0f},   {-1.0f, 0.0f, 0.0f}, {7.0f, 4.0f, 4.0f},   {std::nanf(""), 0.0f, 0.0f},
    };
    for (const SCase& c : cases)
    {
        const anim::SSamplePosition at = anim::FindSamplePosition(*clip, c.time);
        const anim::QsTransform t0 = anim::SampleTrack(*clip, 0, at);
        EXPECT_NEAR(t0.translation.x, c.x, 1e-5f) << c.time;
        EXPECT_NEAR(anim::SampleTrack(*clip, 1, at).translation.x, c.x + 10.0f, 1e-5f) << c.time;
        EXPECT_NEAR(AngleAboutZ(t0.rotation), 0.1f * c.x, 1e-4f) << c.time;
        EXPECT_NEAR(anim::SampleFloatTrack(*clip, 0, at), c.value, 1e-5f) << c.time;
    }
}

TEST(AnimSampling, OneSampleIsConstant)
{
    // One sample leaves no interval to divide the duration by, so any time has to land on frame 0.
    const auto clip = Ramp(1, 1.0f, 1, 1);
    for (float time : {-1.0f, 0.0f, 0.4f, 1.0f, 3.0f})
    {
        const anim::SSamplePosition at = anim::FindSamplePosition(*clip, time);
        EXPECT_EQ(anim::SampleTrack(*clip, 0, at).translation.x, 0.0f);
        EXPECT_EQ(anim::SampleFloatTrack(*clip, 0, at), 0.0f);
    }
}

TEST(AnimSampling, RotationsAcrossTheHemisphereTakeTheShortArc)
{
    // +20 degrees and -20 degrees stored with opposite signs: halfway is 0.
    anim::Clip clip;
    clip.duration = 1.0f;
    clip.frameCount = 2;
    clip.transformTracks = 1;
    const kit::Quaternion a = AboutZ(0.35f);
    const kit::Quaternion b = AboutZ(-0.35f);
    // Negating b keeps its rotation but makes its dot product with a negative. Lerped without a
    // sign flip, the w parts would cancel and leave a half turn.
    clip.transforms = {At(0, 0, 0, a), At(0, 0, 0, {-b.x, -b.y, -b.z, -b.w})};
    const anim::QsTransform mid = anim::SampleTrack(clip, 0, anim::FindSamplePosition(clip, 0.5f));
    EXPECT_NEAR(std::fabs(mid.rotation.w), 1.0f, 1e-5f);
    const float length = std::sqrt(anim::Dot(mid.rotation, mid.rotation));
    EXPECT_NEAR(length, 1.0f, 1e-6f);
}

// Motion is the speed times (t1 - t0 + loops * duration): from 0.75 to 0.25 with 3 loops that is 2
// * (3 - 0.5) = 5.
TEST(AnimSampling, RootMotionThroughWrapsBothWays)
{
    // 2 m/s over a 1 s clip: each whole cycle moves 2 m.
    const auto clip = Ramp(11, 1.0f, 1, 0, 0.0f, 2.0f);
    struct SCase
    {
        float t0, t1;
        int32_t loops;
        float x;
    } const cases[] = {
        {0.25f, 0.75f, 0, 1.0f},  {0.75f, 0.25f, 0, -1.0f},  {0.75f, 0.25f, 1, 1.0f},
        {0.75f, 0.25f, 3, 5.0f},  {0.25f, 0.75f, -1, -1.0f}, {0.25f, 0.75f, -3, -5.0f},
    };
    for (const SCase& c : cases)
        EXPECT_NEAR(anim::ExtractMotion(*clip, c.t0, c.t1, c.loops).translation.x, c.x, 1e-4f)
            << c.t0 << " " << c.t1 << " " << c.loops;
    const auto still = Ramp(3, 1.0f, 1);
    EXPECT_EQ(anim::ExtractMotion(*still, 0.1f, 0.9f, 2).translation.x, 0.0f) << "no reference frame";
}
