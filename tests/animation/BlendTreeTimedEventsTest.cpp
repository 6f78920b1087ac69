// The controller's timed-event queue and the loop-duration timer.
#include "BlendTreeControllerFixture.h"

#include "core/Random.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// An event that counts its firings and its destruction in integers of the test. They are held by
// reference so the counts can still be read once the event is gone, which also means they must
// outlive it. The shared flag tells the controller whether to delete the event after firing; by
// default it does.
class CCountingEvent final : public CBlendTreeTimedEvent
{
public:
    CCountingEvent(int& fired, int& deleted, bool shared = false) : m_fired(fired), m_deleted(deleted), m_shared(shared) {}
    ~CCountingEvent() override { ++m_deleted; }
    void Fire(CBlendTreeController&) override { ++m_fired; }
    bool IsShared() const override { return m_shared; }

private:
    int& m_fired;
    int& m_deleted;
    bool m_shared;
};
} // namespace

TEST(BlendTreeTimedEventHeap, PopsInDueOrderWithTiesAgainstAModel)
{
    // Due times from a small set (many ties), pushes and pops interleaved:
    // every pop answers the model's earliest time, and every event comes
    // out exactly once.
    CMersenneTwister random;
    for (int32_t seed = 1; seed <= 20; ++seed)
    {
        random.Seed(seed);
        CTimedEventHeap heap;
        std::vector<std::pair<float, CBlendTreeTimedEvent*>> model;
        std::vector<int> popped(400, 0);
        // The heap holds plain pointers and does not own the events here, so this list keeps them
        // alive while they are queued.
        std::vector<std::unique_ptr<CCountingEvent>> events;
        int fired = 0, deleted = 0;
        for (int step = 0; step < 400; ++step)
        {
            // An empty queue forces a push, so Pop is not called without an entry.
            if (model.empty() || random.RandomRange(0, 2) != 0)
            {
                events.push_back(std::make_unique<CCountingEvent>(fired, deleted, true));
                // Multiples of 0.5 are exact in float, which allows the due times to be compared
                // with ASSERT_EQ.
                const float due = float(random.RandomRange(0, 8)) * 0.5f;
                heap.Push(due, events.back().get());
                model.emplace_back(due, events.back().get());
            }
            else
            {
                const CTimedEventHeap::SEntry entry = heap.Pop();
                // Only the due time has to match the model. Among equal times the heap may choose
                // another event than the model's first.
                const auto earliest = std::min_element(model.begin(), model.end(),
                                                       [](const auto& a, const auto& b) { return a.first < b.first; });
                ASSERT_EQ(entry.due, earliest->first) << "seed " << seed << " step " << step;
                const auto it = std::find(model.begin(), model.end(), std::make_pair(entry.due, entry.event));
                ASSERT_NE(it, model.end()) << "popped an entry that was not queued, or twice";
                // Removed from the model at once, so the same event coming out a second time would
                // fail the search above.
                model.erase(it);
            }
            ASSERT_EQ(heap.Count(), model.size());
            if (!model.empty())
            {
                ASSERT_EQ(heap.GetEarliest(),
                          std::min_element(model.begin(), model.end(), [](const auto& a, const auto& b) {
                              return a.first < b.first;
                          })->first);
            }
        }
        // The events are declared before the counters, so at the end of the block they would be
        // destroyed after them. Clearing the list here lets their destructors count while
        // `deleted` still exists.
        events.clear();
    }
}

TEST(BlendTreeTimedEventHeap, TiesFollowTheSiftRules)
{
    // Pushing equal times moves each new entry to the root (not greater
    // than its parent); popping exchanges with the left child on a tie.
    int fired = 0, deleted = 0;
    CCountingEvent a(fired, deleted, true), b(fired, deleted, true), c(fired, deleted, true);
    CTimedEventHeap heap;
    heap.Push(1.0f, &a);
    heap.Push(1.0f, &b);
    EXPECT_EQ(heap.GetEntry(0).event, &b);
    heap.Push(1.0f, &c);
    // The third entry went in below the root and changed places with b, so the order in the array
    // is now c, a, b.
    EXPECT_EQ(heap.GetEntry(0).event, &c);
    EXPECT_EQ(heap.Pop().event, &c);
    // The last entry (b) became the root, then stays (not greater than a).
    EXPECT_EQ(heap.Pop().event, &b);
    EXPECT_EQ(heap.Pop().event, &a);
    EXPECT_TRUE(heap.IsEmpty());
}

class BlendTreeTimedEventsTest : public BlendTreeControllerTest
{
};

