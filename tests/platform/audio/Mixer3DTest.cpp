// 3D on the capture output: distance attenuation, equal-power panning around
// the listener (turned too), the cone, and getInfo's audibility against the
// level measured; occlusion's low-pass on the direct sound and its cut of the
// reverb send.

#include <gtest/gtest.h>

#include "MixerTestKit.h"

#include <cmath>
#include <string>

using namespace audio;
using namespace mixer_test;
using signal_analysis::ToneLevel;

namespace
{
    constexpr double kAmplitude = 0.25;
    constexpr double kTone = 500.0;

    // "space/sfx/tone": a 3D loop of a 500 Hz tone, heard fully within 1
    // unit and not at all from 10 (linear); "space/sfx/inverse" the same
    // with the inverse rolloff; "space/sfx/pair": low and high tone (200 Hz
    // left, 8 kHz right), 2D.
    SoundProjectBuilder SpaceProject()
    {
        SoundProjectBuilder builder("space");
        uint32_t tone = builder.SampleOf("tone", SOUND_FORMAT_PCMFLOAT, 1, kRate,
                                         signal_analysis::Tones({kTone}, {kAmplitude}, kRate, kRate));
        for (const char* name : {"sfx/tone", "sfx/inverse"})
        {
            uint32_t event = builder.Event(name, {tone});
            builder.Set(event, EVENTPROPERTY_MODE, float(MODE_3D));
            builder.Set(event, EVENTPROPERTY_3D_MINDISTANCE, 1.0f);
            builder.Set(event, EVENTPROPERTY_3D_MAXDISTANCE, 10.0f);
            builder.Set(event, EVENTPROPERTY_3D_ROLLOFF,
                        float(std::string(name) == "sfx/tone" ? ROLLOFF_LINEAR : ROLLOFF_INVERSE));
        }
        builder.Event("sfx/pair", {builder.SampleOf("pair", SOUND_FORMAT_PCMFLOAT, 2, kRate,
                                                    signal_analysis::Tones({200.0, 8000.0}, {0.25, 0.25}, kRate, kRate))});
        return builder;
    }

    // The tone's level on the two speakers, measured over 0.1 s after the
    // first block.
    std::pair<double, double> Levels(AudioTestSystem& audio)
    {
        return {ToneLevel(Out(audio, 0, 2048, 4800), kTone, kRate) / kAmplitude,
                ToneLevel(Out(audio, 1, 2048, 4800), kTone, kRate) / kAmplitude};
    }

    Event PlayAt(AudioTestSystem& audio, const char* path, VECTOR position)
    {
        return Start(audio, path, [&](Event event) { audio.Events().set3DAttributes(event, &position, nullptr, nullptr); });
    }
}

TEST(Mixer3DTest, AttenuationFromMinToMaxDistanceMatchesTheReportedAudibility)
{
    struct Case
    {
        const char* event;
        float distance;
        float gain;
    };
    const Case cases[] = {
        {"space/sfx/tone", 0.5f, 1.0f},    {"space/sfx/tone", 1.0f, 1.0f},
        {"space/sfx/tone", 5.5f, 0.5f},    {"space/sfx/tone", 10.0f, 0.0f},
        {"space/sfx/tone", 25.0f, 0.0f},   {"space/sfx/inverse", 2.0f, (0.5f - 0.1f) / 0.9f},
        {"space/sfx/inverse", 9.99f, 0.0f},
    };
    for (const Case& test : cases)
    {
        AudioTestSystem audio(Capture());
        ASSERT_TRUE(audio.Load(SpaceProject()));
        Event event = PlayAt(audio, test.event, VECTOR{0.0f, 0.0f, -test.distance});
        ASSERT_TRUE(event);
        audio.Step(0.16);
        auto [left, right] = Levels(audio);
        // Ahead: equal power on both.
        EXPECT_NEAR(std::hypot(left, right), test.gain, 0.01) << test.event << " at " << test.distance;
        EXPECT_NEAR(left, right, 0.005);
        EVENT_INFO info;
        ASSERT_EQ(audio.Events().getInfo(event, nullptr, nullptr, &info), OK);
        EXPECT_NEAR(info.audibility, test.gain, 0.001) << test.event << " at " << test.distance;
    }
}

