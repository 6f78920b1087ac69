// The engine's category volumes, the categories' pause and the sound states.
#include "media/SoundEngine.h"

#include "console/definitions/SystemVars.h"
#include "media/SoundGroupNames.h"
#include "media/SoundInstance.h"

#include <algorithm>

using namespace audio;

namespace
{
// Turns the engine's volume settings and pause flags into calls on the sound layer's categories.
// ApplyCategoryVolumes multiplies the duck factors by the music, voice or script volume and sends
// what differs from the layer's own value, using a target list kept between calls. SetPauseState
// drives the sound states: 1, 2, 4 and 5 go through SetGameMode, which starts the paused game's
// ducking event and then pauses the categories, while 0 undoes both.
const char* const kMusic = SoundGroupNames.GetText(ESoundGroupName::Music);
const char* const kMusicCombat = SoundGroupNames.GetText(ESoundGroupName::MusicCombat);
const char* const kGui = SoundGroupNames.GetText(ESoundGroupName::Gui);
const char* const kGuiVO = SoundGroupNames.GetText(ESoundGroupName::GuiVO);
const char* const kGamePaused = "global/category_ducking/gamepaused";
const char* const kGamePausedMovie = "global/category_ducking/gamepausedMovie";
} // namespace

void CSoundEngine::UpdateMasterVolume()
{
    const float wanted = s_sound_volume.GetFloat();
    if (wanted == m_appliedMasterVolume)
        return;
    EventCategory master;
    // Remembered only once set, so a failure is tried again next frame.
    if (m_events->getCategory("master", &master) == OK && m_events->setVolume(master, wanted) == OK)
        m_appliedMasterVolume = wanted;
}

// The flag is raised first and lowered by a failed lookup, so categories that were found are used
// at once while the whole list is rebuilt on the next call.
void CSoundEngine::ResolveCategoryTargets()
{
    m_categoryTargets.clear();
    m_categoryTargetsValid = true;
    for (const auto& [name, duck] : m_duckFactors)
    {
        // Has no target of its own: its factor is multiplied into the music volume by
        // ApplyCategoryVolumes.
        if (name == kMusicCombat)
            continue;
        SCategoryTarget target;
        if (m_events->getCategory(name.c_str(), &target.category) != OK)
        {
            // Looked for again next frame, as the names were before.
            m_categoryTargetsValid = false;
            continue;
        }
        // The binding is a reference, so this is the address of the map's own value. Later changes
        // to the factor show through it without resolving again.
        target.duck = &duck;
        target.kind = name == kMusic    ? SCategoryTarget::Music
                      : name == kGuiVO ? SCategoryTarget::Voice
                                       : SCategoryTarget::Scripted;
        if (auto script = m_scriptVolumes.find(name); script != m_scriptVolumes.end())
            target.scriptVolume = &script->second;
        m_categoryTargets.push_back(target);
    }
}

void CSoundEngine::ApplyCategoryVolumes()
{
    if (!m_categoryTargetsValid)
        ResolveCategoryTargets();
    // The combat factor counts only while combat music is active. With duck 0.5, music volume 0.8
    // and combat factor 0.5 the music target is 0.5 x 0.8 x 0.5 = 0.2; inactive, it is 0.4.
    const float combat = m_combatMusicActive ? GetDuckFactor(kMusicCombat) : 1.0f;
    for (const SCategoryTarget& entry : m_categoryTargets)
    {
        float current = 0.0f;
        if (m_events->getVolume(entry.category, &current) != OK)
        {
            // A handle the system no longer knows: resolved by name again.
            m_categoryTargetsValid = false;
            continue;
        }
        float target = *entry.duck;
        switch (entry.kind)
        {
        case SCategoryTarget::Music:
            target *= s_sound_musicvolume.GetFloat() * combat;
            // Recorded before the equality check below, so the reported level is current even when
            // nothing is sent.
            m_appliedMusicLevel = target;
            break;
        case SCategoryTarget::Voice:
            target *= s_sound_VOvolume.GetFloat();
            break;
        case SCategoryTarget::Scripted:
            target *= entry.scriptVolume != nullptr ? *entry.scriptVolume : 1.0f;
            break;
        }
        // Compared with the volume just read from the layer, not with a remembered one, so a value
        // changed elsewhere is set again on the next call.
        if (target == current)
            continue;
        m_events->setVolume(entry.category, target);
        if (entry.kind == SCategoryTarget::Music)
        {
            // Cutscene sounds take the music level through their speaker levels, renewed only when
            // that level has changed. The loop runs over a copy, so its iterators survive a change
            // to m_instances made by a call.
            for (CSoundInstance* instance : std::vector<CSoundInstance*>(m_instances))
                if (instance->categoryKind == SC_CUTSCENE)
                    instance->ApplyCutsceneSpeakerLevels(instance->volume, target);
        }
        else if (entry.kind == SCategoryTarget::Voice)
        {
            // Voice instances receive the plain voice volume, without the duck factor that is part
            // of target.
            for (CSoundInstance* instance : std::vector<CSoundInstance*>(m_instances))
                if (instance->categoryKind == SC_GUIVO)
                    instance->SetDuckingDepth(s_sound_VOvolume.GetFloat());
        }
    }
}

bool CSoundEngine::SetCategoryVolume(const std::string& category, float volume)
{
    auto found = m_scriptVolumes.find(category);
    if (found == m_scriptVolumes.end())
        return false;
    // Written in place, so the pointer held in m_categoryTargets sees the new value and the next
    // ApplyCategoryVolumes sends it. A volume of 1.4 is kept as 1.0.
    found->second = std::clamp(volume, 0.0f, 1.0f);
    return true;
}

