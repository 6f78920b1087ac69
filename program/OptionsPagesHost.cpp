/*
 * Passes the options pages' requests on to the renderer, the options service, the pad and the
 * sound service. SetSound has to come before the sound calls have any effect. Until then the
 * speaker mode name is refused and a restart request is dropped without being counted.
 */
#include "program/OptionsPagesHost.h"

#include "app/SystemServices.h"
#include "input/GamepadInput.h"
#include "media/SoundEngine.h"
#include "program/SoundService.h"
#include "render/Renderer.h"

#include <string>

void COptionsPagesHost::UpdateMonitorOptions()
{
    m_renderer.BuildMonitorOptions();
}

int32_t COptionsPagesHost::UpdateAspectOptions(int32_t monitor)
{
    // The renderer answers -1 for a monitor without modes; the pages take
    // class 0 then.
    const int32_t aspect = m_renderer.BuildAspectOptions(monitor);
    return aspect >= 0 ? aspect : 0;
}

String COptionsPagesHost::UpdateResolutionOptions(int32_t monitor, int32_t aspect)
{
    return m_renderer.BuildModeOptions(monitor, aspect);
}

void COptionsPagesHost::UpdateRefreshRateOptions(int32_t monitor, int32_t aspect, const String& resolution)
{
    m_renderer.BuildRefreshOptions(monitor, aspect, resolution);
}

bool COptionsPagesHost::GetSpeakerModeName(String& key)
{
    // The engine is fetched on every call, not kept, because a restart makes a new one.
    const CSoundEngine* engine = m_sound != nullptr ? m_sound->GetEngine() : nullptr;
    std::string name;
    if (engine == nullptr || !engine->GetSpeakerModeName(name))
        return false;
    // The key is written only on success.
    key = String(name.c_str());
    return true;
}

void COptionsPagesHost::RestartSoundEngine()
{
    if (!m_restart)
        return;
    ++m_soundRestarts;
    m_restart();
}

void COptionsPagesHost::LoadOptions(bool force)
{
    m_options.LoadOptions(force);
}

bool COptionsPagesHost::IsPadConnected()
{
    return m_pad.IsConnected();
}
