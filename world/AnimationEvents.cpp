// Animation event tables: parsing, scaling and the events map.
#include "world/AnimationEvents.h"
#include "world/AnimationEventsCursor.h"

#include "core/MessageSink.h"
#include "script/ScriptSystem.h"
#include "script/ScriptTableIterator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Just short of 1, so an event placed at the very end still lies inside the playback: with a
// duration of 2 it falls at 1.9998. Exactly 1 is left to the forced-only events that ParseEvent
// makes.
constexpr float kLastFiringTime = 0.9999f;

// "time": at least 1 becomes 0.9999, below 0, missing or not a number 0.
float ClampEventTime(float time)
{
    // Negated so that NaN, which fails every comparison, gives 0 too.
    if (!(time >= 0.0f))
        return 0.0f;
    return time >= 1.0f ? kLastFiringTime : time;
}

// Clamps before narrowing to 32 bits, so a huge script integer ends at 4 instead of wrapping to
// some other layer.
int32_t ClampLayer(int64_t layer) { return int32_t(std::clamp<int64_t>(layer, -1, 4)); }

// The key's value when the table has it (wrong kinds read as the default);
// the field keeps its value otherwise.
void ReadIfPresent(const CScriptObject& table, const char* key, float& field)
{
    // An absent key must leave the field alone: the defaults of SAnimationEventSound, such as
    // volume 1, hold only because nothing is written here.
    if (table.Exists(key))
        field = table.GetFloat(key);
}

void ReadIfPresent(const CScriptObject& table, const char* key, bool& field)
{
    if (table.Exists(key))
        field = table.GetBool(key);
}

void ReadIfPresent(const CScriptObject& table, const char* key, String& field)
{
    if (table.Exists(key))
    {
        const char* text = table.GetString(key);
        // A null text empties the field instead of being handed to String.
        field = text != nullptr ? String(text) : String();
    }
}

std::shared_ptr<const SAnimationEventSound> ReadPlaySound(const CScriptObject& data)
{
    const char* name = data.GetString("Sound");
    if (name == nullptr)
        return nullptr;
    auto sound = std::make_shared<SAnimationEventSound>();
    sound->sound = String(name);
    // Voice lines play on layer 0 unless they say otherwise; a name that
    // starts with the folder is not one.
    const char* voice = std::strstr(name, "/voice/");
    // "sfx/voice/a" matches at offset 3 and gets layer 0, while "/voice/a" matches at offset 0 and
    // keeps -1.
    if (voice != nullptr && voice > name)
        sound->layer = 0;
    ReadIfPresent(data, "Volume", sound->volume);
    ReadIfPresent(data, "Pitch", sound->pitch);
    ReadIfPresent(data, "Probability", sound->probability);
    ReadIfPresent(data, "Range", sound->range);
    ReadIfPresent(data, "BindToActor", sound->bindToActor);
    ReadIfPresent(data, "DontPlayIfSoundsOnLayer", sound->dontPlayIfSoundsOnLayer);
    ReadIfPresent(data, "Attachment", sound->attachment);
    // Read after the voice rule, so an explicit layer wins over it; 9 becomes 4 and -7 becomes -1.
    if (data.Exists("Layer"))
        sound->layer = ClampLayer(data.GetInt("Layer"));
    return sound;
}

std::shared_ptr<const SAnimationEventSound> ReadStopSounds(const CScriptObject& data)
{
    auto sound = std::make_shared<SAnimationEventSound>();
    sound->stop = 1;
    sound->layer = data.Exists("Layer") ? ClampLayer(data.GetInt("Layer")) : -1;
    return sound;
}
} // namespace

// ---- Container

void CAnimationEventsContainer::Parse(const CScriptObject& events)
{
    m_events.Clear();
    // ParseEvent stores normalised times, so the old scale no longer holds. Were it kept, a
    // following ScaleTimes with the same duration would return early and leave the times unscaled.
    m_appliedScale = -1.0f;
    if (!events.IsArray())
        return;
    const int64_t count = events.GetSize();
    for (int64_t i = 0; i < count; ++i)
    {
        const CScriptObject element = events.GetValue(CScriptKey(i));
        if (!element.IsTable())
        {
            ReportMessage("Animation events: element %lld is no table; dropped", static_cast<long long>(i));
            continue;
        }
        ParseEvent(element);
    }
    // Cursors stop at the first event beyond their limit, so in an unsorted list a late event
    // would hold back earlier ones behind it.
    SortEventsByTime();
}

