/*
 * Tests CEventManager, which takes events that are due at once, after a time or after a number of
 * frames, and hands them to IEventListener objects when Dispatch is called. The fixture's bus
 * reads its clock from realTime, so a test moves time by setting that value. Each Listener adds
 * what it receives to the shared log and may then run an action that changes the bus in the middle
 * of a delivery. Most tests subscribe, post, move the clock, dispatch and compare the log. The
 * last two post from other threads to check that nothing is lost, repeated or deadlocked.
 */
#include "app/EventManager.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace
{

// One call of OnEvent as the listener saw it. The frames and seconds are the event's age at
// delivery, not the wait that was asked for.
struct Delivery
{
    int listener;
    std::string name;
    void* parameter;
    uint32_t frames;
    float seconds;
};

class EventBusTest : public testing::Test
{
protected:
    class Listener : public IEventListener
    {
    public:
        Listener() = default;
        Listener(EventBusTest* test, int id)
            : test(test)
            , id(id)
        {
        }
        bool OnEvent(const String& name, void* parameter, uint32_t frames, float seconds) override
        {
            // Logged before the action runs, so the log keeps the order of the calls even when the
            // action destroys or removes other listeners.
            test->log.push_back({id, name.GetText(), parameter, frames, seconds});
            if (action)
                action(name, parameter);
            return handles;
        }

        EventBusTest* test = nullptr;
        int id = 0;
        // The value OnEvent returns, which SendNow turns into its own result.
        bool handles = false;
        std::function<void(const String&, void*)> action;
    };

    // Listeners at ascending addresses, so that broadcast order is known.
    std::array<Listener, 4>& Listeners()
    {
        // The array's listeners start without a test pointer, and OnEvent uses it unchecked, so
        // this has to run before any of them gets an event.
        for (int i = 0; i < 4; ++i)
        {
            listeners[i].test = this;
            listeners[i].id = i;
        }
        return listeners;
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Delivery& d : log)
            names.push_back(d.name);
        return names;
    }

    std::vector<int> Ids() const
    {
        std::vector<int> ids;
        for (const Delivery& d : log)
            ids.push_back(d.listener);
        return ids;
    }

    // Atomic because posting threads read the clock through the bus while the main thread moves
    // it. It stands before bus, whose clock function uses it.
    std::atomic<float> realTime{0.0f};
    CEventManager bus{[this] { return realTime.load(); }};
    std::vector<Delivery> log;
    // Declared after bus and therefore destroyed before it, so the listeners leave a bus that
    // still exists.
    std::array<Listener, 4> listeners;
};

} // namespace

TEST_F(EventBusTest, ImmediateThenTimedThenFrameEventsEachInPostingOrder)
{
    auto& l = Listeners();
    for (const char* name : {"a", "b", "timed0", "timed1", "timed1b", "frame0", "frame1"})
        bus.Subscribe(name, &l[0]);

    realTime = 5.0f;
    // Posted at 5.0, this is due at 5.5 like timed1b, while timed0 is due at 5.25 and so comes
    // first although it was posted last of the three.
    bus.PostDelayed(0.5f, "timed1", nullptr);
    bus.PostAfterFrames(0, "frame0", nullptr);
    bus.Post("a", nullptr);
    bus.PostDelayed(0.5f, "timed1b", nullptr);
    bus.Post("b", nullptr);
    bus.PostDelayed(0.25f, "timed0", nullptr);
    bus.PostAfterFrames(1, "frame1", nullptr);

    realTime = 6.0f;
    bus.Dispatch();
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "timed0", "timed1", "timed1b", "frame0"}));
    for (const Delivery& d : log)
    {
        // The frame counter moves on at the end of a dispatch, so events delivered by the first
        // one are 0 frames old.
        EXPECT_EQ(d.frames, 0u) << d.name;
        // The age is taken from the clock, 6 - 5 = 1 second, and not from the delay of 0.25 or
        // 0.5.
        EXPECT_FLOAT_EQ(d.seconds, 1.0f) << d.name;
    }

    log.clear();
    bus.Dispatch();
    ASSERT_EQ(Names(), (std::vector<std::string>{"frame1"}));
    EXPECT_EQ(log[0].frames, 1u);
    EXPECT_EQ(bus.GetFrameCounter(), 2u);
}

