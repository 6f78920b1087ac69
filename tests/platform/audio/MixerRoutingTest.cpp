// Routing over speaker modes and input layouts on the capture output: each
// input channel carries a tone of its own, found by its level only on the
// outputs it should reach; the eight-stem music pattern and the four-channel
// cutscene pattern built from setSpeakerMix and setSpeakerLevels.

#include <gtest/gtest.h>

#include "MixerTestKit.h"

#include <cmath>
#include <string>

using namespace audio;
using namespace mixer_test;
using signal_analysis::ToneLevel;

namespace
{
    constexpr double kToneAmplitude = 0.2;
    constexpr double kHalf = 0.70710678;
    // Whole periods in the measured 0.1 s.
    double ToneOf(uint32_t input) { return 400.0 + 300.0 * input; }

    // A 2D loop of inputs channels, input i a tone of ToneOf(i).
    SoundProjectBuilder TonesProject(uint32_t inputs)
    {
        SoundProjectBuilder builder("route");
        std::vector<double> freqs;
        for (uint32_t i = 0; i < inputs; ++i)
            freqs.push_back(ToneOf(i));
        std::vector<float> frames = signal_analysis::Tones(freqs, std::vector<double>(inputs, kToneAmplitude), kRate, kRate);
        builder.Event("sfx/tones", {builder.SampleOf("tones", SOUND_FORMAT_PCMFLOAT, inputs, kRate, frames)});
        return builder;
    }

    struct Route
    {
        uint32_t input;
        int output;
        double level;
    };

    // Plays the tones and checks every (output, input) level: the routes
    // given, silence elsewhere.
    void ExpectRoutes(AudioTestSystem& audio, uint32_t inputs, const std::vector<Route>& routes, const std::string& what)
    {
        const int outputs = audio.Capture()->Channels();
        for (int o = 0; o < outputs; ++o)
        {
            std::vector<float> out = Out(audio, o, 2400, 4800);
            for (uint32_t i = 0; i < inputs; ++i)
            {
                double expected = 0.0;
                for (const Route& route : routes)
                    if (route.input == i && route.output == o)
                        expected += route.level * kToneAmplitude;
                EXPECT_NEAR(ToneLevel(out, ToneOf(i), kRate), expected, 0.002)
                    << what << ": input " << i << " on output " << o;
            }
        }
    }

    struct LayoutCase
    {
        SPEAKERMODE mode;
        uint32_t inputs;
        std::vector<Route> routes;
    };
}

TEST(MixerRoutingTest, DefaultRoutingPerModeAndInputLayout)
{
    const std::vector<LayoutCase> cases = {
        {SPEAKERMODE_STEREO, 1, {{0, 0, 1.0}, {0, 1, 1.0}}},
        {SPEAKERMODE_STEREO, 2, {{0, 0, 1.0}, {1, 1, 1.0}}},
        {SPEAKERMODE_STEREO, 4, {{0, 0, 1.0}, {1, 1, 1.0}, {2, 0, kHalf}, {3, 1, kHalf}}},
        // 5.1 into stereo: centre on both fronts, no low frequency, backs folded.
        {SPEAKERMODE_STEREO, 6,
         {{0, 0, 1.0}, {1, 1, 1.0}, {2, 0, kHalf}, {2, 1, kHalf}, {4, 0, kHalf}, {5, 1, kHalf}}},
        {SPEAKERMODE_MONO, 2, {{0, 0, 0.5}, {1, 0, 0.5}}},
        {SPEAKERMODE_MONO, 1, {{0, 0, 1.0}}},
        {SPEAKERMODE_MYEARS, 2, {{0, 0, 1.0}, {1, 1, 1.0}}},
        {SPEAKERMODE_QUAD, 2, {{0, 0, 1.0}, {1, 1, 1.0}}},
        {SPEAKERMODE_QUAD, 4, {{0, 0, 1.0}, {1, 1, 1.0}, {2, 2, 1.0}, {3, 3, 1.0}}},
        {SPEAKERMODE_5POINT1, 6, {{0, 0, 1.0}, {1, 1, 1.0}, {2, 2, 1.0}, {3, 3, 1.0}, {4, 4, 1.0}, {5, 5, 1.0}}},
        // 5.0: six channels, the low-frequency one silent.
        {SPEAKERMODE_SURROUND, 6, {{0, 0, 1.0}, {1, 1, 1.0}, {2, 2, 1.0}, {4, 4, 1.0}, {5, 5, 1.0}}},
        // 7.1 sides onto 5.1's backs.
        {SPEAKERMODE_5POINT1, 8,
         {{0, 0, 1.0}, {1, 1, 1.0}, {2, 2, 1.0}, {3, 3, 1.0}, {4, 4, 1.0}, {5, 5, 1.0}, {6, 4, 1.0}, {7, 5, 1.0}}},
        {SPEAKERMODE_7POINT1, 8,
         {{0, 0, 1.0}, {1, 1, 1.0}, {2, 2, 1.0}, {3, 3, 1.0}, {4, 4, 1.0}, {5, 5, 1.0}, {6, 6, 1.0}, {7, 7, 1.0}}},
        {SPEAKERMODE_7POINT1, 6, {{0, 0, 1.0}, {1, 1, 1.0}, {2, 2, 1.0}, {3, 3, 1.0}, {4, 4, 1.0}, {5, 5, 1.0}}},
    };
    for (const LayoutCase& test : cases)
    {
        AudioTestSystem audio(Capture(test.mode));
        ASSERT_TRUE(audio.Load(TonesProject(test.inputs)));
        ASSERT_TRUE(audio.Play("route/sfx/tones"));
        audio.Step(0.15);
        ASSERT_EQ(audio.Capture()->Channels(), SpeakerModeChannels(test.mode));
        std::string what = std::string(SpeakerModeName(test.mode)) + " from " + std::to_string(test.inputs);
        ExpectRoutes(audio, test.inputs, test.routes, what);
        if (test.mode == SPEAKERMODE_SURROUND)
        {
            EXPECT_EQ(signal_analysis::Peak(Out(audio, 3, 0, 7200)), 0.0) << "5.0 has no low frequencies";
        }
    }
}

