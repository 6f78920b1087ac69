// Sound instances: binding, playing, stopping and the engine-driven steps.
#include "media/SoundInstance.h"

#include "console/definitions/SystemVars.h"
#include "core/Memory.h"
#include "media/SoundEngine.h"
#include "media/SoundGroupNames.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

using namespace audio;

namespace
{
// The category kinds by their names in the sound group list.
struct SCategoryName
{
    ESoundCategory kind;
    ESoundGroupName name;
};
// Searched from the front by SoundCategoryOf. The name list also holds "musiccombat", which has no
// row here and therefore yields SC_OTHER.
constexpr SCategoryName kCategoryNames[] = {
    {SC_HITS, ESoundGroupName::Hits},           {SC_PLAYER, ESoundGroupName::Player},
    {SC_FOOTSTEP, ESoundGroupName::Footstep},   {SC_GUI, ESoundGroupName::Gui},
    {SC_EXPLOSION, ESoundGroupName::Explosion}, {SC_MUSIC, ESoundGroupName::Music},
    {SC_AMBIENT, ESoundGroupName::Ambient},     {SC_WEAPON, ESoundGroupName::Weapon},
    {SC_GUIVO, ESoundGroupName::GuiVO},         {SC_CUTSCENE, ESoundGroupName::Cutscene},
};
// Holds only while SC_CUTSCENE equals the number of rows, here 10, so a new kind needs a row and a
// look at this bound.
static_assert(sizeof(kCategoryNames) / sizeof(kCategoryNames[0]) == SC_CUTSCENE, "one name per category kind");

// The least game time between two starts of one "hits", "player" or
// "footstep" event.
constexpr float kRestartGuard = 0.065f;
} // namespace

// Compares whole names with case, which keeps "gui" and "guiVO" apart. The name list must have
// been built before the first call.
ESoundCategory SoundCategoryOf(const std::string& name)
{
    for (const SCategoryName& entry : kCategoryNames)
        if (name == SoundGroupNames.GetText(entry.name))
            return entry.kind;
    return SC_OTHER;
}

// The two operators belong together: a block from the tagged allocator has to go back through
// MemFree.
void* CSoundInstance::operator new(size_t size) { return MemAllocTagged(size, MEMTAG_SOUND); }
void CSoundInstance::operator delete(void* block) { MemFree(block); }

namespace
{
// Atomic, so instances created on different threads still get different serials.
std::atomic<uint64_t> g_nextSerial{1};
}

CSoundInstance::CSoundInstance(CSoundEngine& engine) : m_engine(&engine), m_serial(g_nextSerial.fetch_add(1))
{
    engine.RegisterInstance(this);
}

// The event is released first, while the engine still knows the instance, because ReleaseEvent
// calls back into the engine's lists.
CSoundInstance::~CSoundInstance()
{
    ReleaseEvent();
    if (m_engine)
        m_engine->UnregisterInstance(this);
}

// The gate before calls on the event: it proves that the engine, the layer and a handle without an
// error exist. An event that is still loading can pass.
bool CSoundInstance::IsUsable() const
{
    EventSystem* events = m_engine ? m_engine->GetEventSystem() : nullptr;
    uint32_t state = 0;
    return events && event && events->getState(event, &state) == OK && (state & EVENT_STATE_ERROR) == 0;
}

// ---- Binding

