#pragma once
// CAnimationEventsCursor: walks one events container as an animation (or a
// path mover) plays and queues the events it passes, with its receivers
// (agent id, entity index, animation node), in the events' fired queue.
//
// Times: the owner's playback time, in the unit of the cursor's duration.
// An event's time for this cursor is its normalised time x the cursor's
// duration, whatever duration the shared container was last scaled to.
//
// Firing rules (mask: the skip mask of CAnimationEvents):
// - Advance (t): events up to and including t fire, unless their skip flags
//   meet mask | forced-only; a t below the last time first fires the rest up
//   to the duration and starts again from 0.
// - Seek (t): the first seek only positions (nothing fires). Later seeks
//   fire the passed events that have force-on-deactivation, under the same
//   mask; seeking back fires every remaining such event, then positions.
// - Flush: not started; the remaining force-on-deactivation events fire
//   under the mask alone, so forced-only events fire here.
//
// Ownership: a container that is not shared belongs to the cursor (Bind
// hands it over; it dies with the cursor or the next Bind). A shared one
// belongs to the events map: the cursor is on its events' list of cursors,
// and clearing the map binds it to the empty container. Main thread.

#include "core/String.h"
#include "script/ScriptObject.h"

#include <cstdint>

class CAnimationEvents;
class CAnimationEventsContainer;
class IAnimationEventNode;

class CAnimationEventsCursor
{
public:
    // Bound to the empty container, not started, last time and position 0;
    // on the events' list of cursors. events must outlive the cursor.
    CAnimationEventsCursor(CAnimationEvents& events, uint32_t agentId, uint32_t entityIndex,
                           IAnimationEventNode* node, float duration);
    ~CAnimationEventsCursor();
    CAnimationEventsCursor(const CAnimationEventsCursor&) = delete;
    CAnimationEventsCursor& operator=(const CAnimationEventsCursor&) = delete;

    // Uses the container (null: the empty one); not started. A container
    // that is not shared becomes the cursor's.
    void Bind(CAnimationEventsContainer* container);
    // Binds the map's container of the path, rescaled to the cursor's
    // duration; else, when table has a non-empty "Events" array, a new shared
    // container parsed from it and added to the map under the path. Not
    // started in both cases; otherwise nothing changes.
    void SetupEvents(const String& path, const CScriptObject& table);

    void Advance(float time);
    void Seek(float time);
    void Flush();
    void Restart() { m_started = false; }

    void SetAgentId(uint32_t agentId) { m_agentId = agentId; }
    uint32_t GetAgentId() const { return m_agentId; }
    CAnimationEventsContainer* GetContainer() const { return m_container; }
    float GetDuration() const { return m_duration; }
    float GetLastTime() const { return m_lastTime; }
    uint32_t GetPosition() const { return m_position; }
    bool IsStarted() const { return m_started; }

private:
    friend class CAnimationEvents;

    float EventTime(uint32_t index) const;
    uint32_t EventCount() const;
    void FireAt(uint32_t index);
    // Fires the events from the position on while their time passes
    // (inclusive or below the limit); needForce restricts to
    // force-on-deactivation events; mask is the skip test.
    void FireWhile(float limit, bool inclusive, bool needForce, uint32_t mask);
    uint32_t FirstAtOrAfter(float time) const;

    CAnimationEvents& m_events;
    CAnimationEventsContainer* m_container;
    float m_lastTime = 0.0f;
    uint32_t m_position = 0;
    uint32_t m_agentId;
    uint32_t m_entityIndex;
    IAnimationEventNode* m_node;
    float m_duration;
    bool m_started = false;
    // The events' list of cursors.
    CAnimationEventsCursor* m_previousCursor = nullptr;
    CAnimationEventsCursor* m_nextCursor = nullptr;
};