float CSoundEngine::GetScriptVolume(const std::string& category) const
{
    auto found = m_scriptVolumes.find(category);
    return found == m_scriptVolumes.end() ? 1.0f : found->second;
}

void CSoundEngine::PauseAllCategories(bool paused)
{
    if (paused == m_categoriesPaused)
        return;
    // Kept even without a layer, so AreCategoriesPaused answers with the last request.
    m_categoriesPaused = paused;
    if (!m_events)
        return;
    for (const auto& entry : m_duckFactors)
    {
        if (entry.first == kMusic || entry.first == kGui)
            continue;
        EventCategory category;
        if (m_events->getCategory(entry.first.c_str(), &category) == OK)
            m_events->setPaused(category, paused);
    }
    // Runs the layer's update here instead of leaving it to the next frame.
    m_events->update();
}

// Covers the two categories PauseAllCategories leaves out. It does not touch m_categoriesPaused,
// so the two kinds of pause are independent.
void CSoundEngine::SetMusicPaused(bool paused, bool alsoGui)
{
    if (!m_events)
        return;
    EventCategory category;
    if (m_events->getCategory(kMusic, &category) == OK)
        m_events->setPaused(category, paused);
    if (alsoGui)
        SetGuiPaused(paused);
}

void CSoundEngine::SetGuiPaused(bool paused)
{
    EventCategory category;
    if (m_events && m_events->getCategory(kGui, &category) == OK)
        m_events->setPaused(category, paused);
}

// ---- The pause events

bool CSoundEngine::RefreshPauseEvents(const char* name)
{
    bool alive = false;
    for (CSoundInstance* instance : m_instances)
    {
        if (instance->eventName != name)
            continue;
        uint32_t state = 0;
        // A pending play counts as playing, so an event that was requested but has not started yet
        // is not taken for a dead one and started twice.
        instance->playingLastFrame = m_events && instance->event &&
                                     m_events->getState(instance->event, &state) == OK &&
                                     (state & EVENT_STATE_ERROR) == 0 &&
                                     (instance->playPending || (state & EVENT_STATE_PLAYING) != 0);
        // No early exit on the first live instance, because the others of the name need their flag
        // refreshed too.
        alive = alive || instance->playingLastFrame;
    }
    return alive;
}

void CSoundEngine::DestroyInstancesNamed(const char* name)
{
    DropInstances([name](CSoundInstance& instance) { return instance.eventName == name; });
}

void CSoundEngine::StartPauseEvent(const char* name)
{
    auto* instance = new CSoundInstance(*this);
    // Makes DropInstances destroy this instance; without the mark it would only be unbound and
    // stay in the list.
    instance->engineOwned = true;
    if (!instance->Init(name))
    {
        delete instance;
        return;
    }
    // Started as a fire-and-forget sound, then kept until it is destroyed by
    // name.
    instance->autoRelease = true;
    instance->Play();
    instance->autoRelease = false;
}

void CSoundEngine::SetGameMode(bool paused)
{
    // Resuming is refused while any sound state other than 0 holds; SetPauseState(0) does its own
    // resume.
    if (m_soundState != 0 && !paused)
        return;
    // The refresh runs for both directions. When pausing with the event still alive, everything
    // after this is skipped, so repeated calls do not stack events.
    if (RefreshPauseEvents(kGamePaused) && paused)
        return;
    // Clears ended leftovers before a new start, or the live event when resuming.
    if (m_ready)
        DestroyInstancesNamed(kGamePaused);
    if (!paused)
    {
        PauseAllCategories(false);
        return;
    }
    if (m_ready)
        StartPauseEvent(kGamePaused);
    PauseAllCategories(true);
}

void CSoundEngine::SetPauseState(int state)
{
    if (state == m_soundState)
        return;
    // Stored before the effects, so SetGameMode already sees the new state.
    m_soundState = state;
    switch (state)
    {
    case 0:
        RefreshPauseEvents(kGamePaused);
        if (m_ready)
            DestroyInstancesNamed(kGamePaused);
        PauseAllCategories(false);
        DestroyInstancesNamed(kGamePausedMovie);
        break;
    case 1:
        for (CSoundInstance* instance : m_instances)
            if (instance->event && m_events)
            {
                // Marked before the immediate stop, so the instance already carries the request
                // when the layer acts on it.
                instance->stopRequested = true;
                m_events->stop(instance->event, true);
            }
        SetGameMode(true);
        // Steps the duck envelopes by a whole second in one call, where a frame would move them by
        // its own short delta.
        UpdateCategoryVolumes(1.0f);
        break;
    case 2:
        // Puts each live event back to its instance's own volume before the ducking is applied.
        for (CSoundInstance* instance : m_instances)
            if (instance->event && m_events)
                m_events->setVolume(instance->event, instance->volume);
        SetGameMode(true);
        UpdateCategoryVolumes(1.0f);
        break;
    case 3:
        // The old movie event goes first, so a single one remains. This state leaves the
        // categories' pause as it was.
        DestroyInstancesNamed(kGamePausedMovie);
        if (m_ready)
            StartPauseEvent(kGamePausedMovie);
        break;
    case 4:
        SetGameMode(true);
        UpdateCategoryVolumes(1.0f);
        break;
    // Like state 4 but without the one-second step: the ducking moves with the following updates.
    case 5:
        SetGameMode(true);
        break;
    default:
        break;
    }
}
