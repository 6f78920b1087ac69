// The layer from several threads at once, as the program uses it: calls on
// events while another thread updates and reads states without the lock,
// loads on the loading thread while their project goes away. Meant for the
// ThreadSanitizer build as much as for the answers.

#include <gtest/gtest.h>

#include "support/audio/AudioTestSystem.h"

#include <atomic>
#include <thread>

using namespace audio;

namespace
{
    SoundProjectBuilder ThreadProject()
    {
        SoundProjectBuilder builder("threads");
        uint32_t sample = builder.Sample("s", SOUND_FORMAT_PCM16, 2, 48000, 4800);
        uint32_t event = builder.Event("g/short", {sample});
        builder.Set(event, EVENTPROPERTY_MAX_PLAYBACKS, 4.0f);
        builder.Set(event, EVENTPROPERTY_ONESHOT, 1.0f);
        builder.Event("g/long", {sample});
        return builder;
    }
}

TEST(EventThreadsTest, StatesReadWithoutTheLockWhileInstancesAreHandedOutAgain)
{
    AudioTestSystem audio;
    ASSERT_TRUE(audio.Load(ThreadProject()));
    // An instance nobody hands out again answers throughout.
    Event steady = audio.Play("threads/g/long");
    ASSERT_TRUE(steady);
    std::atomic<uint64_t> latest{0};
    std::atomic<bool> done{false};
    std::atomic<int> checks{0};
    std::thread player([&] {
        // Plays on until the main thread has asked a good number of times.
        for (int i = 0; i < 3000 || (checks.load() < 500 && i < 1000000); ++i)
        {
            Event event;
            if (audio.Events().getEvent("threads/g/short", EVENT_DEFAULT, &event) == OK)
            {
                audio.Events().start(event);
                latest.store(event.value);
            }
        }
        done.store(true);
    });
    while (!done.load())
    {
        uint32_t state = 0;
        ASSERT_EQ(audio.Events().getState(steady, &state), OK);
        RESULT result = audio.Events().getState(Event(latest.load()), &state);
        // Either the instance is still the one asked about, with a state it
        // can have, or it is gone: never anything else.
        ASSERT_TRUE(result == ERR_INVALID_HANDLE || (result == OK && (state & ~uint32_t(0x1F)) == 0));
        checks.fetch_add(1);
        audio.Step(0.001);
    }
    player.join();
}

TEST(EventThreadsTest, LoadsOnTheLoadingThreadSurviveTheirProjectGoing)
{
    AudioTestSystem audio;
    // Registered once: in-memory files are not rewritten while read.
    std::string file = ThreadProject().Register(audio.Files());
    for (int round = 0; round < 50; ++round)
    {
        EventProject project;
        ASSERT_EQ(audio.Events().load(file.c_str(), nullptr, &project), OK);
        Event event;
        ASSERT_EQ(audio.Events().getEvent("threads/g/short", EVENT_NONBLOCKING, &event), OK);
        if (round % 2)
            audio.Step(0.001);
        ASSERT_EQ(audio.Events().release(project), OK);
        uint32_t state = 0;
        EXPECT_EQ(audio.Events().getState(event, &state), ERR_INVALID_HANDLE);
    }
    audio.Events().waitForLoads();
    audio.Step(0.001);
    EXPECT_EQ(audio.Events().getReport().projects, 0);
}

TEST(EventThreadsTest, FreeingGroupDataWaitsForItsLoads)
{
    AudioTestSystem audio;
    EventProject project = audio.Load(ThreadProject());
    EventGroup group;
    ASSERT_EQ(audio.Events().getGroup(project, "threads/g", false, &group), OK);
    ASSERT_EQ(audio.Events().loadEventData(group, EVENT_RESOURCE_SAMPLES, EVENT_NONBLOCKING), OK);
    Event event;
    ASSERT_EQ(audio.Events().getEvent("threads/g/short", EVENT_NONBLOCKING, &event), OK);
    ASSERT_EQ(audio.Events().freeEventData(group, Event(), true), OK);
    uint32_t state = 0;
    EXPECT_EQ(audio.Events().getState(event, &state), ERR_INVALID_HANDLE) << "its instances went with the data";
    // Loaded again, blocking, the event is ready at once.
    ASSERT_EQ(audio.Events().loadEventData(group, EVENT_RESOURCE_SAMPLES, EVENT_DEFAULT), OK);
    ASSERT_EQ(audio.Events().getEvent("threads/g/short", EVENT_NONBLOCKING, &event), OK);
    EXPECT_EQ(audio.State(event), uint32_t(EVENT_STATE_READY));
}
