/*
 * Makes interleaved test tones and measures sampled signals. Channel cuts one channel out of
 * interleaved frames, and its result feeds the measuring functions, which take neighbouring values
 * as consecutive moments of one signal. Those return 0 for an empty run.
 */
#include "support/audio/SignalAnalysis.h"

#include <algorithm>
#include <cmath>

namespace signal_analysis
{

std::vector<float> Tones(const std::vector<double>& freqs, const std::vector<double>& amplitudes, int rate,
                         size_t frames)
{
    // The number of frequencies sets the channel count, so amplitudes needs at least as many
    // entries.
    const size_t channels = freqs.size();
    std::vector<float> out(frames * channels);
    for (size_t f = 0; f < frames; ++f)
        for (size_t c = 0; c < channels; ++c)
            out[f * channels + c] = float(amplitudes[c] * std::sin(2.0 * M_PI * freqs[c] * double(f) / rate));
    return out;
}

std::vector<float> Channel(const std::vector<float>& samples, int channels, int c, size_t first, size_t count)
{
    std::vector<float> out;
    // Stops at the end of the samples, so the result can be shorter than count: 10 stereo samples
    // with first 3 and count 4 give two values.
    for (size_t f = first; f < first + count && (f * size_t(channels) + size_t(c)) < samples.size(); ++f)
        out.push_back(samples[f * size_t(channels) + size_t(c)]);
    return out;
}

double ToneLevel(const std::vector<float>& samples, double freq, int rate)
{
    double re = 0.0;
    double im = 0.0;
    for (size_t n = 0; n < samples.size(); ++n)
    {
        double phase = 2.0 * M_PI * freq * double(n) / rate;
        re += samples[n] * std::cos(phase);
        im += samples[n] * std::sin(phase);
    }
    // Using both sums makes the result independent of the tone's phase. Over whole periods a sine
    // of amplitude 0.5 in 480 samples sums to 120, and 2 x 120 / 480 gives 0.5 back.
    return samples.empty() ? 0.0 : 2.0 * std::sqrt(re * re + im * im) / double(samples.size());
}

double Rms(const std::vector<float>& samples)
{
    double sum = 0.0;
    for (float value : samples)
        sum += double(value) * value;
    return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

double Peak(const std::vector<float>& samples)
{
    double peak = 0.0;
    for (float value : samples)
        peak = std::max(peak, double(std::fabs(value)));
    return peak;
}

double Frequency(const std::vector<float>& samples, int rate)
{
    std::vector<double> crossings;
    for (size_t n = 1; n < samples.size(); ++n)
        if (samples[n - 1] < 0.0f && samples[n] >= 0.0f)
            crossings.push_back(double(n - 1) + samples[n - 1] / (samples[n - 1] - samples[n]));
    if (crossings.size() < 2)
        return 0.0;
    // Crossings at 100, 200 and 300 span two periods, so at rate 48000 the result is 2 x 48000 /
    // 200 = 480.
    return double(crossings.size() - 1) * rate / (crossings.back() - crossings.front());
}

double LargestStep(const std::vector<float>& samples)
{
    double step = 0.0;
    for (size_t n = 1; n < samples.size(); ++n)
        step = std::max(step, double(std::fabs(samples[n] - samples[n - 1])));
    return step;
}

} // namespace signal_analysis