bool CSoundInstance::Init(const std::string& name, bool asynchronous, bool withoutDucking)
{
    if (s_null_sound.GetInt() != 0 || !m_engine || !m_engine->IsUp())
        return false;
    EventSystem& events = *m_engine->GetEventSystem();
    eventName = name;
    // The category comes from an information-only handle, so the restart guard below can refuse
    // before a playable event is acquired.
    Event info;
    EventCategory eventCategory;
    std::string categoryName;
    if (events.getEvent(name.c_str(), EVENT_INFOONLY, &info) != OK ||
        events.getCategory(info, &eventCategory) != OK ||
        events.getInfo(eventCategory, nullptr, &categoryName) != OK)
        return false;
    const ESoundCategory kind = SoundCategoryOf(categoryName);
    // A hit last started at game time 10.00 is refused until 10.065. Footsteps may still be bound
    // and meet this guard only in Play.
    if ((kind == SC_HITS || kind == SC_PLAYER) &&
        m_engine->Clock().GetGameTime() < m_engine->GetLatestStartTime(name) + kRestartGuard)
        return false;
    category = categoryName;
    categoryKind = kind;
    // Has to be settled before AcquireEvent, which chooses between a blocking and a non-blocking
    // load by it.
    async = asynchronous || kind == SC_GUIVO;
    noDucking = withoutDucking;
    if (!AcquireEvent())
        return false;
    int eventMode = 0;
    if (events.getPropertyByIndex(event, EVENTPROPERTY_MODE, &eventMode, false) == OK)
        mode = uint32_t(eventMode);
    // Range and Doppler scale matter for 3D events alone; if reading the range fails, the
    // properties keep their value.
    if ((mode & uint32_t(MODE_3D)) != 0)
    {
        float range = 0.0f;
        if (events.getPropertyByIndex(event, EVENTPROPERTY_3D_MAXDISTANCE, &range, false) == OK)
            properties.fRolloffRange = range;
        events.getPropertyByIndex(event, EVENTPROPERTY_3D_DOPPLERSCALE, &dopplerScale, false);
    }
    listenerDistance = 0.0f;
    // ReleaseEvent clears this pointer again, so the event does not keep pointing at a deleted
    // instance.
    if (async)
        events.setUserData(event, this);
    int managedValue = 0;
    // Only a 3D event can be managed, since the limiter ranks by distance. The early return means
    // that a managed sound gets no ducking rules.
    if (events.getProperty(event, "managed", &managedValue) == OK && managedValue != 0 &&
        (mode & uint32_t(MODE_3D)) != 0)
    {
        managed = true;
        events.getPropertyByIndex(event, EVENTPROPERTY_MAX_PLAYBACKS, &maxPlaybacks, false);
        m_engine->AddManaged(this);
        return true;
    }
    if (!noDucking)
    {
        // Reads "#duck1" to "#duck8". The first missing number ends the search, so a gap hides the
        // later ones, while a text that cannot be parsed is merely skipped.
        for (int n = 1; n <= 8; ++n)
        {
            char property[16];
            std::snprintf(property, sizeof(property), "%s%d", "#duck", n);
            std::string text;
            if (events.getProperty(event, property, &text) != OK)
                break;
            std::unique_ptr<CSoundDucking> rule = ParseDuckingRule(text, -2, false);
            if (!rule)
                continue;
            if (kind == SC_GUIVO)
                rule->voScale = s_sound_VOvolume.GetFloat();
            duckings.push_back(std::move(rule));
            m_engine->AddDuckingInstance(this);
        }
    }
    return true;
}

bool CSoundInstance::AcquireEvent()
{
    if (!m_engine || !m_engine->GetEventSystem())
        return false;
    // The member is replaced only on success, so a failed attempt leaves the old handle in place.
    Event acquired;
    if (m_engine->GetEventSystem()->getEvent(eventName.c_str(), async ? EVENT_NONBLOCKING : EVENT_DEFAULT,
                                             &acquired) != OK)
        return false;
    event = acquired;
    return true;
}

void CSoundInstance::ReleaseEvent()
{
    // The stop needs the handle and so comes before it is cleared.
    Stop();
    if (m_engine && m_engine->GetEventSystem() && event)
        m_engine->GetEventSystem()->setUserData(event, nullptr);
    event = Event();
    ReleaseEntity();
    duckings.clear();
    if (m_engine)
    {
        m_engine->RemoveDuckingInstance(this);
        m_engine->RemoveFromUpdateList(this);
    }
}

void CSoundInstance::ReleaseEntity()
{
    // Index 0 stands for no entity, so a second call releases nothing.
    if (entity != 0 && m_engine)
        m_engine->Entities().Release(entity);
    entity = 0;
}

void CSoundInstance::SetEntity(int32_t index)
{
    // The old entity goes first, so each successful Adopt is matched by one Release. If the new
    // one is refused, the instance keeps its position and has no entity.
    ReleaseEntity();
    entity = index;
    if (index == 0 || !m_engine)
        return;
    Vec3 at;
    if (!m_engine->Entities().Adopt(index, at))
    {
        entity = 0;
        return;
    }
    position = at;
    Update3DPosition();
}

