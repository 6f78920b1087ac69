/*
 * Turns tables of speakers, angles and folds into level matrices and panning gains for a mixer.
 * LayoutOf builds one MixLayout per mode on its first call, and the routing and panning functions
 * work from such a layout. DefaultRouting looks up the speakers each input channel is meant for
 * and hands them to Place, which adds them directly or through a fold; SpeakerMixRouting builds on
 * that result. Routing rows are indexed by SPEAKER but PanGains fills its gains by mix channel, so
 * the two must not be mixed up.
 */
#include "platform/audio/SpeakerLayout.h"

#include <cmath>
#include <cstring>

namespace audio
{
namespace
{
    // Squared this is 0.5, so two speakers at this level together carry the power of one at full
    // level.
    constexpr float kHalfPower = 0.70710678f;
    constexpr SPEAKER FL = SPEAKER_FRONT_LEFT, FR = SPEAKER_FRONT_RIGHT, C = SPEAKER_FRONT_CENTER,
                      LFE = SPEAKER_LOW_FREQUENCY, BL = SPEAKER_BACK_LEFT, BR = SPEAKER_BACK_RIGHT,
                      SL = SPEAKER_SIDE_LEFT, SR = SPEAKER_SIDE_RIGHT;

    // speakers and angles run in parallel, indexed by mix channel; entries from mixChannels on are
    // zero-filled and mean nothing.
    struct LayoutRow
    {
        SPEAKERMODE mode;
        int32_t mixChannels;
        SPEAKER speakers[SPEAKER_COUNT];
        float angles[SPEAKER_COUNT];
    };

    // One row per speaker mode of AUDIO_SPEAKER_MODES, in its order. Stereo
    // pans between speakers at the sides, so a sound to the right is in the
    // right speaker only.
    constexpr LayoutRow kLayoutRows[] = {
        {SPEAKERMODE_MONO, 2, {FL, FR}, {-90.0f, 90.0f}},
        {SPEAKERMODE_STEREO, 2, {FL, FR}, {-90.0f, 90.0f}},
        {SPEAKERMODE_QUAD, 4, {FL, FR, BL, BR}, {-45.0f, 45.0f, -135.0f, 135.0f}},
        {SPEAKERMODE_SURROUND, 6, {FL, FR, C, LFE, BL, BR}, {-30.0f, 30.0f, 0.0f, 0.0f, -110.0f, 110.0f}},
        {SPEAKERMODE_5POINT1, 6, {FL, FR, C, LFE, BL, BR}, {-30.0f, 30.0f, 0.0f, 0.0f, -110.0f, 110.0f}},
        {SPEAKERMODE_7POINT1, 8, {FL, FR, C, LFE, BL, BR, SL, SR},
         {-30.0f, 30.0f, 0.0f, 0.0f, -150.0f, 150.0f, -90.0f, 90.0f}},
        {SPEAKERMODE_MYEARS, 2, {FL, FR}, {-90.0f, 90.0f}},
    };
    constexpr int32_t kSpeakerModeCount = 0
#define AUDIO_COUNT_MODE(name, value, channels, text) +1
        AUDIO_SPEAKER_MODES(AUDIO_COUNT_MODE)
#undef AUDIO_COUNT_MODE
        ;
    static_assert(sizeof(kLayoutRows) / sizeof(kLayoutRows[0]) == size_t(kSpeakerModeCount),
                  "one layout per speaker mode");

    MixLayout MakeLayout(const LayoutRow& row)
    {
        MixLayout layout = {};
        layout.mode = row.mode;
        layout.mixChannels = row.mixChannels;
        layout.outputChannels = SpeakerModeChannels(row.mode);
        layout.averageToMono = row.mode == SPEAKERMODE_MONO;
        layout.silentLowFrequency = row.mode == SPEAKERMODE_SURROUND;
        // Channel 0 is a valid mix channel, so absent speakers need -1 before the next loop fills
        // in the others. In quad, BL becomes channel 2 while C stays at -1.
        for (int32_t s = 0; s < SPEAKER_COUNT; ++s)
            layout.channelOf[s] = -1;
        for (int32_t c = 0; c < row.mixChannels; ++c)
        {
            layout.speakers[c] = row.speakers[c];
            layout.channelOf[row.speakers[c]] = c;
            layout.angles[c] = row.angles[c];
        }
        return layout;
    }

