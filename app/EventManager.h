#pragma once
// Event bus: the publish-and-subscribe channel between objects that do not
// know each other.
//
// - An event is a name (an interned String) with one pointer-sized parameter,
//   broadcast to every listener subscribed to the name or addressed to one
//   listener. The bus gives names and parameters no meaning.
// - Events are never delivered when posted. They wait in one of three queues
//   (now, after a delay in seconds of real time, after a number of
//   dispatches) and Dispatch, called once a frame on the main thread,
//   delivers what is due: the immediate events in posting order, then the due
//   timed events (earliest due time first), then the due frame events (lowest
//   due dispatch first), each group in posting order.
// - Whatever is posted during a dispatch, by listeners or other threads, is
//   delivered by a later dispatch, never by the running one.
// - A broadcast reaches the name's listeners in address order. A listener
//   removed during the broadcast before its turn is not called; one added
//   during it is not called for that event, but is for later ones.
// - Real time comes from the clock the bus is given; it runs on while the game
//   is paused, so delayed events fall due during a pause. The frame counter
//   counts dispatches.
// - A destroyed listener leaves every bus on its own (see IEventListener).
//
// Threads: any thread may post, cancel, subscribe and remove; one lock
// (recursive) covers the queues, the listener map and the cancelled set.
// Delivery runs on the dispatching thread without holding the lock, so
// listeners may post, subscribe and unsubscribe freely.

#include "app/IEventListener.h"
#include "core/AVLtree.h"
#include "core/DynArray.h"
#include "core/Memory.h"
#include "core/Mutex.h"
#include "core/String.h"

#include <cstdint>
#include <functional>

class CEventManager
{
public:
    // Real time in seconds. Called from every posting thread, so it must be
    // safe to call from any thread.
    using Clock = std::function<float()>;

    // Without a clock real time stands at 0: delayed events fall due at the
    // next dispatch.
    explicit CEventManager(Clock clock = {});
    // Drops everything without delivering it. No dispatch may be running.
    ~CEventManager();

    CEventManager(const CEventManager&) = delete;
    CEventManager& operator=(const CEventManager&) = delete;

    // Replaces the clock. Only while no other thread posts.
    void SetClock(Clock clock);

    // Adds listener to name's listeners; subscribing twice is the same as once.
    // listener must not be null.
    void Subscribe(const String& name, IEventListener* listener);
    // Removes listener from name's listeners; nothing when it is not there.
    void Unsubscribe(const String& name, IEventListener* listener);
    // Removes listener from the listeners of every name.
    void UnsubscribeAll(IEventListener* listener);

    // Queue an event for target, or for every listener of name when target
    // is null. The bus never dereferences parameter.
    // Post: due at the next dispatch.
    void Post(const String& name, void* parameter, IEventListener* target = nullptr);
    // Due at the first dispatch whose real time is at least the real time now
    // plus seconds. Negative seconds are due at once; a NaN counts as 0.
    void PostDelayed(float seconds, const String& name, void* parameter, IEventListener* target = nullptr);
    // Due at the frames-th dispatch after the next one (0: the next one).
    // Negative counts are taken as 0.
    void PostAfterFrames(int32_t frames, const String& name, void* parameter, IEventListener* target = nullptr);

    // Calls OnEvent(name, parameter, 0, 0) on every listener of name at once,
    // on the calling thread; true when any of them returned true.
    bool SendNow(const String& name, void* parameter);

    // The next dispatch drops every event with this parameter that it gathers,
    // from any queue, broadcast or targeted. Only that dispatch: events with
    // the parameter that fall due later are delivered, and events a running
    // dispatch has already gathered are not affected (a cancel made during
    // delivery applies to the following dispatch).
    void CancelParameter(void* parameter);

    // Drops every queued event addressed to listener, also the undelivered
    // ones of a dispatch in progress. The order of the remaining events of
    // one queue may change.
    void RemoveQueuedEvents(IEventListener* listener);

    // Delivers what is due (see above), then advances the frame counter. Main
    // thread only; a call from inside a delivery returns at once.
    void Dispatch();

    // Drops every subscription and every queued event.
    void Clear();

    // Dispatches so far.
    uint32_t GetFrameCounter() const;
    // Listeners subscribed to name.
    uint32_t CountListeners(const String& name) const;

    // Removes listener from every live bus: its subscriptions and its queued
    // events. Called by the listener's destructor.
    static void ForgetListenerEverywhere(IEventListener* listener);

private:
    struct CEventQueued
    {
        String name;
        void* parameter = nullptr;
        float timePosted = 0.0f;
        uint32_t framePosted = 0;
        IEventListener* target = nullptr;
        // Set in the delivery list when the target went away meanwhile.
        bool dropped = false;
    };

    using EventArray = TDynArray<CEventQueued, TaggedAllocator<MEMTAG_UTILS>>;
    using ListenerSet = TSet<IEventListener*, TaggedAllocator<MEMTAG_UTILS>>;
    using ListenerMap = TMap<String, ListenerSet, TaggedAllocator<MEMTAG_UTILS>>;
    using TimedQueue = TMap<float, EventArray, TaggedAllocator<MEMTAG_UTILS>>;
    using FrameQueue = TMap<uint32_t, EventArray, TaggedAllocator<MEMTAG_UTILS>>;
    using ParameterSet = TSet<void*, TaggedAllocator<MEMTAG_UTILS>>;

    float Now() const;
    CEventQueued MakeEvent(const String& name, void* parameter, IEventListener* target, float now) const;
    // Appends the events whose parameter is not cancelled to the delivery list.
    void Gather(const EventArray& events);
    // Calls every listener of name; the lock is held around the walk's steps
    // but not around the calls.
    bool CallListeners(const String& name, void* parameter, uint32_t frames, float seconds);
    static void RemoveTarget(EventArray& events, IEventListener* listener);

    mutable CMutex m_lock;
    Clock m_clock;
    uint32_t m_frameCounter = 0;
    ListenerMap m_listeners;
    EventArray m_immediate;
    TimedQueue m_timed;
    FrameQueue m_frames;
    ParameterSet m_cancelled;
    // Events of the dispatch in progress, and the next one to deliver.
    EventArray m_delivery;
    uint32_t m_deliveryNext = 0;
    bool m_dispatching = false;

    // Live buses, for listeners that leave them all at destruction.
    CEventManager* m_prevBus = nullptr;
    CEventManager* m_nextBus = nullptr;
};
