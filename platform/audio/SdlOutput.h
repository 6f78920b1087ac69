#pragma once

// The output for a user's machine: SDL2's audio. The layer starts SDL's
// audio itself (SDL_InitSubSystem) and lists SDL's playback devices; the
// device opens with float samples at the mix rate in the speaker mode's
// channels (SDL's layouts, SpeakerLayout.h) and blocks of the DSP buffer
// length, and SDL's audio thread pulls each block from the mixer.
//
// A device's speaker mode comes from its channel count; a count of 0 (SDL's
// dummy driver, or a device that does not say) is unknown: it reads as
// stereo and refuses no mode. A known count refuses every mode wider than
// it (ERR_OUTPUT_CREATEBUFFER), where SDL would convert silently. Which
// driver SDL uses is SDL's choice (SDL_AUDIODRIVER).

#include "platform/audio/Output.h"

#include <atomic>
#include <memory>
#include <vector>

namespace audio
{

struct SdlOutputSetup
{
    // For tests: the channel count each device reports, in place of SDL's
    // (device i takes entry i; devices beyond the list ask SDL).
    std::vector<int> scriptedChannels;
};

class SdlOutput final : public IOutput
{
public:
    // Null when SDL's audio cannot start (no such driver, no sound system).
    static std::unique_ptr<SdlOutput> Create(SdlOutputSetup setup = {});
    // Closes the device and lets go of SDL's audio.
    ~SdlOutput() override;
    SdlOutput(const SdlOutput&) = delete;
    SdlOutput& operator=(const SdlOutput&) = delete;

    const char* GetName() const override { return "sdl2"; }
    int GetNumDrivers() override;
    bool GetDriver(int id, OutputDevice& device) override;
    // ERR_ERROR (and one line through the message sink) when SDL cannot
    // open the device.
    RESULT Open(int id, SPEAKERMODE mode, int sampleRate, uint32_t blockFrames, IMixSource* source) override;
    // Unpauses the device: SDL's thread calls the mixer from now on.
    void Start() override;
    void Close() override;
    OutputMixing Mixing() const override { return OutputMixing::DeviceThread; }
    // What SDL's thread took since the last call.
    double TakeElapsed() override;
    std::string DeviceName() const override { return m_deviceName; }

private:
    explicit SdlOutput(SdlOutputSetup setup) : m_setup(std::move(setup)) {}
    int DeviceChannels(int id) const;
    static void Callback(void* self, unsigned char* stream, int bytes);

    SdlOutputSetup m_setup;
    uint32_t m_device = 0;
    std::string m_deviceName;
    IMixSource* m_source = nullptr;
    int m_channels = 0;
    int m_rate = 48000;
    std::atomic<uint64_t> m_framesPlayed{0};
    uint64_t m_framesTaken = 0;
};

// The output the program plays to: SDL2 when its audio starts and lists a
// device, else the null output on the steady clock with one device (so the
// engine still runs, silently, and time still moves).
std::unique_ptr<IOutput> CreatePlaybackOutput();

} // namespace audio
