// The global reverb on the capture output: an impulse's tail falls by 60 dB
// within the decay time, the off record adds nothing, a blend frame by frame
// over one second never jumps, and reverb occlusion cuts only the tail.

#include <gtest/gtest.h>

#include "MixerTestKit.h"

#include <algorithm>
#include <cmath>

using namespace audio;
using namespace mixer_test;

namespace
{
    REVERB_PROPERTIES Hall()
    {
        // Starting from the off record gives the fields not set below a defined value.
        REVERB_PROPERTIES hall = REVERB_PRESET_OFF;
        hall.Room = -1000;
        hall.RoomHF = -100;
        // The limits in the impulse test are chosen around this one second; a change here has to
        // be carried over to them.
        hall.DecayTime = 1.0f;
        hall.DecayHFRatio = 0.8f;
        hall.Reflections = -1500;
        hall.ReflectionsDelay = 0.02f;
        hall.Reverb = 0;
        hall.ReverbDelay = 0.03f;
        hall.Diffusion = 100.0f;
        hall.Density = 100.0f;
        return hall;
    }

    // "verb/sfx/click": one full-scale sample, then silence; "verb/sfx/burst":
    // 0.1 s of a 300 Hz tone; "verb/sfx/hum": a looping 200 Hz tone.
    SoundProjectBuilder ReverbProject()
    {
        SoundProjectBuilder builder("verb");
        std::vector<float> click(480, 0.0f);
        // The only sample that is not zero is the first, so the dry sound lies wholly in the first
        // 20 ms window and later windows hold nothing but the reverb.
        click[0] = 1.0f;
        uint32_t event = builder.Event("sfx/click", {builder.SampleOf("click", SOUND_FORMAT_PCMFLOAT, 1, kRate, click)});
        // Without this the 10 ms sample would loop, and new clicks would cover the tail.
        builder.Set(event, EVENTPROPERTY_ONESHOT, 1.0f);
        // 4800 frames hold exactly 30 cycles of 300 Hz, so the burst ends at the end of a cycle.
        event = builder.Event("sfx/burst", {builder.SampleOf("burst", SOUND_FORMAT_PCMFLOAT, 1, kRate,
                                                             signal_analysis::Tones({300.0}, {0.5}, kRate, 4800))});
        builder.Set(event, EVENTPROPERTY_ONESHOT, 1.0f);
        builder.Event("sfx/hum", {builder.SampleOf("hum", SOUND_FORMAT_PCMFLOAT, 1, kRate,
                                                   signal_analysis::Tones({200.0}, {0.5}, kRate, kRate))});
        return builder;
    }

    // The level in dB of windows of 20 ms of the left channel.
    std::vector<double> Envelope(AudioTestSystem& audio, size_t frames)
    {
        std::vector<double> levels;
        // Windows of 960 frames do not overlap, and a remainder shorter than a window is dropped:
        // 96000 frames give 100 levels. The added 1e-12 keeps the logarithm finite, so pure
        // silence reads as -240 dB.
        for (size_t at = 0; at + 960 <= frames; at += 960)
            levels.push_back(20.0 * std::log10(signal_analysis::Rms(Out(audio, 0, at, 960)) + 1e-12));
        return levels;
    }
}

TEST(ReverbTest, AnImpulseTailFalls60DecibelsWithinTheDecayTime)
{
    AudioTestSystem audio(Capture());
    ASSERT_TRUE(audio.Load(ReverbProject()));
    const REVERB_PROPERTIES hall = Hall();
    ASSERT_EQ(audio.Events().setReverbProperties(&hall), OK);
    ASSERT_TRUE(audio.Play("verb/sfx/click"));
    audio.Step(2.0);
    std::vector<double> levels = Envelope(audio, 96000);
    // The loudest window of the tail, after the click itself.
    size_t loudest = 1;
    // Window 0 holds the dry click, which would otherwise be taken for the loudest part of the
    // tail.
    for (size_t w = 1; w < levels.size(); ++w)
        if (levels[w] > levels[loudest])
            loudest = w;
    // The fall is counted from the loudest window, not from the click, so the delays before the
    // reverb builds up are not part of the time. If the level never falls by 60 dB, the search
    // ends at the last window and the time comes out long: 1.98 s when window 1 is the loudest.
    size_t fallen = loudest;
    while (fallen < levels.size() && levels[fallen] > levels[loudest] - 60.0)
        ++fallen;
    double seconds = double(fallen - loudest) * 0.02;
    // This comes before the times because a fall measured from near silence would say nothing
    // about the decay.
    EXPECT_GT(levels[loudest], -60.0) << "there is a tail";
    EXPECT_GT(seconds, 0.6) << "it lasts";
    EXPECT_LE(seconds, 1.1) << "and is 60 dB down within its decay time";
}

TEST(ReverbTest, TheOffRecordAddsNothing)
{
    AudioTestSystem audio(Capture());
    ASSERT_TRUE(audio.Load(ReverbProject()));
    // No reverb record is set before this, so what is tested is the state a system starts in.
    ASSERT_TRUE(audio.Play("verb/sfx/burst"));
    audio.Step(0.5);
    std::vector<float> left = Out(audio, 0, 0, 24000);
    const std::vector<float> dry = signal_analysis::Tones({300.0}, {0.5}, kRate, 4800);
    // The comparison is exact, sample by sample, and an assertion, so it stops at the first
    // differing frame instead of reporting thousands.
    for (size_t f = 0; f < 4800; ++f)
        ASSERT_EQ(left[f], dry[f]) << f;
    // The burst ends at frame 4800; the remaining 19200 of the 24000 frames must be exactly zero.
    EXPECT_EQ(signal_analysis::Peak(Out(audio, 0, 4800, 19200)), 0.0);
}

