/*
 * Builds the flat tables of a project or bank in memory, one record per call. Each adder stores
 * its names through the string table, appends a record and, where it makes one that others refer
 * to, returns its index for later calls. Child records lie in shared tables, and their owner keeps
 * only a start and a count, so the children of one owner have to be added without those of another
 * in between. Indices passed in are used as given, with no range check.
 */
#include "platform/audio/SoundProjectData.h"

#include <cstring>

namespace audio
{

SoundStringTable::SoundStringTable(std::pmr::memory_resource* memory) : m_bytes(memory)
{
    // This byte makes offset 0 read as the empty text, which Add relies on when it returns 0
    // without a search.
    m_bytes.push_back('\0');
}

uint32_t SoundStringTable::Add(std::string_view text)
{
    if (text.empty())
        return 0;
    // Tables stay small (names of one project), so a scan finds repeats.
    std::string_view all(m_bytes.data(), m_bytes.size());
    // Walks from entry to entry, so only whole texts match. With "door" added first, the bytes are
    // 0, "door", 0: the scan visits offsets 0 and 1, and the next new text lands at 6.
    for (size_t at = 0; at < all.size();)
    {
        // The view ends at the next zero byte, so the scan stays inside the table only because the
        // last byte is zero.
        std::string_view entry(all.data() + at);
        if (entry == text)
            return uint32_t(at);
        at += entry.size() + 1;
    }
    uint32_t offset = uint32_t(m_bytes.size());
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    m_bytes.push_back('\0');
    return offset;
}

// An offset inside an entry gives its tail: with "door" at 1, offset 3 reads "or". The view points
// into the table, so a later Add that makes it grow can leave the view dangling.
std::string_view SoundStringTable::Get(uint32_t offset) const
{
    if (offset >= m_bytes.size())
        return {};
    return std::string_view(m_bytes.data() + offset);
}

bool SoundStringTable::Assign(const char* bytes, size_t size)
{
    // The size test comes first because size - 1 would wrap around at 0. On refusal the old
    // content stays.
    if (size == 0 || bytes[size - 1] != '\0')
        return false;
    m_bytes.assign(bytes, bytes + size);
    return true;
}

SoundProjectData::SoundProjectData(std::pmr::memory_resource* memory)
    : strings(memory), categories(memory), presets(memory), groups(memory), userProperties(memory),
      parameters(memory), curvePoints(memory), sounds(memory), variations(memory), events(memory), banks(memory)
{
}

uint32_t SoundProjectData::AddCategory(std::string_view categoryName, uint32_t parent, float volume)
{
    categories.push_back({strings.Add(categoryName), parent, volume});
    return uint32_t(categories.size() - 1);
}

uint32_t SoundProjectData::AddGroup(std::string_view groupName, uint32_t parent)
{
    groups.push_back({strings.Add(groupName), parent, uint32_t(userProperties.size()), 0});
    return uint32_t(groups.size() - 1);
}

namespace
{
    UserPropertyRecord MakeUserProperty(SoundStringTable& strings, std::string_view name, USERPROPERTY_TYPE type,
                                        std::string_view text, float number)
    {
        // Text counts only for the string type and number only for the others. An int arrives as a
        // float, so whole numbers beyond 16777216 may be rounded; -1 is stored as 0xFFFFFFFF.
        UserPropertyRecord record = {strings.Add(name), uint32_t(type), 0};
        if (type == USERPROPERTY_STRING)
            record.value = strings.Add(text);
        else if (type == USERPROPERTY_INT)
            record.value = uint32_t(int32_t(number));
        else
            std::memcpy(&record.value, &number, 4);
        return record;
    }

