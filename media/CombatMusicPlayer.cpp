/*
 * Takes one music event from loading to playback in stages kept as bits in m_flags. The script
 * calls set requests and targets, and Update carries them out over several frames: pause, start
 * while paused, capture the channel, then resume. Each of the first three stages ends its frame.
 * From then on Update moves the channel levels towards their targets and passes changes on to the
 * speakers.
 */
#include "media/CombatMusicPlayer.h"

#include "media/SoundEngine.h"

#include <algorithm>

using namespace audio;

namespace
{
const char* const kMusicProject = "music";
const char* const kCombatGroup = "music/combat";
} // namespace

bool CCombatMusicPlayer::InitMusic(const std::string& name)
{
    EventSystem* events = m_engine.GetEventSystem();
    if (name.empty() || !events)
        return false;
    if (m_event && name == m_name)
    {
        uint32_t state = 0;
        if (events->getState(m_event, &state) == OK && (state & EVENT_STATE_ERROR) == 0)
        {
            // Loaded but not playing: the event is paused afresh, ready for another StartMusic. An
            // event in error skips this and is fetched again below.
            if ((state & (EVENT_STATE_LOADING | EVENT_STATE_CHANNELSACTIVE)) == 0)
                m_flags |= PAUSE_PENDING;
            return true;
        }
    }
    else if (m_event)
    {
        events->stop(m_event, false);
        EventProject project;
        EventGroup group;
        if (events->getProject(kMusicProject, &project) != OK ||
            events->getGroup(project, kCombatGroup, false, &group) != OK)
            return false;
        events->freeEventData(group, m_event, false);
    }
    Forget();
    Event fetched;
    if (events->getEvent(name.c_str(), EVENT_NONBLOCKING, &fetched) != OK)
    {
        m_name.clear();
        return false;
    }
    m_event = fetched;
    m_name = name;
    // m_levels is not reset, so a new event begins at the levels the last one had and fades from
    // there.
    m_targets.fill(0.0f);
    m_fadeTimes.fill(1.0f);
    m_flags = PAUSE_PENDING;
    return true;
}

// Call it after InitMusic: fetching a new event sets the flags afresh and drops an earlier
// request.
bool CCombatMusicPlayer::StartMusic(float seconds)
{
    uint32_t state = 0;
    EventSystem* events = m_engine.GetEventSystem();
    if (events && events->getState(m_event, &state) == OK && (state & EVENT_STATE_CHANNELSACTIVE) != 0)
        return false;
    m_flags |= START_REQUESTED;
    m_startPosition = uint32_t(int32_t(seconds * 1000.0f));
    return true;
}

bool CCombatMusicPlayer::SetMusicLevel(float stem0, float stem1, float stem2, float stem3, float fadeSeconds)
{
    const float levels[4] = {stem0, stem1, stem2, stem3};
    for (int stem = 0; stem < 4; ++stem)
    {
        // Written as a negation so that NaN is skipped along with negative levels.
        if (!(levels[stem] >= 0.0f))
            continue;
        m_fadeTimes[stem] = fadeSeconds;
        m_targets[2 * stem] = m_targets[2 * stem + 1] = levels[stem];
    }
    return true;
}

int32_t CCombatMusicPlayer::MusicGetPlaybackPosition()
{
    uint32_t milliseconds = 0;
    System* system = m_engine.GetSystem();
    if (!m_channel || !system || system->getPosition(m_channel, &milliseconds, TIMEUNIT_MS) != OK)
        return -1;
    return int32_t(milliseconds);
}

bool CCombatMusicPlayer::ReleaseMusic()
{
    if (m_event && m_engine.GetEventSystem())
        m_engine.GetEventSystem()->stop(m_event, true);
    Forget();
    return true;
}

// Drops the handles without stopping or freeing anything; levels, targets and name are kept.
void CCombatMusicPlayer::Forget()
{
    m_event = Event();
    m_sound = Sound();
    m_channel = Channel();
    m_flags = 0;
    m_startPosition = 0;
}