// ---- Playing

bool CSoundInstance::Play()
{
    // An early return skips all later steps; lastPlayTime in particular changes only when a start
    // has gone all the way through.
    if (!m_engine)
        return false;
    EventSystem* events = m_engine->GetEventSystem();
    if (!events)
        return false;
    // 1, 2.
    Activate();
    // A missing or failed handle is acquired again by eventName, so an instance can be replayed
    // after its event has become unusable.
    if (!IsUsable() && !AcquireEvent())
        return false;
    // An asynchronous event waits for its load, also one bound by Init (the
    // layer refuses to start an event that is loading); the engine's update
    // plays it again every frame while playPending is set.
    if (async)
    {
        uint32_t state = 0;
        if (events->getState(event, &state) != OK || (state & EVENT_STATE_LOADING) != 0)
        {
            // The false result means "not yet": the request stays alive through this flag, which
            // also makes IsPlaying answer true.
            playPending = true;
            return false;
        }
    }
    // 3.
    const float now = m_engine->Clock().GetGameTime();
    // Init made a similar test at binding, but an instance can be played repeatedly and another
    // one may have started the same event since.
    if ((categoryKind == SC_HITS || categoryKind == SC_PLAYER || categoryKind == SC_FOOTSTEP) &&
        now < m_engine->GetLatestStartTime(eventName) + kRestartGuard)
        return false;
    // 4. In sound state 1 everything but the "gui" category starts silent.
    Update3DPosition();
    // A move made while the sound was silent must not count as motion when the Doppler step runs
    // below.
    previousPosition = position;
    Update3DOrientation();
    const bool silent = m_engine->GetPauseState() == 1 && categoryKind != SC_GUI;
    events->setVolume(event, silent ? 0.0f : volume);
    // 5.
    ApplyPitch();
    // 6. A managed sound far away waits for the limiter.
    const Vec3& listener = m_engine->GetListenerPosition();
    if (managed)
    {
        listenerDistance = (position - listener).Length();
        // Returns true although nothing sounds yet. With stopped clear, the limiter may start the
        // sound once it is near enough; the bound is the one beyond which the limiter stops
        // sounds, 40 for a range of 20.
        if (listenerDistance > 2.0f * properties.fRolloffRange)
        {
            stopped = false;
            return true;
        }
    }
    // 7.
    UpdateDoppler(m_engine->GetLastDelta(), listener);
    // A step of zero brings the occlusion up to date before the start without letting time pass.
    if (occlusionWeight > 0.0f && m_engine->FrontEnd().GetLoadingState() != 3)
        UpdateOcclusion(0.0f);
    // 8, 9.
    SetSoundProperties(properties);
    const bool started = events->start(event) == OK;
    // 10.
    if (async)
    {
        uint32_t state = 0;
        if (!started || events->getState(event, &state) != OK || (state & EVENT_STATE_LOADING) != 0)
            return false;
        // A position stored by PlayAtPos is applied only after the start. The pause is then lifted
        // by UpdateAsyncSeek, which seekIssued sets to work, once the event is no longer loading.
        if (seekPending && pendingSeekPosition >= 0.0f)
        {
            if (seekAsFraction)
                SetPlaybackPosition(pendingSeekPosition);
            else
                SetPlaybackPositionInSeconds(pendingSeekPosition);
            seekIssued = true;
            pendingSeekPosition = -1.0f;
        }
        else if (resumeAfterStart)
        {
            // Without a seek there is nothing to wait for, so the pause ends at once.
            Pause(false);
            resumeAfterStart = false;
        }
        playPending = seekPending = false;
    }
    // 11.
    if (categoryKind == SC_CUTSCENE)
        ApplyCutsceneSpeakerLevels(volume, m_engine->GetAppliedMusicLevel());
    // 12.
    stopRequested = false;
    if (!started)
        return false;
    // 13.
    farExplosion = false;
    if (!duckings.empty())
    {
        // With a rolloff range of 100, an explosion more than 30 away is marked as far, and
        // UpdateDucking then leaves its rules alone.
        if (categoryKind == SC_EXPLOSION)
            farExplosion = (position - listener).Length() / properties.fRolloffRange > 0.3f;
        // Gives each rule its full time again, so a replayed sound ducks anew.
        for (auto& rule : duckings)
            rule->remainingDuration = rule->maxDuration;
    }
    // 14. No reverb for the interface and the music.
    if (categoryKind == SC_GUI || categoryKind == SC_MUSIC)
    {
        REVERB_CHANNELPROPERTIES dry;
        dry.Direct = 0;
        // The same room level that SetReverb uses when no preset is wanted, applied through the
        // flags to all four reverb instances.
        dry.Room = -10000;
        dry.Flags = REVERB_CHANNELFLAGS_INSTANCE0 | REVERB_CHANNELFLAGS_INSTANCE1 | REVERB_CHANNELFLAGS_INSTANCE2 |
                    REVERB_CHANNELFLAGS_INSTANCE3;
        events->setReverbProperties(event, &dry);
    }
    // 15.
    SetSoundProperties(properties);
    stopped = false;
    // CountAudible and the limiter's half-second spacing read this time.
    lastPlayTime = now;
    return true;
}

