#pragma once

// The null output: mixes nothing; time is its clock's. Its device list is
// given at construction, so tests can script no device, several, or one
// that refuses a speaker mode. The capture output is the same with a mix.

#include "platform/audio/Clock.h"
#include "platform/audio/Output.h"

#include <memory>
#include <vector>

namespace audio
{

class NullOutput : public IOutput
{
public:
    // clock must outlive the output.
    NullOutput(IClock& clock, std::vector<OutputDevice> devices);
    // On a steady clock of its own, with one stereo device: the program's
    // output when there is no device to play to.
    NullOutput();

    const char* GetName() const override { return "null"; }
    int GetNumDrivers() override { return int(m_devices.size()); }
    bool GetDriver(int id, OutputDevice& device) override;
    RESULT Open(int id, SPEAKERMODE mode, int sampleRate, uint32_t blockFrames, IMixSource* source) override;
    void Close() override { m_open = false; }
    double TakeElapsed() override;
    std::string DeviceName() const override;

    // The device and mode of the last Open that succeeded.
    int OpenDevice() const { return m_device; }
    SPEAKERMODE OpenMode() const { return m_mode; }

private:
    std::unique_ptr<SteadyClock> m_ownClock;
    IClock* m_clock;
    std::vector<OutputDevice> m_devices;
    bool m_open = false;
    int m_device = -1;
    SPEAKERMODE m_mode = SPEAKERMODE_STEREO;
    double m_last = 0.0;
};

} // namespace audio
