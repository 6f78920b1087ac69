// Ducking rules: the rule text parser (both forms, trimming, decibel clamps,
// the optional field, malformed texts) and the envelope frame by frame in
// every state, with attack and release of 0 and the voice-over scale.

#include "media/SoundDucking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
struct SParseCase
{
    const char* text;
    int start;
    bool groupForm;
    bool parsed;
    const char* target;
    float gain;
    float attack, hold, release;
    float maxActive;
    float maxDuration;
};

TEST(SoundDucking, ParsesBothFormsAndRefusesWhatItCannotRead)
{
    const float minus6 = std::pow(10.0f, -0.3f);
    const SParseCase cases[] = {
        // Group form: the trigger precedes the first comma (position 6).
        {"weapon, music, -6, 0.5, 1, 2", 6, true, true, "music", minus6, 0.5f, 1.0f, 2.0f, -1.0f, -1.0f},
        {"weapon, music, -6, 0.5, 1, 2, 3", 6, true, true, "music", minus6, 0.5f, 1.0f, 2.0f, 3.0f, -1.0f},
        // Instance form: the target starts the text; the optional field is the duration.
        {"music, -6, 0.3, 0, 0.5", -2, false, true, "music", minus6, 0.3f, 0.0f, 0.5f, -1.0f, -1.0f},
        {"music, -6, 0.3, 0, 0.5, 4", -2, false, true, "music", minus6, 0.3f, 0.0f, 0.5f, -1.0f, 4.0f},
        // Blanks and control characters around the target are trimmed.
        {"x,  \tmusic\t , 0, 1, 1, 1", 1, true, true, "music", 1.0f, 1.0f, 1.0f, 1.0f, -1.0f, -1.0f},
        // Decibel clamps: -80 dB and lower is silence, above 0 dB is 1.
        {"music, -80, 1, 1, 1", -2, false, true, "music", 0.0f, 1.0f, 1.0f, 1.0f, -1.0f, -1.0f},
        {"music, -120, 1, 1, 1", -2, false, true, "music", 0.0f, 1.0f, 1.0f, 1.0f, -1.0f, -1.0f},
        {"music, 6, 1, 1, 1", -2, false, true, "music", 1.0f, 1.0f, 1.0f, 1.0f, -1.0f, -1.0f},
        // Too few fields, non-numbers and a start outside the text: no rule.
        {"music, -6, 0.3, 0", -2, false, false, "", 0, 0, 0, 0, 0, 0},
        {"music", -2, false, false, "", 0, 0, 0, 0, 0, 0},
        {"", -2, false, false, "", 0, 0, 0, 0, 0, 0},
        {"music, loud, 0.3, 0, 0.5", -2, false, false, "", 0, 0, 0, 0, 0, 0},
        {"music, -6, 0.3, 0, 0.5x", -2, false, false, "", 0, 0, 0, 0, 0, 0},
        {"music, -6, nan, 0, 0.5", -2, false, false, "", 0, 0, 0, 0, 0, 0},
        {"music, -6, 0.3, 0, 0.5, soon", -2, false, false, "", 0, 0, 0, 0, 0, 0},
        {"weapon, music, -6, 0.5, 1, 2", 40, true, false, "", 0, 0, 0, 0, 0, 0},
        {"weapon, music, -6, 0.5, 1, 2", -7, true, false, "", 0, 0, 0, 0, 0, 0},
    };
    for (const SParseCase& c : cases)
    {
        auto rule = ParseDuckingRule(c.text, c.start, c.groupForm);
        ASSERT_EQ(rule != nullptr, c.parsed) << c.text;
        if (!rule)
            continue;
        EXPECT_EQ(rule->target, c.target) << c.text;
        EXPECT_NEAR(rule->gain, c.gain, 1e-6f) << c.text;
        EXPECT_FLOAT_EQ(rule->attack, c.attack) << c.text;
        EXPECT_FLOAT_EQ(rule->hold, c.hold) << c.text;
        EXPECT_FLOAT_EQ(rule->release, c.release) << c.text;
        EXPECT_FLOAT_EQ(rule->maxActiveTime, c.maxActive) << c.text;
        EXPECT_FLOAT_EQ(rule->maxDuration, c.maxDuration) << c.text;
        EXPECT_FLOAT_EQ(rule->remainingDuration, c.maxDuration) << c.text;
        EXPECT_EQ(rule->state, DUCK_IDLE);
        EXPECT_EQ(rule->level, 1.0f);
    }
}