    struct Layouts
    {
        MixLayout rows[sizeof(kLayoutRows) / sizeof(kLayoutRows[0])];
        Layouts()
        {
            for (size_t i = 0; i < sizeof(kLayoutRows) / sizeof(kLayoutRows[0]); ++i)
                rows[i] = MakeLayout(kLayoutRows[i]);
        }
    };

    struct Target
    {
        SPEAKER speaker;
        float level;
    };

    // A sample's channel: the speakers it is meant for (BC: both backs).
    struct InputChannel
    {
        Target targets[2];
        int32_t count;
    };
    constexpr InputChannel kMono = {{{FL, 1.0f}, {FR, 1.0f}}, 2};
    constexpr InputChannel In(SPEAKER speaker) { return {{{speaker, 1.0f}, {speaker, 0.0f}}, 1}; }
    constexpr InputChannel kBackCentre = {{{BL, kHalfPower}, {BR, kHalfPower}}, 2};

    // Indexed by the number of channels, 1 to 8.
    constexpr InputChannel kInputLayouts[MAX_INPUT_CHANNELS + 1][MAX_INPUT_CHANNELS] = {
        {},
        {kMono},
        {In(FL), In(FR)},
        {In(FL), In(FR), In(LFE)},
        {In(FL), In(FR), In(BL), In(BR)},
        {In(FL), In(FR), In(LFE), In(BL), In(BR)},
        {In(FL), In(FR), In(C), In(LFE), In(BL), In(BR)},
        {In(FL), In(FR), In(C), In(LFE), kBackCentre, In(SL), In(SR)},
        {In(FL), In(FR), In(C), In(LFE), In(BL), In(BR), In(SL), In(SR)},
    };

    // Where a speaker the layout lacks goes: the first choice whose speakers
    // are all there (the fronts always are).
    struct Fold
    {
        Target choices[2][2];
        int32_t counts[2];
    };
    constexpr Fold kFolds[SPEAKER_COUNT] = {
        {{{{FL, 1.0f}}}, {1, 0}},
        {{{{FR, 1.0f}}}, {1, 0}},
        {{{{FL, kHalfPower}, {FR, kHalfPower}}}, {2, 0}},
        {{}, {0, 0}},
        {{{{SL, 1.0f}}, {{FL, kHalfPower}}}, {1, 1}},
        {{{{SR, 1.0f}}, {{FR, kHalfPower}}}, {1, 1}},
        {{{{BL, 1.0f}}, {{FL, kHalfPower}}}, {1, 1}},
        {{{{BR, 1.0f}}, {{FR, kHalfPower}}}, {1, 1}},
    };

