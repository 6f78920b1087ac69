// The engine's requests and queries by event name, category and id, as the
// program and the scripts make them.
#include "media/SoundEngine.h"

#include "media/SoundInstance.h"

#include <algorithm>
#include <cmath>

using namespace audio;

// Builds an engine-owned instance bound to the named event, but does not start it; PlayAndForget
// and PlayFromTime add the start. Once autoRelease is set, the per-frame Update deletes the
// instance after it has stopped playing and its duckings are idle, so a caller must neither delete
// it nor keep the pointer beyond that.
CSoundInstance* CSoundEngine::NewForgottenInstance(const std::string& name, const Vec3* position, bool startPaused)
{
    auto* instance = new CSoundInstance(*this);
    instance->engineOwned = true;
    // The constructor has already entered the instance in the engine's list, and its destructor
    // takes it out again, so a failed binding leaves nothing behind.
    if (!instance->Init(name))
    {
        delete instance;
        return nullptr;
    }
    if (startPaused)
    {
        // Set before the start, so the event is already held when Play starts it.
        m_events->setPaused(instance->event, true);
        instance->stopped = true;
    }
    instance->autoRelease = true;
    if (position)
    {
        // A null position leaves the instance where its constructor put it.
        instance->position = *position;
        instance->Update3DPosition();
    }
    return instance;
}

// The instance is returned even when Play fails, as it does while an asynchronous event is still
// loading. Play puts it on the update list first, so Update either retries the start or deletes
// the instance. Null means that the engine is not ready, the event is busy or the binding failed.
CSoundInstance* CSoundEngine::PlayAndForget(const std::string& name, const Vec3* position, bool startPaused,
                                            bool failWhenBusy)
{
    if (!m_ready)
        return nullptr;
    if (failWhenBusy)
    {
        // The information-only handle reads the limit without acquiring a playable event. With a
        // limit of 4 and 4 active playbacks the request is refused; with 3 active, a limit of 0 or
        // a failed query it goes on.
        Event info;
        EVENT_INFO details;
        if (m_events->getEvent(name.c_str(), EVENT_INFOONLY, &info) == OK &&
            m_events->getInfo(info, nullptr, nullptr, &details) == OK && details.maxplaybacks > 0 &&
            details.maxplaybacks == details.instancesactive)
            return nullptr;
    }
    CSoundInstance* instance = NewForgottenInstance(name, position, startPaused);
    if (instance)
        instance->Play();
    return instance;
}

CSoundInstance* CSoundEngine::PlayFromTime(const std::string& name, float seconds, const Vec3* position)
{
    CSoundInstance* instance = m_ready ? NewForgottenInstance(name, position, false) : nullptr;
    // The time is in seconds, not a fraction, and the event is resumed after the seek.
    if (instance)
        instance->PlayAtPos(seconds, true, false);
    return instance;
}

void CSoundEngine::StopAllSounds(bool immediate)
{
    if (!m_events)
        return;
    for (CSoundInstance* instance : m_instances)
        if (instance->event)
        {
            // With this set, a strict IsPlaying reports a synchronous instance as ended, even
            // while its event is still stopping.
            instance->stopRequested = true;
            m_events->stop(instance->event, immediate);
        }
}

// The category is the text Init read from the sound bank, compared whole and with case, so a
// request for "gui" leaves "guiVO" playing.
void CSoundEngine::StopAllSoundsInCategory(const std::string& category, bool immediate)
{
    if (!m_events)
        return;
    for (CSoundInstance* instance : m_instances)
        if (instance->event && instance->category == category)
        {
            instance->stopRequested = true;
            m_events->stop(instance->event, immediate);
        }
}

// Spares "gui", "music", "master" and instances without a category. Whole names are compared, so
// "guiVO" and "musiccombat" are stopped.
void CSoundEngine::StopAllSoundsExceptGUI(bool immediate)
{
    if (!m_events)
        return;
    for (CSoundInstance* instance : m_instances)
    {
        const std::string& category = instance->category;
        if (!instance->event || category.empty() || category == "gui" || category == "music" || category == "master")
            continue;
        instance->stopRequested = true;
        m_events->stop(instance->event, immediate);
    }
    // Runs the layer at once, so the stops need not wait for the next engine Update.
    m_events->update();
}

// Returns a separate list of borrowed pointers, so the stop and pause loops do not walk
// m_instances while they call into the instances.
std::vector<CSoundInstance*> CSoundEngine::InstancesNamed(const std::string& name) const
{
    std::vector<CSoundInstance*> named;
    for (CSoundInstance* instance : m_instances)
        if (instance->eventName == name)
            named.push_back(instance);
    return named;
}

bool CSoundEngine::ReleaseSoundByName(const std::string& name)
{
    // The name is looked up before the drop, since the matching instances may be gone from the
    // list afterwards.
    if (!m_ready || !HasSoundByName(name))
        return false;
    // The engine's own go; scripts and audio volumes keep theirs, unbound.
    DropInstances([&name](CSoundInstance& instance) { return instance.eventName == name; });
    return true;
}

// True means that an instance bears the name, not that one was playing; the results of the single
// stops are not looked at.
bool CSoundEngine::StopSoundByName(const std::string& name, bool immediate)
{
    const std::vector<CSoundInstance*> named = m_ready ? InstancesNamed(name) : std::vector<CSoundInstance*>();
    for (CSoundInstance* instance : named)
    {
        if (immediate)
            instance->StopImmediately();
        else
            instance->Stop();
    }
    return !named.empty();
}

