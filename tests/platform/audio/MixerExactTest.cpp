// Exact values through the mixer on the capture output: samples times gains
// with nothing lost, voices summed in start order, a paused category silent
// with its positions held.

#include <gtest/gtest.h>

#include "MixerTestKit.h"

using namespace audio;
using namespace mixer_test;

namespace
{
    // "exact/sfx/pcm": PCM16 stereo in category "half" (0.5) under "group";
    // "exact/sfx/float": float stereo, whose instance gets 0.25.
    SoundProjectBuilder ExactProject()
    {
        SoundProjectBuilder builder("exact");
        builder.Category("group", "master", 1.0f);
        builder.Category("half", "group", 0.5f);
        builder.Event("sfx/pcm", {builder.Sample("pcm", SOUND_FORMAT_PCM16, 2, kRate, 24000)}, "half");
        builder.Event("sfx/float", {builder.Sample("float", SOUND_FORMAT_PCMFLOAT, 2, kRate, 24000)});
        return builder;
    }
}

TEST(MixerExactTest, TwoVoicesAddSampleTimesGainInStartOrder)
{
    AudioTestSystem audio(Capture());
    ASSERT_TRUE(audio.Load(ExactProject()));
    Event first = Start(audio, "exact/sfx/pcm", [](Event) {});
    Event second = Start(audio, "exact/sfx/float", [&](Event event) { audio.Events().setVolume(event, 0.25f); });
    ASSERT_TRUE(first && second);
    audio.Step(0.1);

    const std::vector<float>& out = audio.Capture()->Samples();
    ASSERT_EQ(out.size(), size_t(4800 * 2));
    int wrong = 0;
    for (uint32_t f = 0; f < 4800; ++f)
        for (uint32_t c = 0; c < 2; ++c)
        {
            float expected = SoundProjectBuilder::SampleValue(f, c) * 0.5f;
            expected = expected + SoundProjectBuilder::SampleValue(f, c) * 0.25f;
            wrong += out[f * 2 + c] != expected;
        }
    EXPECT_EQ(wrong, 0) << "every sample is input x gain, the two voices added in start order";

    EVENT_INFO info;
    ASSERT_EQ(audio.Events().getInfo(first, nullptr, nullptr, &info), OK);
    EXPECT_EQ(info.audibility, 0.5f) << "the gain getInfo reports is the one mixed";
}

TEST(MixerExactTest, APausedCategoryIsSilentAndHoldsItsPositions)
{
    AudioTestSystem audio(Capture());
    ASSERT_TRUE(audio.Load(ExactProject()));
    Event event = Start(audio, "exact/sfx/pcm", [](Event) {});
    ASSERT_TRUE(event);
    audio.Step(0.05);
    EventCategory group;
    ASSERT_EQ(audio.Events().getCategory("group", &group), OK);
    ASSERT_EQ(audio.Events().setPaused(group, true), OK) << "pausing the parent holds its children";
    // One block lets the voice fade out.
    audio.Step(kBlockSeconds);
    uint32_t held = audio.Position(event, TIMEUNIT_PCM);
    EXPECT_EQ(held, 2400u) << "no time passed for it while paused";
    audio.Capture()->Clear();
    audio.Step(0.1);
    EXPECT_EQ(signal_analysis::Peak(audio.Capture()->Samples()), 0.0);
    EXPECT_EQ(audio.Position(event, TIMEUNIT_PCM), held);

    ASSERT_EQ(audio.Events().setPaused(group, false), OK);
    audio.Capture()->Clear();
    audio.Step(0.05);
    EXPECT_EQ(audio.Position(event, TIMEUNIT_PCM), held + 2400u);
    // Back after a block's fade-in, at the sample it held.
    const std::vector<float> left = Out(audio, 0, kBlock, 100);
    for (uint32_t f = 0; f < 100; ++f)
        ASSERT_EQ(left[f], SoundProjectBuilder::SampleValue(held + kBlock + f, 0) * 0.5f) << f;
}