bool CSoundInstance::PlayAtPos(float at, bool resume, bool asFraction)
{
    // Has to precede the settings below, because Stop clears the pending seek and resume wishes.
    Stop();
    // Lifts a pause left from earlier use, which the new start would otherwise inherit.
    if (IsUsable())
        Pause(false);
    EventSystem* events = m_engine ? m_engine->GetEventSystem() : nullptr;
    if (at > 0.0f)
    {
        // Held before the start, so that the beginning is not heard before the seek.
        if (events && event && events->setPaused(event, true) == OK)
            stopped = true;
        if (async)
        {
            // All wishes are stored before Play, since Play may carry them out at once or only in
            // a later frame when the event has loaded.
            pendingSeekPosition = at;
            seekPending = true;
            resumeAfterStart = resume;
            seekAsFraction = asFraction;
            return Play();
        }
        const bool played = Play();
        if (played)
        {
            if (asFraction)
                SetPlaybackPosition(at);
            else
                SetPlaybackPositionInSeconds(at);
            // Without resume the event stays paused at the requested position.
            if (resume)
                Pause(false);
        }
        return played;
    }
    // A time of 0 or less needs no seek. The asynchronous event is still held until Play finds it
    // loaded and lifts the pause if resume was asked for.
    if (async)
    {
        resumeAfterStart = resume;
        if (events && event)
            events->setPaused(event, true);
    }
    return Play();
}

bool CSoundInstance::StopEvent(bool immediate)
{
    // The order matters: IsUsable proves that the engine and its layer exist before they are used.
    return IsUsable() && m_engine->GetEventSystem()->stop(event, immediate) == OK;
}

bool CSoundInstance::Stop() { return StopWith(false); }

bool CSoundInstance::StopImmediately() { return StopWith(true); }

bool CSoundInstance::StopWith(bool immediate)
{
    // The flags change even without a usable event, so a pending start is cancelled in any case.
    // The result tells only whether the layer accepted a stop.
    stopped = true;
    playPending = seekPending = seekIssued = resumeAfterStart = false;
    pendingSeekPosition = -1.0f;
    if (!StopEvent(immediate))
        return false;
    stopRequested = true;
    return true;
}

bool CSoundInstance::Pause(bool paused)
{
    if (!IsUsable() || m_engine->GetEventSystem()->setPaused(event, paused) != OK)
        return false;
    stopped = paused;
    // Resuming a managed sound that is not playing keeps it stopped, so the limiter does not start
    // it on its own.
    if (!paused && managed && !IsPlaying(false))
        stopped = true;
    return true;
}

bool CSoundInstance::IsPaused()
{
    bool paused = false;
    return IsUsable() && m_engine->GetEventSystem()->getPaused(event, &paused) == OK && paused;
}