// As with StopSoundByName, the result says that the name was found. Pause itself can still fail on
// an instance without a usable event.
bool CSoundEngine::PauseSoundByName(const std::string& name, bool paused)
{
    const std::vector<CSoundInstance*> named = m_ready ? InstancesNamed(name) : std::vector<CSoundInstance*>();
    for (CSoundInstance* instance : named)
        instance->Pause(paused);
    return !named.empty();
}

// Asks the first instance of the name with the strict test, so a synchronous sound that is
// stopping counts as silent.
bool CSoundEngine::IsPlayingSoundByName(const std::string& name)
{
    if (!m_ready)
        return false;
    for (CSoundInstance* instance : m_instances)
        if (instance->eventName == name)
            return instance->IsPlaying(true);
    return false;
}

// An empty text is contained in every name, so it asks whether any instance is audible.
bool CSoundEngine::IsPlayingAny_SubStringInSoundName(const std::string& text)
{
    if (!m_ready)
        return false;
    for (CSoundInstance* instance : m_instances)
        if (instance->eventName.find(text) != std::string::npos && IsAudible(*instance))
            return true;
    return false;
}

// Init sets eventName before it looks the event up, so an instance whose binding failed is found
// as well.
bool CSoundEngine::HasSoundByName(const std::string& name) const
{
    for (const CSoundInstance* instance : m_instances)
        if (instance->eventName == name)
            return true;
    return false;
}

CSoundInstance* CSoundEngine::InstanceOfId(uint64_t id) const
{
    for (CSoundInstance* instance : m_instances)
        if (instance->event.value == id)
            return instance;
    return nullptr;
}

bool CSoundEngine::IsPlayingById(uint64_t id)
{
    // The id is the raw value of the event handle. Zero and a handle whose state cannot be read
    // count as not playing.
    uint32_t state = 0;
    if (!m_ready || id == 0 || m_events->getState(Event(id), &state) != OK)
        return false;
    const bool playing = (state & EVENT_STATE_PLAYING) != 0;
    if (playing && (state & EVENT_STATE_CHANNELSACTIVE) != 0)
        return true;
    // The owner is found by the live handle, never by following user data.
    const CSoundInstance* owner = InstanceOfId(id);
    // Without active channels, only a pending start or an asynchronous event in its playing state
    // still counts.
    return owner && (owner->playPending || (owner->async && playing));
}

// Zero stands both for a sound that is not playing and for one at its very start.
float CSoundEngine::GetSoundPosById(uint64_t id)
{
    if (!IsPlayingById(id))
        return 0.0f;
    return PlaybackSeconds(Event(id));
}

bool CSoundEngine::SetSoundPosById(uint64_t id, float seconds)
{
    ChannelGroup group;
    if (!m_ready || id == 0 || m_events->getChannelGroup(Event(id), &group) != OK)
        return false;
    // Truncated to whole milliseconds; a negative or non-number time seeks to
    // the start.
    const float milliseconds = seconds * 1000.0f;
    // 4294967040 is the largest float below 2^32, so the cast cannot leave the integer's range.
    // For example, 1.2345 s becomes 1234 ms and 0.0005 s becomes 0.
    const uint32_t position = milliseconds >= 1.0f ? uint32_t(std::min(milliseconds, 4294967040.0f)) : 0u;
    return SetChannelPosition(group, position);
}

// Works on the handle alone: no instance is looked up, and so no stopped or stopRequested flag
// changes.
void CSoundEngine::StopSoundById(uint64_t id)
{
    if (m_ready && id != 0)
        m_events->stop(Event(id), false);
}

void CSoundEngine::SetPlayerVelocity(const Vec3& velocity)
{
    if (m_ready)
        m_playerVelocity = velocity;
}

// Appends to the list without clearing it. A project or event that cannot be read is skipped, but
// a failure while climbing the groups ends the listing with false and leaves the entries made so
// far.
bool CSoundEngine::ListEvents(std::vector<std::string>& out)
{
    if (!m_ready)
        return false;
    for (const auto& entry : m_banks)
    {
        const EventProject project = entry.second.project;
        std::string projectName;
        int count = 0;
        if (m_events->getInfo(project, nullptr, &projectName) != OK || m_events->getNumEvents(project, &count) != OK)
            continue;
        for (int index = 0; index < count; ++index)
        {
            Event event;
            std::string name;
            EventGroup group;
            if (m_events->getEventByProjectIndex(project, index, EVENT_INFOONLY, &event) != OK ||
                m_events->getInfo(event, nullptr, &name, nullptr) != OK ||
                m_events->getParentGroup(event, &group) != OK)
                continue;
            // The groups from the innermost out, then joined from the outermost.
            std::string path = name;
            // An event "hit" in group "b" inside group "a" grows from "hit" to "b/hit" to
            // "a/b/hit". The climb ends when a group's parent is a null handle.
            while (group)
            {
                std::string groupName;
                if (m_events->getInfo(group, nullptr, &groupName) != OK)
                    return false;
                path = groupName + "/" + path;
                EventGroup parent;
                if (m_events->getParentGroup(group, &parent) != OK)
                    return false;
                group = parent;
            }
            out.push_back(projectName + "/" + path);
        }
    }
    return true;
}