TEST(Mixer3DTest, PanningAroundAStraightAndATurnedListener)
{
    struct Case
    {
        const char* where;
        VECTOR forward;
        VECTOR position;
        double left;
        double right;
    };
    const double half = 0.70710678;
    const Case cases[] = {
        {"ahead", {0, 0, -1}, {0, 0, -0.5f}, half, half},
        {"right", {0, 0, -1}, {0.5f, 0, 0}, 0.0, 1.0},
        {"left", {0, 0, -1}, {-0.5f, 0, 0}, 1.0, 0.0},
        {"behind", {0, 0, -1}, {0, 0, 0.5f}, half, half},
        {"ahead-right", {0, 0, -1}, {0.5f, 0, -0.5f}, std::cos(0.75 * M_PI / 2), std::sin(0.75 * M_PI / 2)},
        // Facing +X, the -Z side is to the left and +Z to the right.
        {"turned, left", {1, 0, 0}, {0, 0, -0.5f}, 1.0, 0.0},
        {"turned, right", {1, 0, 0}, {0, 0, 0.5f}, 0.0, 1.0},
    };
    // Within the minimum distance: only the direction counts.
    for (const Case& test : cases)
    {
        AudioTestSystem audio(Capture());
        ASSERT_TRUE(audio.Load(SpaceProject()));
        VECTOR up{0, 1, 0};
        ASSERT_EQ(audio.Events().set3DListenerAttributes(0, nullptr, nullptr, &test.forward, &up), OK);
        ASSERT_TRUE(PlayAt(audio, "space/sfx/tone", test.position));
        audio.Step(0.16);
        auto [left, right] = Levels(audio);
        EXPECT_NEAR(left, test.left, 0.01) << test.where;
        EXPECT_NEAR(right, test.right, 0.01) << test.where;
    }
}

TEST(Mixer3DTest, ConeFullInsideOutsideVolumeOutsideLinearBetween)
{
    // A listener 0.5 ahead of the sound (within its minimum distance); the
    // cone: 90 degrees inside, 180 outside, 0.25 beyond.
    struct Case
    {
        const char* where;
        float turn; // degrees between the sound's facing and the listener
        float gain;
    };
    const Case cases[] = {{"facing", 0.0f, 1.0f},      {"inside", 40.0f, 1.0f},  {"between", 67.5f, 0.625f},
                          {"at outside", 90.0f, 0.25f}, {"away", 180.0f, 0.25f}};
    for (const Case& test : cases)
    {
        AudioTestSystem audio(Capture());
        ASSERT_TRUE(audio.Load(SpaceProject()));
        float radians = test.turn * float(M_PI) / 180.0f;
        VECTOR position{0, 0, -0.5f};
        VECTOR facing{std::sin(radians), 0.0f, std::cos(radians)}; // towards +Z: the listener
        Event event = Start(audio, "space/sfx/tone", [&](Event e) {
            audio.Events().set3DAttributes(e, &position, nullptr, &facing);
            audio.Events().setPropertyByIndex(e, EVENTPROPERTY_3D_CONEINSIDEANGLE, 90.0f, true);
            audio.Events().setPropertyByIndex(e, EVENTPROPERTY_3D_CONEOUTSIDEANGLE, 180.0f, true);
            audio.Events().setPropertyByIndex(e, EVENTPROPERTY_3D_CONEOUTSIDEVOLUME, 0.25f, true);
        });
        ASSERT_TRUE(event);
        audio.Step(0.16);
        auto [left, right] = Levels(audio);
        EXPECT_NEAR(std::hypot(left, right), test.gain, 0.01) << test.where;
        EVENT_INFO info;
        audio.Events().getInfo(event, nullptr, nullptr, &info);
        EXPECT_NEAR(info.audibility, test.gain, 0.001) << test.where;
    }
}

TEST(Mixer3DTest, DirectOcclusionLowersAHighToneMoreThanALowOne)
{
    double low[2];
    double high[2];
    for (int occluded = 0; occluded < 2; ++occluded)
    {
        AudioTestSystem audio(Capture());
        ASSERT_TRUE(audio.Load(SpaceProject()));
        Event event = Start(audio, "space/sfx/pair", [&](Event e) {
            audio.Events().set3DOcclusion(e, occluded ? 0.5f : 0.0f, 0.0f);
        });
        ASSERT_TRUE(event);
        audio.Step(0.16);
        low[occluded] = ToneLevel(Out(audio, 0, 2400, 4800), 200.0, kRate);
        high[occluded] = ToneLevel(Out(audio, 1, 2400, 4800), 8000.0, kRate);
    }
    EXPECT_NEAR(low[0], 0.25, 0.001);
    EXPECT_NEAR(high[0], 0.25, 0.001);
    // The direct gain halves both; the low-pass takes more of the high one.
    EXPECT_NEAR(low[1] / low[0], 0.5, 0.02);
    EXPECT_LT(high[1] / high[0], 0.25);
}