    // Properties of one owner are one run of the table: a new run starts at
    // the end, an existing run must end there.
    template <class Owner>
    void AppendProperty(std::pmr::vector<UserPropertyRecord>& table, Owner& owner, const UserPropertyRecord& record)
    {
        // The start set when the owner was created may be stale by now. If groups A and B are both
        // added to an empty table and A then gets two properties, B's first one moves its start
        // from 0 to 2.
        if (owner.userPropertyCount == 0)
            owner.firstUserProperty = uint32_t(table.size());
        table.push_back(record);
        ++owner.userPropertyCount;
    }
}

void SoundProjectData::AddGroupProperty(uint32_t group, std::string_view propertyName, USERPROPERTY_TYPE type,
                                        std::string_view text, float number)
{
    AppendProperty(userProperties, groups[group], MakeUserProperty(strings, propertyName, type, text, number));
}

uint32_t SoundProjectData::AddSound(const std::vector<VariationRecord>& list)
{
    // The start is the table's size before the variations go in, so this record must be pushed
    // first.
    sounds.push_back({uint32_t(variations.size()), uint32_t(list.size())});
    variations.insert(variations.end(), list.begin(), list.end());
    return uint32_t(sounds.size() - 1);
}

uint32_t SoundProjectData::AddEvent(std::string_view eventName, uint32_t group, uint32_t category, uint32_t sound)
{
    // Zeroing sets both child counts to 0, which tells the adders that the first child still has
    // to fix the start of its run.
    EventRecord record = {};
    record.name = strings.Add(eventName);
    record.group = group;
    record.category = category;
    record.sound = sound;
    record.firstUserProperty = uint32_t(userProperties.size());
    record.firstParameter = uint32_t(parameters.size());
    for (int32_t slot = 0; slot < EVENT_PROPERTY_COUNT; ++slot)
        record.properties[slot] = kEventProperties[slot].defaultValue;
    events.push_back(record);
    return uint32_t(events.size() - 1);
}

void SoundProjectData::AddEventProperty(uint32_t event, std::string_view propertyName, USERPROPERTY_TYPE type,
                                        std::string_view text, float number)
{
    AppendProperty(userProperties, events[event], MakeUserProperty(strings, propertyName, type, text, number));
}

uint32_t SoundProjectData::AddParameter(uint32_t event, std::string_view parameterName, float minimum, float maximum,
                                        float initial, const std::vector<CurvePoint>& volumeCurve,
                                        const std::vector<CurvePoint>& pitchCurve)
{
    // This reference stays valid to the end because nothing below adds to events.
    EventRecord& owner = events[event];
    if (owner.parameterCount == 0)
        owner.firstParameter = uint32_t(parameters.size());
    // Both curves share one run, volume first. With 4 points in the table, 3 for volume and 2 for
    // pitch, firstPoint is 4 and the pitch points start at 4 + 3 = 7. The record is made before
    // the inserts, while the size is still the start.
    ParameterRecord record = {strings.Add(parameterName), minimum, maximum, initial, uint32_t(curvePoints.size()),
                              uint32_t(volumeCurve.size()), uint32_t(pitchCurve.size())};
    curvePoints.insert(curvePoints.end(), volumeCurve.begin(), volumeCurve.end());
    curvePoints.insert(curvePoints.end(), pitchCurve.begin(), pitchCurve.end());
    parameters.push_back(record);
    ++owner.parameterCount;
    return uint32_t(parameters.size() - 1);
}

uint32_t SoundProjectData::AddBank(std::string_view file)
{
    banks.push_back({strings.Add(file)});
    return uint32_t(banks.size() - 1);
}

void SoundProjectData::SetProperty(uint32_t event, EVENT_PROPERTY property, float value)
{
    // A property without a slot gives a negative number, and the call then changes nothing.
    int32_t slot = EventPropertySlotOf(property);
    if (slot >= 0)
        events[event].properties[slot] = value;
}

SoundBankData::SoundBankData(std::pmr::memory_resource* memory)
    : strings(memory), samples(memory), syncPoints(memory), data(memory)
{
}

uint32_t SoundBankData::AddSample(std::string_view sampleName, SOUND_FORMAT format, uint32_t channels, uint32_t rate,
                                  uint32_t frames, const void* bytes, uint32_t size)
{
    // Zeroing leaves loopEnd at 0, so a new sample has the whole sample as its loop region, and no
    // sync points.
    SampleRecord record = {};
    record.name = strings.Add(sampleName);
    record.format = uint32_t(format);
    record.channels = channels;
    record.rate = rate;
    record.frames = frames;
    record.firstSyncPoint = uint32_t(syncPoints.size());
    // Taken before the bytes go in: after a first sample of 100 bytes, the second gets offset 100.
    // Samples follow each other without padding.
    record.offset = uint32_t(data.size());
    record.size = size;
    const uint8_t* from = static_cast<const uint8_t*>(bytes);
    data.insert(data.end(), from, from + size);
    samples.push_back(record);
    return uint32_t(samples.size() - 1);
}

void SoundBankData::AddSyncPoint(uint32_t sample, std::string_view pointName, uint32_t frame)
{
    // Points keep the order of the calls; frame is not compared with the sample's length.
    SampleRecord& owner = samples[sample];
    if (owner.syncPointCount == 0)
        owner.firstSyncPoint = uint32_t(syncPoints.size());
    syncPoints.push_back({strings.Add(pointName), frame});
    ++owner.syncPointCount;
}

} // namespace audio
