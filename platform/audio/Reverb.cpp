/*
 * Turns a mono send bus into reverberation and adds it to an interleaved mix. SetTarget converts a
 * record into gains and sample delays, and Process glides from the current settings to that target
 * within one block. The filtered input enters a ring, which is read at four taps for the early
 * reflections and once for the late part; the latter passes two diffusers and four feedback lines.
 * Configure must run before SetTarget, because the loop gains are computed from the allocated line
 * lengths.
 */
#include "platform/audio/Reverb.h"

#include <algorithm>
#include <cmath>

namespace audio
{
namespace
{
    // Delay lengths at 48 kHz: lines of mutually prime lengths 30 to 43 ms,
    // two short diffusers, and the spread of the early reflections.
    constexpr float kLineLengths[] = {1433.0f, 1601.0f, 1867.0f, 2053.0f};
    constexpr float kDiffuserLengths[] = {142.0f, 379.0f};
    constexpr float kTapSeconds[] = {0.0f, 0.0073f, 0.0131f, 0.0197f};
    constexpr float kTapGains[] = {0.8f, 0.65f, 0.5f, 0.4f};
    // Configure sizes the input ring from these two limits and From clamps to them, so raising one
    // lengthens the ring along with the delays it admits.
    constexpr float kMaxReflectionsDelay = 0.3f;
    constexpr float kMaxReverbDelay = 0.1f;
    // The corner of the input's and the loops' high band.
    constexpr float kHighFrequency = 5000.0f;