CSoundDucking Rule(float gain, float attack, float hold, float release)
{
    CSoundDucking rule;
    rule.target = "music";
    rule.gain = gain;
    rule.attack = attack;
    rule.hold = hold;
    rule.release = release;
    return rule;
}

struct SFrame
{
    bool active;
    float dt;
    uint32_t state;
    float level;
};

void RunFrames(CSoundDucking& rule, const std::vector<SFrame>& frames, const char* name)
{
    int index = 0;
    for (const SFrame& frame : frames)
    {
        EXPECT_TRUE(rule.Envelope(frame.dt, frame.active));
        EXPECT_EQ(rule.state, frame.state) << name << " frame " << index;
        EXPECT_NEAR(rule.level, frame.level, 1e-5f) << name << " frame " << index;
        EXPECT_TRUE(std::isfinite(rule.timer)) << name << " frame " << index;
        ++index;
    }
}

TEST(SoundDucking, EnvelopeAttackHoldRelease)
{
    // Gain 0.5, attack 1 s, hold 1 s, release 2 s.
    CSoundDucking rule = Rule(0.5f, 1.0f, 1.0f, 2.0f);
    RunFrames(rule,
              {
                  {true, 0.25f, DUCK_ATTACK, 1.0f},    // trigger: attack starts at level 1
                  {true, 0.5f, DUCK_ATTACK, 0.75f},    // half the attack: half the way
                  {true, 0.5f, DUCK_ATTACK, 0.5f + 0.0f}, // exactly the attack: not past it yet
                  {true, 0.1f, DUCK_HELD, 0.5f},       // past it: held at the gain
                  {true, 5.0f, DUCK_HELD, 0.5f},
                  {false, 0.1f, DUCK_HOLD, 0.5f},      // trigger stops: hold
                  {false, 0.6f, DUCK_HOLD, 0.5f},
                  {false, 0.6f, DUCK_RELEASE, 0.5f},   // hold over: release from the full timer
                  {false, 1.0f, DUCK_RELEASE, 0.75f},  // half the release
                  {false, 1.0f, DUCK_RELEASE, 1.0f},
                  {false, 0.1f, DUCK_IDLE, 1.0f},      // below 0: idle
              },
              "full");
}

TEST(SoundDucking, EnvelopeInterruptedAttackAndRetrigger)
{
    // An attack stopped halfway releases from the level reached, taking the
    // same fraction of the release time; a re-trigger during the release
    // attacks from where it is.
    CSoundDucking rule = Rule(0.0f, 1.0f, 0.0f, 2.0f);
    RunFrames(rule,
              {
                  {true, 0.0f, DUCK_ATTACK, 1.0f},
                  {true, 0.5f, DUCK_ATTACK, 0.5f},
                  {false, 0.0f, DUCK_RELEASE, 0.5f}, // timer 0.5 of 1 becomes 1.0 of 2
                  {false, 0.5f, DUCK_RELEASE, 0.75f},
                  {true, 0.0f, DUCK_ATTACK, 0.75f},   // timer 0.5 of 2 becomes 0.25 of 1
                  {true, 0.25f, DUCK_ATTACK, 0.5f},
              },
              "interrupted");
    EXPECT_NEAR(rule.timer, 0.5f, 1e-6f);

    // Without hold the held state releases at once.
    CSoundDucking noHold = Rule(0.25f, 0.1f, 0.0f, 1.0f);
    RunFrames(noHold,
              {
                  {true, 0.2f, DUCK_ATTACK, 1.0f},
                  {true, 0.2f, DUCK_HELD, 0.25f},
                  {false, 0.1f, DUCK_RELEASE, 0.25f},
                  {true, 0.1f, DUCK_ATTACK, 0.25f}, // back to the attack, same fraction
              },
              "no hold");
    // Re-trigger during the hold goes back to held.
    CSoundDucking hold = Rule(0.25f, 0.1f, 1.0f, 1.0f);
    RunFrames(hold,
              {
                  {true, 0.2f, DUCK_ATTACK, 1.0f},
                  {true, 0.2f, DUCK_HELD, 0.25f},
                  {false, 0.5f, DUCK_HOLD, 0.25f},
                  {true, 0.5f, DUCK_HELD, 0.25f},
              },
              "hold re-trigger");
    EXPECT_FLOAT_EQ(hold.timer, 1.0f);
}

