#pragma once

// The one global reverb (private to the layer): a small feedback-delay
// network of ours, fed by a mono bus of every voice's send and driven by the
// reverb record. The record's levels are millibels (-10000 is silence):
//
//   Room            the effect's level (-10000: the reverb is off, silent)
//   RoomHF          high frequencies into the effect, relative to Room
//   Reflections     early reflections relative to Room, after ReflectionsDelay
//   Reverb          the late reverb relative to Room, ReverbDelay after those
//   DecayTime       seconds for the late reverb to fall by 60 dB
//   DecayHFRatio    the high frequencies' decay time relative to DecayTime
//   Diffusion       smearing of the input (0 to 100)
//   Density         smearing of the late part's input (0 to 100)
//
// A new record takes effect at the next block: levels and delays move
// across that block sample by sample, the rest steps once a block. Other
// fields are accepted and change nothing. One thread at a time.

#include "platform/audio/AudioConstants.h"

#include <cstdint>
#include <vector>

namespace audio
{

// A level in millibels as a gain: 0 is exactly 1, -10000 and below silence.
float MillibelGain(int32_t millibels);

class Reverb
{
public:
    // Allocates the delay lines for a rate; clears every state.
    void Configure(int sampleRate);
    // The record the next block moves to.
    void SetTarget(const REVERB_PROPERTIES& record);
    // Processes count samples of the send bus and adds the result into mix
    // (interleaved, channels wide), skipping the low-frequency channel
    // (lowFrequency, -1 for none). Adds nothing while the reverb is off and
    // its last block was silent.
    void Process(const float* send, uint32_t count, float* mix, int32_t channels, int32_t lowFrequency);

private:
    static constexpr int32_t kLines = 4;
    static constexpr int32_t kTaps = 4;

    struct Settings
    {
        float early = 0.0f;     // output gain of the reflections
        float late = 0.0f;      // output gain of the late reverb
        float inputHigh = 1.0f; // gain of the high band into the effect
        float reflectionsDelay = 0.0f; // samples
        float lateDelay = 0.0f;        // samples, from the input
        float loopLow[kLines] = {};
        float loopHigh[kLines] = {};
        float diffusion = 0.0f;
        float density = 0.0f;
    };
    Settings From(const REVERB_PROPERTIES& record) const;
    void Clear();
    float ReadDelay(float delay) const;

    int m_rate = 48000;
    Settings m_current;
    Settings m_target;
    bool m_active = false;

    std::vector<float> m_input; // pre-delay ring
    uint32_t m_inputAt = 0;
    float m_inputLow = 0.0f;
    std::vector<float> m_diffusers[2];
    uint32_t m_diffuserAt[2] = {};
    std::vector<float> m_lines[kLines];
    uint32_t m_lineAt[kLines] = {};
    float m_lineLow[kLines] = {};
    float m_dampCoefficient = 0.0f;
    float m_inputCoefficient = 0.0f;
    uint32_t m_tapOffsets[kTaps] = {};
};

} // namespace audio
