#pragma once

// An output: where the mix goes and what measures time. The event system is
// created on one output (chosen once, by whoever creates it) and asks it for
// its devices, opens one at init, and at every update takes the time the
// output has played since the last update.
//
// Outputs differ in where the mix is made (OutputMixing):
//   None          nothing is mixed; time is a clock (the null output)
//   InUpdate      each update mixes the time that passed and hands the
//                 samples to Write, on the caller's thread (the capture output)
//   DeviceThread  the device's own thread pulls blocks from the IMixSource
//                 given to Open; TakeElapsed is the time it consumed (SDL2)
//
// The event system calls an output under its own lock only; a device thread
// calls the mix source without it (the source takes the lock itself).

#include "platform/audio/AudioConstants.h"

#include <cstdint>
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

enum class OutputMixing
{
    None,
    InUpdate,
    DeviceThread,
};

// Where a device thread takes its samples: the event system's mixer.
class IMixSource
{
public:
    // Mixes frames frames into out: interleaved floats, as many channels as
    // the opened speaker mode has (SpeakerModeChannels), full scale 1.0. Runs
    // on the device's thread; never waits for a file or the loading thread.
    virtual void Render(float* out, uint32_t frames) = 0;

protected:
    ~IMixSource() = default;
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
    // Opens a device in a speaker mode at a rate, mixing blocks of
    // blockFrames; ERR_OUTPUT_CREATEBUFFER when the device cannot take the
    // mode, ERR_INVALID_PARAM for an unknown id. source outlives the output's
    // open state (Close is called before it goes); outputs that mix nowhere
    // or in the update ignore it.
    virtual RESULT Open(int id, SPEAKERMODE mode, int sampleRate, uint32_t blockFrames, IMixSource* source) = 0;
    // A device thread starts pulling from the source. Called after Open
    // without the event system's lock: the device's own lock is held while it
    // calls the source, which takes the event system's.
    virtual void Start() {}
    // Stops a device thread and waits for it: the source is not called after.
    virtual void Close() = 0;
    // Where the mix is made; asked after a successful Open.
    virtual OutputMixing Mixing() const { return OutputMixing::None; }
    // Seconds played since the last call (since Open for the first call).
    virtual double TakeElapsed() = 0;
    // InUpdate outputs: the frames an update mixed (interleaved, the opened
    // mode's channels).
    virtual void Write(const float* samples, uint32_t frames) {}
    // The opened device's name; "" while none is open.
    virtual std::string DeviceName() const { return std::string(); }
};

} // namespace audio