void CCombatMusicPlayer::ApplyLevels()
{
    System& system = *m_engine.GetSystem();
    // Both arrays are indexed by source channel: even channels reach only the left speaker and odd
    // ones only the right. Stem 1 uses left[2] and right[3].
    const float left[8] = {m_levels[0], 0, m_levels[2], 0, m_levels[4], 0, m_levels[6], 0};
    const float right[8] = {0, m_levels[1], 0, m_levels[3], 0, m_levels[5], 0, m_levels[7]};
    system.setSpeakerLevels(m_channel, SPEAKER_FRONT_LEFT, left, 8);
    system.setSpeakerLevels(m_channel, SPEAKER_FRONT_RIGHT, right, 8);
}

void CCombatMusicPlayer::Update(float dt)
{
    EventSystem* events = m_engine.GetEventSystem();
    System* system = m_engine.GetSystem();
    uint32_t state = 0;
    if (!m_event || !events || !system || events->getState(m_event, &state) != OK ||
        (state & EVENT_STATE_LOADING) != 0)
        return;
    if ((m_flags & PAUSE_PENDING) != 0)
    {
        m_flags &= ~PAUSE_PENDING;
        events->setPaused(m_event, true);
        return;
    }
    // Tested before START_REQUESTED, and the flag stays set until a channel turns up, so the
    // search repeats each frame.
    if ((m_flags & CAPTURE_PENDING) != 0)
    {
        ChannelGroup group;
        Channel channel;
        if (events->getChannelGroup(m_event, &group) != OK || !m_engine.FindFirstChannel(group, channel))
            return;
        m_channel = channel;
        system->getCurrentSound(channel, &m_sound);
        // Clears the whole speaker mix first; ApplyLevels then opens just the two front speakers.
        system->setSpeakerMix(channel, 0, 0, 0, 0, 0, 0, 0, 0);
        ApplyLevels();
        m_flags &= ~CAPTURE_PENDING;
        // The event is still paused here, so the jump to the start position is not heard.
        system->setPosition(channel, m_startPosition, TIMEUNIT_MS);
        // No reverb on the music.
        REVERB_CHANNELPROPERTIES dry;
        dry.Direct = 0;
        dry.Room = -10000;
        dry.Flags = 0xF0;
        events->setReverbProperties(m_event, &dry);
        m_flags |= RESUME_PENDING;
        return;
    }
    if ((m_flags & START_REQUESTED) != 0)
    {
        // Paused before the start, so nothing sounds before the channel has its levels and
        // position.
        events->setPaused(m_event, true);
        if (events->start(m_event) != OK)
            return;
        m_flags &= ~START_REQUESTED;
        m_flags |= CAPTURE_PENDING;
        return;
    }
    if ((m_flags & RESUME_PENDING) != 0)
    {
        m_flags &= ~RESUME_PENDING;
        events->setPaused(m_event, false);
    }
    if (!m_channel)
        return;
    bool changed = false;
    for (size_t index = 0; index < m_levels.size(); ++index)
    {
        float& level = m_levels[index];
        const float target = m_targets[index];
        if (level == target)
            continue;
        // Levels are per channel, fade times per stem. With a fade of 2 s and a dt of 0.1 the step
        // is 0.05; from 0.98 towards 1 the min lands on exactly 1, which the equality test above
        // relies on.
        const float fade = m_fadeTimes[index / 2];
        // A fade time of 0 or less reaches the target at once (a negative
        // one would move the level away for ever, 0 / 0 would give NaN).
        const float before = level;
        if (!(fade > 0.0f))
            level = target;
        else if (level < target)
            level = std::min(target, level + dt / fade);
        else
            level = std::max(target, level - dt / fade);
        changed = changed || level != before;
    }
    // Also keeps an event that starts silent running, since the stop below needs a level that has
    // just changed.
    if (!changed)
        return;
    ApplyLevels();
    // The even channels suffice, as both channels of a stem share target and fade time and so stay
    // equal.
    if (m_levels[0] == 0.0f && m_levels[2] == 0.0f && m_levels[4] == 0.0f && m_levels[6] == 0.0f)
        events->stop(m_event, true);
}
