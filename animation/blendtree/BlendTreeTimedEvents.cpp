/*
 * Raises the loop-end signal of a state's timer and keeps the queued events in due-time order. The
 * heap only orders entries: Pop hands the event back without firing or deleting it.
 */
#include "animation/blendtree/BlendTreeTimedEvents.h"

#include "animation/blendtree/BlendTreeController.h"

#include <utility>

void CBlendTreeGlobalEvent::Fire(CBlendTreeController& controller)
{
    if (controller.GetGameTime() < controller.GetPrivateValue(int32_t(PrivateValue)))
        return;
    controller.RaiseSignal(SBlendTreeSignalKey(EAnimationEvents::LOOP_END, EventId));
}

void CTimedEventHeap::Push(float due, CBlendTreeTimedEvent* event)
{
    m_entries.PushBack(SEntry{due, event});
    uint32_t i = m_entries.Count() - 1;
    while (i > 0)
    {
        const uint32_t parent = (i - 1) / 2;
        // Only a strictly later time stops the climb, so equal times swap: pushing 2.0 under a
        // root of 2.0 makes the new entry the root, and ties do not leave in insertion order.
        if (m_entries[i].due > m_entries[parent].due)
            break;
        std::swap(m_entries[i], m_entries[parent]);
        i = parent;
    }
}

CTimedEventHeap::SEntry CTimedEventHeap::Pop()
{
    const SEntry top = m_entries[0];
    const uint32_t last = m_entries.Count() - 1;
    // With a single entry this copies it onto itself; the count then drops to 0 and the loop ends
    // at once.
    m_entries[0] = m_entries[last];
    m_entries.PopBack();
    const uint32_t count = m_entries.Count();
    uint32_t i = 0;
    for (;;)
    {
        const uint32_t left = 2 * i + 1;
        if (left >= count)
            break;
        const uint32_t right = left + 1;
        uint32_t smaller = left;
        if (right < count && m_entries[right].due < m_entries[left].due)
            smaller = right;
        if (m_entries[i].due <= m_entries[smaller].due)
            break;
        std::swap(m_entries[i], m_entries[smaller]);
        i = smaller;
    }
    return top;
}
