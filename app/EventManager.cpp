#include "app/EventManager.h"

#include <cmath>
#include <mutex>
#include <utility>

namespace
{
// The bus's lock, always taken after the process-wide handle lock: queued
// events hold names whose counts change under that lock, and a listener is
// forgotten by its destructor while a handle release holds it. One order
// for both locks on every thread, so a post from a worker cannot wait on a
// release that waits on the post.
struct SBusLock
{
    explicit SBusLock(CMutex& bus) : handles(GetHandleLock()), events(bus) {}
    CMutexLock handles;
    CMutexLock events;
};
} // namespace

namespace
{

// The live buses, linked through their own fields. Constant-initialised and
// trivially destroyed, so listeners destroyed during static destruction still
// find it.
constinit std::mutex g_busesLock;
constinit CEventManager* g_firstBus = nullptr;

} // namespace

CEventManager::CEventManager(Clock clock)
    : m_clock(std::move(clock))
{
    std::lock_guard<std::mutex> buses(g_busesLock);
    m_nextBus = g_firstBus;
    if (g_firstBus)
        g_firstBus->m_prevBus = this;
    g_firstBus = this;
}

CEventManager::~CEventManager()
{
    {
        std::lock_guard<std::mutex> buses(g_busesLock);
        if (m_prevBus)
            m_prevBus->m_nextBus = m_nextBus;
        else
            g_firstBus = m_nextBus;
        if (m_nextBus)
            m_nextBus->m_prevBus = m_prevBus;
    }
    SBusLock lock(m_lock);
    m_delivery.Clear();
    m_cancelled.Clear();
    m_frames.Clear();
    m_timed.Clear();
    m_immediate.Clear();
    m_listeners.Clear();
}

void CEventManager::ForgetListenerEverywhere(IEventListener* listener)
{
    std::lock_guard<std::mutex> buses(g_busesLock);
    for (CEventManager* bus = g_firstBus; bus; bus = bus->m_nextBus)
    {
        bus->RemoveQueuedEvents(listener);
        bus->UnsubscribeAll(listener);
    }
}

void CEventManager::SetClock(Clock clock)
{
    SBusLock lock(m_lock);
    m_clock = std::move(clock);
}

float CEventManager::Now() const
{
    return m_clock ? m_clock() : 0.0f;
}

void CEventManager::Subscribe(const String& name, IEventListener* listener)
{
    SBusLock lock(m_lock);
    m_listeners.Insert(name)->value.Insert(listener);
}

void CEventManager::Unsubscribe(const String& name, IEventListener* listener)
{
    SBusLock lock(m_lock);
    // A name's entry stays when its set empties: a broadcast may be walking
    // the set.
    if (auto* entry = m_listeners.Find(name))
        entry->value.Remove(listener);
}

void CEventManager::UnsubscribeAll(IEventListener* listener)
{
    SBusLock lock(m_lock);
    for (ListenerMap::Iterator it(m_listeners); !it.AtEnd(); it.Next())
        it->value.Remove(listener);
}

uint32_t CEventManager::CountListeners(const String& name) const
{
    SBusLock lock(m_lock);
    const auto* entry = m_listeners.Find(name);
    return entry ? entry->value.Count() : 0;
}

uint32_t CEventManager::GetFrameCounter() const
{
    SBusLock lock(m_lock);
    return m_frameCounter;
}

CEventManager::CEventQueued CEventManager::MakeEvent(const String& name, void* parameter, IEventListener* target,
                                                     float now) const
{
    CEventQueued event;
    event.name = name;
    event.parameter = parameter;
    event.timePosted = now;
    event.framePosted = m_frameCounter;
    event.target = target;
    return event;
}

void CEventManager::Post(const String& name, void* parameter, IEventListener* target)
{
    const float now = Now();
    SBusLock lock(m_lock);
    m_immediate.PushBack(MakeEvent(name, parameter, target, now));
}

void CEventManager::PostDelayed(float seconds, const String& name, void* parameter, IEventListener* target)
{
    // A NaN key would break the order of the timed queue.
    if (std::isnan(seconds))
        seconds = 0.0f;
    const float now = Now();
    SBusLock lock(m_lock);
    m_timed.Insert(now + seconds)->value.PushBack(MakeEvent(name, parameter, target, now));
}