    // Adds to rows, so the caller clears them first. Levels multiply through a fold: the fifth
    // channel of a seven-channel sample in stereo has BL at 0.7071, finds no SL, and lands on FL
    // at 0.7071 * 0.7071 = 0.5, with the same on FR.
    void Place(const MixLayout& layout, SPEAKER speaker, float level, uint32_t input, SpeakerRows& rows)
    {
        if (layout.channelOf[speaker] >= 0)
        {
            rows[speaker][input] += level;
            return;
        }
        const Fold& fold = kFolds[speaker];
        for (int32_t choice = 0; choice < 2; ++choice)
        {
            int32_t count = fold.counts[choice];
            // LFE has no choices, so a layout without it drops that channel.
            if (count == 0)
                return;
            bool present = true;
            for (int32_t t = 0; t < count; ++t)
                present = present && layout.channelOf[fold.choices[choice][t].speaker] >= 0;
            if (!present)
                continue;
            for (int32_t t = 0; t < count; ++t)
                rows[fold.choices[choice][t].speaker][input] += level * fold.choices[choice][t].level;
            return;
        }
    }
}

const MixLayout& LayoutOf(SPEAKERMODE mode)
{
    // Built once, on the first call; the returned reference stays valid until static objects are
    // destroyed at exit.
    static const Layouts layouts;
    for (const MixLayout& layout : layouts.rows)
        if (layout.mode == mode)
            return layout;
    // Relies on stereo being the second row of kLayoutRows.
    return layouts.rows[1];
}

void DefaultRouting(const MixLayout& layout, uint32_t inputs, SpeakerRows& rows)
{
    // Cleared before the range check, so an unsupported count gives silence rather than old
    // levels.
    std::memset(rows, 0, sizeof(SpeakerRows));
    if (inputs < 1 || inputs > uint32_t(MAX_INPUT_CHANNELS))
        return;
    for (uint32_t i = 0; i < inputs; ++i)
    {
        const InputChannel& channel = kInputLayouts[inputs][i];
        for (int32_t t = 0; t < channel.count; ++t)
            Place(layout, channel.targets[t].speaker, channel.targets[t].level, i, rows);
    }
}

void SpeakerMixRouting(const MixLayout& layout, uint32_t inputs, const float levels[SPEAKER_COUNT], SpeakerRows& rows)
{
    if (inputs == 1)
    {
        std::memset(rows, 0, sizeof(SpeakerRows));
        for (int32_t s = 0; s < SPEAKER_COUNT; ++s)
            rows[s][0] = levels[s];
        return;
    }
    DefaultRouting(layout, inputs, rows);
    // Scaling follows folding, so the level that counts is that of the speaker the sound landed
    // on. A centre folded to FL at 0.7071 with levels[FL] at 0.5 ends at 0.354, while levels[C]
    // multiplies a row of zeros.
    for (int32_t s = 0; s < SPEAKER_COUNT; ++s)
        for (int32_t i = 0; i < MAX_INPUT_CHANNELS; ++i)
            rows[s][i] *= levels[s];
}

void PanGains(const MixLayout& layout, float azimuth, float gains[SPEAKER_COUNT])
{
    for (int32_t c = 0; c < SPEAKER_COUNT; ++c)
        gains[c] = 0.0f;
    if (layout.averageToMono)
    {
        gains[0] = gains[1] = 1.0f;
        return;
    }
    // The two speakers of the ring on either side of the azimuth: the
    // nearest one anticlockwise and the nearest one clockwise.
    int32_t before = -1;
    int32_t after = -1;
    float gapBefore = 0.0f;
    float gapAfter = 0.0f;
    for (int32_t c = 0; c < layout.mixChannels; ++c)
    {
        // Its angle of 0 would otherwise compete with the centre's.
        if (layout.speakers[c] == SPEAKER_LOW_FREQUENCY)
            continue;
        // fmod keeps the sign of its first argument, so 720 is added to keep both gaps from going
        // negative for azimuths from -570 to 570.
        float behind = std::fmod(azimuth - layout.angles[c] + 720.0f, 360.0f); // speaker to sound, clockwise
        float ahead = std::fmod(layout.angles[c] - azimuth + 720.0f, 360.0f);  // sound to speaker, clockwise
        if (before < 0 || behind < gapBefore)
        {
            before = c;
            gapBefore = behind;
        }
        if (after < 0 || ahead < gapAfter)
        {
            after = c;
            gapAfter = ahead;
        }
    }
    // A sound exactly on a speaker has both gaps 0 and picks that speaker twice; leaving here also
    // avoids a division by zero below.
    if (before == after || gapBefore + gapAfter <= 0.0f)
    {
        gains[before] = 1.0f;
        return;
    }
    // t runs from 0 at the first speaker to 1 at the second, and the squares of the cosine and
    // sine add to 1, so the power stays level between them. Stereo at 45 degrees: the gaps are 135
    // and 45, t is 0.75, and the gains are about 0.383 left and 0.924 right.
    float t = gapBefore / (gapBefore + gapAfter);
    gains[before] = std::cos(t * 1.57079633f);
    gains[after] = std::sin(t * 1.57079633f);
}

} // namespace audio
