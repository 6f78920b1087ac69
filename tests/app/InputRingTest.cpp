// The input ring: overflow, double clicks, dropping and blocking, the pump.
#include "KeyInput.h"
#include "SystemFixture.h"

#include "platform/win/ScanCodes.h"

#include <cmath>

using namespace win;
using app_test::Key;
using app_test::Scan;

// Adds Click, which sends a press and a release of key 164 at one moment. The real time is set
// first because the ring compares it with the time of the previous press to find double clicks.
class InputRing : public SystemFixture
{
protected:
    void Click(float time)
    {
        system.SetRealTime(time);
        system.PushInputEvent(ESET_KEY, 164, 1, 1);
        system.PushInputEvent(ESET_KEY, 164, 0, 1);
    }
};

TEST_F(InputRing, OverflowKeepsTheNewest)
{
    // One push more than the ring holds, with the values 0 to INPUT_RING_SIZE. Record 0 is
    // overwritten, and the ring still uses its full capacity.
    for (int i = 0; i < CSystem::INPUT_RING_SIZE + 1; ++i)
        system.PushInputEvent(ESET_CHAR, i, 0, 0);
    EXPECT_EQ(system.QueuedInputEvents(), CSystem::INPUT_RING_SIZE);
    std::vector<SSystemEvent> records = Drain();
    ASSERT_EQ(records.size(), size_t(CSystem::INPUT_RING_SIZE));
    EXPECT_EQ(records.front().a, 1) << "the first record is lost";
    EXPECT_EQ(records.back().a, CSystem::INPUT_RING_SIZE);
    // Neighbours must differ by exactly 1, so a lost, doubled or swapped record in the middle is
    // found as well as one at the ends.
    for (size_t i = 1; i < records.size(); ++i)
        ASSERT_EQ(records[i].a, records[i - 1].a + 1);
}

TEST_F(InputRing, RingWrapsManyTimesInOrder)
{
    int next = 0;
    for (int round = 0; round < 5; ++round)
    {
        // Five rounds of 700 move the ring's position on by 3500 records in all. A round that left
        // a record behind or misread the wrap would shift the first or last value of a later one.
        for (int i = 0; i < 700; ++i)
            system.PushInputEvent(ESET_CHAR, next + i, 0, 0);
        std::vector<SSystemEvent> records = Drain();
        ASSERT_EQ(records.size(), 700u);
        EXPECT_EQ(records.front().a, next);
        EXPECT_EQ(records.back().a, next + 699);
        next += 700;
    }
}

TEST_F(InputRing, DoubleClickOrderAndThirdClick)
{
    // The clicks are 0.3 s apart, inside the limit. The second adds a press and release of 165
    // between its own press and release. The third is just as close to the second but stays plain,
    // because a double click uses up the stored time. That makes 2 + 4 + 2 records.
    Click(10.0f);
    Click(10.3f);
    Click(10.6f);
    std::vector<SSystemEvent> expected = {Key(164, 1, 1), Key(164, 0, 1), Key(164, 1, 1), Key(165, 1, 0),
                                          Key(165, 0, 0), Key(164, 0, 1), Key(164, 1, 1), Key(164, 0, 1)};
    EXPECT_EQ(Drain(), expected);
}