TEST_F(EventBusTest, FrameEventsArriveAtTheRightDispatch)
{
    auto& l = Listeners();
    bus.Subscribe("tick", &l[0]);
    for (int n : {0, 1, 3, 7})
    {
        log.clear();
        bus.PostAfterFrames(n, "tick", nullptr);
        int dispatches = 0;
        // The limit of 20 ends the loop if the event never comes, so the test fails instead of
        // hanging.
        while (log.empty() && dispatches < 20)
        {
            bus.Dispatch();
            ++dispatches;
        }
        ASSERT_EQ(log.size(), 1u) << n;
        // A count of 0 means the very next dispatch, so a count of 3 takes four of them.
        EXPECT_EQ(dispatches, n + 1) << n;
        EXPECT_EQ(log[0].frames, static_cast<uint32_t>(n)) << n;
    }
    // Negative counts are taken as 0.
    log.clear();
    bus.PostAfterFrames(-5, "tick", nullptr);
    bus.Dispatch();
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(EventBusTest, DelayedEventsFollowTheClock)
{
    auto& l = Listeners();
    bus.Subscribe("timer", &l[0]);
    // In the first case the event is due at 12: 11.99 is too early and exactly 12 is enough. The
    // third is due at 31 but first dispatched at 33, so its age is 3 seconds. Negative and NaN
    // delays count as 0. The times rise from case to case, so the clock never runs backwards.
    const struct
    {
        float postedAt;
        float delay;
        std::vector<float> dispatchTimes;
        size_t deliveredAt;  // index into dispatchTimes
    } cases[] = {
        {10.0f, 2.0f, {11.0f, 11.99f, 12.0f}, 2},
        {20.0f, 0.0f, {20.0f}, 0},
        {30.0f, 1.0f, {30.5f, 33.0f}, 1},
        {40.0f, -1.0f, {40.0f}, 0},
        {50.0f, std::nanf(""), {50.0f}, 0},
    };
    for (const auto& c : cases)
    {
        log.clear();
        realTime = c.postedAt;
        bus.PostDelayed(c.delay, "timer", nullptr);
        for (size_t i = 0; i < c.dispatchTimes.size(); ++i)
        {
            realTime = c.dispatchTimes[i];
            bus.Dispatch();
            EXPECT_EQ(log.size(), i >= c.deliveredAt ? 1u : 0u) << "posted at " << c.postedAt << ", dispatch " << i;
        }
        ASSERT_EQ(log.size(), 1u);
        EXPECT_FLOAT_EQ(log[0].seconds, c.dispatchTimes[c.deliveredAt] - c.postedAt);
    }
}

TEST_F(EventBusTest, EventsPostedDuringDeliveryWaitForTheNextDispatch)
{
    auto& l = Listeners();
    bus.Subscribe("ping", &l[0]);
    bus.Subscribe("pong", &l[1]);
    // One event goes into each kind of queue with no wait at all, yet none may join the dispatch
    // that is running; otherwise a listener that posts to itself could keep it going for ever.
    l[0].action = [this](const String&, void*) {
        bus.Post("pong", nullptr);
        bus.PostAfterFrames(0, "pong", nullptr);
        bus.PostDelayed(0.0f, "pong", nullptr);
    };
    bus.Post("ping", nullptr);
    bus.Dispatch();
    EXPECT_EQ(Names(), (std::vector<std::string>{"ping"}));

    log.clear();
    bus.Dispatch();
    ASSERT_EQ(Names(), (std::vector<std::string>{"pong", "pong", "pong"}));
    for (const Delivery& d : log)
        EXPECT_EQ(d.frames, 1u);
}

TEST_F(EventBusTest, BroadcastGoesToListenersInAddressOrder)
{
    auto& l = Listeners();
    // Subscribed from the last to the first, and listener 2 twice, so neither the order nor the
    // number of calls to Subscribe can explain the result.
    for (int i = 3; i >= 0; --i)
        bus.Subscribe("all", &l[i]);
    bus.Subscribe("all", &l[2]);
    bus.Post("all", nullptr);
    bus.Dispatch();
    EXPECT_EQ(Ids(), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(EventBusTest, UnsubscribingDuringABroadcast)
{
    auto& l = Listeners();
    for (auto& listener : l)
        bus.Subscribe("x", &listener);
    // 0 leaves itself, 1 removes 2 before its turn.
    l[0].action = [this, &l](const String& name, void*) { bus.Unsubscribe(name, &l[0]); };
    l[1].action = [this, &l](const String& name, void*) { bus.Unsubscribe(name, &l[2]); };
    bus.Post("x", nullptr);
    bus.Post("x", nullptr);
    bus.Dispatch();
    // In the first broadcast 0 is called and leaves, 1 removes 2, and 3 is still reached. The
    // second one finds only 1 and 3.
    EXPECT_EQ(Ids(), (std::vector<int>{0, 1, 3, 1, 3}));
}

TEST_F(EventBusTest, SubscribingDuringABroadcast)
{
    auto& l = Listeners();
    bus.Subscribe("x", &l[0]);
    bus.Subscribe("x", &l[1]);
    l[0].action = [this, &l](const String& name, void*) {
        bus.Subscribe(name, &l[2]);
        bus.Subscribe(name, &l[3]);
    };
    bus.Post("x", reinterpret_cast<void*>(1));
    bus.Post("x", reinterpret_cast<void*>(2));
    bus.Dispatch();
    // Listeners 2 and 3 join during the first event but are not called for it, even though their
    // addresses come later. The second event, delivered in the same dispatch, does reach them.
    EXPECT_EQ(Ids(), (std::vector<int>{0, 1, 0, 1, 2, 3}));
}

TEST_F(EventBusTest, SubscribingTwiceAndUnsubscribingOnceLeavesItUnsubscribed)
{
    auto& l = Listeners();
    bus.Subscribe("x", &l[0]);
    bus.Subscribe("x", &l[0]);
    // Subscriptions are not counted: a second one changes nothing, so a single Unsubscribe is
    // enough.
    EXPECT_EQ(bus.CountListeners("x"), 1u);
    bus.Unsubscribe("x", &l[0]);
    // Removing a listener that never subscribed has no effect.
    bus.Unsubscribe("x", &l[1]);
    EXPECT_EQ(bus.CountListeners("x"), 0u);
    bus.Post("x", nullptr);
    bus.Dispatch();
    EXPECT_TRUE(log.empty());
}

TEST_F(EventBusTest, DestroyedListenerGetsNothingAndLeavesEveryName)
{
    auto& l = Listeners();
    auto doomed = std::make_unique<Listener>(this, 9);
    bus.Subscribe("news", doomed.get());
    bus.Subscribe("other", doomed.get());
    bus.Subscribe("news", &l[0]);
    const char* expected[] = {"n1", "t1", "f1", "n2", "t2"};
    // An event with a target goes straight to that listener, which needs no subscription to the
    // name.
    bus.Post("n1", nullptr, &l[1]);
    // Events for the doomed listener sit between others in all three queues, so taking them out
    // must not lose their neighbours.
    bus.Post("mine", nullptr, doomed.get());
    bus.PostDelayed(1.0f, "t1", nullptr, &l[1]);
    bus.PostDelayed(1.0f, "mine", nullptr, doomed.get());
    bus.PostAfterFrames(0, "mine", nullptr, doomed.get());
    bus.PostAfterFrames(0, "f1", nullptr, &l[1]);
    bus.Post("n2", nullptr, &l[1]);
    bus.PostDelayed(1.0f, "t2", nullptr, &l[1]);

    // The destructor has to clear both the subscriptions and the queued events, since the bus
    // would otherwise call a freed object.
    doomed.reset();
    EXPECT_EQ(bus.CountListeners("news"), 1u);
    EXPECT_EQ(bus.CountListeners("other"), 0u);

    realTime = 2.0f;
    bus.Post("news", nullptr);
    bus.Dispatch();
    // A multiset compares the names and how often each came without regard to order.
    std::multiset<std::string> got;
    for (const Delivery& d : log)
    {
        EXPECT_NE(d.listener, 9);
        got.insert(d.name);
    }
    std::multiset<std::string> want(std::begin(expected), std::end(expected));
    want.insert("news");
    EXPECT_EQ(got, want) << "the other events survive, possibly in another order";
}

TEST_F(EventBusTest, ListenerDestroyedDuringDeliveryMissesItsGatheredEvents)
{
    auto& l = Listeners();
    auto doomed = std::make_unique<Listener>(this, 9);
    bus.Post("kill", nullptr, &l[0]);
    bus.Post("late", nullptr, doomed.get());
    bus.Post("removed", nullptr, &l[2]);
    bus.Post("after", nullptr, &l[1]);
    // All four events are already gathered when this runs, so both the destructor and
    // RemoveQueuedEvents must reach the batch being delivered. Otherwise "late" would go to a
    // freed object and "removed" to a listener that gave it up.
    l[0].action = [this, &doomed, &l](const String&, void*) {
        doomed.reset();
        bus.RemoveQueuedEvents(&l[2]);
    };
    bus.Dispatch();
    EXPECT_EQ(Names(), (std::vector<std::string>{"kill", "after"}));
}

TEST_F(EventBusTest, ListenerLeavesEveryLiveBus)
{
    CEventManager second;
    auto listener = std::make_unique<Listener>(this, 5);
    bus.Subscribe("x", listener.get());
    second.Subscribe("x", listener.get());
    // Due at the third dispatch, which is why the loop below makes three.
    second.PostAfterFrames(2, "x", nullptr, listener.get());
    listener.reset();
    EXPECT_EQ(bus.CountListeners("x"), 0u);
    EXPECT_EQ(second.CountListeners("x"), 0u);
    for (int i = 0; i < 3; ++i)
        second.Dispatch();
    EXPECT_TRUE(log.empty());
}

TEST_F(EventBusTest, CancelledParameterIsDroppedByTheNextDispatchOnly)
{
    auto& l = Listeners();
    bus.Subscribe("add", &l[0]);
    int p = 0;
    int q = 0;
    bus.Post("add", &p);
    bus.Post("add", &q);
    bus.Post("direct", &p, &l[1]);
    bus.PostDelayed(0.0f, "timed", &p, &l[1]);
    bus.PostAfterFrames(0, "frame", &p, &l[1]);
    bus.PostAfterFrames(1, "later", &p, &l[1]);
    // The next dispatch drops all events with this parameter that are due in it: the broadcast and
    // the direct, timed and frame ones. "later" is due one dispatch after that, when the mark is
    // gone, so it still arrives.
    bus.CancelParameter(&p);
    bus.Dispatch();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].parameter, &q);

    log.clear();
    bus.Dispatch();
    ASSERT_EQ(Names(), (std::vector<std::string>{"later"}));
}

TEST_F(EventBusTest, CancelDuringDeliveryAppliesToTheNextDispatch)
{
    auto& l = Listeners();
    int observer = 0;
    // Like an object that registers itself and is destroyed before the
    // registration is delivered.
    l[0].action = [this, &observer](const String&, void*) {
        bus.Post("register", &observer);
        // The mark is set while a dispatch is running and must last until the next one. If the end
        // of this dispatch cleared it, "register" would arrive with a pointer to an object that is
        // gone.
        bus.CancelParameter(&observer);
    };
    bus.Subscribe("register", &l[1]);
    bus.Post("go", nullptr, &l[0]);
    bus.Dispatch();
    log.clear();
    bus.Dispatch();
    EXPECT_TRUE(log.empty());
}

TEST_F(EventBusTest, DispatchWithNothingQueuedStillEndsTheFrame)
{
    auto& l = Listeners();
    int p = 0;
    bus.CancelParameter(&p);
    // With empty queues Dispatch must still count the frame and forget the cancelled parameter, or
    // the event posted below with the same pointer would be dropped.
    bus.Dispatch();
    EXPECT_EQ(bus.GetFrameCounter(), 1u);
    bus.Post("x", &p, &l[0]);
    bus.Dispatch();
    ASSERT_EQ(log.size(), 1u) << "the cancelled set was emptied";
    EXPECT_EQ(bus.GetFrameCounter(), 2u);
}

TEST_F(EventBusTest, SendNowCallsAtOnceAndReportsHandling)
{
    auto& l = Listeners();
    // With no listener there is nobody to handle the event, so the result is false.
    EXPECT_FALSE(bus.SendNow("resize", nullptr));
    bus.Subscribe("resize", &l[0]);
    bus.Subscribe("resize", &l[1]);
    EXPECT_FALSE(bus.SendNow("resize", nullptr));
    l[1].handles = true;
    realTime = 3.0f;
    // One listener returning true is enough, and both are called each time, which makes four log
    // entries.
    EXPECT_TRUE(bus.SendNow("resize", &l));
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[2].frames, 0u);
    // SendNow uses no queue, so the age is 0 even though the clock stands at 3, and it does not
    // end a frame.
    EXPECT_EQ(log[2].seconds, 0.0f);
    EXPECT_EQ(log[3].parameter, &l);
    EXPECT_EQ(bus.GetFrameCounter(), 0u);
}

