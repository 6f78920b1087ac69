/*
 * Gives callers a view of a playing event as a channel group with at most one channel, and of its
 * sample as a sound with sync points. Handles are resolved afresh in each call, inside the body
 * that Run executes under the lock. Group and channel handles both lead to an event slot, while
 * sound and sync point handles lead to a project and a number within it. From a group a caller
 * gets the channel, from the channel its current sound, and from the sound its sync points.
 * Position and speaker changes are written straight into the slot.
 */
#include "platform/audio/EventSystemRun.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace audio
{
namespace
{
    // A position in frames to the unit asked (milliseconds round down).
    uint32_t FromFrames(uint64_t frames, uint32_t rate, TIMEUNIT unit)
    {
        return unit == TIMEUNIT_MS ? uint32_t(frames * 1000 / rate) : uint32_t(frames);
    }
}

// A channel exists only while its slot is in use and playing, so the handle stops resolving as
// soon as the playing bit is cleared. The index part is the slot's own index, and *slotIndex is
// written only on success.
EventSlot* EventSystemLocal::ResolveChannel(Channel channel, uint32_t* slotIndex)
{
    if (HandleKindOf(channel.value) != HandleKind::Channel || HandleSerialOf(channel.value) != m_serial)
        return nullptr;
    EventSlot* slot = SlotAt(HandleIndexOf(channel.value));
    // The slot's generation is masked because a handle holds only its low bits; comparing the full
    // number would fail once it outgrew the mask. The relaxed loads order nothing by themselves,
    // so the slot's plain fields depend on the lock.
    if (!slot || !slot->handle.load(std::memory_order_relaxed) ||
        !(slot->state.load(std::memory_order_relaxed) & EVENT_STATE_PLAYING) ||
        (slot->channelGeneration & kHandleGenerationMask) != HandleGenerationOf(channel.value))
        return nullptr;
    *slotIndex = HandleIndexOf(channel.value);
    return slot;
}

// Unlike a channel, a group needs no playing bit, and it is matched against the slot's generation
// rather than channelGeneration. A group handle can therefore stay good while the event is stopped
// or after its channel handle has gone stale.
EventSlot* EventSystemLocal::ResolveChannelGroup(ChannelGroup group, uint32_t* slotIndex)
{
    if (HandleKindOf(group.value) != HandleKind::ChannelGroup || HandleSerialOf(group.value) != m_serial)
        return nullptr;
    EventSlot* slot = SlotAt(HandleIndexOf(group.value));
    if (!slot || !slot->handle.load(std::memory_order_relaxed) ||
        (slot->generation & kHandleGenerationMask) != HandleGenerationOf(group.value))
        return nullptr;
    *slotIndex = HandleIndexOf(group.value);
    return slot;
}

// ResolveProject splits the handle into a project and a flat sample number. The number is tested
// only once the project is known to exist, as the range comes from that project's sample list.
// Outputs may be written even when the result is false, so callers must test the result first.
bool EventSystemLocal::ResolveSound(Sound sound, ProjectRuntime** project, uint32_t* projectIndex, uint32_t* flat)
{
    if (HandleKindOf(sound.value) != HandleKind::Sound)
        return false;
    *project = ResolveProject(sound.value, projectIndex, flat);
    return *project && *flat < (*project)->samples.size();
}

RESULT EventSystemLocal::getNumChannels(ChannelGroup group, int* count)
{
    return Run(
        "ChannelGroup::getNumChannels",
        [&]() -> RESULT {
            uint32_t slotIndex = 0;
            EventSlot* slot = ResolveChannelGroup(group, &slotIndex);
            if (!slot)
                return ERR_INVALID_HANDLE;
            // The handle is checked before the output pointer, so a stale group gives
            // ERR_INVALID_HANDLE even when count is null.
            if (!count)
                return ERR_INVALID_PARAM;
            *count = (slot->state.load(std::memory_order_relaxed) & EVENT_STATE_PLAYING) ? 1 : 0;
            return OK;
        },
        group);
}

RESULT EventSystemLocal::getChannel(ChannelGroup group, int index, Channel* channel)
{
    return Run(
        "ChannelGroup::getChannel",
        [&]() -> RESULT {
            uint32_t slotIndex = 0;
            EventSlot* slot = ResolveChannelGroup(group, &slotIndex);
            if (!slot)
                return ERR_INVALID_HANDLE;
            // The one channel has index 0 and exists only while the event plays, so a good group
            // that is not playing gives ERR_INVALID_PARAM here, just where getNumChannels gives 0.
            if (!channel || index != 0 || !(slot->state.load(std::memory_order_relaxed) & EVENT_STATE_PLAYING))
                return ERR_INVALID_PARAM;
            *channel = Channel(MakeHandle(HandleKind::Channel, slot->channelGeneration, slotIndex));
            return OK;
        },
        group, index);
}

RESULT EventSystemLocal::getNumGroups(ChannelGroup group, int* count)
{
    return Run(
        "ChannelGroup::getNumGroups",
        [&]() -> RESULT {
            // The group is resolved though the answer is fixed at 0, so that a stale handle still
            // reports an error.
            uint32_t slotIndex = 0;
            EventSlot* slot = ResolveChannelGroup(group, &slotIndex);
            if (!slot)
                return ERR_INVALID_HANDLE;
            if (!count)
                return ERR_INVALID_PARAM;
            *count = 0;
            return OK;
        },
        group);
}

// No index is valid, so *subgroup is never written; the error only tells a stale group from a good
// one.
RESULT EventSystemLocal::getGroup(ChannelGroup group, int index, ChannelGroup* subgroup)
{
    return Run(
        "ChannelGroup::getGroup",
        [&]() -> RESULT {
            uint32_t slotIndex = 0;
            if (!ResolveChannelGroup(group, &slotIndex))
                return ERR_INVALID_HANDLE;
            // Instance groups have no subgroups.
            return ERR_INVALID_PARAM;
        },
        group, index);
}

RESULT EventSystemLocal::getIndex(Channel channel, int* index)
{
    return Run(
        "Channel::getIndex",
        [&]() -> RESULT {
            uint32_t slotIndex = 0;
            if (!ResolveChannel(channel, &slotIndex))
                return ERR_INVALID_HANDLE;
            // The index reported is that of the event slot, so it does not change while the
            // channel plays.
            if (!index)
                return ERR_INVALID_PARAM;
            *index = int(slotIndex);
            return OK;
        },
        channel);
}

RESULT EventSystemLocal::getPosition(Channel channel, uint32_t* position, TIMEUNIT unit)
{
    return Run(
        "Channel::getPosition",
        [&]() -> RESULT {
            uint32_t slotIndex = 0;
            EventSlot* slot = ResolveChannel(channel, &slotIndex);
            if (!slot)
                return ERR_INVALID_HANDLE;
            // The sample is needed for its rate, so a slot without one is refused. With the small
            // addition below, frame 47999.9999999 at 48000 Hz reads as 48000 and gives 1000 ms;
            // cut off without it, it would give 999.
            if (!position || (unit != TIMEUNIT_MS && unit != TIMEUNIT_PCM) || !slot->sample)
                return ERR_INVALID_PARAM;
            // Time comes in as sums of seconds: a frame a hair below a whole
            // one is that whole one.
            *position = FromFrames(uint64_t(slot->frame + 1e-6), slot->sample->rate, unit);
            if (m_logging)
                m_logOutput = std::to_string(*position);
            return OK;
        },
        channel, uint32_t(unit));
}

RESULT EventSystemLocal::setPosition(Channel channel, uint32_t position, TIMEUNIT unit)
{
    return Run(
        "Channel::setPosition",
        [&]() -> RESULT {
            uint32_t slotIndex = 0;
            EventSlot* slot = ResolveChannel(channel, &slotIndex);
            if (!slot)
                return ERR_INVALID_HANDLE;
            if ((unit != TIMEUNIT_MS && unit != TIMEUNIT_PCM) || !slot->sample)
                return ERR_INVALID_PARAM;
            // Widened to 64 bits before multiplying, so a large millisecond count cannot overflow.
            // At 44100 Hz, 1500 ms becomes frame 66150. Both directions round down, so setting 1
            // ms stores frame 44, which getPosition reads back as 0 ms.
            uint64_t frame = unit == TIMEUNIT_MS ? uint64_t(position) * slot->sample->rate / 1000 : position;
            // The last valid frame is frames - 1; a position equal to the length is refused, not
            // clamped, and the old position stays.
            if (frame >= slot->sample->frames)
                return ERR_INVALID_PARAM;
            slot->frame = double(frame);
            return OK;
        },
        channel, position, uint32_t(unit));
}

RESULT EventSystemLocal::getCurrentSound(Channel channel, Sound* sound)
{
    return Run(
        "Channel::getCurrentSound",
        [&]() -> RESULT {
            uint32_t slotIndex = 0;
            EventSlot* slot = ResolveChannel(channel, &slotIndex);
            if (!slot)
                return ERR_INVALID_HANDLE;
            // The handle packs the project above bit 16 and the sample below it: project 2 and
            // sample 5 give 131077. The sample index must therefore fit in 16 bits. Using the
            // project's generation ties the sound to the project and not to this channel, so it
            // can outlast the playing event.
            if (!sound)
                return ERR_INVALID_PARAM;
            *sound = Sound(MakeHandle(HandleKind::Sound, m_projects[slot->project].generation,
                                      slot->project << 16 | slot->sampleIndex));
            return OK;
        },
        channel);
}

RESULT EventSystemLocal::setSpeakerMix(Channel channel, float frontleft, float frontright, float center, float lfe,
                                       float backleft, float backright, float sideleft, float sideright)
{
    // Kept outside the body because the log reads it through LogFloats after the body has
    // returned. The order of the levels is what SpeakerMixRouting receives, so it must not be
    // changed on its own.
    float mix[SPEAKER_COUNT] = {frontleft, frontright, center, lfe, backleft, backright, sideleft, sideright};
    return Run(
        "Channel::setSpeakerMix",
        [&]() -> RESULT {
            uint32_t slotIndex = 0;
            EventSlot* slot = ResolveChannel(channel, &slotIndex);
            if (!slot)
                return ERR_INVALID_HANDLE;
            // Every level is checked before the routing is touched, so one NaN leaves the old mix
            // in place.
            for (float level : mix)
                if (!std::isfinite(level))
                    return ERR_INVALID_PARAM;
            SpeakerMixRouting(LayoutOf(m_speakerMode), slot->sample->channels, mix, slot->routing);
            return OK;
        },
        channel, LogFloats{mix, SPEAKER_COUNT});
}

RESULT EventSystemLocal::setSpeakerLevels(Channel channel, SPEAKER speaker, const float* levels, int numlevels)
{
    return Run(
        "Channel::setSpeakerLevels",
        [&]() -> RESULT {
            uint32_t slotIndex = 0;
            EventSlot* slot = ResolveChannel(channel, &slotIndex);
            if (!slot)
                return ERR_INVALID_HANDLE;
            // These limits keep the row index and the copy inside the routing table. They come
            // before the levels are read, and a refused call leaves the row unchanged.
            if (speaker < 0 || speaker >= SPEAKER_COUNT || !levels || numlevels < 0 ||
                numlevels > MAX_INPUT_CHANNELS)
                return ERR_INVALID_PARAM;
            for (int i = 0; i < numlevels; ++i)
                if (!std::isfinite(levels[i]))
                    return ERR_INVALID_PARAM;
            float* row = slot->routing[speaker];
            // The row is cleared first so that inputs the caller did not give become silent
            // instead of keeping old levels. One level of 0.5 leaves 0.5 followed by zeros, and
            // numlevels 0 silences this speaker for all inputs. Rows of other speakers are not
            // touched.
            std::fill(row, row + MAX_INPUT_CHANNELS, 0.0f);
            std::copy(levels, levels + numlevels, row);
            return OK;
        },
        channel, int(speaker), LogFloats{levels, numlevels});
}

RESULT EventSystemLocal::getSpeakerLevels(Channel channel, SPEAKER speaker, float* levels, int numlevels)
{
    return Run(
        "Channel::getSpeakerLevels",
        [&]() -> RESULT {
            uint32_t slotIndex = 0;
            EventSlot* slot = ResolveChannel(channel, &slotIndex);
            if (!slot)
                return ERR_INVALID_HANDLE;
            if (speaker < 0 || speaker >= SPEAKER_COUNT || !levels || numlevels < 0 ||
                numlevels > MAX_INPUT_CHANNELS)
                return ERR_INVALID_PARAM;
            // Reads back the row as stored, whether setSpeakerLevels or setSpeakerMix wrote it
            // last. Only numlevels values are written, so the caller's array needs just that much
            // room.
            std::copy(slot->routing[speaker], slot->routing[speaker] + numlevels, levels);
            return OK;
        },
        channel, int(speaker));
}

RESULT EventSystemLocal::getLength(Sound sound, uint32_t* length, TIMEUNIT unit)
{
    return Run(
        "Sound::getLength",
        [&]() -> RESULT {
            ProjectRuntime* project = nullptr;
            uint32_t projectIndex = 0;
            uint32_t flat = 0;
            if (!ResolveSound(sound, &project, &projectIndex, &flat))
                return ERR_INVALID_HANDLE;
            if (!length || (unit != TIMEUNIT_MS && unit != TIMEUNIT_PCM))
                return ERR_INVALID_PARAM;
            // The flat number counts samples across the project; its entry names the bank and the
            // place in that bank's table, where the record is. A record of 96000 frames at 48000
            // Hz gives 2000 ms.
            const SampleRuntime& sample = project->samples[flat];
            const SampleRecord& record = project->banks[sample.bank].tables.samples[sample.index];
            *length = FromFrames(record.frames, record.rate, unit);
            return OK;
        },
        sound, uint32_t(unit));
}

RESULT EventSystemLocal::getNumSyncPoints(Sound sound, int* count)
{
    return Run(
        "Sound::getNumSyncPoints",
        [&]() -> RESULT {
            ProjectRuntime* project = nullptr;
            uint32_t projectIndex = 0;
            uint32_t flat = 0;
            if (!ResolveSound(sound, &project, &projectIndex, &flat))
                return ERR_INVALID_HANDLE;
            if (!count)
                return ERR_INVALID_PARAM;
            // The same two steps as in getLength lead from the flat number to the bank's record.
            const SampleRuntime& sample = project->samples[flat];
            *count = int(project->banks[sample.bank].tables.samples[sample.index].syncPointCount);
            return OK;
        },
        sound);
}

RESULT EventSystemLocal::getSyncPoint(Sound sound, int index, SyncPoint* point)
{
    return Run(
        "Sound::getSyncPoint",
        [&]() -> RESULT {
            ProjectRuntime* project = nullptr;
            uint32_t projectIndex = 0;
            uint32_t flat = 0;
            if (!ResolveSound(sound, &project, &projectIndex, &flat))
                return ERR_INVALID_HANDLE;
            const SampleRuntime& sample = project->samples[flat];
            const BankRuntime& bank = project->banks[sample.bank];
            const SampleRecord& record = bank.tables.samples[sample.index];
            // Testing the sign first keeps -1 from turning into a large unsigned index. A sound
            // with no sync points refuses every index.
            if (!point || index < 0 || uint32_t(index) >= record.syncPointCount)
                return ERR_INVALID_PARAM;
            // Points are numbered across the whole project: the bank's first, plus the sample's
            // first within the bank, plus the index. With 12, 3 and 2 this is 17, and in project 1
            // the handle's index part is 65553. The number must fit in the 16 bits below the
            // project.
            uint32_t global = bank.firstSyncPoint + record.firstSyncPoint + uint32_t(index);
            *point = SyncPoint(MakeHandle(HandleKind::SyncPoint, m_projects[projectIndex].generation,
                                          projectIndex << 16 | global));
            return OK;
        },
        sound, index);
}

RESULT EventSystemLocal::getSyncPointInfo(Sound sound, SyncPoint point, std::string* name, uint32_t* offset,
                                          TIMEUNIT unit)
{
    return Run(
        "Sound::getSyncPointInfo",
        [&]() -> RESULT {
            ProjectRuntime* project = nullptr;
            uint32_t projectIndex = 0;
            uint32_t flat = 0;
            if (!ResolveSound(sound, &project, &projectIndex, &flat))
                return ERR_INVALID_HANDLE;
            uint32_t pointProject = 0;
            uint32_t global = 0;
            // The point must resolve to the very project the sound belongs to. A failed lookup is
            // caught by the same comparison, because project is not null by now.
            if (HandleKindOf(point.value) != HandleKind::SyncPoint ||
                ResolveProject(point.value, &pointProject, &global) != project)
                return ERR_INVALID_HANDLE;
            const SampleRuntime& sample = project->samples[flat];
            const BankRuntime& bank = project->banks[sample.bank];
            const SampleRecord& record = bank.tables.samples[sample.index];
            // Undoes the numbering of getSyncPoint. With a bank start of 12 and a sample start of
            // 3, a sample with 4 points owns 15 to 18.
            uint32_t first = bank.firstSyncPoint + record.firstSyncPoint;
            // A point of another sound of the same project is not this one's.
            if (global < first || global >= first + record.syncPointCount)
                return ERR_INVALID_PARAM;
            if (unit != TIMEUNIT_MS && unit != TIMEUNIT_PCM)
                return ERR_INVALID_PARAM;
            // The bank's table starts at 0, so the bank's start is taken off again: point 17 in a
            // bank starting at 12 is entry 5. The range test above ensures that this subtraction
            // cannot go below zero.
            const SyncPointRecord& sync = bank.tables.syncPoints[global - bank.firstSyncPoint];
            if (name)
                *name = bank.tables.strings.Get(sync.name);
            // The point's frame is converted with its sample's rate, so the offset is comparable
            // with what getLength returns in the same unit.
            if (offset)
                *offset = FromFrames(sync.frame, record.rate, unit);
            return OK;
        },
        sound, point, uint32_t(unit));
}

} // namespace audio