TEST(SoundDucking, AttackAndReleaseOfZeroStayFiniteAndEnd)
{
    // Attack 0: a stopped attack gives a timer of 0, which the next release
    // step ends; an active attack reaches the gain at once.
    CSoundDucking attackZero = Rule(0.5f, 0.0f, 0.0f, 1.0f);
    RunFrames(attackZero,
              {
                  {true, 0.1f, DUCK_ATTACK, 1.0f},
                  {false, 0.1f, DUCK_RELEASE, 1.0f},
                  {false, 0.1f, DUCK_IDLE, 1.0f},
              },
              "attack 0 interrupted");
    CSoundDucking attackZeroHeld = Rule(0.5f, 0.0f, 0.0f, 1.0f);
    RunFrames(attackZeroHeld,
              {
                  {true, 0.0f, DUCK_ATTACK, 1.0f},
                  {true, 0.0f, DUCK_HELD, 0.5f},
              },
              "attack 0 reached");
    // Release 0: the release ends at once, level 1.
    CSoundDucking releaseZero = Rule(0.5f, 0.1f, 0.0f, 0.0f);
    RunFrames(releaseZero,
              {
                  {true, 0.0f, DUCK_ATTACK, 1.0f},
                  {true, 0.2f, DUCK_HELD, 0.5f},
                  {false, 0.0f, DUCK_RELEASE, 0.5f},
                  {false, 0.0f, DUCK_IDLE, 1.0f},
              },
              "release 0");
    // Both 0 with an interrupted attack: no division anywhere.
    CSoundDucking both = Rule(0.5f, 0.0f, 0.0f, 0.0f);
    RunFrames(both,
              {
                  {true, 0.0f, DUCK_ATTACK, 1.0f},
                  {false, 0.0f, DUCK_RELEASE, 1.0f},
                  {true, 0.0f, DUCK_HELD, 1.0f},
                  {false, 0.0f, DUCK_RELEASE, 0.5f},
                  {false, 0.0f, DUCK_IDLE, 1.0f},
              },
              "both 0");
}

TEST(SoundDucking, VoiceOverScaleMovesTheGainTowardsOne)
{
    struct SCase
    {
        float scale;
        float level;
    } cases[] = {{0.71f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {0.355f, 0.5f}};
    for (const SCase& c : cases)
    {
        CSoundDucking rule = Rule(0.0f, 0.0f, 0.0f, 1.0f);
        rule.voScale = c.scale;
        rule.Envelope(0.1f, true);
        rule.Envelope(0.1f, true);
        EXPECT_EQ(rule.state, DUCK_HELD);
        EXPECT_NEAR(rule.level, c.level, 1e-3f) << c.scale;
        // In the held state a new scale takes effect at once.
        rule.voScale = 0.0f;
        rule.Envelope(0.00001f, true);
        EXPECT_FLOAT_EQ(rule.level, 1.0f);
    }
}
} // namespace