void CAnimationEventsContainer::ParseWithExtraKeys(const CScriptObject& events, const CScriptObject& extra,
                                                   float duration)
{
    CScriptObject copies = CScriptObject::CreateArray(0);
    const int64_t count = events.IsArray() ? events.GetSize() : 0;
    for (int64_t i = 0; i < count; ++i)
    {
        const CScriptObject element = events.GetValue(CScriptKey(i));
        CScriptObject copy;
        // Clone is tried first, ShallowClone only when it fails. If neither gives a table, the
        // element goes in as it is, without the extra keys, and Parse reports it when it is no
        // table.
        if (!element.IsTable() || (!element.Clone(copy) && !element.ShallowClone(copy)) || !copy.IsTable())
            copy = element;
        else
        {
            // The extra keys need a table to land in, so a missing or wrong "Data" is replaced
            // before it is read back below.
            if (!copy.GetValue("Data").IsTable())
                copy.SetValue("Data", CScriptObject::CreateTable());
            CScriptObject data = copy.GetValue("Data");
            CScriptTableIterator it;
            it.Begin(extra);
            while (it.Next())
                data.NewSlot(it.key, it.value);
            it.End();
        }
        copies.ArrayAppend(copy);
    }
    Parse(copies);
    // Has to follow Parse, which sets the applied scale back to -1 and the times to normalised
    // ones.
    ScaleTimes(duration);
}

void CAnimationEventsContainer::ScaleTimes(float duration)
{
    if (duration == m_appliedScale)
        return;
    // Starting from the normalised time keeps repeated rescaling free of accumulated error: 0.5
    // scaled to 2 gives 1, then scaled to 4 gives 2.
    for (SAnimationEvent& event : m_events)
        event.time = event.normalisedTime * duration;
    m_appliedScale = duration;
}

void CAnimationEventsContainer::ParseEvent(const CScriptObject& table)
{
    SAnimationEvent event;
    event.normalisedTime = ClampEventTime(table.GetFloat("time"));
    event.forceOnDeactivation = table.GetBool("ForceOnDeactivation");
    const bool fastForward = table.GetBool("SkipOnFastForward");
    if (table.GetBool("SkipIfNotForced"))
    {
        // Advance and Seek add the forced-only bit to their mask, which holds these events back;
        // Flush does not. The flags come to 2, or to 3 with fast-forward skipping.
        event.skipFlags = ANIMATION_EVENT_FORCED_ONLY | (fastForward ? SkipBit(EAnimationEventSkipFlag::FAST_FORWARD) : 0);
        // Sorts the event behind all clamped times, which end at 0.9999, so playback that stops
        // short of the full duration leaves it ahead of the cursor for Flush.
        event.normalisedTime = 1.0f;
    }
    else
        event.skipFlags = fastForward ? SkipBit(EAnimationEventSkipFlag::FAST_FORWARD) : 0;
    event.time = event.normalisedTime;

    const char* type = table.GetString("type");
    const std::string kind = type != nullptr ? type : "";
    const CScriptObject data = table.GetValue("Data");
    if (kind == "PlaySound" || kind == "StopSounds")
    {
        event.sound = kind == "PlaySound" ? ReadPlaySound(data) : ReadStopSounds(data);
        // Only ReadPlaySound can give null; returning before PushBack drops the event.
        if (!event.sound)
            return;
        event.kind = AEK_SOUND;
        // Sounds never play while fast-forwarding.
        event.skipFlags |= SkipBit(EAnimationEventSkipFlag::FAST_FORWARD);
    }
    else
    {
        // Any other type, a missing one included, goes to the script. The whole event table is
        // kept, not just its "Data".
        event.kind = kind == "IK_Control" ? AEK_IK_CONTROL : kind == "Look_Control" ? AEK_LOOK_CONTROL : AEK_SCRIPT;
        event.table = table;
    }
    m_events.PushBack(event);
}

void CAnimationEventsContainer::SortEventsByTime()
{
    // Stable, so events with equal times keep their order from the script table and fire in it.
    std::stable_sort(m_events.begin(), m_events.end(), [](const SAnimationEvent& a, const SAnimationEvent& b) {
        return a.normalisedTime < b.normalisedTime;
    });
}

// ---- The events map

CAnimationEvents::CAnimationEvents() = default;

CAnimationEvents::~CAnimationEvents() { ClearAnimationEventsMap(); }

