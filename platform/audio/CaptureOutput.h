#pragma once

// The capture output: the null output's clock and devices, with a mix. Each
// update mixes exactly the time its clock moved (on the caller's thread, so
// the samples are the same on every run) and keeps it for whoever reads it:
// tests compare the samples, a person or sox listens to the WAV file.

#include "platform/audio/NullOutput.h"

#include <string>
#include <vector>

namespace audio
{

class CaptureOutput final : public NullOutput
{
public:
    // clock must outlive the output.
    CaptureOutput(IClock& clock, std::vector<OutputDevice> devices) : NullOutput(clock, std::move(devices)) {}

    const char* GetName() const override { return "capture"; }
    RESULT Open(int id, SPEAKERMODE mode, int sampleRate, uint32_t blockFrames, IMixSource* source) override;
    OutputMixing Mixing() const override { return OutputMixing::InUpdate; }
    void Write(const float* samples, uint32_t frames) override;

    // What was mixed since Open or the last Clear: interleaved floats,
    // Channels() per frame, at Rate().
    const std::vector<float>& Samples() const { return m_samples; }
    int Channels() const { return m_channels; }
    int Rate() const { return m_rate; }
    size_t Frames() const { return m_channels ? m_samples.size() / size_t(m_channels) : 0; }
    void Clear() { m_samples.clear(); }

    // Writes the samples as a 32-bit float WAV file (the extensible header
    // with SDL's channel mask beyond two channels); false when the file cannot
    // be written, and then no file is left at path.
    bool WriteWav(const std::string& path) const;

private:
    std::vector<float> m_samples;
    int m_channels = 0;
    int m_rate = 0;
};

} // namespace audio