TEST_F(EventBusTest, ClearDropsSubscriptionsAndQueues)
{
    auto& l = Listeners();
    bus.Subscribe("x", &l[0]);
    bus.Post("x", nullptr);
    bus.Post("y", nullptr, &l[1]);
    bus.PostDelayed(0.0f, "y", nullptr, &l[1]);
    bus.PostAfterFrames(0, "y", nullptr, &l[1]);
    bus.Clear();
    bus.Dispatch();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(bus.CountListeners("x"), 0u);
    // The bus can be used again after Clear.
    bus.Subscribe("x", &l[0]);
    bus.Post("x", nullptr);
    bus.Dispatch();
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(EventBusTest, PostingFromSeveralThreadsDuringDispatch)
{
    constexpr int THREADS = 4;
    constexpr int EVENTS = 1500;
    // Needs no lock of its own, because OnEvent runs inside Dispatch and only the main thread
    // dispatches.
    struct Counter : IEventListener
    {
        bool OnEvent(const String& name, void* parameter, uint32_t, float) override
        {
            // The parameter is a packed number and no address: thread 2, event 7 is sent as 2 *
            // 1500 + 7 = 3007, and 3007 / 1500 gives 2 with a remainder of 7.
            const auto value = reinterpret_cast<uintptr_t>(parameter);
            const int thread = static_cast<int>(value / EVENTS);
            const int seq = static_cast<int>(value % EVENTS);
            ++seen[thread][seq];
            // Order within a thread is checked for immediate events only; the others have
            // different waits and may overtake each other.
            if (name == immediate)
            {
                if (seq <= lastImmediate[thread])
                    outOfOrder = true;
                lastImmediate[thread] = seq;
            }
            return true;
        }
        String immediate{"immediate"};
        std::vector<std::vector<int>> seen = std::vector<std::vector<int>>(THREADS, std::vector<int>(EVENTS));
        // Starts at -1 so that sequence number 0 passes as the first one.
        std::vector<int> lastImmediate = std::vector<int>(THREADS, -1);
        bool outOfOrder = false;
    } counter;
    const String names[] = {"immediate", "delayed", "frames"};
    for (const String& name : names)
        bus.Subscribe(name, &counter);

    std::atomic<int> running{THREADS};
    std::vector<std::thread> posters;
    for (int t = 0; t < THREADS; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < EVENTS; ++i)
            {
                void* parameter = reinterpret_cast<void*>(static_cast<uintptr_t>(t * EVENTS + i));
                // Each thread sends 500 events of each kind, with delays up to 0.06 seconds and
                // waits up to 4 frames.
                switch (i % 3)
                {
                case 0: bus.Post(names[0], parameter); break;
                case 1: bus.PostDelayed(0.01f * (i % 7), names[1], parameter, &counter); break;
                case 2: bus.PostAfterFrames(i % 5, names[2], parameter); break;
                }
            }
            // Counted down after the thread's last post, so once the main loop sees 0 every event
            // is in the bus.
            running.fetch_sub(1);
        });
    while (running.load() > 0)
    {
        // A separate load and store loses nothing here, as no other thread writes the clock.
        realTime = realTime.load() + 0.01f;
        bus.Dispatch();
    }
    for (auto& poster : posters)
        poster.join();
    // One more second is past the longest delay, and six dispatches are enough for a wait of 4
    // frames, which needs five.
    realTime = realTime.load() + 1.0f;
    for (int i = 0; i < 6; ++i)
        bus.Dispatch();

    EXPECT_FALSE(counter.outOfOrder);
    // A count of 1 rules out both a lost event and one delivered twice.
    for (int t = 0; t < THREADS; ++t)
        for (int i = 0; i < EVENTS; ++i)
            ASSERT_EQ(counter.seen[t][i], 1) << "thread " << t << " event " << i;
}