TEST(InputRingTable, DoubleClickLimits)
{
    struct Row
    {
        const char* name;
        float secondTime;
        float secondX;
        float secondY;
        bool doubleClick;
    };
    // The distance is measured along the diagonal: 3 and 4 pixels give 5, which is too far
    // although neither axis passes 4. Comparisons with a value that is not a number are false, so
    // such a position must not count as far away.
    const Row rows[] = {
        {"same place, 0.3 s", 10.3f, 100, 100, true},
        {"4 pixels away", 10.3f, 104, 100, true},
        {"5 pixels away", 10.3f, 103, 104, false},
        {"10 pixels away", 10.3f, 110, 100, false},
        {"more than 0.4 s later", 10.41f, 100, 100, false},
        {"captured mouse (no position)", 10.1f, -1, -1, true},
        {"position not a number", 10.1f, std::nanf(""), 100, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        SystemWorld world;
        // The first press is at 100, 100, except in the captured row, where both presses report -1
        // and so count as the same place.
        world.services.cursorX = row.secondX == -1 ? -1.0f : 100.0f;
        world.services.cursorY = row.secondY == -1 ? -1.0f : 100.0f;
        world.system.SetRealTime(10.0f);
        world.system.PushInputEvent(ESET_KEY, 164, 1, 1);
        world.services.cursorX = row.secondX;
        world.services.cursorY = row.secondY;
        world.system.SetRealTime(row.secondTime);
        world.system.PushInputEvent(ESET_KEY, 164, 1, 1);
        // Two plain presses make two records. A double click adds the press and release of 165,
        // which makes four.
        EXPECT_EQ(world.system.QueuedInputEvents(), row.doubleClick ? 4 : 2);
    }
}

TEST_F(InputRing, FarSecondClickDoesNotPairWithAThird)
{
    system.SetRealTime(10.0f);
    system.PushInputEvent(ESET_KEY, 164, 1, 1);
    // The second press is 20 pixels off, the third is at the second's place 0.1 s later. Had the
    // far press stored its time, the third would pair with it and the count would be 5.
    services.cursorX = 120.0f;
    system.SetRealTime(10.1f);
    system.PushInputEvent(ESET_KEY, 164, 1, 1);
    system.SetRealTime(10.2f);
    system.PushInputEvent(ESET_KEY, 164, 1, 1);
    EXPECT_EQ(system.QueuedInputEvents(), 3) << "the far click reset the click time";
}

TEST_F(InputRing, DrainHandsRecordsToTheBindingsAndPumpsWhenEmpty)
{
    system.PushInputEvent(ESET_MOUSE, -3, 7, 0);
    // Messages are posted between the two pushes, yet they are delivered after the ring's records,
    // because the pump runs only once the ring is empty.
    Post(WM_KEYDOWN, 'A', Scan(SCAN_A));
    Post(WM_CHAR, 'a', 1);
    // Type 7 is not a known event type. It must be taken from the ring without reaching the
    // bindings, so the count still ends at 0.
    system.PushInputEvent(ESystemEventType(7), 1, 2, 3);
    system.ProcessInputEvents();
    std::vector<SSystemEvent> expected = {SSystemEvent{ESET_MOUSE, -3, 7, 0}, Key('a', 1, 'A'),
                                          SSystemEvent{ESET_CHAR, 'a', 0, 0}};
    EXPECT_EQ(services.delivered, expected) << "ring first, then the pumped messages; unknown types are skipped";
    EXPECT_EQ(system.QueuedInputEvents(), 0);
}

TEST_F(InputRing, ClearEventsDropsTheNextPassIncludingPumpedRecords)
{
    system.PushInputEvent(ESET_CHAR, 'x', 0, 0);
    // Empties the ring now and also marks the next pass. Therefore 'y', pushed afterwards, and
    // 'z', pumped during that pass, are lost too. The mark covers one pass, so 'w' arrives.
    system.ClearEvents();
    EXPECT_EQ(system.QueuedInputEvents(), 0);
    system.PushInputEvent(ESET_CHAR, 'y', 0, 0);
    Post(WM_CHAR, 'z', 1);
    system.ProcessInputEvents();
    EXPECT_TRUE(services.delivered.empty());
    Post(WM_CHAR, 'w', 1);
    system.ProcessInputEvents();
    EXPECT_EQ(services.delivered, (std::vector<SSystemEvent>{SSystemEvent{ESET_CHAR, 'w', 0, 0}}));
}

TEST_F(InputRing, BlockingDropsOnceOnUnblock)
{
    system.SetBlockEvents(true);
    // Blocking does not keep records out of the ring; they gather there until the unblocking
    // throws them away.
    system.PushInputEvent(ESET_CHAR, 'a', 0, 0);
    system.SetBlockEvents(true);
    EXPECT_EQ(system.QueuedInputEvents(), 1) << "blocking twice drops nothing";
    EXPECT_TRUE(system.AreEventsBlocked());
    system.SetBlockEvents(false);
    EXPECT_FALSE(system.AreEventsBlocked());
    EXPECT_EQ(system.QueuedInputEvents(), 0);
    // An empty pass in between uses up a drop that the unblocking may have left for the next pass,
    // as ClearEvents does. Without it 'b' could be lost for that reason.
    system.ProcessInputEvents();
    system.PushInputEvent(ESET_CHAR, 'b', 0, 0);
    system.SetBlockEvents(false);
    EXPECT_EQ(system.QueuedInputEvents(), 1) << "unblocking while unblocked does nothing";
    system.ProcessInputEvents();
    EXPECT_EQ(services.delivered, (std::vector<SSystemEvent>{SSystemEvent{ESET_CHAR, 'b', 0, 0}}));
}

TEST_F(InputRing, UserActionAndInactivePlayerFrames)
{
    system.SetRealTime(3.5f);
    // An event of type ESET_NONE is no user action, so it must not set the flag or the time.
    system.PushInputEvent(ESET_NONE, 0, 0, 0);
    EXPECT_FALSE(system.UserActionThisFrame());
    system.PushInputEvent(ESET_MOUSE, 1, 1, 0);
    EXPECT_TRUE(system.UserActionThisFrame());
    EXPECT_EQ(system.GetLastUserActionTime(), 3.5f);
    system.ProcessInputEvents();
    EXPECT_FALSE(system.UserActionThisFrame());
    // The count is set to 2 while the player is inactive and falls by one in an active pass, going
    // 2, 1, 0 and then staying at 0. Input thus stays off for a moment after the player returns.
    EXPECT_EQ(system.GetPlayerInactiveFrames(), 2);

    services.playerActive = true;
    system.ProcessInputEvents();
    EXPECT_EQ(system.GetPlayerInactiveFrames(), 1);
    system.ProcessInputEvents();
    system.ProcessInputEvents();
    EXPECT_EQ(system.GetPlayerInactiveFrames(), 0);
    system.SetPauseFlags(1);
    system.ProcessInputEvents();
    EXPECT_EQ(system.GetPlayerInactiveFrames(), 2) << "a pause makes the player inactive";

    system.SetRealTime(4.0f);
    // Marks a user action at the current real time without any event in the ring.
    system.UpdateUserActionTime();
    EXPECT_TRUE(system.UserActionThisFrame());
    EXPECT_EQ(system.GetLastUserActionTime(), 4.0f);
}

TEST(InputRingTable, QuitMessageRequestsAQuit)
{
    struct Row
    {
        const char* name;
        bool hasArea;
        std::string topMenu;
        int loadingState;
        bool saving;
        int startupState;
        bool blocked;
        bool running;
        std::vector<std::string> log;
    };
    // Loading or saving refuses the quit. Otherwise a running level asks first, unless the
    // question is already on top or events are blocked and it could not be answered. In the
    // remaining cases the game quits, and the profile is saved at start-up state 5 but not at 4.
    const Row rows[] = {
        {"level running: exit question", true, "", 0, false, 5, false, true, {"show menu exit"}},
        {"exit question already on top", true, "exit", 0, false, 5, false, true, {}},
        {"main menu: profile saved, quit", false, "", 0, false, 5, false, false, {"save 1 now"}},
        {"press-any-key: quit without saving", false, "", 0, false, 4, false, false, {}},
        {"loading: refused", true, "", 1, false, 5, false, true, {}},
        {"saving: refused", false, "", 0, true, 5, false, true, {}},
        {"events blocked: no question", true, "", 0, false, 5, true, false, {"save 1 now"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        SystemWorld world;
        world.services.hasArea = row.hasArea;
        world.services.topMenu = row.topMenu;
        world.services.loadingState = row.loadingState;
        world.services.saving = row.saving;
        world.system.SetStartupState(row.startupState);
        world.system.SetBlockEvents(row.blocked);
        // Puts a quit message into this thread's queue, where the pump inside ProcessInputEvents
        // finds it.
        PostQuitMessage(0);
        world.system.ProcessInputEvents();
        EXPECT_EQ(world.system.IsRunning(), row.running);
        EXPECT_EQ(world.services.log, row.log);
    }
}

TEST_F(InputRing, ForcedQuitAlwaysQuits)
{
    // A level and a loading screen would each stop an ordinary request. Forcing skips both checks
    // but not the saving of the profile.
    services.hasArea = true;
    services.loadingState = 1;
    system.SetStartupState(5);
    system.RequestQuit(true);
    EXPECT_FALSE(system.IsRunning());
    EXPECT_EQ(services.log, (std::vector<std::string>{"save 1 now"}));
}

TEST_F(InputRing, EventTypeText)
{
    // The text is chosen by type. Keys and characters show the code both as a number and as a
    // character, and an unknown type gives an empty text rather than a null pointer, which
    // EXPECT_STREQ would tell apart.
    EXPECT_STREQ(system.EventTypeText(SSystemEvent{}), "ESET_NONE");
    EXPECT_STREQ(system.EventTypeText(Key('a', 1, 'A')), "ESET_KEY (97='a',1,65)");
    EXPECT_STREQ(system.EventTypeText(SSystemEvent{ESET_CHAR, 'a', 0, 0}), "ESET_CHAR (97='a')");
    EXPECT_STREQ(system.EventTypeText(SSystemEvent{ESET_MOUSE, -2, 5, 0}), "ESET_MOUSE (-2,5)");
    EXPECT_STREQ(system.EventTypeText(SSystemEvent{ESystemEventType(9), 0, 0, 0}), "");
}