TEST(MixerRoutingTest, EightStemsReachOnlyTheFrontPairAtTheirLevels)
{
    // Four stereo stems (channels 2k, 2k + 1): an all-zero mix, then one
    // row for each front speaker, as combat music routes them.
    AudioTestSystem audio(Capture(SPEAKERMODE_5POINT1));
    ASSERT_TRUE(audio.Load(TonesProject(8)));
    Event event = audio.Play("route/sfx/tones");
    ASSERT_TRUE(event);
    Channel channel = audio.ChannelOf(event);
    ASSERT_EQ(audio.Low().setSpeakerMix(channel, 0, 0, 0, 0, 0, 0, 0, 0), OK);
    const float left[8] = {1.0f, 0, 0.5f, 0, 0.25f, 0, 0.0f, 0};
    const float right[8] = {0, 1.0f, 0, 0.5f, 0, 0.25f, 0, 0.125f};
    ASSERT_EQ(audio.Low().setSpeakerLevels(channel, SPEAKER_FRONT_LEFT, left, 8), OK);
    ASSERT_EQ(audio.Low().setSpeakerLevels(channel, SPEAKER_FRONT_RIGHT, right, 8), OK);
    audio.Step(0.15);
    ExpectRoutes(audio, 8, {{0, 0, 1.0}, {2, 0, 0.5}, {4, 0, 0.25}, {1, 1, 1.0}, {3, 1, 0.5}, {5, 1, 0.25}, {7, 1, 0.125}},
                 "stems");
}

TEST(MixerRoutingTest, CutsceneChannelsSplitVoiceAndMusicOverTheFrontPair)
{
    // Voice and effects in channels 1-2 at the volume, music in 3-4 at the
    // music level; the rows of other speakers keep their defaults.
    AudioTestSystem audio(Capture(SPEAKERMODE_STEREO));
    ASSERT_TRUE(audio.Load(TonesProject(4)));
    Event event = audio.Play("route/sfx/tones");
    Channel channel = audio.ChannelOf(event);
    const float left[8] = {0.75f, 0, 0.5f, 0, 0, 0, 0, 0};
    const float right[8] = {0, 0.75f, 0, 0.5f, 0, 0, 0, 0};
    ASSERT_EQ(audio.Low().setSpeakerLevels(channel, SPEAKER_FRONT_LEFT, left, 8), OK);
    ASSERT_EQ(audio.Low().setSpeakerLevels(channel, SPEAKER_FRONT_RIGHT, right, 8), OK);
    audio.Step(0.15);
    ExpectRoutes(audio, 4, {{0, 0, 0.75}, {2, 0, 0.5}, {1, 1, 0.75}, {3, 1, 0.5}}, "cutscene");
}

TEST(MixerRoutingTest, SpeakerMixScalesEachSpeaker)
{
    AudioTestSystem audio(Capture(SPEAKERMODE_QUAD));
    for (uint32_t inputs : {1u, 2u})
    {
        ASSERT_TRUE(audio.Load(TonesProject(inputs))) << inputs;
        Event event = audio.Play("route/sfx/tones");
        ASSERT_EQ(audio.Low().setSpeakerMix(audio.ChannelOf(event), 0.5f, 0.25f, 0, 0, 1.0f, 0, 0, 0), OK);
        audio.Capture()->Clear();
        audio.Step(0.15);
        if (inputs == 1)
            ExpectRoutes(audio, 1, {{0, 0, 0.5}, {0, 1, 0.25}, {0, 2, 1.0}}, "mono to each speaker");
        else
            ExpectRoutes(audio, 2, {{0, 0, 0.5}, {1, 1, 0.25}}, "stereo on its own speakers, scaled");
        audio.Events().stop(event, true);
        audio.Step(kBlockSeconds);
        EventProject project;
        audio.Events().getProject("route", &project);
        audio.Events().release(project);
    }
}
