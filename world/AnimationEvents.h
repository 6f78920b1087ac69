#pragma once
// Animation events: timed actions that animations carry (play or stop a
// sound, switch a skeleton's leg IK or look-at, hand a table to the owning
// agent's script). The events of an animation are read once from a script
// table (the "Events" array of the animation's ".nut" file, or a table a
// script gives) into a CAnimationEventsContainer sorted by time and shared
// through the events map, keyed by the animation's path (lower case, '\'
// separators). Cursors (AnimationEventsCursor.h) walk a container as
// playback advances and queue the events they pass; once a frame the world
// tick's ProcessEvents carries the queue out and empties it.
//
// CAnimationEvents holds the events map, the fired queue, the skip mask and
// the empty container; the world owns the program's one instance. It knows
// every cursor made on it: a cursor bound to a map container it deletes
// (ClearAnimationEventsMap) is bound to the empty container first, so a
// cursor that outlives the map (a skeleton whose mesh the world deletes
// later) never reads a freed container.
//
// Event times are kept twice: normalised (0 to 0.9999, or 1 for events that
// never fire during playback) and scaled to the last duration the container
// was scaled to. Cursors compare normalised time x their own duration, so
// cursors of different durations share one container correctly.
//
// Bad tables: keys of the wrong kind read as their defaults, arrays are
// walked by their size, an element that is not a table is dropped with one
// message through the message sink, a "PlaySound" without a "Sound" name is
// dropped, times are clamped into [0, 0.9999].
//
// Threads: main thread only (parsing, cursor updates, queueing and
// processing); nothing here locks. Event tables are script handles: every
// container must be gone before the script VM closes.

#include "core/AVLtree.h"
#include "core/DynArray.h"
#include "core/Memory.h"
#include "core/String.h"
#include "script/ScriptObject.h"

#include <cstdint>
#include <memory>

class CAnimationEventsCursor;
class CWorld;

// The script enum EAnimationEventSkipFlag: bits of the skip mask and of an
// event's skip flags.
enum class EAnimationEventSkipFlag : uint32_t
{
    NONE = 0,
    FAST_FORWARD = 1,
};
constexpr uint32_t SkipBit(EAnimationEventSkipFlag flag) { return uint32_t(flag); }
// Skip-flag bit of events that fire only when forced (on Flush).
constexpr uint32_t ANIMATION_EVENT_FORCED_ONLY = 2;

enum EAnimationEventKind : uint16_t
{
    AEK_SCRIPT = 0,
    AEK_SOUND = 1,
    AEK_IK_CONTROL = 2,
    AEK_LOOK_CONTROL = 3,
};

struct SAnimationEventSound
{
    String sound;
    String attachment;
    float volume = 1.0f;
    float pitch = 0.0f;
    float probability = 1.0f;
    float range = -1.0f;
    // -1 (all layers, or no layer) to 4.
    int32_t layer = -1;
    // 1: stop the sounds of the layer instead of playing.
    uint32_t stop = 0;
    bool bindToActor = true;
    bool dontPlayIfSoundsOnLayer = false;
};

struct SAnimationEvent
{
    // In the unit of the container's applied scale (normalised while -1).
    float time = 0.0f;
    float normalisedTime = 0.0f;
    uint16_t kind = AEK_SCRIPT;
    bool forceOnDeactivation = false;
    // The event's own table (script, IK and look events); null for sounds.
    CScriptObject table;
    // Sound events only; shared so that fired copies outlive a re-parse.
    std::shared_ptr<const SAnimationEventSound> sound;
    uint32_t skipFlags = 0;
};

// What a fired IK or look event reaches: the animation node that played it
// (the animation subsystem implements it).
class IAnimationEventNode
{
public:
    virtual ~IAnimationEventNode() = default;
    // The node's skeleton's leg-IK disable counter: true raises it, false
    // lowers it.
    virtual void SetIKDisabled(bool disabled) = 0;
    // Sets (true) or clears flag 2 of the first look-at entry of the
    // skeleton's blend-tree controller.
    virtual void SetLookAtControl(bool enabled) = 0;
};

class CAnimationEventsContainer
{
public:
    using TEvents = TDynArray<SAnimationEvent, TaggedAllocator<MEMTAG_ANIMATION>>;

    // Empty, applied scale -1. A shared container belongs to the events map
    // (never deleted by a cursor); another belongs to the cursor bound to it.
    explicit CAnimationEventsContainer(bool shared) : m_shared(shared) {}
    CAnimationEventsContainer(const CAnimationEventsContainer&) = delete;
    CAnimationEventsContainer& operator=(const CAnimationEventsContainer&) = delete;

    // Empties the events, makes the times normalised (scale -1), parses the
    // elements in index order and sorts them by time. A value that is no
    // array gives no events.
    void Parse(const CScriptObject& events);
    // Parse over copies of the event tables, each given an empty "Data"
    // table when it has none and every key of extra written into its
    // "Data"; then scaled to duration.
    void ParseWithExtraKeys(const CScriptObject& events, const CScriptObject& extra, float duration);
    // Every time becomes normalised time x duration unless duration is the
    // applied scale already.
    void ScaleTimes(float duration);

