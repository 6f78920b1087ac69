// The engine's per-frame update: instances, tracked positions, video sounds,
// the listener, ducking, the managed-sound limiter and the layer.
#include "media/SoundEngine.h"

#include "media/AudioVolume.h"
#include "media/CombatMusicPlayer.h"
#include "media/SoundInstance.h"

#include <algorithm>
#include <chrono>
#include <cstring>

using namespace audio;

namespace
{
// The steady clock does not follow changes of the system time, so the two timings stored by Update
// cannot be distorted by them.
double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

// One engine frame in a fixed order. Instances, listener, volumes, reverb and limiter come first,
// so the layer's own update near the end works on this frame's values. Finished instances are only
// queued on the way and deleted last, so pointers copied earlier in the frame are not invalidated
// by that queue.
void CSoundEngine::Update(float dt, const Quaternion& rotation, const Vec3& listenerPosition)
{
    if (!m_events)
        return;
    ++m_updates;
    // Kept because Play needs a time step for UpdateDoppler and gets none from its caller.
    m_lastDelta = dt;
    // 1.
    UpdateMasterVolume();
    // 2.
    m_audibleCount.clear();
    // 3. The instances; a copy, since a Play may bind and a fade may stop.
    const std::vector<CSoundInstance*> active = m_updateList;
    for (CSoundInstance* instance : active)
    {
        // A start that waits for its event to load is retried here. The rest of the step is
        // skipped, so a forgotten instance is not queued for deletion just because it is not
        // sounding yet.
        if (instance->async && instance->playPending)
        {
            instance->Play();
            continue;
        }
        instance->UpdateAsyncSeek();
        // Strict for synchronous instances: they need active channels and no stop request to count
        // as playing.
        const bool playing = instance->IsPlaying(!instance->async);
        if (!instance->autoRelease || playing)
            instance->Tick(dt);
        if (playing)
        {
            instance->UpdateDoppler(dt, listenerPosition);
            CountAudible(*instance);
        }
        // Deleting an instance clears its ducking rules, so it waits until they have all returned
        // to idle. The search keeps a pointer from entering the list twice, which would delete it
        // twice.
        if (instance->autoRelease && !playing && instance->IsFinishedDucking() &&
            std::find(m_deferredDeletions.begin(), m_deferredDeletions.end(), instance) == m_deferredDeletions.end())
            m_deferredDeletions.push_back(instance);
    }
    // 4.
    RefreshTrackedPositions();
    // Video sounds start after the instance loop, so a new one gets its first Tick in the next
    // Update.
    UpdateVideoSounds();
    // 5. The listener: forward and up of the rotation (the identity faces -z
    // with +y up).
    m_previousListenerPosition = m_listenerPosition;
    // The limiter further down measures its distances from this new position.
    m_listenerPosition = listenerPosition;
    const float w = rotation.w, x = rotation.x, y = rotation.y, z = rotation.z;
    const VECTOR position{listenerPosition.x, listenerPosition.y, listenerPosition.z};
    // The formulas do not normalise, so the rotation must have unit length. A half turn about y (w
    // 0, y 1) gives forward (0, 0, 1) and leaves up at (0, 1, 0).
    const VECTOR forward{2 * w * y - 2 * x * z, -2 * w * x - 2 * y * z, 2 * x * x + 2 * y * y - 1};
    const VECTOR up{2 * x * y + 2 * w * z, 1 - 2 * x * x - 2 * z * z, 2 * y * z - 2 * w * x};
    m_events->set3DListenerAttributes(0, &position, nullptr, &forward, &up);
    // 6. A copy: a volume's sound may be destroyed by its owner meanwhile
    // only through the volume, which the list keeps.
    for (CAudioVolume* volume : std::vector<CAudioVolume*>(m_audioVolumes))
        volume->UpdateAudioVolume(listenerPosition);
    // 7.
    UpdateCategoryVolumes(dt);
    // Runs before ApplyPendingReverb, so a preset taken up in this frame is first blended in the
    // next one, with weight 1 and therefore t 0, which is exactly the old reverb.
    UpdateReverbBlend(dt);
    // 8. Occlusion, while a world exists and the front end is not in its
    // last loading step.
    if (m_entities->HasWorld() && m_frontEnd->GetLoadingState() != 3)
        for (CSoundInstance* instance : m_instances)
            if (instance->occlusionWeight > 0.0f && IsAudible(*instance))
                instance->UpdateOcclusion(dt);
    // 9.
    const auto limiterStart = std::chrono::steady_clock::now();
    // Placed before the layer's update, so that the limiter's starts and stops are handed over in
    // the same frame.
    LimitManagedSounds();
    m_limiterSeconds = SecondsSince(limiterStart);
    // 10, 11.
    ApplyPendingReverb();
    if (m_combatMusic)
        m_combatMusic->Update(dt);
    // 12.
    const auto layerStart = std::chrono::steady_clock::now();
    m_events->update();
    m_layerUpdateSeconds = SecondsSince(layerStart);
    // 13.
    std::vector<CSoundInstance*> doomed;
    // Emptied before the deletions, so nothing a destructor does to the member list can disturb
    // the loop; an instance queued meanwhile waits for the next frame.
    doomed.swap(m_deferredDeletions);
    for (CSoundInstance* instance : doomed)
        delete instance;
}

// Steps the engine by 10 ms with the identity rotation and a default listener position, which hold
// until the next Update.
void CSoundEngine::ForcedTick() { Update(0.01f, Quaternion::Identity(), Vec3()); }

// Lets a tick through only when more than 16.6 ms of real time have passed since the last one:
// after a tick at 10.000 s, a call at 10.010 s is dropped and one at 10.020 s ticks.
void CSoundEngine::ThrottledForcedTick()
{
    const double now = m_clock->GetRealTime();
    // A negative time means that no tick has run yet, so the first call goes through.
    if (m_lastForcedTick >= 0.0 && now - m_lastForcedTick <= 0.0166)
        return;
    m_lastForcedTick = now;
    ForcedTick();
}

// Feeds two maps by category: the number of instances with an audibility above 0.001, counted anew
// in each Update, and the latest start time, which is carried over and here only moves forward.
void CSoundEngine::CountAudible(CSoundInstance& instance)
{
    uint32_t state = 0;
    EVENT_INFO info;
    if (!instance.event || m_events->getState(instance.event, &state) != OK || (state & EVENT_STATE_ERROR) != 0 ||
        m_events->getInfo(instance.event, nullptr, nullptr, &info) != OK || info.audibility <= 0.001f)
        return;
    ++m_audibleCount[instance.category];
    auto latest = m_latestStart.find(instance.category);
    if (latest == m_latestStart.end())
        m_latestStart.emplace(instance.category, instance.lastPlayTime);
    else if (instance.lastPlayTime > latest->second)
        latest->second = instance.lastPlayTime;
}

// ---- The managed-sound limiter

namespace
{
// Stopped by the limiter: the instance's own stopped flag stays clear, so
// the limiter may start it again.
void LimiterStop(EventSystem& events, CSoundInstance& instance)
{
    instance.stopped = true;
    // A pending start has to go too, or Update would play the instance again in the next frame.
    instance.playPending = instance.seekPending = instance.seekIssued = instance.resumeAfterStart = false;
    instance.pendingSeekPosition = -1.0f;
    // As in StopWith, the request is recorded only when the layer has accepted the stop.
    if (events.stop(instance.event, false) == OK)
        instance.stopRequested = true;
    instance.stopped = false;
}
} // namespace

// For each event name, the nearest instances up to the playback limit may run, and those farther
// out are stopped. Starts and stops use different distances, so that a sound near a boundary does
// not flip from frame to frame.
void CSoundEngine::LimitManagedSounds()
{
    const float now = m_clock->GetGameTime();
    for (auto& [name, list] : m_managed)
    {
        const size_t n = list.size();
        int32_t limit = 0;
        for (CSoundInstance* instance : list)
        {
            instance->listenerDistance = (instance->position - m_listenerPosition).Length();
            // An instance without a limit of its own does not reset one found earlier in the list.
            if (instance->maxPlaybacks != 0)
                limit = instance->maxPlaybacks;
        }
        // The sort is stable, so equally distant instances keep their order and do not trade
        // places from frame to frame.
        std::stable_sort(list.begin(), list.end(), [](const CSoundInstance* a, const CSoundInstance* b) {
            return a->listenerDistance < b->listenerDistance;
        });
        // The distance of the farthest instance within the limit. With a limit of 2 and distances
        // 5, 10 and 14 it is 10: the third is stopped, as 14 is above 10.5, while at 10.3 it would
        // play on.
        const float cut = limit >= 1 && size_t(limit) <= n ? list[size_t(limit) - 1]->listenerDistance : 0.0f;
        // Goes from the farthest to the nearest, so surplus sounds get their stop before nearer
        // ones are started. The index is unsigned, hence the decrement inside the test.
        for (size_t index = n; index-- > 0;)
        {
            CSoundInstance& instance = *list[index];
            uint32_t state = 0;
            // Read from the layer and not with IsPlaying, which would change playingLastFrame.
            const bool alive = instance.event && m_events->getState(instance.event, &state) == OK &&
                               (state & EVENT_STATE_ERROR) == 0 &&
                               (instance.playPending || (state & EVENT_STATE_PLAYING) != 0);
            const float distance = instance.listenerDistance;
            const float range = instance.properties.fRolloffRange;
            if (int64_t(index) < int64_t(limit))
            {
                bool restart = !alive;
                // A running event is started afresh only when it is within range, yet not audible,
                // and the layer gives its length as -1. If its information cannot be read, it is
                // left alone.
                if (alive && distance < range && !IsAudible(instance))
                {
                    EVENT_INFO info;
                    restart = m_events->getInfo(instance.event, nullptr, nullptr, &info) == OK && info.lengthms == -1;
                }
                if (restart)
                {
                    // With a rolloff range of 20 a sound is started below 24 and stopped beyond
                    // 40. The half second since the last start spaces out repeated attempts, and a
                    // sound that its owner stopped or paused stays silent because its stopped flag
                    // is set.
                    if (!instance.stopped && distance < 1.1f * range + 2.0f && instance.lastPlayTime < now - 0.5f)
                    {
                        instance.Play();
                        instance.stopped = false;
                    }
                }
                else if (!instance.stopped && distance > 2.0f * range)
                    LimiterStop(*m_events, instance);
            }
            else if (!instance.stopped && alive && distance > cut + 0.5f)
                LimiterStop(*m_events, instance);
        }
    }
}

// ---- Tracked positions

float CSoundEngine::PlaybackSeconds(Event event)
{
    // Gives 0 when the channel group or its position cannot be read, so callers cannot tell a
    // failure from the start of the sound.
    ChannelGroup group;
    uint32_t milliseconds = 0;
    if (m_events->getChannelGroup(event, &group) != OK || !GetChannelPosition(group, milliseconds))
        return 0.0f;
    return float(milliseconds) * 0.001f;
}

// Refreshes the stored time of each tracked handle. GetEventTime hands out this value without
// asking the layer, so it is as old as the last refresh.
void CSoundEngine::RefreshTrackedPositions()
{
    CMutexLock guard(m_lock);
    for (auto& [handle, seconds] : m_trackedPositions)
    {
        const Event event(handle);
        uint32_t state = 0;
        bool playing = false;
        if (m_events->getState(event, &state) == OK)
        {
            const uint32_t both = EVENT_STATE_PLAYING | EVENT_STATE_CHANNELSACTIVE;
            // Both bits are needed: an event that plays without an active channel has no position
            // to report, unless the asynchronous case below applies.
            playing = (state & both) == both;
            if (!playing)
            {
                // An asynchronous instance counts while its start is pending
                // or its event plays (found by handle: the event's user data
                // is never followed).
                for (const CSoundInstance* instance : m_instances)
                    if (instance->event == event)
                    {
                        playing = instance->playPending ||
                                  (instance->async && (state & EVENT_STATE_PLAYING) != 0);
                        break;
                    }
            }
        }
        // A handle that no longer plays falls back to 0 but stays in the map.
        seconds = playing ? PlaybackSeconds(event) : 0.0f;
    }
}

// -1 means that the handle is not tracked, while 0 can mean a sound at its start or one that is
// not playing.
float CSoundEngine::GetEventTime(uint64_t event)
{
    CMutexLock guard(m_lock);
    auto found = m_trackedPositions.find(event);
    return found == m_trackedPositions.end() ? -1.0f : found->second;
}

// Also begins the tracking of a handle that is not in the map yet.
void CSoundEngine::ResetEventTime(uint64_t event)
{
    CMutexLock guard(m_lock);
    m_trackedPositions[event] = 0.0f;
}

// ---- Video sounds

uint32_t CSoundEngine::PlayVideoSound(const char* name, const Vec3& position, int32_t slot)
{
    // A name that does not fit the entry is refused rather than cut.
    if (name == nullptr || std::strlen(name) >= sizeof(SVideoPlayerSound::eventName))
        return 0;
    // Only the request is recorded here; UpdateVideoSounds creates and plays the instance during
    // the engine's update. A return of 0 means that no entry was made.
    CMutexLock guard(m_lock);
    // Without the layer the video runs on its own clock.
    if (!m_ready)
        return 0;
    const uint32_t id = m_nextVideoSoundId++;
    SVideoPlayerSound& entry = m_videoSounds[id];
    std::strcpy(entry.eventName, name);
    entry.position = position;
    entry.slot = slot;
    // State 1 waits for the start, 0 is in progress, and 2 waits for the stop and removal.
    entry.state = 1;
    return id;
}

void CSoundEngine::StopVideoSound(uint32_t id)
{
    CMutexLock guard(m_lock);
    auto found = m_videoSounds.find(id);
    // Replaces a start that is still waiting, so such a sound is removed without ever being
    // played.
    if (found != m_videoSounds.end())
        found->second.state = 2;
}

void CSoundEngine::PauseVideoSound(uint32_t id)
{
    CMutexLock guard(m_lock);
    auto found = m_videoSounds.find(id);
    // 1 asks for a pause and 2 for a resume. The last request before an update wins, and one made
    // before the start is kept until a later update.
    if (found != m_videoSounds.end())
        found->second.pauseRequest = 1;
}

void CSoundEngine::ResumeVideoSound(uint32_t id)
{
    CMutexLock guard(m_lock);
    auto found = m_videoSounds.find(id);
    if (found != m_videoSounds.end())
        found->second.pauseRequest = 2;
}

size_t CSoundEngine::GetVideoSoundCount()
{
    CMutexLock guard(m_lock);
    return m_videoSounds.size();
}

// Each entry gets one action per pass: the stop, else the start, else a pause request, else the
// report of its time to the video.
void CSoundEngine::UpdateVideoSounds()
{
    CMutexLock guard(m_lock);
    for (auto entry = m_videoSounds.begin(); entry != m_videoSounds.end();)
    {
        SVideoPlayerSound& sound = entry->second;
        if (sound.state == 2)
        {
            if (sound.event)
                m_events->stop(sound.event, false);
            // The erase already yields the next entry, so the step at the end of the loop must be
            // skipped.
            entry = m_videoSounds.erase(entry);
            continue;
        }
        if (sound.state == 1)
        {
            // While the engine is not ready the entry stays in state 1 and is tried again in the
            // next pass.
            if (m_ready)
            {
                auto* instance = new CSoundInstance(*this);
                // From here the instance belongs to Update, which deletes it after its end; the
                // entry keeps only the event handle, never the instance pointer.
                instance->autoRelease = true;
                instance->engineOwned = true;
                instance->SetPosition(sound.position);
                if (instance->Init(sound.eventName) && instance->Play())
                    sound.event = instance->event;
                else
                    delete instance;
                // Set whether or not the sound could be played, because the elapsed time is the
                // fallback clock.
                sound.startedAt = m_clock->GetRealTime();
                sound.state = 0;
            }
        }
        else if (sound.pauseRequest != 0)
        {
            if (sound.event)
                m_events->setPaused(sound.event, sound.pauseRequest == 1);
            sound.pauseRequest = 0;
        }
        else
        {
            // The sound's position while it plays; otherwise (it could not
            // be bound or played, or it ended) the time since it started, so
            // the movie never stands still waiting for a sound. Frames of a
            // fixed step keep to the time since it started throughout.
            uint32_t state = 0;
            const bool playing = !m_clock->IsFixedStep() && sound.event &&
                                 m_events->getState(sound.event, &state) == OK &&
                                 (state & EVENT_STATE_PLAYING) != 0;
            const float seconds =
                playing ? PlaybackSeconds(sound.event) : float(m_clock->GetRealTime() - sound.startedAt);
            m_video->SetSoundClock(sound.slot, seconds);
        }
        ++entry;
    }
}