    // std::clamp lets a NaN through, since its comparisons are false, so From replaces such values
    // before clamping.
    float Finite(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

}

float MillibelGain(int32_t millibels)
{
    if (millibels == 0)
        return 1.0f;
    if (millibels <= -10000)
        return 0.0f;
    // 2000 millibels are a factor of ten in amplitude: -2000 gives 10^-1 = 0.1. The cap at 1000
    // limits the gain to about 3.16.
    return std::pow(10.0f, float(std::min(millibels, 1000)) / 2000.0f);
}

void Reverb::Configure(int sampleRate)
{
    m_rate = sampleRate;
    float scale = float(sampleRate) / 48000.0f;
    // The late part reads up to 0.4 s back and the last tap up to 0.3197 s. Both stay inside the
    // 0.43 s ring, so ReadDelay's modulo does not fold a delay onto newer samples.
    m_input.assign(size_t((kMaxReflectionsDelay + kMaxReverbDelay + 0.03f) * float(sampleRate)) + 4, 0.0f);
    for (int32_t d = 0; d < 2; ++d)
        m_diffusers[d].assign(size_t(kDiffuserLengths[d] * scale) + 1, 0.0f);
    for (int32_t j = 0; j < kLines; ++j)
        m_lines[j].assign(size_t(kLineLengths[j] * scale) + 1, 0.0f);
    for (int32_t t = 0; t < kTaps; ++t)
        m_tapOffsets[t] = uint32_t(kTapSeconds[t] * float(sampleRate));
    m_dampCoefficient = 1.0f - std::exp(-6.2831853f * kHighFrequency / float(sampleRate));
    m_inputCoefficient = m_dampCoefficient;
    m_current = Settings();
    m_target = Settings();
    Clear();
}

void Reverb::Clear()
{
    std::fill(m_input.begin(), m_input.end(), 0.0f);
    for (std::vector<float>& diffuser : m_diffusers)
        std::fill(diffuser.begin(), diffuser.end(), 0.0f);
    for (int32_t j = 0; j < kLines; ++j)
    {
        std::fill(m_lines[j].begin(), m_lines[j].end(), 0.0f);
        m_lineLow[j] = 0.0f;
    }
    m_inputLow = 0.0f;
    m_active = false;
}

Reverb::Settings Reverb::From(const REVERB_PROPERTIES& record) const
{
    Settings settings;
    float room = MillibelGain(record.Room);
    settings.early = room * MillibelGain(record.Reflections);
    settings.late = room * MillibelGain(record.Reverb);
    settings.inputHigh = MillibelGain(std::min(record.RoomHF, 0));
    float rate = float(m_rate);
    settings.reflectionsDelay = std::clamp(Finite(record.ReflectionsDelay, 0.0f), 0.0f, kMaxReflectionsDelay) * rate;
    settings.lateDelay =
        settings.reflectionsDelay + std::clamp(Finite(record.ReverbDelay, 0.0f), 0.0f, kMaxReverbDelay) * rate;
    float decay = std::clamp(Finite(record.DecayTime, 1.0f), 0.1f, 20.0f);
    float ratio = std::clamp(Finite(record.DecayHFRatio, 1.0f), 0.1f, 2.0f);
    for (int32_t j = 0; j < kLines; ++j)
    {
        // Each pass through a line loses its share of 60 dB per decay time.
        float length = float(m_lines[j].size());
        // A line of 1434 samples at 48 kHz with a decay of 1 s gets 10^-0.0896, about 0.81 per
        // pass. The vector's size is the real delay, because Process reads a slot just before
        // overwriting it.
        settings.loopLow[j] = std::pow(10.0f, -3.0f * length / (rate * decay));
        settings.loopHigh[j] = std::pow(10.0f, -3.0f * length / (rate * decay * ratio));
    }
    // The percentage becomes an allpass gain of at most 0.6; staying below 1 keeps the diffuser's
    // feedback stable.
    settings.diffusion = 0.6f * std::clamp(Finite(record.Diffusion, 0.0f), 0.0f, 100.0f) / 100.0f;
    settings.density = 0.6f * std::clamp(Finite(record.Density, 0.0f), 0.0f, 100.0f) / 100.0f;
    return settings;
}

void Reverb::SetTarget(const REVERB_PROPERTIES& record)
{
    m_target = From(record);
}

float Reverb::ReadDelay(float delay) const
{
    const size_t size = m_input.size();
    // A delay of 2.25 blends 0.75 of the sample two back with 0.25 of the one three back. Adding
    // size before subtracting keeps the unsigned index from wrapping.
    float whole = std::floor(delay);
    float fraction = delay - whole;
    size_t back = size_t(whole) % size;
    size_t first = (m_inputAt + size - back) % size;
    size_t second = (first + size - 1) % size;
    return m_input[first] + (m_input[second] - m_input[first]) * fraction;
}

void Reverb::Process(const float* send, uint32_t count, float* mix, int32_t channels, int32_t lowFrequency)
{
    bool silentTarget = m_target.early == 0.0f && m_target.late == 0.0f;
    // A target that has just gone silent still gets one block, in which the gains glide to zero;
    // the following call lands here.
    if (silentTarget && m_current.early == 0.0f && m_current.late == 0.0f)
    {
        // Off: the next time it is on starts from silence, not an old tail.
        if (m_active)
            Clear();
        m_current = m_target;
        return;
    }
    m_active = true;
    const Settings from = m_current;
    const Settings& to = m_target;
    const float step = 1.0f / float(count);
    for (uint32_t k = 0; k < count; ++k)
    {
        // Reaches 1 on the last sample, so the next block starts where this one ended.
        float t = float(k + 1) * step;
        float earlyGain = from.early + (to.early - from.early) * t;
        float lateGain = from.late + (to.late - from.late) * t;
        float reflections = from.reflectionsDelay + (to.reflectionsDelay - from.reflectionsDelay) * t;
        float lateDelay = from.lateDelay + (to.lateDelay - from.lateDelay) * t;

        float x = send[k];
        m_inputLow += m_inputCoefficient * (x - m_inputLow);
        x = m_inputLow + to.inputHigh * (x - m_inputLow);
        // Advancing before the write leaves m_inputAt on the newest sample, which is what
        // ReadDelay treats as delay 0.
        m_inputAt = (m_inputAt + 1) % uint32_t(m_input.size());
        m_input[m_inputAt] = x;

        float taps[kTaps];
        for (int32_t tap = 0; tap < kTaps; ++tap)
            taps[tap] = kTapGains[tap] * ReadDelay(reflections + float(m_tapOffsets[tap]));
        // Taps 2 and 3 enter the two sides with opposite signs, so the sides differ and these taps
        // cancel in a mono sum.
        float early[2] = {taps[0] - taps[3] + taps[2], taps[1] + taps[3] - taps[2]};

        // Two allpass diffusers smear the late part's input.
        float late = ReadDelay(lateDelay);
        const float gains[2] = {to.diffusion, to.density};
        for (int32_t d = 0; d < 2; ++d)
        {
            std::vector<float>& line = m_diffusers[d];
            float delayed = line[m_diffuserAt[d]];
            float w = late + gains[d] * delayed;
            line[m_diffuserAt[d]] = w;
            m_diffuserAt[d] = (m_diffuserAt[d] + 1) % uint32_t(line.size());
            late = delayed - gains[d] * w;
        }

        // The network: four lines, each with a low-pass shelf setting its
        // decay per band, mixed back by a Hadamard matrix (which keeps the
        // energy, so each line's loss alone sets the decay time).
        float y[kLines];
        float v[kLines];
        for (int32_t j = 0; j < kLines; ++j)
        {
            y[j] = m_lines[j][m_lineAt[j]];
            m_lineLow[j] += m_dampCoefficient * (y[j] - m_lineLow[j]);
            v[j] = to.loopLow[j] * m_lineLow[j] + to.loopHigh[j] * (y[j] - m_lineLow[j]);
        }
        // The factor 0.5 makes the matrix orthonormal: (1, 0, 0, 0) becomes four times 0.5, whose
        // squares still add up to 1.
        float u[kLines] = {0.5f * (v[0] + v[1] + v[2] + v[3]), 0.5f * (v[0] - v[1] + v[2] - v[3]),
                           0.5f * (v[0] + v[1] - v[2] - v[3]), 0.5f * (v[0] - v[1] - v[2] + v[3])};
        for (int32_t j = 0; j < kLines; ++j)
        {
            m_lines[j][m_lineAt[j]] = late + u[j];
            m_lineAt[j] = (m_lineAt[j] + 1) % uint32_t(m_lines[j].size());
        }
        float outs[kLines] = {0.5f * (y[0] + y[2]), 0.5f * (y[1] + y[3]), 0.5f * (y[0] - y[3]),
                              0.5f * (y[1] - y[2])};

        float* frame = mix + size_t(k) * size_t(channels);
        int32_t placed = 0;
        for (int32_t c = 0; c < channels; ++c)
        {
            if (c == lowFrequency)
                continue;
            // placed does not count the low-frequency channel: with six channels and lowFrequency
            // 3, channel 4 takes early[1] and outs[3].
            frame[c] += earlyGain * early[placed & 1] + lateGain * outs[placed % kLines];
            ++placed;
        }
    }
    m_current = m_target;
}

} // namespace audio