// Besides answering, it records playingLastFrame, so asking changes the instance. A pending start
// counts as playing.
bool CSoundInstance::IsPlaying(bool strict)
{
    uint32_t state = 0;
    EventSystem* events = m_engine ? m_engine->GetEventSystem() : nullptr;
    if (!events || !event || events->getState(event, &state) != OK || (state & EVENT_STATE_ERROR) != 0)
    {
        playingLastFrame = false;
        return false;
    }
    if (playPending)
    {
        playingLastFrame = true;
        return true;
    }
    const bool playing = (state & EVENT_STATE_PLAYING) != 0;
    // The strict test adds active channels for synchronous sounds; asynchronous ones are judged by
    // the playing state alone.
    const bool sounding = async ? playing : playing && (!strict || (state & EVENT_STATE_CHANNELSACTIVE) != 0);
    playingLastFrame = sounding;
    if (!sounding)
        return false;
    // A strict test of a stopping event: no longer playing for the caller,
    // still for the last frame.
    return async || !strict || !stopRequested;
}

void CSoundInstance::Activate()
{
    if (m_engine)
        m_engine->AddToUpdateList(this);
}

void CSoundInstance::Deactivate(bool force)
{
    // A forgotten instance stays on the list unless forced, because Update is what deletes it
    // after its end.
    if (m_engine && (force || !autoRelease))
        m_engine->RemoveFromUpdateList(this);
}

// ---- Engine-driven

bool CSoundInstance::UpdateAsyncSeek()
{
    // True means that no seek is outstanding; false means that the event is still loading or that
    // its state could not be read.
    if (!async || !seekIssued)
        return true;
    uint32_t state = 0;
    EventSystem* events = m_engine ? m_engine->GetEventSystem() : nullptr;
    if (!events || events->getState(event, &state) != OK)
    {
        seekIssued = false;
        Stop();
        return false;
    }
    if ((state & EVENT_STATE_LOADING) != 0)
        return false;
    // Resumed only after the loading that follows the seek, so playback continues at the new
    // position.
    if (resumeAfterStart)
    {
        Pause(false);
        resumeAfterStart = false;
    }
    seekIssued = false;
    return true;
}

// Unlike IsPlaying it changes nothing and ignores channels and stop requests, so ducking holds
// while a stopping event still plays.
bool CSoundInstance::IsSounding()
{
    uint32_t state = 0;
    EventSystem* events = m_engine ? m_engine->GetEventSystem() : nullptr;
    return events && event && events->getState(event, &state) == OK && (state & EVENT_STATE_ERROR) == 0 &&
           (playPending || (state & EVENT_STATE_PLAYING) != 0);
}

void CSoundInstance::StepDuckings(float dt, bool countDown)
{
    bool sounding = IsSounding();
    playingLastFrame = sounding;
    for (auto& rule : duckings)
    {
        // Only a positive maxDuration limits a rule. Its countdown rests while the categories are
        // paused.
        if (rule->maxDuration > 0.0f)
        {
            if (countDown && rule->remainingDuration > 0.0f && !m_engine->AreCategoriesPaused())
                rule->remainingDuration -= dt;
            // Once a rule's time is up, it and every later rule are silent.
            if (rule->remainingDuration < 0.0f)
                sounding = false;
        }
        // Stepped in silence too, since IsFinishedDucking waits for the rule to return to idle.
        rule->Envelope(dt, sounding);
        if (rule->level < 1.0f)
            m_engine->MinDuck(rule->target, rule->level);
    }
}

void CSoundInstance::UpdateDucking(float dt)
{
    // The engine is tested here because StepDuckings uses it without a test of its own.
    if (farExplosion || duckings.empty() || !m_engine)
        return;
    StepDuckings(dt, true);
}

void CSoundInstance::SetDuckingDepth(float factor)
{
    if (!m_engine)
        return;
    for (auto& rule : duckings)
        rule->voScale = factor;
    // The tiny step passes the new depth on at once with next to no progress in the envelopes.
    StepDuckings(0.00001f, true);
}

bool CSoundInstance::IsFinishedDucking() const
{
    // True for an empty list, so an instance without rules never delays its deletion.
    return std::all_of(duckings.begin(), duckings.end(),
                       [](const std::unique_ptr<CSoundDucking>& rule) { return rule->state == DUCK_IDLE; });
}
