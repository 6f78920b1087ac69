/*
 * Plays a mix source through an SDL playback device that pulls its blocks. Open checks the speaker
 * mode against the device's channel count and opens the device paused; after Start, SDL's audio
 * thread runs Callback, which has the source fill the buffer and then counts the frames.
 * TakeElapsed turns that count into seconds for its caller, so the atomic counter links the two
 * threads. The source must outlive the open device.
 */
#include "platform/audio/SdlOutput.h"

#include "core/MessageSink.h"
#include "platform/audio/NullOutput.h"

#include <SDL.h>

#include <algorithm>

namespace audio
{
namespace
{
    // A device's own mode from its channel count (SDL's layouts: 3 is 2.1,
    // 5 is 4.1, 7 is 6.1; each reads as the widest of our modes it holds).
    SPEAKERMODE ModeOfChannels(int channels)
    {
        switch (channels)
        {
        case 1:
            return SPEAKERMODE_MONO;
        case 4:
        case 5:
            return SPEAKERMODE_QUAD;
        case 6:
        case 7:
            return SPEAKERMODE_5POINT1;
        default:
            return channels >= 8 ? SPEAKERMODE_7POINT1 : SPEAKERMODE_STEREO;
        }
    }

    constexpr SPEAKERMODE kModes[] = {
#define AUDIO_MODE_VALUE(name, value, channels, text) name,
        AUDIO_SPEAKER_MODES(AUDIO_MODE_VALUE)
#undef AUDIO_MODE_VALUE
    };
}

std::unique_ptr<SdlOutput> SdlOutput::Create(SdlOutputSetup setup)
{
    // On failure no object exists, so the destructor's SDL_QuitSubSystem is matched to a
    // successful start.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return nullptr;
    return std::unique_ptr<SdlOutput>(new SdlOutput(std::move(setup)));
}

SdlOutput::~SdlOutput()
{
    // The device must be closed first, so that no callback is running when SDL's audio goes down.
    Close();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int SdlOutput::GetNumDrivers()
{
    return std::max(0, SDL_GetNumAudioDevices(0));
}

int SdlOutput::DeviceChannels(int id) const
{
    if (size_t(id) < m_setup.scriptedChannels.size())
        return m_setup.scriptedChannels[size_t(id)];
    SDL_AudioSpec format;
    if (SDL_GetAudioDeviceSpec(id, 0, &format) != 0)
        return 0;
    return format.channels;
}

bool SdlOutput::GetDriver(int id, OutputDevice& device)
{
    if (id < 0 || id >= GetNumDrivers())
        return false;
    const char* name = SDL_GetAudioDeviceName(id, 0);
    device.name = name ? name : "";
    int channels = DeviceChannels(id);
    device.speakerMode = ModeOfChannels(channels);
    device.caps = CAPS_NONE;
    device.refusedModes.clear();
    if (channels > 0)
        for (SPEAKERMODE mode : kModes)
            if (SpeakerModeChannels(mode) > channels)
                device.refusedModes.push_back(mode);
    return true;
}

RESULT SdlOutput::Open(int id, SPEAKERMODE mode, int sampleRate, uint32_t blockFrames, IMixSource* source)
{
    OutputDevice device;
    if (!GetDriver(id, device) || !source)
        return ERR_INVALID_PARAM;
    if (std::find(device.refusedModes.begin(), device.refusedModes.end(), mode) != device.refusedModes.end())
        return ERR_OUTPUT_CREATEBUFFER;
    // The old device is given up only past the checks: a refused mode leaves it playing, whereas a
    // failed SDL open below leaves none.
    Close();
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = Uint8(SpeakerModeChannels(mode));
    // samples is 16 bits wide, so the cap also prevents truncation; with a longer blockFrames SDL
    // is asked for smaller blocks.
    want.samples = Uint16(std::min<uint32_t>(blockFrames, 16384));
    want.callback = &SdlOutput::Callback;
    want.userdata = this;
    m_source = source;
    m_channels = want.channels;
    m_rate = sampleRate;
    // No callback can run at this point. Both counters go back together, because TakeElapsed works
    // on their difference.
    m_framesPlayed.store(0);
    m_framesTaken = 0;
    SDL_AudioSpec have;
    // No changes allowed: SDL converts whatever the device takes.
    SDL_AudioDeviceID opened = SDL_OpenAudioDevice(device.name.empty() ? nullptr : device.name.c_str(), 0, &want,
                                                   &have, 0);
    if (opened == 0)
    {
        ReportMessage("Sound device \"%s\" did not open: %s", device.name.c_str(), SDL_GetError());
        m_source = nullptr;
        return ERR_ERROR;
    }
    // Opened paused: SDL calls nothing until Start.
    m_device = opened;
    m_deviceName = device.name;
    return OK;
}

void SdlOutput::Start()
{
    if (m_device != 0)
        SDL_PauseAudioDevice(m_device, 0);
}

void SdlOutput::Close()
{
    if (m_device == 0)
        return;
    // Waits for the callback to return; it is not called again.
    SDL_CloseAudioDevice(m_device);
    m_device = 0;
    m_deviceName.clear();
    m_source = nullptr;
}

double SdlOutput::TakeElapsed()
{
    uint64_t played = m_framesPlayed.load(std::memory_order_acquire);
    // After 1024 new frames at 48000 Hz the result is about 0.0213 s, and a second call with
    // nothing new gives 0.
    uint64_t frames = played - m_framesTaken;
    m_framesTaken = played;
    return double(frames) / double(m_rate);
}

void SdlOutput::Callback(void* self, unsigned char* stream, int bytes)
{
    SdlOutput& output = *static_cast<SdlOutput*>(self);
    // Four bytes per float: 8192 bytes in stereo are 1024 frames.
    uint32_t frames = uint32_t(bytes) / (4u * uint32_t(output.m_channels));
    output.m_source->Render(reinterpret_cast<float*>(stream), frames);
    output.m_framesPlayed.fetch_add(frames, std::memory_order_release);
}

std::unique_ptr<IOutput> CreatePlaybackOutput()
{
    std::unique_ptr<SdlOutput> sdl = SdlOutput::Create();
    // An SDL output without devices is destroyed on return, which releases SDL's audio again.
    if (sdl && sdl->GetNumDrivers() > 0)
        return sdl;
    return std::make_unique<NullOutput>();
}

} // namespace audio