void CEventManager::PostAfterFrames(int32_t frames, const String& name, void* parameter, IEventListener* target)
{
    if (frames < 0)
        frames = 0;
    const float now = Now();
    SBusLock lock(m_lock);
    const uint32_t due = m_frameCounter + static_cast<uint32_t>(frames);
    m_frames.Insert(due)->value.PushBack(MakeEvent(name, parameter, target, now));
}

void CEventManager::CancelParameter(void* parameter)
{
    SBusLock lock(m_lock);
    m_cancelled.Insert(parameter);
}

void CEventManager::RemoveTarget(EventArray& events, IEventListener* listener)
{
    for (uint32_t i = events.Count(); i-- > 0;)
    {
        if (events[i].target != listener)
            continue;
        if (i + 1 != events.Count())
            events[i] = events.Back();
        events.PopBack();
    }
}

void CEventManager::RemoveQueuedEvents(IEventListener* listener)
{
    SBusLock lock(m_lock);
    RemoveTarget(m_immediate, listener);
    for (TimedQueue::Iterator it(m_timed); !it.AtEnd(); it.Next())
        RemoveTarget(it->value, listener);
    for (FrameQueue::Iterator it(m_frames); !it.AtEnd(); it.Next())
        RemoveTarget(it->value, listener);
    // The delivery list is being walked by index: mark, do not move.
    for (uint32_t i = m_deliveryNext; i < m_delivery.Count(); ++i)
        if (m_delivery[i].target == listener)
            m_delivery[i].dropped = true;
}

void CEventManager::Clear()
{
    SBusLock lock(m_lock);
    // Names keep their (now empty) entries: a broadcast may be walking a set.
    for (ListenerMap::Iterator it(m_listeners); !it.AtEnd(); it.Next())
        it->value.Clear();
    m_immediate.Clear();
    m_timed.Clear();
    m_frames.Clear();
}

void CEventManager::Gather(const EventArray& events)
{
    for (const CEventQueued& event : events)
        if (!m_cancelled.Contains(event.parameter))
            m_delivery.PushBack(event);
}

bool CEventManager::CallListeners(const String& name, void* parameter, uint32_t frames, float seconds)
{
    bool handled = false;
    SBusLock lock(m_lock);
    ListenerSet* listeners = nullptr;
    if (auto* entry = m_listeners.Find(name))
        listeners = &entry->value;
    if (!listeners)
        return false;
    // The iterator pins its item and finds its place again after changes, so
    // listeners may subscribe and unsubscribe while the walk is unlocked.
    for (ListenerSet::Iterator it(*listeners); !it.AtEnd(); it.Next())
    {
        IEventListener* listener = *it;
        m_lock.Unlock();
        handled |= listener->OnEvent(name, parameter, frames, seconds);
        m_lock.Lock();
    }
    return handled;
}

bool CEventManager::SendNow(const String& name, void* parameter)
{
    return CallListeners(name, parameter, 0, 0.0f);
}

void CEventManager::Dispatch()
{
    const float now = Now();
    uint32_t frameCounter;
    {
        SBusLock lock(m_lock);
        if (m_dispatching)
            return;
        m_dispatching = true;
        frameCounter = m_frameCounter;

        Gather(m_immediate);
        m_immediate.Clear();
        while (!m_timed.Empty())
        {
            TimedQueue::Iterator first(m_timed);
            const float due = first->key;
            if (!(now >= due))
                break;
            Gather(first->value);
            m_timed.Remove(due);
        }
        while (!m_frames.Empty())
        {
            FrameQueue::Iterator first(m_frames);
            const uint32_t due = first->key;
            if (due > frameCounter)
                break;
            Gather(first->value);
            m_frames.Remove(due);
        }
        // Emptied here rather than after delivery, so that a cancel made by a
        // listener during delivery still applies to the next dispatch.
        m_cancelled.Clear();
        m_deliveryNext = 0;
    }

    for (;;)
    {
        CEventQueued event;
        {
            SBusLock lock(m_lock);
            if (m_deliveryNext >= m_delivery.Count())
                break;
            event = m_delivery[m_deliveryNext++];
        }
        if (event.dropped)
            continue;
        const uint32_t frames = frameCounter - event.framePosted;
        const float seconds = now - event.timePosted;
        if (event.target)
            event.target->OnEvent(event.name, event.parameter, frames, seconds);
        else
            CallListeners(event.name, event.parameter, frames, seconds);
    }

    SBusLock lock(m_lock);
    m_delivery.Clear();
    m_deliveryNext = 0;
    ++m_frameCounter;
    m_dispatching = false;
}