TEST_F(BlendTreeTimedEventsTest, DueEventsFireInOnePassAndOwnedOnesAreDeleted)
{
    CTestKind& kind = NewKind();
    CBlendTreeController& c = NewController(Loaded(kind));
    int fired = 0, deleted = 0;
    // An event that, firing, queues another one already due.
    class CChain final : public CBlendTreeTimedEvent
    {
    public:
        CChain(int& fired, int& deleted) : m_fired(fired), m_deleted(deleted) {}
        void Fire(CBlendTreeController& controller) override
        {
            ++m_fired;
            // With a delay of 0 the new event is due immediately, while the controller is still
            // working through its queue, and must fire in the same Update.
            controller.AddTimedEvent(0.0f, new CCountingEvent(m_fired, m_deleted));
        }

    private:
        int& m_fired;
        int& m_deleted;
    };
    // These two live on the stack and are marked shared, since the controller must not delete
    // them.
    CCountingEvent kept(fired, deleted, true);
    CCountingEvent later(fired, deleted, true);
    c.AddTimedEvent(0.1f, new CChain(fired, deleted));
    c.AddTimedEvent(0.1f, &kept);
    c.AddTimedEvent(5.0f, &later);
    Tick();
    c.Update();
    EXPECT_EQ(fired, 0) << "not due at 0.05 s";
    // The second tick brings the clock to 0.1 s, where both early events become due.
    Tick();
    c.Update();
    EXPECT_EQ(fired, 3) << "the chain, the kept one and what the chain queued";
    EXPECT_EQ(deleted, 1) << "the counted one the chain queued went after firing; the shared ones stay";
    EXPECT_EQ(c.GetTimedEvents().Count(), 1u);
    // Destroying the controller here, while `later` is still queued and alive, shows that the
    // queue lets go of its entries without deleting them.
    controllers.clear();
    EXPECT_EQ(deleted, 1) << "queued events are not deleted with the controller";
}

TEST_F(BlendTreeTimedEventsTest, AReenteredLoopStateMovesItsDeadlineAndTheEarlierEntryDoesNothing)
{
    TLog log;
    // Filled in when the definition is read, through the lambda's reference capture, so the value
    // is usable only after Loaded() has run.
    uint32_t deadline = 0;
    CTestKind& kind = NewKind();
    kind.read = [&](CTestKind& k, CBlendTreeControllerDefinition::CDefinitionContext&) {
        SStandard s = BuildStandard(k);
        deadline = k.AddPrivateValue(0.0f);
        // The handler and the LOOP_END transition must both use the index of walk's node; with
        // different indices the signal would not match the transition.
        const int32_t walkIndex = s.fsm->GetStateNode(uint32_t(s.walk))->GetIndex();
        s.fsm->GetState(uint32_t(s.walk)).AddHandler(new BaseDurationHandler(deadline, walkIndex, 2.0f));
        s.fsm->AddTransition(uint32_t(s.walk), uint32_t(s.aim), CBlendTreeSignal(EAnimationEvents::LOOP_END, walkIndex), 0.1f,
                             new CRecordingSignal(log, "loop end"));
        return true;
    };
    CBlendTreeController& c = NewController(Loaded(kind));
    auto runTo = [&](float seconds) {
        // The small slack absorbs rounding in the summed ticks; without it a clock at 0.99999
        // would take one tick too many.
        while (clock->GetGameTime() < seconds - 0.001f)
        {
            Tick();
            c.Update();
        }
    };
    EXPECT_TRUE(c.PlayAnimation(String("walk")));
    EXPECT_FLOAT_EQ(c.GetPrivateValue(int32_t(deadline)), 2.0f);
    runTo(1.0f);
    // Leaving walk does not take its entry out of the queue, which is why two are counted later.
    EXPECT_TRUE(c.StopAnimation(String("walk")));
    runTo(1.5f);
    EXPECT_TRUE(c.PlayAnimation(String("walk")));
    // Entering again at 1.5 s gives 1.5 + 2 = 3.5. The entry due at 2 s will find this later
    // deadline and do nothing.
    EXPECT_NEAR(c.GetPrivateValue(int32_t(deadline)), 3.5f, 1e-3f);
    EXPECT_EQ(c.GetTimedEvents().Count(), 2u);
    runTo(2.2f);
    EXPECT_EQ(c.GetTimedEvents().Count(), 1u) << "the entry due at 2 s fired";
    EXPECT_TRUE(log.empty()) << "without effect";
    EXPECT_EQ(c.GetFSM(0).GetCurrentState(), 1);
    runTo(3.45f);
    EXPECT_TRUE(log.empty());
    runTo(3.55f);
    // The log names state 2, so the transition's signal is fired after the machine has already
    // entered aim.
    EXPECT_EQ(log, (TLog{"fire loop end in 2"}));
    EXPECT_EQ(c.GetFSM(0).GetCurrentState(), 2);
}
