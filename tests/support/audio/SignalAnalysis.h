#pragma once

// Measuring what a capture output mixed: one channel of interleaved frames,
// the level of a tone in it, its loudness, its frequency. Used by the tests
// of the mixer and of what plays through it.

#include <cstddef>
#include <vector>

namespace signal_analysis
{

// Tone frames: channel c of frame f is amplitudes[c] x sin(2 pi freqs[c] f / rate).
std::vector<float> Tones(const std::vector<double>& freqs, const std::vector<double>& amplitudes, int rate,
                         size_t frames);

// Channel c of interleaved samples (channels wide), frames first .. first + count.
std::vector<float> Channel(const std::vector<float>& samples, int channels, int c, size_t first, size_t count);

// The amplitude of the sine of freq in a run of samples (one bin of a
// Fourier sum; exact for whole periods).
double ToneLevel(const std::vector<float>& samples, double freq, int rate);

double Rms(const std::vector<float>& samples);
double Peak(const std::vector<float>& samples);

// The frequency of a plain tone from its rising zero crossings.
double Frequency(const std::vector<float>& samples, int rate);

// The largest difference between neighbouring samples.
double LargestStep(const std::vector<float>& samples);

} // namespace signal_analysis
