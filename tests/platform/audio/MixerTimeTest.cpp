// Time through the mixer on the capture output: gain ramps and fades,
// resampling and pitch, loop seams, exact seeks, and virtual voices beyond
// the init count.

#include <gtest/gtest.h>

#include "MixerTestKit.h"

#include <cmath>

using namespace audio;
using namespace mixer_test;
using signal_analysis::Frequency;
using signal_analysis::LargestStep;
using signal_analysis::ToneLevel;

namespace
{
    // "time/sfx/level": a loop of the constant 0.5 (changes of gain show as
    // they are); "time/sfx/fade": the same with 200 ms fades; "time/sfx/441":
    // a 441 Hz tone sampled at 44.1 kHz; "time/sfx/seam": one period of 100
    // Hz at 44.1 kHz, looped; "time/sfx/known": the builder's known signal.
    SoundProjectBuilder TimeProject()
    {
        SoundProjectBuilder builder("time");
        // One second of a constant, so each output sample divided by 0.5 is the gain applied to
        // that frame.
        uint32_t level = builder.SampleOf("level", SOUND_FORMAT_PCMFLOAT, 1, kRate, std::vector<float>(kRate, 0.5f));
        builder.Event("sfx/level", {level});
        uint32_t fade = builder.Event("sfx/fade", {level});
        // Fade times are in milliseconds: 200 is 9600 frames at 48 kHz, the number the fade test
        // counts with.
        builder.Set(fade, EVENTPROPERTY_FADEIN, 200.0f);
        builder.Set(fade, EVENTPROPERTY_FADEOUT, 200.0f);
        builder.Event("sfx/441", {builder.SampleOf("441", SOUND_FORMAT_PCM16, 1, 44100,
                                                   signal_analysis::Tones({441.0}, {0.5}, 44100, 44100))});
        // 441 frames at 44.1 kHz are exactly one period of 100 Hz, so the last frame leads into
        // the first and the loop point adds no step of its own.
        builder.Event("sfx/seam", {builder.SampleOf("seam", SOUND_FORMAT_PCMFLOAT, 1, 44100,
                                                    signal_analysis::Tones({100.0}, {0.5}, 44100, 441))});
        builder.Event("sfx/known", {builder.Sample("known", SOUND_FORMAT_PCM16, 1, kRate, kRate)});
        // Tones of 300, 500 and 700 Hz, each with amplitude 0.25. With frequencies this far apart,
        // the level of one voice can be read out of the mix of several.
        for (int tone = 0; tone < 3; ++tone)
        {
            double freq = 300.0 + 200.0 * tone;
            builder.Event("sfx/tone" + std::to_string(tone),
                          {builder.SampleOf("tone" + std::to_string(tone), SOUND_FORMAT_PCMFLOAT, 1, kRate,
                                            signal_analysis::Tones({freq}, {0.25}, kRate, kRate))});
        }
        return builder;
    }
}

TEST(MixerTimeTest, AVolumeStepRampsAcrossOneBlock)
{
    AudioTestSystem audio(Capture());
    ASSERT_TRUE(audio.Load(TimeProject()));
    Event event = audio.Play("time/sfx/level");
    audio.Step(kBlockSeconds);
    EXPECT_EQ(Out(audio, 0, 0, kBlock), std::vector<float>(kBlock, 0.5f)) << "a new voice starts at its gain";
    // Clearing restarts the capture at index 0, so the frames read below begin with the first
    // block mixed after the volume change.
    audio.Capture()->Clear();
    ASSERT_EQ(audio.Events().setVolume(event, 0.0f), OK);
    audio.Step(2 * kBlockSeconds);
    std::vector<float> left = Out(audio, 0, 0, 2 * kBlock);
    // Going from 0.5 to 0 over 1024 frames takes about 0.000488 per frame. The factor 1.001 leaves
    // room for float rounding only, so a ramp shorter than the block fails.
    EXPECT_LE(LargestStep(left), 0.5 / kBlock * 1.001) << "the step spreads over the block";
    EXPECT_EQ(left[kBlock - 1], 0.0f) << "and ends with it";
    EXPECT_EQ(left[kBlock], 0.0f);
}