// A worker posts while the main thread forgets listeners inside a handle
// release (which holds the process-wide handle lock): both take the two
// locks in one order, so neither waits on the other for ever.
TEST_F(EventBusTest, PostsFromAWorkerDoNotDeadlockWithAReleaseForgettingAListener)
{
    // Many rounds give the two threads the chance to meet between their locks. A deadlock shows as
    // a test that never ends, not as a failed check.
    constexpr int ROUNDS = 20000;
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        started = true;
        for (int i = 0; i < ROUNDS; ++i)
        {
            bus.Post(String("refresh"), nullptr);
            // Nothing dispatches in this test, so the queue would only grow without a Clear now
            // and then.
            if (i % 1000 == 0)
                bus.Clear();
        }
        done = true;
    });
    // Waits for the worker to run, so that the two loops overlap.
    while (!started)
        std::this_thread::yield();
    while (!done)
    {
        // Declared before gone and so released after it: the listener's destructor runs with the
        // handle lock held and takes the bus's lock inside it.
        CMutexLock handles(GetHandleLock());
        Listener gone(this, 9);
        bus.Subscribe(String("refresh"), &gone);
        // Leaves the destructor a queued event to remove as well as the subscription.
        bus.Post(String("mine"), nullptr, &gone);
    }
    worker.join();
    bus.Clear();
}
