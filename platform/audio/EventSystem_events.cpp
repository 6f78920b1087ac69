/*
 * Hands out event instances and runs them. getEvent finds a template by path, and HandOut loads it
 * as asked, takes a slot and gives it a new handle; start and stop then put the slot on the list
 * of playing ones and take it off. Handles carry a kind, a serial, a generation and an index, so a
 * handle kept from before its slot was given out again is refused. Work is done under the lock,
 * except that getState may read a slot's atomics without it, which is why handle and state are
 * stored in a fixed order.
 */
#include "platform/audio/EventSystemRun.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace audio
{
namespace
{
    // A slot with either bit counts as busy in TakeSlot. One that is ready or in error but not
    // playing may be given out again, even if a caller still holds its handle.
    constexpr uint32_t kActiveBits = EVENT_STATE_PLAYING | EVENT_STATE_LOADING;

    // Steps within the handle's generation bits. When the step wraps to 0 it gives 1, so 0 is left
    // out.
    uint32_t NextGeneration(uint32_t generation)
    {
        generation = (generation + 1) & kHandleGenerationMask;
        return generation ? generation : 1;
    }

    // A null vector passes, as the callers treat it as not given.
    bool Finite(const VECTOR* vector)
    {
        return !vector || (std::isfinite(vector->x) && std::isfinite(vector->y) && std::isfinite(vector->z));
    }
}

// Gives null for an index beyond the slots made so far. With pages of 64, index 130 would be slot
// 2 of page 2. The acquire loads pair with the release stores in NewSlot, so a count that covers
// the index also shows its page.
EventSlot* EventSystemLocal::SlotAt(uint32_t index) const
{
    if (index >= m_slotCount.load(std::memory_order_acquire))
        return nullptr;
    EventSlot* page = m_pages[index / kPageSize].load(std::memory_order_acquire);
    return page ? page + index % kPageSize : nullptr;
}

// Turns a handle into its template and, for an instance, its slot. Info handles are accepted where
// allowInfo is set and leave ref.slot null, which callers must check before touching instance
// data. Must run under the lock.
bool EventSystemLocal::ResolveEvent(Event event, bool allowInfo, EventRef& ref)
{
    if (HandleSerialOf(event.value) != m_serial)
        return false;
    HandleKind kind = HandleKindOf(event.value);
    if (kind == HandleKind::Event)
    {
        EventSlot* slot = SlotAt(HandleIndexOf(event.value));
        // Compares the whole handle, so an older generation of the same slot fails, as does a
        // released slot, whose handle is 0.
        if (!slot || slot->handle.load(std::memory_order_relaxed) != event.value)
            return false;
        ref.slot = slot;
        ref.projectIndex = slot->project;
        ref.project = m_projects[slot->project].project;
        ref.templ = slot->templ;
        return true;
    }
    if (kind != HandleKind::EventInfo || !allowInfo)
        return false;
    uint32_t local = 0;
    // For an info handle the part after the project is the template's index, as packed by HandOut.
    ProjectRuntime* project = ResolveProject(event.value, &ref.projectIndex, &local);
    if (!project || local >= project->templates.size())
        return false;
    ref.slot = nullptr;
    ref.project = project;
    ref.templ = local;
    return true;
}

// Takes the slot released longest ago, or makes a new one. Pages are added as needed and stay
// where they are, so pointers to slots hold. Gives kNoIndex once kMaxPages pages are full.
uint32_t EventSystemLocal::NewSlot()
{
    if (!m_freeSlots.empty())
    {
        uint32_t index = m_freeSlots.front();
        m_freeSlots.pop_front();
        return index;
    }
    uint32_t count = m_slotCount.load(std::memory_order_relaxed);
    if (count >= kMaxPages * kPageSize)
        return kNoIndex;
    std::atomic<EventSlot*>& page = m_pages[count / kPageSize];
    if (!page.load(std::memory_order_relaxed))
    {
        std::pmr::polymorphic_allocator<EventSlot> allocator(Memory());
        EventSlot* first = allocator.allocate(kPageSize);
        // allocate gives raw memory: the slots, with their atomics, must be constructed before the
        // page can be seen by others.
        for (uint32_t i = 0; i < kPageSize; ++i)
            std::construct_at(first + i);
        page.store(first, std::memory_order_release);
    }
    // Raised after the page is in place. In the other order a reader could pass the count test and
    // find no page.
    m_slotCount.store(count + 1, std::memory_order_release);
    return count;
}

// Makes a slot fresh for a new instance: new generation and handle, the template's properties and
// the default settings. The state is left for HandOut to store, after the new handle.
void EventSystemLocal::ResetSlot(EventSlot& slot, uint32_t slotIndex, uint32_t projectIndex, uint32_t templ)
{
    // Must come first, since it takes the slot off m_playing and drops the sample of the old
    // instance.
    if (slot.state.load(std::memory_order_relaxed) & EVENT_STATE_PLAYING)
        EndPlayback(slot, slotIndex);
    slot.generation = NextGeneration(slot.generation);
    // The new handle goes in before anything else changes, so an unlocked
    // reader holding the old one sees it gone (getState).
    slot.handle.store(MakeHandle(HandleKind::Event, slot.generation, slotIndex), std::memory_order_release);
    slot.project = projectIndex;
    slot.templ = templ;
    const ProjectRuntime& project = *m_projects[projectIndex].project;
    const EventRecord& record = project.data.events[templ];
    std::memcpy(slot.properties, record.properties, sizeof(slot.properties));
    // On an instance this property is a scale on the template's distance (see WriteProperty), so
    // it starts at 1 and not at the template's value.
    slot.properties[EVENTPROPERTY_3D_MAXDISTANCE_SLOT] = 1.0f;
    slot.volume = 1.0f;
    slot.pitch = 0.0f;
    slot.paused = false;
    slot.position = slot.velocity = slot.orientation = VECTOR();
    slot.occlusionDirect = slot.occlusionReverb = 0.0f;
    slot.reverb = REVERB_CHANNELPROPERTIES();
    slot.userData = nullptr;
    for (uint32_t p = 0; p < record.parameterCount; ++p)
        slot.parameters[p] = project.data.parameters[record.firstParameter + p].initial;
    // Also sets freedStamp, so an instance handed out but not started yet counts as the newest
    // idle one, and TakeSlot reuses others before it.
    slot.startStamp = slot.freedStamp = ++m_stamp;
}

// Puts a slot back for any template to use. The slot stays in its template's list; the caller must
// clear that, as FreeTemplateData does.
void EventSystemLocal::ReleaseSlot(uint32_t slotIndex)
{
    EventSlot& slot = *SlotAt(slotIndex);
    if (slot.state.load(std::memory_order_relaxed) & EVENT_STATE_PLAYING)
        EndPlayback(slot, slotIndex);
    // The handle goes before the state. A reader without the lock that sees the cleared state then
    // also sees the handle gone, and does not report 0 for a live instance.
    slot.handle.store(0, std::memory_order_release);
    slot.state.store(0, std::memory_order_release);
    slot.userData = nullptr;
    m_freeSlots.push_back(slotIndex);
}

// Finds a slot for a new instance in three steps: a new one while the template has fewer than its
// maximum of playbacks, then its idle slot freed longest ago, then a busy one by its stealing
// rule. With a maximum of 2, the third call reuses or steals. The slot comes back as it was, and
// ResetSlot must follow.
RESULT EventSystemLocal::TakeSlot(uint32_t projectIndex, uint32_t templ, uint32_t* slotIndex)
{
    ProjectRuntime& project = *m_projects[projectIndex].project;
    TemplateRuntime& runtime = project.templates[templ];
    const EventRecord& record = project.data.events[templ];
    if (runtime.slots.size() < size_t(record.properties[EVENTPROPERTY_MAX_PLAYBACKS_SLOT]))
    {
        uint32_t index = NewSlot();
        if (index == kNoIndex)
            return ERR_MEMORY;
        runtime.slots.push_back(index);
        *slotIndex = index;
        return OK;
    }
    // The instance that stopped playing longest ago.
    uint32_t best = kNoIndex;
    for (uint32_t index : runtime.slots)
    {
        const EventSlot& slot = *SlotAt(index);
        // Stamps come from one rising counter, so the smaller one is the earlier.
        if (!(slot.state.load(std::memory_order_relaxed) & kActiveBits) &&
            (best == kNoIndex || slot.freedStamp < SlotAt(best)->freedStamp))
            best = index;
    }
    // The whole list is playing or loading. Loading instances can be stolen as well.
    if (best == kNoIndex)
    {
        int32_t rule = int32_t(record.properties[EVENTPROPERTY_MAX_PLAYBACKS_BEHAVIOR_SLOT]);
        if (rule == EVENT_STEAL_NONE)
            return ERR_EVENT_FAILED;
        float bestGain = 0.0f;
        for (uint32_t index : runtime.slots)
        {
            const EventSlot& slot = *SlotAt(index);
            // Under the other rules the gains are all 0, so the tie rule below picks the instance
            // started first.
            float gain = rule == EVENT_STEAL_QUIETEST ? ComputeGain(slot) : 0.0f;
            // With gains 0.5, 0.2 and 0.2 and start stamps 3, 9 and 7, the second replaces the
            // first as quieter, and the third replaces the second as older.
            if (best == kNoIndex || gain < bestGain ||
                (gain == bestGain && slot.startStamp < SlotAt(best)->startStamp))
            {
                best = index;
                bestGain = gain;
            }
        }
    }
    *slotIndex = best;
    return OK;
}

// Makes the handle that getEvent gives back. Info mode takes no slot and loads nothing. The other
// modes start or make the load as needed and then take a slot; the lock may open on the way, so
// project data is looked up again after it.
RESULT EventSystemLocal::HandOut(const char* name, uint32_t projectIndex, uint32_t templ, uint32_t mode, Event* event)
{
    uint32_t generation = m_projects[projectIndex].generation;
    // Project and template share the index: project 2 and template 5 give 0x20005. The template's
    // index must therefore fit in 16 bits.
    if (mode == EVENT_INFOONLY)
    {
        *event = Event(MakeHandle(HandleKind::EventInfo, generation, projectIndex << 16 | templ));
        if (m_logging)
            m_logOutput = HandleText(event->value);
        return OK;
    }
    if (mode != EVENT_DEFAULT && mode != EVENT_NONBLOCKING)
        return ERR_INVALID_PARAM;
    DataState data = m_projects[projectIndex].project->templates[templ].data;
    if (mode == EVENT_DEFAULT && data != DataState::Loaded)
    {
        // The result is dropped on purpose of the switch below: a failed load still gives an
        // instance, in the error state.
        LoadBlocking(projectIndex, templ);
        // The lock was let go while reading.
        if (!m_projects[projectIndex].project || m_projects[projectIndex].generation != generation)
            return ERR_NOT_FOUND;
    }
    else if (mode == EVENT_NONBLOCKING && data != DataState::Loaded)
        QueueLoad(projectIndex, templ);

    uint32_t index = 0;
    // Taken after the load, so no slot is held while the lock is open.
    RESULT result = TakeSlot(projectIndex, templ, &index);
    if (result != OK)
        return result;
    EventSlot& slot = *SlotAt(index);
    ResetSlot(slot, index, projectIndex, templ);
    // Read again, as the load above may have changed it. Loading instances are moved on later by
    // PublishTemplate; Failed and Unloaded both end as error.
    switch (m_projects[projectIndex].project->templates[templ].data)
    {
    case DataState::Loaded:
        slot.state.store(EVENT_STATE_READY, std::memory_order_release);
        break;
    case DataState::Loading:
        slot.state.store(EVENT_STATE_LOADING, std::memory_order_release);
        break;
    default:
        slot.state.store(EVENT_STATE_ERROR, std::memory_order_release);
        break;
    }
    *event = Event(slot.handle.load(std::memory_order_relaxed));
    if (m_logging)
        m_logOutput = HandleText(event->value);
    return OK;
}

// The part before the first slash picks the project, but the lookup uses the full path:
// "car/engine/idle" is sought under that whole text in project "car". A name without a slash is
// taken whole as the project's name.
RESULT EventSystemLocal::getEvent(const char* name, uint32_t mode, Event* event)
{
    return Run(
        "EventSystem::getEvent",
        [&]() -> RESULT {
            if (!name || !event)
                return ERR_INVALID_PARAM;
            if (!m_initialized)
                return ERR_UNINITIALIZED;
            std::string_view path(name);
            std::string_view projectName = path.substr(0, path.find('/'));
            for (uint32_t i = 0; i < kMaxProjects; ++i)
            {
                ProjectRuntime* project = m_projects[i].project;
                if (!project || project->name != projectName)
                    continue;
                auto found = project->eventByPath.find(path);
                if (found == project->eventByPath.end())
                    return ERR_NOT_FOUND;
                return HandOut(name, i, found->second, mode, event);
            }
            return ERR_NOT_FOUND;
        },
        name, mode);
}

// Sets the slot to the start of its next variation and puts it on m_playing. The caller must have
// made sure that the template is loaded.
void EventSystemLocal::StartPlayback(EventSlot& slot, uint32_t slotIndex)
{
    // A restart ends the old playback first, or the slot would stand in m_playing twice.
    if (slot.state.load(std::memory_order_relaxed) & EVENT_STATE_PLAYING)
        EndPlayback(slot, slotIndex);
    ProjectRuntime& project = *m_projects[slot.project].project;
    TemplateRuntime& templ = project.templates[slot.templ];
    const SoundRecord& sound = project.data.sounds[project.data.events[slot.templ].sound];
    // The counter belongs to the template, so its instances take turns: with three variations,
    // successive starts play 0, 1, 2 and 0 again, whichever instance is started.
    const VariationRecord& variation =
        project.data.variations[sound.firstVariation + templ.nextVariation++ % sound.variationCount];
    slot.sampleIndex = project.banks[variation.bank].firstSample + variation.sample;
    // The slot holds the sample itself while it plays and drops it in EndPlayback.
    slot.sample = project.samples[slot.sampleIndex].data;
    slot.frame = 0.0;
    slot.fadeInElapsed = 0.0;
    slot.stopping = false;
    slot.fadeOutLeft = 0.0;
    slot.finished = false;
    DefaultRouting(LayoutOf(m_speakerMode), slot.sample ? slot.sample->channels : 0, slot.routing);
    ++slot.channelGeneration;
    slot.startStamp = ++m_stamp;
    // Remembered so that EndPlayback can take the slot out without a search.
    slot.playingPosition = uint32_t(m_playing.size());
    m_playing.push_back(slotIndex);
    // Adds bits and keeps the ready bit. Set last, once the playback's fields are filled in.
    slot.state.fetch_or(EVENT_STATE_PLAYING | EVENT_STATE_CHANNELSACTIVE, std::memory_order_release);
}

// Ends a playback at once. The slot must be playing, since its playingPosition is used unchecked.
// The ready bit stays, so the instance can be started again.
void EventSystemLocal::EndPlayback(EventSlot& slot, uint32_t slotIndex)
{
    slot.state.fetch_and(~uint32_t(EVENT_STATE_PLAYING | EVENT_STATE_CHANNELSACTIVE), std::memory_order_release);
    ++slot.channelGeneration;
    slot.sample.reset();
    slot.stopping = false;
    slot.finished = false;
    // The mark by which TakeSlot finds the instance idle for longest.
    slot.freedStamp = ++m_stamp;
    // The last entry fills the gap: ending slot 4 in [4, 9, 7] leaves [7, 9], with slot 7 now at
    // position 0. Code that walks m_playing must expect this change of order. If the slot is
    // itself the last, it is written onto itself and removed.
    uint32_t last = m_playing.back();
    m_playing[slot.playingPosition] = last;
    SlotAt(last)->playingPosition = slot.playingPosition;
    m_playing.pop_back();
}

// Starting an instance that already plays begins it again with the next variation.
RESULT EventSystemLocal::start(Event event)
{
    return Run(
        "Event::start",
        [&]() -> RESULT {
            EventRef ref;
            if (!ResolveEvent(event, true, ref))
                return ERR_INVALID_HANDLE;
            // An info handle is valid but has nothing to play, hence a different error from a
            // stale handle.
            if (!ref.slot)
                return ERR_ERROR;
            uint32_t state = ref.slot->state.load(std::memory_order_relaxed);
            // An instance stays in this state until PublishTemplate runs, even if its data has
            // arrived already.
            if (state & EVENT_STATE_LOADING)
                return ERR_NOT_READY;
            if ((state & EVENT_STATE_ERROR) || ref.Template().data != DataState::Loaded)
                return ERR_ERROR;
            StartPlayback(*ref.slot, HandleIndexOf(event.value));
            return OK;
        },
        event);
}

// Ends the playback now, or begins the fade that the instance's property asks for. An instance
// that is not playing is no error.
RESULT EventSystemLocal::stop(Event event, bool immediate)
{
    return Run(
        "Event::stop",
        [&]() -> RESULT {
            EventRef ref;
            if (!ResolveEvent(event, false, ref))
                return ERR_INVALID_HANDLE;
            EventSlot& slot = *ref.slot;
            if (!(slot.state.load(std::memory_order_relaxed) & EVENT_STATE_PLAYING))
                return OK;
            int32_t fadeOut = int32_t(slot.properties[EVENTPROPERTY_FADEOUT_SLOT]);
            // An immediate stop also cuts short a fade under way. A second plain stop does not
            // restart the fade, as stopping is already set.
            if (immediate || fadeOut <= 0)
                EndPlayback(slot, HandleIndexOf(event.value));
            else if (!slot.stopping)
            {
                slot.stopping = true;
                // Milliseconds to seconds: 500 gives 0.5.
                slot.fadeOutLeft = fadeOut * 0.001;
            }
            return OK;
        },
        event, immediate);
}

// Changes the flag and not the state bits, so a paused instance still counts as playing and keeps
// its slot busy.
RESULT EventSystemLocal::setPaused(Event event, bool paused)
{
    return OnInstance("Event::setPaused", event, [&](EventSlot& slot, EventRef&) {
        slot.paused = paused;
        return OK;
    }, paused);
}

RESULT EventSystemLocal::getPaused(Event event, bool* paused)
{
    return OnInstance("Event::getPaused", event, [&](EventSlot& slot, EventRef&) {
        if (!paused)
            return ERR_INVALID_PARAM;
        *paused = slot.paused;
        return OK;
    });
}

RESULT EventSystemLocal::setVolume(Event event, float volume)
{
    return OnInstance("Event::setVolume", event, [&](EventSlot& slot, EventRef&) {
        // Must come before the clamp: a NaN compares false with both ends and would pass through
        // it. Infinity is refused as well, while 1.5 is accepted and stored as 1, which getVolume
        // then gives back.
        if (!std::isfinite(volume))
            return ERR_INVALID_PARAM;
        slot.volume = std::clamp(volume, 0.0f, 1.0f);
        return OK;
    }, volume);
}

RESULT EventSystemLocal::getVolume(Event event, float* volume)
{
    return OnInstance("Event::getVolume", event, [&](EventSlot& slot, EventRef&) {
        if (!volume)
            return ERR_INVALID_PARAM;
        *volume = slot.volume;
        return OK;
    });
}

// Accepts raw units alone. The value is not clamped; 0 is what a fresh instance starts with.
RESULT EventSystemLocal::setPitch(Event event, float pitch, PITCHUNITS units)
{
    return OnInstance("Event::setPitch", event, [&](EventSlot& slot, EventRef&) {
        if (units != PITCHUNITS_RAW || !std::isfinite(pitch))
            return ERR_INVALID_PARAM;
        slot.pitch = pitch;
        return OK;
    }, pitch);
}

RESULT EventSystemLocal::getPitch(Event event, float* pitch, PITCHUNITS units)
{
    return OnInstance("Event::getPitch", event, [&](EventSlot& slot, EventRef&) {
        if (!pitch || units != PITCHUNITS_RAW)
            return ERR_INVALID_PARAM;
        *pitch = slot.pitch;
        return OK;
    });
}

// A null vector leaves that attribute as it was.
RESULT EventSystemLocal::set3DAttributes(Event event, const VECTOR* position, const VECTOR* velocity,
                                         const VECTOR* orientation)
{
    return OnInstance("Event::set3DAttributes", event, [&](EventSlot& slot, EventRef&) {
        // The three are checked before the first is stored, so a refused call changes nothing.
        if (!Finite(position) || !Finite(velocity) || !Finite(orientation))
            return ERR_INVALID_PARAM;
        if (position)
            slot.position = *position;
        if (velocity)
            slot.velocity = *velocity;
        if (orientation)
            slot.orientation = *orientation;
        return OK;
    }, position, velocity, orientation);
}

// Null pointers are skipped, so a caller can ask for just one of the vectors.
RESULT EventSystemLocal::get3DAttributes(Event event, VECTOR* position, VECTOR* velocity, VECTOR* orientation)
{
    return OnInstance("Event::get3DAttributes", event, [&](EventSlot& slot, EventRef&) {
        if (position)
            *position = slot.position;
        if (velocity)
            *velocity = slot.velocity;
        if (orientation)
            *orientation = slot.orientation;
        return OK;
    });
}

// Both values are checked before either is stored, then limited to 0 to 1: -0.5 becomes 0.
RESULT EventSystemLocal::set3DOcclusion(Event event, float direct, float reverb)
{
    return OnInstance("Event::set3DOcclusion", event, [&](EventSlot& slot, EventRef&) {
        if (!std::isfinite(direct) || !std::isfinite(reverb))
            return ERR_INVALID_PARAM;
        slot.occlusionDirect = std::clamp(direct, 0.0f, 1.0f);
        slot.occlusionReverb = std::clamp(reverb, 0.0f, 1.0f);
        return OK;
    }, direct, reverb);
}

RESULT EventSystemLocal::get3DOcclusion(Event event, float* direct, float* reverb)
{
    return OnInstance("Event::get3DOcclusion", event, [&](EventSlot& slot, EventRef&) {
        if (direct)
            *direct = slot.occlusionDirect;
        if (reverb)
            *reverb = slot.occlusionReverb;
        return OK;
    });
}

// The structure is copied into the slot, so the caller's need not live on.
RESULT EventSystemLocal::setReverbProperties(Event event, const REVERB_CHANNELPROPERTIES* properties)
{
    return OnInstance("Event::setReverbProperties", event, [&](EventSlot& slot, EventRef&) {
        if (!properties)
            return ERR_INVALID_PARAM;
        slot.reverb = *properties;
        return OK;
    }, properties);
}

RESULT EventSystemLocal::getReverbProperties(Event event, REVERB_CHANNELPROPERTIES* properties)
{
    return OnInstance("Event::getReverbProperties", event, [&](EventSlot& slot, EventRef&) {
        if (!properties)
            return ERR_INVALID_PARAM;
        *properties = slot.reverb;
        return OK;
    });
}

// Keeps the bare pointer; what it points to stays with the caller. It is cleared when the slot is
// released or handed out again.
RESULT EventSystemLocal::setUserData(Event event, void* userdata)
{
    return OnInstance("Event::setUserData", event, [&](EventSlot& slot, EventRef&) {
        slot.userData = userdata;
        return OK;
    });
}

RESULT EventSystemLocal::getUserData(Event event, void** userdata)
{
    return OnInstance("Event::getUserData", event, [&](EventSlot& slot, EventRef&) {
        if (!userdata)
            return ERR_INVALID_PARAM;
        *userdata = slot.userData;
        return OK;
    });
}

// The handle is built from the instance's slot and generation and nothing is stored for it. Once
// the slot is handed out again its generation differs from the one in the handle.
RESULT EventSystemLocal::getChannelGroup(Event event, ChannelGroup* group)
{
    return OnInstance("Event::getChannelGroup", event, [&](EventSlot& slot, EventRef&) {
        if (!group)
            return ERR_INVALID_PARAM;
        *group = ChannelGroup(MakeHandle(HandleKind::ChannelGroup, slot.generation, HandleIndexOf(event.value)));
        return OK;
    });
}

// Looks the name up among the parameters of the event's record and packs slot and position into
// one index: slot 5 and parameter 2 give 5 * 16 + 2 = 82. Four bits for the position allow at most
// 16 parameters for an event. ResolveParameter takes the index apart again.
RESULT EventSystemLocal::getParameter(Event event, const char* name, EventParameter* parameter)
{
    return OnInstance("Event::getParameter", event, [&](EventSlot& slot, EventRef& ref) {
        if (!name || !parameter)
            return ERR_INVALID_PARAM;
        const EventRecord& record = ref.Record();
        for (uint32_t p = 0; p < record.parameterCount; ++p)
            if (ref.project->data.Text(ref.project->data.parameters[record.firstParameter + p].name) == name)
            {
                *parameter = EventParameter(
                    MakeHandle(HandleKind::EventParameter, slot.generation, HandleIndexOf(event.value) << 4 | p));
                return OK;
            }
        return ERR_NOT_FOUND;
    }, name);
}

RESULT EventSystemLocal::getState(Event event, uint32_t* state)
{
    // The unlocked path: a slot's handle is read before and after its state,
    // so a slot handed out again in between is seen as such. Pages never
    // move, and a slot beyond the last handed out has handle 0, so the page
    // alone tells whether the index can be live.
    if (m_logging || !state || HandleKindOf(event.value) != HandleKind::Event)
        return GetStateLocked(event, state);
    uint32_t index = HandleIndexOf(event.value);
    // The index comes from the caller's handle, so the page number is checked before m_pages is
    // read.
    EventSlot* page =
        index / kPageSize < kMaxPages ? m_pages[index / kPageSize].load(std::memory_order_acquire) : nullptr;
    if (!page || HandleSerialOf(event.value) != m_serial)
        return ERR_INVALID_HANDLE;
    EventSlot* slot = page + index % kPageSize;
    if (slot->handle.load(std::memory_order_acquire) != event.value)
        return ERR_INVALID_HANDLE;
    // The acquire keeps the second read of the handle behind this one. If the state belongs to a
    // later instance, the newer handle, stored before it, is then seen too.
    uint32_t value = slot->state.load(std::memory_order_acquire);
    if (slot->handle.load(std::memory_order_acquire) != event.value)
        return ERR_INVALID_HANDLE;
    *state = value;
    return OK;
}

// The handle is checked before the pointer, so a stale handle with a null pointer gives
// ERR_INVALID_HANDLE. An info handle has no slot and reports the info-only state.
RESULT EventSystemLocal::GetStateLocked(Event event, uint32_t* state)
{
    return Run(
        "Event::getState",
        [&]() -> RESULT {
            EventRef ref;
            if (!ResolveEvent(event, true, ref))
                return ERR_INVALID_HANDLE;
            if (!state)
                return ERR_INVALID_PARAM;
            *state = ref.slot ? ref.slot->state.load(std::memory_order_relaxed) : uint32_t(EVENT_STATE_INFOONLY);
            if (m_logging)
                m_logOutput = std::to_string(*state);
            return OK;
        },
        event);
}

// The outputs are optional, and info handles work too: they have an audibility of 0 and take the
// length of the first variation.
RESULT EventSystemLocal::getInfo(Event event, int* index, std::string* name, EVENT_INFO* info)
{
    return Run(
        "Event::getInfo",
        [&]() -> RESULT {
            EventRef ref;
            if (!ResolveEvent(event, true, ref))
                return ERR_INVALID_HANDLE;
            const EventRecord& record = ref.Record();
            if (index)
                *index = int(ref.templ);
            if (name)
                *name = ref.project->data.Text(record.name);
            if (!info)
                return OK;
            const TemplateRuntime& templ = ref.Template();
            info->maxplaybacks = int32_t(record.properties[EVENTPROPERTY_MAX_PLAYBACKS_SLOT]);
            info->instancesactive = 0;
            // Counts the playing instances of the whole template, not just the one asked about.
            for (uint32_t slot : templ.slots)
                info->instancesactive += (SlotAt(slot)->state.load(std::memory_order_relaxed) & EVENT_STATE_PLAYING) != 0;
            info->audibility = ref.slot ? ComputeGain(*ref.slot) : 0.0f;
            // An event that is not a one-shot has no fixed length and reports -1.
            if (record.properties[EVENTPROPERTY_ONESHOT_SLOT] == 0.0f)
                info->lengthms = -1;
            else
            {
                // A playing instance reports the variation it plays. Otherwise, with no sample
                // held, the first variation stands for the event.
                uint32_t sample = ref.slot && ref.slot->sample ? ref.slot->sampleIndex : kNoIndex;
                if (sample == kNoIndex)
                {
                    const SoundRecord& sound = ref.project->data.sounds[record.sound];
                    const VariationRecord& first = ref.project->data.variations[sound.firstVariation];
                    sample = ref.project->banks[first.bank].firstSample + first.sample;
                }
                const SampleRuntime& runtime = ref.project->samples[sample];
                const SampleRecord& table = ref.project->banks[runtime.bank].tables.samples[runtime.index];
                // Multiplied in 64 bits, since 5,000,000 frames times 1000 no longer fit in 32.
                // The division rounds down: 100,000 frames at 48,000 give 2083 ms.
                info->lengthms = int32_t(uint64_t(table.frames) * 1000 / table.rate);
            }
            if (m_logging)
                m_logOutput = std::to_string(info->lengthms) + ", " + std::to_string(info->audibility) + ", " +
                              std::to_string(info->instancesactive) + ", " + std::to_string(info->maxplaybacks);
            return OK;
        },
        event);
}

// Reads the instance's own copy if thisInstance is set and the handle has a slot, otherwise the
// template's record. The type must match the table's, so an integer property cannot be read as a
// float. For the maximum distance the two sources differ in meaning: a scale on the instance, a
// distance in the record.
RESULT EventSystemLocal::ReadProperty(Event event, int property, bool thisInstance, char type, float* value)
{
    EventRef ref;
    if (!ResolveEvent(event, true, ref))
        return ERR_INVALID_HANDLE;
    int32_t slot = EventPropertySlotOf(property);
    if (!value || slot < 0 || kEventProperties[slot].type != type)
        return ERR_INVALID_PARAM;
    *value = thisInstance && ref.slot ? ref.slot->properties[slot] : ref.Record().properties[slot];
    return OK;
}

// Writes to an instance's copy alone; info handles and calls without thisInstance are refused, so
// the template's values stay as loaded. The value is stored after the last check, and a refused
// call leaves the old one.
RESULT EventSystemLocal::WriteProperty(Event event, int property, bool thisInstance, char type, float value)
{
    EventRef ref;
    if (!ResolveEvent(event, true, ref))
        return ERR_INVALID_HANDLE;
    int32_t slot = EventPropertySlotOf(property);
    if (!ref.slot || !thisInstance || slot < 0 || kEventProperties[slot].type != type ||
        !kEventProperties[slot].instanceWritable || !std::isfinite(value))
        return ERR_INVALID_PARAM;
    float* properties = ref.slot->properties;
    if (slot == EVENTPROPERTY_3D_MAXDISTANCE_SLOT)
    {
        // On an instance: a scale of the template's distance.
        if (!(value > 0.0f))
            return ERR_INVALID_PARAM;
    }
    else if (value < kEventProperties[slot].minValue || value > kEventProperties[slot].maxValue)
        return ERR_INVALID_PARAM;
    // Keeps the inner cone angle at or below the outer one. To go from 30 and 60 to 90 and 120,
    // the outer must be set first, as an inner angle of 90 is refused while the outer is 60.
    if (slot == EVENTPROPERTY_3D_CONEOUTSIDEANGLE_SLOT && value < properties[EVENTPROPERTY_3D_CONEINSIDEANGLE_SLOT])
        return ERR_INVALID_PARAM;
    if (slot == EVENTPROPERTY_3D_CONEINSIDEANGLE_SLOT && value > properties[EVENTPROPERTY_3D_CONEOUTSIDEANGLE_SLOT])
        return ERR_INVALID_PARAM;
    properties[slot] = value;
    return OK;
}

// Properties are held as floats and converted here. A null value is passed on as null, so that
// ReadProperty reports it after checking the handle; the pointer is written to just on success.
RESULT EventSystemLocal::getPropertyByIndex(Event event, int property, int* value, bool thisInstance)
{
    return Run(
        "Event::getPropertyByIndex",
        [&]() -> RESULT {
            float number = 0.0f;
            RESULT result = ReadProperty(event, property, thisInstance, 'i', value ? &number : nullptr);
            if (result == OK)
                *value = int(number);
            return result;
        },
        event, property, thisInstance);
}

// Needs no test for null of its own, as ReadProperty refuses it.
RESULT EventSystemLocal::getPropertyByIndex(Event event, int property, float* value, bool thisInstance)
{
    return Run(
        "Event::getPropertyByIndex", [&]() -> RESULT { return ReadProperty(event, property, thisInstance, 'f', value); },
        event, property, thisInstance);
}

// The value travels as a float, which holds whole numbers exactly up to 16,777,216; larger ones
// may be rounded before the range check.
RESULT EventSystemLocal::setPropertyByIndex(Event event, int property, int value, bool thisInstance)
{
    return Run(
        "Event::setPropertyByIndex",
        [&]() -> RESULT { return WriteProperty(event, property, thisInstance, 'i', float(value)); }, event, property,
        value, thisInstance);
}

RESULT EventSystemLocal::setPropertyByIndex(Event event, int property, float value, bool thisInstance)
{
    return Run(
        "Event::setPropertyByIndex", [&]() -> RESULT { return WriteProperty(event, property, thisInstance, 'f', value); },
        event, property, value, thisInstance);
}

// Finds a user property by name in the event's record. The caller gives value or text; if both are
// given, text is the one filled. These properties belong to the template, so instances and info
// handles read the same values.
RESULT EventSystemLocal::ReadUserProperty(Event event, const char* name, USERPROPERTY_TYPE type, uint32_t* value,
                                          std::string* text)
{
    EventRef ref;
    if (!ResolveEvent(event, true, ref))
        return ERR_INVALID_HANDLE;
    if (!name || (!value && !text))
        return ERR_INVALID_PARAM;
    const SoundProjectData& data = ref.project->data;
    const EventRecord& record = ref.Record();
    for (uint32_t i = 0; i < record.userPropertyCount; ++i)
    {
        const UserPropertyRecord& property = data.userProperties[record.firstUserProperty + i];
        if (data.Text(property.name) != name)
            continue;
        // The first property with this name decides: a wrong type ends the search with
        // ERR_INVALID_PARAM, not ERR_NOT_FOUND.
        if (property.type != type)
            return ERR_INVALID_PARAM;
        // For a string the stored number refers to text in the project data; for the other types
        // it is the value's own 32 bits.
        if (text)
            *text = data.Text(property.value);
        else
            *value = property.value;
        return OK;
    }
    return ERR_NOT_FOUND;
}

// The stored bits are read as a signed number: 0xFFFFFFFF gives -1. On failure the caller's value
// is left as it was.
RESULT EventSystemLocal::getProperty(Event event, const char* name, int* value)
{
    return Run(
        "Event::getProperty",
        [&]() -> RESULT {
            uint32_t bits = 0;
            RESULT result = ReadUserProperty(event, name, USERPROPERTY_INT, value ? &bits : nullptr, nullptr);
            if (result == OK)
                *value = int32_t(bits);
            return result;
        },
        event, name);
}

// Here the bits are copied and not converted: 0x3F800000 is 1.0, where a conversion would give
// about 1.07 billion.
RESULT EventSystemLocal::getProperty(Event event, const char* name, float* value)
{
    return Run(
        "Event::getProperty",
        [&]() -> RESULT {
            uint32_t bits = 0;
            RESULT result = ReadUserProperty(event, name, USERPROPERTY_FLOAT, value ? &bits : nullptr, nullptr);
            if (result == OK)
                std::memcpy(value, &bits, 4);
            return result;
        },
        event, name);
}

// With no place for a number, a null string pointer leaves ReadUserProperty without an output, and
// it answers ERR_INVALID_PARAM.
RESULT EventSystemLocal::getProperty(Event event, const char* name, std::string* value)
{
    return Run(
        "Event::getProperty", [&]() -> RESULT { return ReadUserProperty(event, name, USERPROPERTY_STRING, nullptr, value); },
        event, name);
}

// The handle gets the fixed generation 1, not that of the project or the slot.
RESULT EventSystemLocal::getCategory(Event event, EventCategory* category)
{
    return Run(
        "Event::getCategory",
        [&]() -> RESULT {
            EventRef ref;
            if (!ResolveEvent(event, true, ref))
                return ERR_INVALID_HANDLE;
            if (!category)
                return ERR_INVALID_PARAM;
            *category = EventCategory(MakeHandle(HandleKind::EventCategory, 1, ref.Template().category));
            return OK;
        },
        event);
}

// Packs the index as for info handles, project above and group below: project 1 and group 3 give
// 0x10003. The project's generation goes in, so the handle is tied to this load of the project.
RESULT EventSystemLocal::getParentGroup(Event event, EventGroup* group)
{
    return Run(
        "Event::getParentGroup",
        [&]() -> RESULT {
            EventRef ref;
            if (!ResolveEvent(event, true, ref))
                return ERR_INVALID_HANDLE;
            if (!group)
                return ERR_INVALID_PARAM;
            *group = EventGroup(MakeHandle(HandleKind::EventGroup, m_projects[ref.projectIndex].generation,
                                           ref.projectIndex << 16 | ref.Record().group));
            return OK;
        },
        event);
}

// Finds the slot behind a parameter handle and the record with its limits. Kind and index differ
// from those of the event's handle, so the generation is compared and not the whole value.
EventSlot* EventSystemLocal::ResolveParameter(EventParameter parameter, const ParameterRecord** range)
{
    if (HandleKindOf(parameter.value) != HandleKind::EventParameter || HandleSerialOf(parameter.value) != m_serial)
        return nullptr;
    uint32_t index = HandleIndexOf(parameter.value);
    EventSlot* slot = SlotAt(index >> 4);
    // A released slot keeps its generation until it is handed out again, so the test for handle 0
    // is needed to refuse its parameters.
    if (!slot || !slot->handle.load(std::memory_order_relaxed) ||
        (slot->generation & kHandleGenerationMask) != HandleGenerationOf(parameter.value))
        return nullptr;
    const ProjectRuntime& project = *m_projects[slot->project].project;
    const EventRecord& record = project.data.events[slot->templ];
    // The low four bits can name up to 15, beyond what the event may have.
    if ((index & 15) >= record.parameterCount)
        return nullptr;
    *range = &project.data.parameters[record.firstParameter + (index & 15)];
    return slot;
}

// A value outside the parameter's range is limited, not refused: with a range of 0 to 8000, 9000
// is stored as 8000. Values that are not finite are refused, as a NaN would pass the clamp.
RESULT EventSystemLocal::setValue(EventParameter parameter, float value)
{
    return Run(
        "EventParameter::setValue",
        [&]() -> RESULT {
            const ParameterRecord* range = nullptr;
            EventSlot* slot = ResolveParameter(parameter, &range);
            if (!slot)
                return ERR_INVALID_HANDLE;
            if (!std::isfinite(value))
                return ERR_INVALID_PARAM;
            slot->parameters[HandleIndexOf(parameter.value) & 15] = std::clamp(value, range->minimum, range->maximum);
            return OK;
        },
        parameter, value);
}

// Gives the value as limited by setValue, or the record's initial one if none was set since the
// instance was handed out.
RESULT EventSystemLocal::getValue(EventParameter parameter, float* value)
{
    return Run(
        "EventParameter::getValue",
        [&]() -> RESULT {
            const ParameterRecord* range = nullptr;
            EventSlot* slot = ResolveParameter(parameter, &range);
            if (!slot)
                return ERR_INVALID_HANDLE;
            if (!value)
                return ERR_INVALID_PARAM;
            *value = slot->parameters[HandleIndexOf(parameter.value) & 15];
            return OK;
        },
        parameter);
}

} // namespace audio
