#pragma once

// An output: where the mix goes and what measures time. The event system is
// created on one output (chosen once, by whoever creates it) and asks it for
// its devices, opens one at init, and at every update takes the time the
// output has played since the last update. The event system calls an output
// under its own lock only; an output needs no lock of its own for these calls.

#include "platform/audio/AudioConstants.h"

#include <string>
#include <vector>

namespace audio
{

struct OutputDevice
{
    std::string name;
    // The device's own speaker mode.
    SPEAKERMODE speakerMode = SPEAKERMODE_STEREO;
    CAPS caps = CAPS_NONE;
    // Modes the device cannot open in (Open answers ERR_OUTPUT_CREATEBUFFER).
    std::vector<SPEAKERMODE> refusedModes;
};

class IOutput
{
public:
    virtual ~IOutput() = default;
    // A short name for reports ("null", "sdl2", "capture").
    virtual const char* GetName() const = 0;
    virtual int GetNumDrivers() = 0;
    // False for an id outside 0 .. GetNumDrivers() - 1.
    virtual bool GetDriver(int id, OutputDevice& device) = 0;
    // Opens a device in a speaker mode at a rate; ERR_OUTPUT_CREATEBUFFER when
    // the device cannot take the mode, ERR_INVALID_PARAM for an unknown id.
    virtual RESULT Open(int id, SPEAKERMODE mode, int sampleRate) = 0;
    virtual void Close() = 0;
    // Seconds played since the last call (since Open for the first call).
    virtual double TakeElapsed() = 0;
};

} // namespace audio
