#pragma once

// What the mixer tests share: a system mixing to the capture output and a
// few questions about what it mixed.

#include "support/audio/AudioTestSystem.h"
#include "support/audio/SignalAnalysis.h"

#include <vector>

namespace mixer_test
{

constexpr int kRate = 48000;
constexpr uint32_t kBlock = 1024;
constexpr double kBlockSeconds = double(kBlock) / kRate;

inline AudioTestSetup Capture(audio::SPEAKERMODE mode = audio::SPEAKERMODE(0), int channels = 64)
{
    AudioTestSetup setup;
    setup.capture = true;
    setup.speakerMode = mode;
    setup.maxChannels = channels;
    setup.devices = {{"Capture", audio::SPEAKERMODE_7POINT1, audio::CAPS_NONE, {}}};
    if (mode == audio::SPEAKERMODE(0))
        setup.speakerMode = audio::SPEAKERMODE_STEREO;
    return setup;
}

// Channel c of what was mixed, frames first .. first + count.
inline std::vector<float> Out(AudioTestSystem& audio, int c, size_t first, size_t count)
{
    const audio::CaptureOutput& capture = *audio.Capture();
    return signal_analysis::Channel(capture.Samples(), capture.Channels(), c, first, count);
}

// getEvent, then whatever setup before start, then start.
template <class Before>
audio::Event Start(AudioTestSystem& audio, const char* path, Before&& before)
{
    audio::Event event;
    if (audio.Events().getEvent(path, audio::EVENT_DEFAULT, &event) != audio::OK)
        return audio::Event();
    before(event);
    if (audio.Events().start(event) != audio::OK)
        return audio::Event();
    return event;
}

} // namespace mixer_test
