/*
 * Computes test and effect signals as interleaved float frames from a handful of settings. The
 * settings are first checked against the sample rate and the size limit, then the output is
 * allocated at its final size and filled channel by channel, note by note. Each value is the
 * amplitude times an envelope, counted from the start of its note, times a signal, counted from
 * the start of the sample. A new signal object is made for each note of each channel, so noise
 * restarts from its seed every time.
 */
#include "tools/soundbank/SampleGenerators.h"

#include "platform/audio/AudioConstants.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace soundbank
{
namespace
{
    constexpr double kTwoPi = 6.283185307179586;

    struct GeneratorRow
    {
        GeneratorKind kind;
        const char* name;
    };
    constexpr GeneratorRow kGeneratorNames[] = {
#define SOUNDBANK_GENERATOR_ROW(kind, name) {GeneratorKind::kind, name},
        SOUNDBANK_GENERATORS(SOUNDBANK_GENERATOR_ROW)
#undef SOUNDBANK_GENERATOR_ROW
    };
    // The macro expands to one "+1" per row, so the count follows the list by itself.
    constexpr size_t kGeneratorCount = 0
#define SOUNDBANK_GENERATOR_COUNT(kind, name) +1
        SOUNDBANK_GENERATORS(SOUNDBANK_GENERATOR_COUNT)
#undef SOUNDBANK_GENERATOR_COUNT
        ;
    static_assert(sizeof(kGeneratorNames) / sizeof(kGeneratorNames[0]) == kGeneratorCount, "one name per kind");

    // The linear envelope at frame i of a stretch of length frames.
    double Envelope(uint64_t i, uint64_t length, double attackFrames, double releaseFrames)
    {
        // With a length of 100, an attack of 10 and a release of 20, frame 5 gets 5/10 = 0.5,
        // frame 90 gets 10/20 = 0.5 and the last frame 1/20 = 0.05. Where attack and release
        // overlap the lower one counts. i must be below length, since the difference is unsigned.
        double level = 1.0;
        if (attackFrames > 0.0 && double(i) < attackFrames)
            level = double(i) / attackFrames;
        const double left = double(length - i);
        if (releaseFrames > 0.0 && left < releaseFrames)
            level = std::min(level, left / releaseFrames);
        return level;
    }

    // The signal of one channel at frame i (without amplitude or envelope).
    class Signal
    {
    public:
        // The settings are held by reference and must outlive the object. A seed of 0 becomes 1
        // because shifts and xors would keep a zero state at zero for ever.
        Signal(const GeneratorSettings& settings, uint32_t rate, double frequency)
            : m_settings(settings), m_rate(double(rate)), m_frequency(frequency), m_noise(settings.seed ? settings.seed : 1)
        {
        }

        double At(uint64_t i)
        {
            const double t = double(i) / m_rate;
            switch (m_settings.kind)
            {
            case GeneratorKind::Tone:
            case GeneratorKind::Tones:
                return std::sin(kTwoPi * m_frequency * t);
            case GeneratorKind::Square:
            {
                // The fraction of the current cycle picks the sign: 100 Hz at 48000 gives 480
                // frames a cycle, of which frames 0 to 239 are 1 and 240 to 479 are -1.
                const double cycles = m_frequency * double(i) / m_rate;
                return cycles - std::floor(cycles) < 0.5 ? 1.0 : -1.0;
            }
            case GeneratorKind::Noise:
                // Noise ignores i and moves its state on with each call, so At must be called once
                // per frame and in order. Reading the state as signed gives values from -1 up to
                // just below 1.
                m_noise ^= m_noise << 13;
                m_noise ^= m_noise >> 17;
                m_noise ^= m_noise << 5;
                return double(int32_t(m_noise)) / 2147483648.0;
            case GeneratorKind::Sweep:
            {
                // Equal ratios per second: the phase is the integral of
                // from x ratio^(t / seconds).
                const double ratio = m_settings.to / m_settings.from;
                // Equal ends would make k zero and the formula below divide by it, so they are
                // played as a steady tone.
                if (std::fabs(ratio - 1.0) < 1e-12)
                    return std::sin(kTwoPi * m_settings.from * t);
                // From 100 to 400 over 2 seconds k is ln(4) / 2, so halfway through the frequency
                // is 200, not 250.
                const double k = std::log(ratio) / m_settings.seconds;
                return std::sin(kTwoPi * m_settings.from * (std::exp(k * t) - 1.0) / k);
            }
            case GeneratorKind::Silence:
                return 0.0;
            }
            return 0.0;
        }

    private:
        const GeneratorSettings& m_settings;
        double m_rate;
        double m_frequency;
        uint32_t m_noise;
    };
}

bool GeneratorKindOf(const std::string& name, GeneratorKind& kind)
{
    for (const GeneratorRow& row : kGeneratorNames)
        if (name == row.name)
        {
            kind = row.kind;
            return true;
        }
    return false;
}

const char* GeneratorName(GeneratorKind kind)
{
    for (const GeneratorRow& row : kGeneratorNames)
        if (row.kind == kind)
            return row.name;
    return "?";
}

bool GenerateSamples(const GeneratorSettings& settings, uint32_t channels, uint32_t rate, SampleFrames& out, std::string& reason)
{
    if (settings.kind == GeneratorKind::Tones)
        channels = uint32_t(settings.frequencies.size());
    if (channels < 1 || channels > uint32_t(audio::MAX_INPUT_CHANNELS))
        return reason = "a sample of " + std::to_string(channels) + " channels (1 to 8)", false;
    const double nyquist = double(rate) / 2.0;
    for (double frequency : settings.frequencies)
        if (frequency >= nyquist)
            return reason = "a frequency at or above half the sample rate", false;
    // The ends of a sweep are not in frequencies, so the loop above does not cover them.
    if (settings.kind == GeneratorKind::Sweep && (settings.from >= nyquist || settings.to >= nyquist))
        return reason = "a frequency at or above half the sample rate", false;
    const double exact = std::round(settings.seconds * double(rate));
    if (exact < 1.0)
        return reason = "a sample without frames", false;
    // Compared as double, before the conversion to an integer, so an overlong duration is refused
    // rather than overflowing.
    if (exact * channels > double(kMaxSampleValues))
        return reason = "a sample longer than the tool takes", false;
    const uint64_t frames = uint64_t(exact);

    out.channels = channels;
    out.rate = rate;
    // The zero fill is already the whole result for silence.
    out.values.assign(frames * channels, 0.0f);
    if (settings.kind == GeneratorKind::Silence)
        return true;
    // A tone's notes share the length; every other kind is one stretch.
    const size_t notes = settings.kind == GeneratorKind::Tone ? std::max<size_t>(1, settings.frequencies.size()) : 1;
    const double attackFrames = settings.attack * double(rate);
    const double releaseFrames = settings.release * double(rate);
    for (uint32_t c = 0; c < channels; ++c)
    {
        const uint64_t noteLength = frames / notes;
        for (size_t note = 0; note < notes; ++note)
        {
            double frequency = 0.0;
            if (settings.kind == GeneratorKind::Tones)
                frequency = settings.frequencies[c];
            else if (!settings.frequencies.empty())
                frequency = settings.frequencies[note];
            const uint64_t first = note * noteLength;
            // The last note takes the frames the division leaves over: 100 frames for 3 notes are
            // split into 33, 33 and 34.
            const uint64_t length = note + 1 == notes ? frames - first : noteLength;
            // Every channel hears the same noise.
            Signal signal(settings, rate, frequency);
            for (uint64_t i = 0; i < length; ++i)
            {
                // The envelope starts anew with each note, while the signal's phase runs on from
                // the start of the sample.
                const double value =
                    settings.amplitude * Envelope(i, length, attackFrames, releaseFrames) * signal.At(first + i);
                out.values[(first + i) * channels + c] = float(value);
            }
        }
    }
    return true;
}

} // namespace soundbank