TEST(ReverbTest, ABlendFrameByFrameOverOneSecondNeverJumps)
{
    // The engine's blend: every frame a record part of the way from the off
    // record to the hall, integers truncated.
    auto blended = [](float t) {
        REVERB_PROPERTIES from = REVERB_PRESET_OFF;
        REVERB_PROPERTIES to = Hall();
        // Beginning with a copy of the hall means the fields not blended below have its values
        // from the first frame on.
        REVERB_PROPERTIES now = to;
        // The cast drops the fraction toward zero, so -1234.5 becomes -1234. The integer fields
        // therefore move in whole units while the float fields below move smoothly.
        now.Room = int32_t(float(from.Room) + float(to.Room - from.Room) * t);
        now.RoomHF = int32_t(float(from.RoomHF) + float(to.RoomHF - from.RoomHF) * t);
        now.Reflections = int32_t(float(from.Reflections) + float(to.Reflections - from.Reflections) * t);
        now.Reverb = int32_t(float(from.Reverb) + float(to.Reverb - from.Reverb) * t);
        now.DecayTime = from.DecayTime + (to.DecayTime - from.DecayTime) * t;
        now.DecayHFRatio = from.DecayHFRatio + (to.DecayHFRatio - from.DecayHFRatio) * t;
        now.ReflectionsDelay = from.ReflectionsDelay + (to.ReflectionsDelay - from.ReflectionsDelay) * t;
        now.ReverbDelay = from.ReverbDelay + (to.ReverbDelay - from.ReverbDelay) * t;
        now.Diffusion = from.Diffusion + (to.Diffusion - from.Diffusion) * t;
        now.Density = from.Density + (to.Density - from.Density) * t;
        return now;
    };
    double steady = 0.0;
    double blending = 0.0;
    // The first pass plays the hum under a constant hall and gives the yardstick; the second plays
    // the same hum while the record is blended.
    for (int blend = 0; blend < 2; ++blend)
    {
        AudioTestSystem audio(Capture());
        ASSERT_TRUE(audio.Load(ReverbProject()));
        ASSERT_TRUE(audio.Play("verb/sfx/hum"));
        // Each of the 91 rounds mixes 800 frames. The blend is complete at round 60, and the 30
        // rounds after it hold the finished hall, so a jump at the end of the blend would be seen
        // too.
        for (int frame = 0; frame <= 90; ++frame)
        {
            REVERB_PROPERTIES record = blend ? blended(std::min(1.0f, float(frame) / 60.0f)) : Hall();
            ASSERT_EQ(audio.Events().setReverbProperties(&record), OK);
            audio.Step(1.0 / 60.0);
        }
        // The first 0.1 s is left out in both passes, so the start of the hum does not count as a
        // step.
        const CaptureOutput& capture = *audio.Capture();
        (blend ? blending : steady) =
            signal_analysis::LargestStep(Out(audio, 0, 4800, capture.Frames() - 4800));
    }
    // A silent first pass would make the limit below zero and the comparison empty.
    EXPECT_GT(steady, 0.0);
    EXPECT_LE(blending, steady * 1.25) << "no step larger than the reverb's own";
}

TEST(ReverbTest, ReverbOcclusionCutsOnlyTheTail)
{
    // Each run is kept under the index of its occlusion: 0 is the full tail, 1 half of it and 2
    // none.
    std::vector<float> runs[3];
    const float occlusions[3] = {0.0f, 0.5f, 1.0f};
    for (int run = 0; run < 3; ++run)
    {
        AudioTestSystem audio(Capture());
        ASSERT_TRUE(audio.Load(ReverbProject()));
        const REVERB_PROPERTIES hall = Hall();
        ASSERT_EQ(audio.Events().setReverbProperties(&hall), OK);
        // The occlusion is set before start, so no frame of the burst reaches the reverb at
        // another level. The first value, for the direct sound, stays 0 to leave the dry part
        // unchanged.
        ASSERT_TRUE(Start(audio, "verb/sfx/burst",
                          [&](Event e) { audio.Events().set3DOcclusion(e, 0.0f, occlusions[run]); }));
        audio.Step(0.6);
        runs[run] = Out(audio, 0, 0, 28800);
    }
    const std::vector<float> dry = signal_analysis::Tones({300.0}, {0.5}, kRate, 4800);
    // Exact equality over the burst shows both that the reverb adds nothing and that the dry path
    // is not turned down.
    std::vector<float> full(runs[2].begin(), runs[2].begin() + 4800);
    EXPECT_EQ(full, dry) << "fully occluded from the reverb: the dry sound alone";
    EXPECT_EQ(signal_analysis::Peak(std::vector<float>(runs[2].begin() + 4800, runs[2].end())), 0.0);
    // The tail is measured from frame 9600, 0.1 s after the burst has ended, so no dry sound is in
    // it.
    auto tail = [](const std::vector<float>& run) {
        return signal_analysis::Rms(std::vector<float>(run.begin() + 9600, run.end()));
    };
    // The next check divides by this level, so it must be a real tail and not a value near zero.
    EXPECT_GT(tail(runs[0]), 0.001);
    // The tail is scaled in proportion: an occlusion of 0.5 leaves 0.5 of its RMS level, within
    // 0.01.
    EXPECT_NEAR(tail(runs[1]) / tail(runs[0]), 0.5, 0.01) << "half occluded: half the tail";
}
