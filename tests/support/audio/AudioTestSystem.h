#pragma once

// An event system for tests: on the null output with a clock moved by hand,
// reading through the engine's callbacks from a file system of its own with
// in-memory files, its memory from the engine's hooks, initialised. One per
// test at a time (it installs its file system as the program's).

#include "filesystem/FileSystem.h"
#include "platform/audio/CaptureOutput.h"
#include "platform/audio/Clock.h"
#include "platform/audio/EventSystem.h"
#include "support/audio/SoundProjectBuilder.h"

#include <memory>
#include <string>
#include <vector>

class CFileSystem;

using ManualClock = audio::ManualClock;

struct AudioTestSetup
{
    // The null output's devices (one stereo device by default).
    std::vector<audio::OutputDevice> devices = {audio::OutputDevice{"Test device", audio::SPEAKERMODE_STEREO,
                                                                    audio::CAPS_NONE, {}}};
    bool callLog = false;
    // Mix on the capture output (each Step mixes the time it moves) instead
    // of the null output.
    bool capture = false;
    // Settings made before init: a speaker mode (0: the device's own), the
    // channel count and init flags.
    audio::SPEAKERMODE speakerMode = audio::SPEAKERMODE(0);
    int maxChannels = 64;
    uint32_t initFlags = audio::INIT_3D_RIGHTHANDED | audio::INIT_VOL0_BECOMES_VIRTUAL | audio::INIT_OCCLUSION_LOWPASS;
    // Run init (with the engine's hooks installed) before the test starts.
    bool init = true;
    // The file system's root folder; empty: the current folder.
    std::string root;
};

class AudioTestSystem
{
public:
    explicit AudioTestSystem(AudioTestSetup setup = {});
    ~AudioTestSystem();
    AudioTestSystem(const AudioTestSystem&) = delete;
    AudioTestSystem& operator=(const AudioTestSystem&) = delete;

    audio::EventSystem& Events() { return *m_events; }
    audio::System& Low() { return *m_system; }
    CFileSystem& Files() { return *m_files; }
    ManualClock& Clock() { return m_clock; }
    // The capture output (null unless the setup asked for it).
    audio::CaptureOutput* Capture() { return m_capture; }

    // Registers the builder's files; loads them: the project, or a null
    // handle when the layer refused it.
    audio::EventProject Load(const SoundProjectBuilder& builder);
    // Moves the clock on, then updates.
    void Step(double seconds);
    // getEvent (mode 0) and start; a null handle when either failed.
    audio::Event Play(const char* path);
    uint32_t State(audio::Event event);
    // The channel of a playing event; a null handle when it has none.
    audio::Channel ChannelOf(audio::Event event);
    // Its channel's position (milliseconds or frames); 0xFFFFFFFF without one.
    uint32_t Position(audio::Event event, audio::TIMEUNIT unit);

private:
    ManualClock m_clock;
    std::unique_ptr<CFileSystem> m_files;
    CFileSystem* m_previousFiles = nullptr;
    audio::EventSystem* m_events = nullptr;
    audio::System* m_system = nullptr;
    audio::CaptureOutput* m_capture = nullptr;
};
