#pragma once

// Samples made from a few numbers, so that the sample data needs no audio
// file: tones, square waves, noise, sweeps, silence. Each is its amplitude
// times a linear envelope (attack from 0, release to 0) times its signal,
// the same for every channel unless it is "tones" (one tone per channel).
// The same description gives the same samples on every run.

#include "tools/soundbank/SampleFrames.h"

#include <cstdint>
#include <string>
#include <vector>

namespace soundbank
{

// Kind, name in the description.
#define SOUNDBANK_GENERATORS(X) \
    X(Tone, "tone")             \
    X(Square, "square")         \
    X(Noise, "noise")           \
    X(Sweep, "sweep")           \
    X(Silence, "silence")       \
    X(Tones, "tones")

enum class GeneratorKind
{
#define SOUNDBANK_GENERATOR_ENUM(kind, name) kind,
    SOUNDBANK_GENERATORS(SOUNDBANK_GENERATOR_ENUM)
#undef SOUNDBANK_GENERATOR_ENUM
};

// The kind of a name; false for a name that is none.
bool GeneratorKindOf(const std::string& name, GeneratorKind& kind);
const char* GeneratorName(GeneratorKind kind);

struct GeneratorSettings
{
    GeneratorKind kind = GeneratorKind::Silence;
    // tone: notes played in turn, each an equal share of the length (its
    // envelope for each); square: one; tones: one per channel.
    std::vector<double> frequencies;
    double from = 0.0; // sweep: rising or falling in equal ratios per second
    double to = 0.0;
    double seconds = 0.0;
    double amplitude = 0.5;
    double attack = 0.0;
    double release = 0.0;
    uint32_t seed = 1; // noise
};

// The frames of settings at rate with channels channels (for "tones", the
// number of its frequencies). False with a reason when the settings do not fit
// the rate (a frequency at or above half of it, no frames, too many).
bool GenerateSamples(const GeneratorSettings& settings, uint32_t channels, uint32_t rate, SampleFrames& out,
                     std::string& reason);

} // namespace soundbank
