#pragma once
// What the graphics, audio, game and controls options pages reach in the
// running program (menus/options/OptionsPageHost.h): the renderer's
// full-screen list builders, the sound engine's speaker mode and its
// restart (the same restart a profile's activation runs), the option files'
// reload after a language change, and the pad's connection. The sound is
// linked once its service exists; until then the pages see no sound
// engine. Main thread.

#include "menus/options/OptionsPageHost.h"

#include <functional>

class CGamepadInput;
class CRenderer;
class CSoundService;
class IOptionsService;

class COptionsPagesHost final : public IGameMenuOptionsHost
{
public:
    // None is owned; each must outlive the host.
    COptionsPagesHost(CRenderer& renderer, IOptionsService& options, CGamepadInput& pad)
        : m_renderer(renderer), m_options(options), m_pad(pad)
    {
    }
    // restart: makes the sound engine anew with the scripts' calls.
    void SetSound(CSoundService* sound, std::function<void()> restart)
    {
        m_sound = sound;
        m_restart = std::move(restart);
    }

    void UpdateMonitorOptions() override;
    int32_t UpdateAspectOptions(int32_t monitor) override;
    String UpdateResolutionOptions(int32_t monitor, int32_t aspect) override;
    void UpdateRefreshRateOptions(int32_t monitor, int32_t aspect, const String& resolution) override;
    bool GetSpeakerModeName(String& key) override;
    void RestartSoundEngine() override;
    void LoadOptions(bool force) override;
    bool IsPadConnected() override;

    // Sound-engine restarts the pages asked for (report).
    int32_t GetSoundRestarts() const { return m_soundRestarts; }

private:
    CRenderer& m_renderer;
    IOptionsService& m_options;
    CGamepadInput& m_pad;
    CSoundService* m_sound = nullptr;
    std::function<void()> m_restart;
    int32_t m_soundRestarts = 0;
};
