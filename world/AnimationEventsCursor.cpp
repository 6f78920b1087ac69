/*
 * Plays back one container's events by moving an index through the time-sorted list and queueing
 * copies of the events it passes, which CAnimationEvents carries out later. Advance is ordinary
 * playback, Seek a jump and Flush the end of playback; they differ in the skip mask and in whether
 * an event must be marked force-on-deactivation. Bind and SetupEvents choose the container, and
 * the next Seek then finds the index afresh.
 */
#include "world/AnimationEventsCursor.h"

#include "world/AnimationEvents.h"

CAnimationEventsCursor::CAnimationEventsCursor(CAnimationEvents& events, uint32_t agentId, uint32_t entityIndex,
                                               IAnimationEventNode* node, float duration)
    : m_events(events), m_container(&events.GetEmptyContainer()), m_agentId(agentId), m_entityIndex(entityIndex),
      m_node(node), m_duration(duration)
{
    m_events.AddCursor(*this);
}

CAnimationEventsCursor::~CAnimationEventsCursor()
{
    m_events.RemoveCursor(*this);
    if (!m_container->IsShared())
        delete m_container;
}

void CAnimationEventsCursor::Bind(CAnimationEventsContainer* container)
{
    if (container == nullptr)
        container = &m_events.GetEmptyContainer();
    // Binding the same container again must not delete it.
    if (container != m_container && !m_container->IsShared())
        delete m_container;
    m_container = container;
    m_started = false;
}

void CAnimationEventsCursor::SetupEvents(const String& path, const CScriptObject& table)
{
    if (CAnimationEventsContainer* shared = m_events.FindAnimationEvents(path))
    {
        // Changes only the stored scaled times; firing goes through EventTime and does not depend
        // on them.
        shared->ScaleTimes(m_duration);
        Bind(shared);
        return;
    }
    const CScriptObject list = table.GetValue("Events");
    if (!list.IsArray() || list.GetSize() == 0)
        return;
    auto* container = new CAnimationEventsContainer(true);
    container->Parse(list);
    container->ScaleTimes(m_duration);
    // The map has to own the new container, since neither Bind nor the destructor deletes a shared
    // one.
    m_events.AddAnimationEvents(path, container);
    Bind(container);
}

uint32_t CAnimationEventsCursor::EventCount() const { return m_container->GetEvents().Count(); }

float CAnimationEventsCursor::EventTime(uint32_t index) const
{
    return m_container->GetEvents()[index].normalisedTime * m_duration;
}

void CAnimationEventsCursor::FireAt(uint32_t index)
{
    SFiredAnimationEvent fired;
    fired.agentId = m_agentId;
    fired.entityIndex = m_entityIndex;
    fired.event = m_container->GetEvents()[index];
    fired.node = m_node;
    m_events.Fire(fired);
}

void CAnimationEventsCursor::FireWhile(float limit, bool inclusive, bool needForce, uint32_t mask)
{
    const CAnimationEventsContainer::TEvents& events = m_container->GetEvents();
    while (m_position < events.Count())
    {
        const float time = EventTime(m_position);
        // The negated form also stops on NaN. With a limit of 2, an event at 2 fires when
        // inclusive and waits otherwise.
        if (inclusive ? !(time <= limit) : !(time < limit))
            break;
        const SAnimationEvent& event = events[m_position];
        if ((event.skipFlags & mask) == 0 && (!needForce || event.forceOnDeactivation))
            FireAt(m_position);
        // Events the mask or needForce rejects are passed too, so lifting a skip flag later does
        // not bring them back in this pass.
        ++m_position;
    }
}

uint32_t CAnimationEventsCursor::FirstAtOrAfter(float time) const
{
    uint32_t index = 0;
    const uint32_t count = EventCount();
    // The strict comparison keeps an event exactly at the time ahead of the cursor: for events at
    // 1, 2 and 3 and a time of 2 the index is 1. Past the last event it is the count.
    while (index < count && EventTime(index) < time)
        ++index;
    return index;
}

void CAnimationEventsCursor::Advance(float time)
{
    const uint32_t mask = m_events.GetSkipMask() | ANIMATION_EVENT_FORCED_ONLY;
    if (time < m_lastTime)
    {
        // The animation wrapped or restarted: the rest of the loop first.
        FireWhile(m_duration, true, false, mask);
        // With duration 4, last time 3.5 and new time 0.5, the remaining events up to 4 have
        // fired; the scan restarts at index 0 and fires those up to 0.5.
        m_lastTime = 0.0f;
        m_position = 0;
    }
    FireWhile(time, true, false, mask);
    m_lastTime = time;
}

void CAnimationEventsCursor::Seek(float time)
{
    const uint32_t mask = m_events.GetSkipMask() | ANIMATION_EVENT_FORCED_ONLY;
    if (!m_started)
    {
        m_started = true;
        m_position = FirstAtOrAfter(time);
    }
    else if (time >= m_lastTime)
        FireWhile(time, false, true, mask);
    else
    {
        // Seeking back: every remaining forced event fires, then the cursor
        // stands at the new time.
        const CAnimationEventsContainer::TEvents& events = m_container->GetEvents();
        // Runs to the end of the list with no time limit, since a backward jump leaves this pass
        // for good.
        for (; m_position < events.Count(); ++m_position)
            if (events[m_position].forceOnDeactivation && (events[m_position].skipFlags & mask) == 0)
                FireAt(m_position);
        m_position = FirstAtOrAfter(time);
    }
    m_lastTime = time;
}

void CAnimationEventsCursor::Flush()
{
    m_started = false;
    const uint32_t mask = m_events.GetSkipMask();
    const CAnimationEventsContainer::TEvents& events = m_container->GetEvents();
    // Leaves the index at the end, so a second Flush queues nothing until the index is set back.
    for (; m_position < events.Count(); ++m_position)
        if (events[m_position].forceOnDeactivation && (events[m_position].skipFlags & mask) == 0)
            FireAt(m_position);
}