TEST(MixerTimeTest, FadeInFadeOutAndAFadedStopEndOnTime)
{
    AudioTestSystem audio(Capture());
    ASSERT_TRUE(audio.Load(TimeProject()));
    Event event = audio.Play("time/sfx/fade");
    // 0.3 s is 14400 frames, which covers the whole 9600-frame fade and 4800 frames at full level.
    audio.Step(0.3);
    std::vector<float> left = Out(audio, 0, 0, 14400);
    // Frame 4800 is half of the 9600-frame fade, so the constant 0.5 is scaled by 0.5 and reads
    // 0.25.
    EXPECT_NEAR(left[4800 - 1], 0.25f, 0.001f) << "half way in";
    // Levels move block by block: in at the end of the block holding 200 ms.
    EXPECT_EQ(left[10 * kBlock - 1], 0.5f) << "in by 200 ms";
    // Nine blocks end at frame 9216, short of 9600, so the fade completes with the tenth, at
    // 10240. Frame 12000 is past that and must hold the full level exactly.
    EXPECT_EQ(left[12000], 0.5f);

    audio.Capture()->Clear();
    // With false the stop is not immediate: the event runs its 200 ms fade first. Since the
    // capture was just cleared, frame 0 below is the first frame of the fade out.
    ASSERT_EQ(audio.Events().stop(event, false), OK);
    audio.Step(0.1);
    EXPECT_NEAR(Out(audio, 0, 4799, 1)[0], 0.25f, 0.001f) << "half way out";
    // The two steps of 0.1 s split the fade in half, so the state is read once at frame 4800,
    // while it still has to be playing, and once at 9600, when the fade is over.
    EXPECT_NE(audio.State(event) & EVENT_STATE_PLAYING, 0u);
    audio.Step(0.1);
    EXPECT_EQ(audio.State(event) & EVENT_STATE_PLAYING, 0u) << "the stop ends with its fade";
    EXPECT_NEAR(Out(audio, 0, 9599, 1)[0], 0.0f, 0.0001f);
    audio.Step(0.05);
    // The 2400 frames after the fade must be exactly zero; a voice left running at a tiny gain
    // would show here.
    EXPECT_EQ(signal_analysis::Peak(Out(audio, 0, 9600, 2400)), 0.0);
}

TEST(MixerTimeTest, ResamplingKeepsTheFrequencyAndAPitchUnitIsAnOctave)
{
    for (float pitch : {0.0f, 1.0f, -1.0f})
    {
        // Each pitch gets a fresh system, so the capture starts at frame 0 and holds a single
        // voice.
        AudioTestSystem audio(Capture());
        ASSERT_TRUE(audio.Load(TimeProject()));
        // The pitch is set between getEvent and start, so the first frame mixed is already at the
        // new rate and no change of pitch falls inside the measured stretch.
        ASSERT_TRUE(Start(audio, "time/sfx/441", [&](Event e) { audio.Events().setPitch(e, pitch, PITCHUNITS_RAW); }));
        audio.Step(0.5);
        // The expected frequency is 441 times two to the pitch: 441 Hz for 0, 882 Hz for 1 and
        // 220.5 Hz for -1. The 44.1 kHz source is converted to 48 kHz in all three cases.
        EXPECT_NEAR(Frequency(Out(audio, 0, 0, 24000), kRate), 441.0 * std::exp2(pitch), 0.1) << "pitch " << pitch;
    }
}

TEST(MixerTimeTest, LoopSeamsAreContinuous)
{
    AudioTestSystem audio(Capture());
    ASSERT_TRUE(audio.Load(TimeProject()));
    ASSERT_TRUE(audio.Play("time/sfx/seam"));
    // One pass of the loop lasts 10 ms, so half a second crosses the seam about fifty times.
    audio.Step(0.5);
    std::vector<float> left = Out(audio, 0, 0, 24000);
    // The steepest step of the sine itself, resampled to 48 kHz.
    EXPECT_LE(LargestStep(left), 0.5 * 2.0 * M_PI * 100.0 / kRate * 1.01);
    // This catches a seam that is smooth but mistimed: one frame lost in each pass would make the
    // period 440 frames and the tone about 100.23 Hz.
    EXPECT_NEAR(Frequency(left, kRate), 100.0, 0.05);
}

