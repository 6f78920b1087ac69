// The engine's world reverb: preset requests, the one-second blend between
// presets, and the names the options page and the editor show.
#include "media/SoundEngine.h"

#include <algorithm>

using namespace audio;

namespace
{
const char* const kNothingPending = "*empty*";

// The localisation keys of the driver's speaker modes; any other mode is
// "unknown".
struct SSpeakerModeKey
{
    SPEAKERMODE mode;
    const char* key;
};
constexpr SSpeakerModeKey kSpeakerModeKeys[] = {
    {SPEAKERMODE_MONO, "sound_speakermode_mono"},       {SPEAKERMODE_STEREO, "sound_speakermode_stereo"},
    {SPEAKERMODE_QUAD, "sound_speakermode_40"},         {SPEAKERMODE_SURROUND, "sound_speakermode_50"},
    {SPEAKERMODE_5POINT1, "sound_speakermode_51"},      {SPEAKERMODE_7POINT1, "sound_speakermode_71"},
    {SPEAKERMODE_MYEARS, "sound_speakermode_myears"},
};
static_assert(sizeof(kSpeakerModeKeys) / sizeof(kSpeakerModeKeys[0]) == 7, "one key per named speaker mode");

// One field moved from source towards target by t, in float, truncated for
// the integer fields.
template <typename T>
T Blend(T source, T target, float t)
{
    return T(float(source) + (float(target) - float(source)) * t);
}
} // namespace

void CSoundEngine::SetReverb(const std::string& preset, int32_t room)
{
    if (m_pendingPreset != kNothingPending && preset.empty())
        return;
    m_pendingPreset = preset;
    m_roomOverride = preset.empty() ? -10000 : room;
}

bool CSoundEngine::ApplyPendingReverb()
{
    if (m_pendingPreset == kNothingPending)
        return false;
    REVERB_PROPERTIES target = REVERB_PRESET_OFF;
    if (!m_pendingPreset.empty() && m_events->getReverbPreset(m_pendingPreset.c_str(), &target, nullptr) != OK)
    {
        // An unknown preset cancels the request; the current reverb stays.
        m_pendingPreset = kNothingPending;
        return false;
    }
    m_reverbSource = m_reverbCurrent;
    m_reverbTarget = target;
    m_currentPreset = m_pendingPreset;
    m_reverbTarget.Room = m_roomOverride;
    m_reverbWeight = 1.0f;
    m_pendingPreset = kNothingPending;
    return true;
}

void CSoundEngine::UpdateReverbBlend(float dt)
{
    if (m_reverbWeight < 0.0f)
        return;
    const float t = 1.0f - m_reverbWeight;
    m_reverbCurrent.Room = Blend(m_reverbSource.Room, m_reverbTarget.Room, t);
    if (m_reverbWeight > 0.0f)
    {
// Every field but Instance and Flags, which stay as they were.
        const int32_t instance = m_reverbCurrent.Instance;
        const uint32_t flags = m_reverbCurrent.Flags;
#define AUDIO_REVERB_BLEND(kind, name) m_reverbCurrent.name = Blend(m_reverbSource.name, m_reverbTarget.name, t);
        AUDIO_REVERB_FIELDS(AUDIO_REVERB_BLEND)
#undef AUDIO_REVERB_BLEND
        m_reverbCurrent.Instance = instance;
        m_reverbCurrent.Flags = flags;
    }
    else
    {
        // The blend ends with one exact copy of the target.
        m_reverbCurrent = m_reverbTarget;
        m_reverbWeight = -1.0f;
    }
    m_events->setReverbProperties(&m_reverbCurrent);
    if (m_reverbWeight > 0.0f)
        m_reverbWeight = std::max(0.0f, m_reverbWeight - dt);
}

bool CSoundEngine::GetSpeakerModeName(std::string& out) const
{
    if (!m_ready)
        return false;
    out = "sound_speakermode_unknown";
    for (const SSpeakerModeKey& entry : kSpeakerModeKeys)
        if (entry.mode == m_driverSpeakerMode)
            out = entry.key;
    return true;
}

bool CSoundEngine::ListReverbPresets(std::vector<std::string>& out) const
{
    if (!m_ready)
        return false;
    std::string name;
    REVERB_PROPERTIES properties;
    for (int index = 0; m_events->getReverbPresetByIndex(index, &properties, &name) == OK; ++index)
        out.push_back(name);
    return true;
}