    const TEvents& GetEvents() const { return m_events; }
    bool IsShared() const { return m_shared; }
    float GetAppliedScale() const { return m_appliedScale; }

private:
    void ParseEvent(const CScriptObject& table);
    void SortEventsByTime();

    TEvents m_events;
    bool m_shared;
    float m_appliedScale = -1.0f;
};

// One queued event: its receivers and a copy of the event (its table and
// sound data are shared, so the copy outlives a container that a script
// re-parses or deletes while the queue is processed).
struct SFiredAnimationEvent
{
    uint32_t agentId = 0;
    // Index into the world's entity registry; 0 means none.
    uint32_t entityIndex = 0;
    SAnimationEvent event;
    IAnimationEventNode* node = nullptr;
};

class CAnimationEvents
{
public:
    CAnimationEvents();
    // Deletes every container (ClearAnimationEventsMap). Every cursor made
    // on these events must be gone by then.
    ~CAnimationEvents();
    CAnimationEvents(const CAnimationEvents&) = delete;
    CAnimationEvents& operator=(const CAnimationEvents&) = delete;

    // ---- The events map (paths in lower case with '\' separators)

    // Null when the path has no container (or is mapped to none).
    CAnimationEventsContainer* FindAnimationEvents(const String& path) const;
    // Maps the path to a shared container the map then owns. A container it
    // replaces stays alive (cursors may be bound to it) until the map is
    // cleared.
    void AddAnimationEvents(const String& path, CAnimationEventsContainer* container);
    // The path's container; on the first request of a path, runs the file
    // path + ".nut" and, when it returns a table, parses its "Events" into a
    // new shared container scaled to duration. A path whose file is missing
    // or returns no table stays mapped to none and is not tried again.
    CAnimationEventsContainer* LoadAnimationEvents(const String& path, float duration);
    // Runs a mapped path's file again and re-parses its "Events" into the
    // existing container (nothing for an unmapped path or a failing file).
    void ReloadAnimationEvents(const String& path);
    // Deletes every container of the map and empties it (shutdown); the
    // cursors bound to one of them are bound to the empty container.
    void ClearAnimationEventsMap();
    uint32_t GetMappedPathCount() const { return m_animationEventsMap.Count(); }
    // The shared empty container cursors start on.
    CAnimationEventsContainer& GetEmptyContainer() { return m_empty; }

    // ---- The fired queue

    void Fire(const SFiredAnimationEvent& fired)
    {
        m_firedAnimationEvents.PushBack(fired);
        ++m_firedTotal;
    }
    // Every event queued since the events were made (processing empties the
    // queue, not this count).
    uint64_t GetFiredTotal() const { return m_firedTotal; }
    const TDynArray<SFiredAnimationEvent, TaggedAllocator<MEMTAG_ANIMATION>>& GetFired() const { return m_firedAnimationEvents; }
    // Carries out every event queued when it starts, in order, then empties
    // the queue (keeping its storage). Events that the scripts it calls
    // queue meanwhile are dropped with the rest. Receivers that are gone (no
    // agent, entity, node or script object) drop their events silently. A
    // call made by those scripts while the queue is being carried out (the
    // scripts' own ProcessEvents) does nothing: it would run the event
    // calling it again, without end.
    void ProcessEvents(CWorld& world);

    // ---- The skip mask (events whose skip flags meet it do not fire)

    uint32_t GetSkipMask() const { return m_animationEventSkipMask; }
    void AddSkipFlags(uint32_t flags) { m_animationEventSkipMask |= flags; }
    void RemoveSkipFlags(uint32_t flags) { m_animationEventSkipMask &= ~flags; }

    // The cursors made on these events and not yet destroyed.
    uint32_t GetCursorCount() const { return m_cursorCount; }

private:
    friend class CAnimationEventsCursor;
    using TMapTree = TMap<String, CAnimationEventsContainer*, TaggedAllocator<MEMTAG_ANIMATION>>;

    // A cursor's construction and destruction (the cursors' list).
    void AddCursor(CAnimationEventsCursor& cursor);
    void RemoveCursor(CAnimationEventsCursor& cursor);

    // Runs path + ".nut"; the returned table, or null.
    static CScriptObject RunEventsFile(const String& path);
    void ProcessSound(CWorld& world, const SFiredAnimationEvent& fired);

    TMapTree m_animationEventsMap;
    TDynArray<CAnimationEventsContainer*, TaggedAllocator<MEMTAG_ANIMATION>> m_retired;
    TDynArray<SFiredAnimationEvent, TaggedAllocator<MEMTAG_ANIMATION>> m_firedAnimationEvents;
    // The cursors' list (linked through the cursors).
    CAnimationEventsCursor* m_cursors = nullptr;
    uint32_t m_cursorCount = 0;
    bool m_processing = false;
    uint32_t m_animationEventSkipMask = 0;
    uint64_t m_firedTotal = 0;
    CAnimationEventsContainer m_empty{true};
};