TEST(MixerTimeTest, SetPositionLandsOnTheSample)
{
    AudioTestSystem audio(Capture());
    ASSERT_TRUE(audio.Load(TimeProject()));
    Event event = audio.Play("time/sfx/known");
    audio.Step(0.01);
    // The positions are near the start, in the middle and on the last of the sample's 48000
    // frames, where an error of one would wrap or run out.
    for (uint32_t frame : {1000u, 12345u, 47999u})
    {
        ASSERT_EQ(audio.Low().setPosition(audio.ChannelOf(event), frame, TIMEUNIT_PCM), OK);
        audio.Capture()->Clear();
        // A step of one frame mixes just the sample under the new position. Sample and output both
        // run at 48 kHz, so nothing is interpolated and the value can be compared exactly.
        audio.Step(1.0 / kRate);
        EXPECT_EQ(Out(audio, 0, 0, 1)[0], SoundProjectBuilder::SampleValue(frame, 0)) << frame;
    }
    // 250 ms at 48 frames per millisecond is frame 12000.
    ASSERT_EQ(audio.Low().setPosition(audio.ChannelOf(event), 250, TIMEUNIT_MS), OK);
    audio.Capture()->Clear();
    audio.Step(1.0 / kRate);
    EXPECT_EQ(Out(audio, 0, 0, 1)[0], SoundProjectBuilder::SampleValue(12000, 0));
}

TEST(MixerTimeTest, VoicesBeyondTheInitCountAndSilentOnesAreVirtualWithTimeRunning)
{
    // Only two voices may be mixed at once; the three events below have volumes 1, 0.5 and 0.25,
    // so the order of loudness is clear.
    AudioTestSystem audio(Capture(SPEAKERMODE_STEREO, 2));
    ASSERT_TRUE(audio.Load(TimeProject()));
    Event loud = audio.Play("time/sfx/tone0");
    Event middle = Start(audio, "time/sfx/tone1", [&](Event e) { audio.Events().setVolume(e, 0.5f); });
    Event quiet = Start(audio, "time/sfx/tone2", [&](Event e) { audio.Events().setVolume(e, 0.25f); });
    ASSERT_TRUE(loud && middle && quiet);
    audio.Step(0.2);
    // The first 50 ms are skipped, and the 4800 frames read hold whole cycles of all three tones:
    // 30, 50 and 70.
    std::vector<float> left = Out(audio, 0, 2400, 4800);
    EXPECT_NEAR(ToneLevel(left, 300.0, kRate), 0.25, 0.001);
    EXPECT_NEAR(ToneLevel(left, 500.0, kRate), 0.125, 0.001);
    // If it were mixed, the third tone would read 0.25 times 0.25, or 0.0625, far above this
    // limit.
    EXPECT_LT(ToneLevel(left, 700.0, kRate), 0.0005) << "the quietest beyond two is not mixed";
    EXPECT_EQ(audio.Position(quiet, TIMEUNIT_PCM), 9600u) << "its time runs";
    EXPECT_EQ(audio.Events().getReport().voicesVirtual, 1);

    // Raised above the middle one, it is mixed again and that one is not.
    ASSERT_EQ(audio.Events().setVolume(quiet, 1.0f), OK);
    audio.Capture()->Clear();
    audio.Step(0.2);
    left = Out(audio, 0, 2400, 4800);
    EXPECT_NEAR(ToneLevel(left, 700.0, kRate), 0.25, 0.001);
    EXPECT_LT(ToneLevel(left, 500.0, kRate), 0.0005);

    // Silent: virtual however many slots are free.
    ASSERT_EQ(audio.Events().setVolume(loud, 0.0f), OK);
    ASSERT_EQ(audio.Events().stop(middle, true), OK);
    audio.Step(0.1);
    EXPECT_EQ(audio.Events().getReport().voicesMixed, 1);
    EXPECT_EQ(audio.Events().getReport().voicesVirtual, 1);
    // The three steps of 0.2, 0.2 and 0.1 s add up to 24000 frames. The position has to count on
    // through the last step, in which the voice is silent and virtual.
    EXPECT_EQ(audio.Position(loud, TIMEUNIT_PCM), 24000u) << "0.5 s into its 1 s loop";
}
