// The blink channels on a clock the test sets.
#include "console/CVarRegistry.h"
#include "console/definitions/RendererVars.h"
#include "core/MathConstants.h"
#include "render/device/BlinkState.h"

#include <gtest/gtest.h>

#include <cmath>

// The blink switch is a global console variable that one of these tests turns off. Resetting it
// before and after keeps tests from affecting one another.
class BlinkState : public ::testing::Test
{
protected:
    void SetUp() override { ResetCVarsToDefaults(); }
    void TearDown() override { ResetCVarsToDefaults(); }
};

// The same state goes through the steps in order. A switch is timed from the update that notices
// it, not from the planned moment: due at 0.6 but seen at 0.7, the pulse runs to 0.7 + 1 = 1.7.
TEST_F(BlinkState, ChannelOnePulsesThenPausesForTheDelay)
{
    // Channel 1's defaults: delay 0.5, duration 1, frequency 12.56, one peak.
    SBlinkState state;
    struct SStep
    {
        float t;
        float on;
        bool pausing;
        float switchTime;
        float next;
    };
    const SStep steps[] = {
        {0.1f, 0.0f, true, 0.1f, 0.6f},    // first switch: a pause of the delay
        {0.5f, 0.0f, true, 0.1f, 0.6f},
        {0.7f, 1.0f, false, 0.7f, 1.7f},   // pulsing for the duration
        {1.6f, 1.0f, false, 0.7f, 1.7f},
        {1.8f, 0.0f, true, 1.8f, 2.3f},
    };
    for (const SStep& step : steps)
    {
        UpdateBlinkState(state, 0.5f, 1.0f, 12.56f, 1, step.t);
        EXPECT_EQ(state.onValue, step.on) << step.t;
        EXPECT_EQ(state.phaseFlag, step.pausing) << step.t;
        EXPECT_FLOAT_EQ(state.switchTime, step.switchTime) << step.t;
        EXPECT_FLOAT_EQ(state.nextSwitchTime, step.next) << step.t;
    }
    // One peak gives a full turn plus the frequency, divided by the duration of 1 and negated.
    const float rate = -(2.0f * kPi + 12.56f) / 1.0f;
    EXPECT_FLOAT_EQ(state.rate, rate);
    EXPECT_FLOAT_EQ(state.peakSpan, kPi);
    // At 2.0 the pause that began at 1.8 still lasts until 2.3, so the phase counts 0.2 since that
    // switch.
    UpdateBlinkState(state, 0.5f, 1.0f, 12.56f, 1, 2.0f);
    EXPECT_FLOAT_EQ(state.phase, kPi / rate + (2.0f - 1.8f)) << "the phase uses the previous rate";
}

TEST_F(BlinkState, PeaksDurationAndTheFirstUpdate)
{
    SBlinkState state;
    // Three peaks span three half turns, and the duration of zero is raised to 0.01 before it
    // divides.
    UpdateBlinkState(state, 0.0f, 0.0f, 1.0f, 3, 1.0f);
    EXPECT_FLOAT_EQ(state.peakSpan, 3.0f * kPi);
    EXPECT_FLOAT_EQ(state.rate, -(6.0f * kPi + 1.0f) / 0.01f) << "duration at least 0.01";
    EXPECT_TRUE(std::isfinite(state.phase)) << "no division by the missing first rate";
}

TEST_F(BlinkState, ChannelTwoStaysOnUnlessBlinkingIsOff)
{
    SBlinkState state;
    for (float t : {0.0f, 0.4f, 3.5f, 100.0f})
    {
        // With a peak count of -1 the channel does not pulse, and its phase is simply the time
        // passed in.
        UpdateBlinkState(state, 0.0f, 3.0f, 0.2f, -1, t);
        EXPECT_EQ(state.onValue, 1.0f) << t;
        EXPECT_EQ(state.phase, t);
        EXPECT_FALSE(state.phaseFlag);
    }
    r_blink_enabled.SetInt(0);
    UpdateBlinkState(state, 0.0f, 3.0f, 0.2f, -1, 101.0f);
    EXPECT_EQ(state.onValue, 0.0f);
}