CAnimationEventsContainer* CAnimationEvents::FindAnimationEvents(const String& path) const
{
    const auto* entry = m_animationEventsMap.Find(path);
    return entry != nullptr ? entry->value : nullptr;
}

void CAnimationEvents::AddAnimationEvents(const String& path, CAnimationEventsContainer* container)
{
    auto entry = m_animationEventsMap.Insert(path);
    // Setting an entry to the container it already holds must not retire it, since clearing the
    // map would then delete it twice.
    if (entry->value != nullptr && entry->value != container)
        m_retired.PushBack(entry->value);
    entry->value = container;
}

CScriptObject CAnimationEvents::RunEventsFile(const String& path)
{
    CScriptSystem* scripts = CScriptSystem::GetCurrent();
    CScriptObject result;
    // No script system, a failed run and a result that is no table all give the same null object,
    // so callers need one test.
    if (scripts == nullptr || !scripts->RunScriptFile((path + ".nut").GetText(), true, &result) || !result.IsTable())
        return CScriptObject();
    return result;
}

CAnimationEventsContainer* CAnimationEvents::LoadAnimationEvents(const String& path, float duration)
{
    // The entry is made before the script runs and marks the path as tried. A failed load leaves
    // it mapped to null, and a script that asks for its own path meanwhile gets that null instead
    // of running itself again.
    auto entry = m_animationEventsMap.Insert(path);
    if (entry.existed)
        return entry->value;
    const CScriptObject table = RunEventsFile(path);
    if (table.IsNull())
        return nullptr;
    auto* container = new CAnimationEventsContainer(true);
    container->Parse(table.GetValue("Events"));
    container->ScaleTimes(duration);
    // The script may have changed the map: find the entry again.
    AddAnimationEvents(path, container);
    return container;
}

void CAnimationEvents::ReloadAnimationEvents(const String& path)
{
    CAnimationEventsContainer* container = FindAnimationEvents(path);
    if (container == nullptr)
        return;
    // The file runs before the container is touched, so a failure leaves the old events in place.
    const CScriptObject table = RunEventsFile(path);
    if (table.IsNull())
        return;
    // Saved because Parse resets it to -1; a value still negative means the container was never
    // scaled, and its times then stay normalised.
    const float scale = container->GetAppliedScale();
    // Parsing in place keeps the container's address, so bound cursors see the new events without
    // another Bind.
    container->Parse(table.GetValue("Events"));
    if (scale >= 0.0f)
        container->ScaleTimes(scale);
}

void CAnimationEvents::AddCursor(CAnimationEventsCursor& cursor)
{
    // New cursors go to the head of the list. The links live in the cursors themselves, so adding
    // and removing need neither a search nor an allocation.
    cursor.m_previousCursor = nullptr;
    cursor.m_nextCursor = m_cursors;
    if (m_cursors != nullptr)
        m_cursors->m_previousCursor = &cursor;
    m_cursors = &cursor;
    ++m_cursorCount;
}

void CAnimationEvents::RemoveCursor(CAnimationEventsCursor& cursor)
{
    // A cursor without a predecessor is the head, so m_cursors itself has to move on.
    if (cursor.m_previousCursor != nullptr)
        cursor.m_previousCursor->m_nextCursor = cursor.m_nextCursor;
    else
        m_cursors = cursor.m_nextCursor;
    if (cursor.m_nextCursor != nullptr)
        cursor.m_nextCursor->m_previousCursor = cursor.m_previousCursor;
    cursor.m_previousCursor = cursor.m_nextCursor = nullptr;
    --m_cursorCount;
}

void CAnimationEvents::ClearAnimationEventsMap()
{
    // Every shared container but the empty one belongs to the map (or is
    // retired from it): no cursor may stay bound to one it deletes.
    for (CAnimationEventsCursor* cursor = m_cursors; cursor != nullptr; cursor = cursor->m_nextCursor)
        if (cursor->GetContainer()->IsShared() && cursor->GetContainer() != &m_empty)
            cursor->Bind(nullptr);
    // Bind asks the old container whether it is shared, so the rebinding above has to finish
    // before the first delete. Paths mapped to none hold null, which delete ignores.
    for (auto it = m_animationEventsMap.begin(); !it.AtEnd(); it.Next())
        delete it->value;
    m_animationEventsMap.Clear();
    for (CAnimationEventsContainer* container : m_retired)
        delete container;
    m_retired.Clear();
}
