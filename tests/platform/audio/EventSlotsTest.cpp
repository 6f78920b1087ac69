// Instances of a template: how many, which one a new getEvent takes, and
// that every handle of an instance handed out again, stolen or released is
// refused, as are handles made up or of another kind or system.

#include <gtest/gtest.h>

#include "support/audio/AudioTestSystem.h"

#include <random>

using namespace audio;

namespace
{
    // "slots/g/oldest", "slots/g/quietest", "slots/g/none": two playbacks
    // each, stealing by their rule; a 1 s loop.
    SoundProjectBuilder SlotProject()
    {
        SoundProjectBuilder builder("slots");
        uint32_t loop = builder.Sample("loop", SOUND_FORMAT_PCM16, 1, 48000, 48000);
        // The steal rule is the one setting that differs between the three events, so a different
        // victim in the tests below comes from the rule alone.
        const std::pair<const char*, EVENT_STEAL_RULE> rules[] = {
            {"g/oldest", EVENT_STEAL_OLDEST}, {"g/quietest", EVENT_STEAL_QUIETEST}, {"g/none", EVENT_STEAL_NONE}};
        for (auto [path, rule] : rules)
        {
            uint32_t event = builder.Event(path, {loop});
            builder.Set(event, EVENTPROPERTY_MAX_PLAYBACKS, 2.0f);
            // Properties are stored as floats, so the enum value goes in converted, next to a
            // limit of 2 playbacks.
            builder.Set(event, EVENTPROPERTY_MAX_PLAYBACKS_BEHAVIOR, float(rule));
        }
        return builder;
    }

    // Asks for the state only to learn whether the handle is still accepted. The state itself is
    // dropped, and a stopped instance still counts as valid until its slot is handed out again.
    bool Valid(AudioTestSystem& audio, Event event)
    {
        uint32_t state = 0;
        return audio.Events().getState(event, &state) == OK;
    }
}

TEST(EventSlotsTest, StealRulesPickTheirVictim)
{
    AudioTestSystem audio;
    ASSERT_TRUE(audio.Load(SlotProject()));

    Event first = audio.Play("slots/g/oldest");
    Event second = audio.Play("slots/g/oldest");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    // Both playbacks are in use, so this third one can only start by taking the place of one of
    // them.
    Event third = audio.Play("slots/g/oldest");
    ASSERT_TRUE(third);
    EXPECT_FALSE(Valid(audio, first)) << "the oldest was taken";
    EXPECT_TRUE(Valid(audio, second));
    EVENT_INFO info;
    ASSERT_EQ(audio.Events().getInfo(third, nullptr, nullptr, &info), OK);
    // Three were played and one was taken, which leaves 2, the limit itself.
    EXPECT_EQ(info.instancesactive, 2);
    EXPECT_EQ(info.maxplaybacks, 2);

    Event loud = audio.Play("slots/g/quietest");
    Event quiet = audio.Play("slots/g/quietest");
    // The quiet one is also the younger. A rule that took the oldest would take the loud one
    // instead, so the two rules can't be confused here.
    audio.Events().setVolume(loud, 0.8f);
    audio.Events().setVolume(quiet, 0.2f);
    ASSERT_TRUE(audio.Play("slots/g/quietest"));
    EXPECT_TRUE(Valid(audio, loud));
    EXPECT_FALSE(Valid(audio, quiet)) << "the quietest was taken";

    Event a = audio.Play("slots/g/none");
    Event b = audio.Play("slots/g/none");
    Event refused;
    // getEvent is called directly because the exact error matters here, not just the lack of an
    // instance.
    EXPECT_EQ(audio.Events().getEvent("slots/g/none", EVENT_DEFAULT, &refused), ERR_EVENT_FAILED);
    EXPECT_TRUE(Valid(audio, a) && Valid(audio, b)) << "rule \"none\" takes nothing";
}

TEST(EventSlotsTest, FreeInstancesAreReusedLeastRecentlyFreedFirstAndForgetTheirSettings)
{
    AudioTestSystem audio;
    ASSERT_TRUE(audio.Load(SlotProject()));
    Event a = audio.Play("slots/g/none");
    Event b = audio.Play("slots/g/none");
    int owner = 0;
    audio.Events().setUserData(a, &owner);
    audio.Events().setVolume(a, 0.25f);
    // b is stopped before a although a was played first, so the order of freeing and the order of
    // playing predict different slots.
    audio.Events().stop(b, true);
    audio.Step(0.01);
    audio.Events().stop(a, true);

    Event reused;
    ASSERT_EQ(audio.Events().getEvent("slots/g/none", EVENT_DEFAULT, &reused), OK);
    EXPECT_FALSE(Valid(audio, b)) << "b was freed first and is handed out again";
    // Stopping alone does not end a handle: a was stopped too, but its slot has not been handed
    // out yet.
    EXPECT_TRUE(Valid(audio, a));
    EXPECT_EQ(HandleIndexOf(reused.value), HandleIndexOf(b.value)) << "same slot, new generation";

    Event next;
    ASSERT_EQ(audio.Events().getEvent("slots/g/none", EVENT_DEFAULT, &next), OK);
    EXPECT_FALSE(Valid(audio, a));
    // Both variables start with values other than the expected ones, so the checks below fail if a
    // getter returns OK without writing.
    void* data = &owner;
    float volume = 0.0f;
    ASSERT_EQ(audio.Events().getUserData(next, &data), OK);
    ASSERT_EQ(audio.Events().getVolume(next, &volume), OK);
    EXPECT_EQ(data, nullptr) << "user data does not pass to the next owner";
    EXPECT_EQ(volume, 1.0f);
    void* stale = nullptr;
    EXPECT_EQ(audio.Events().getUserData(a, &stale), ERR_INVALID_HANDLE);
}

TEST(EventSlotsTest, ReleasingAProjectOrTheSystemTurnsEveryHandleInvalid)
{
    AudioTestSystem audio;
    EventProject project = audio.Load(SlotProject());
    ASSERT_TRUE(project);
    Event event = audio.Play("slots/g/oldest");
    Event info;
    EventGroup group;
    ChannelGroup channels;
    Channel channel;
    Sound sound;
    // An info-only instance is taken as well, since its handle must go with the project just like
    // that of a playing one.
    ASSERT_EQ(audio.Events().getEvent("slots/g/oldest", EVENT_INFOONLY, &info), OK);
    ASSERT_EQ(audio.Events().getGroup(project, "slots/g", false, &group), OK);
    // Each handle is obtained from the one before it: event to channel group, to channel, to
    // sound. Releasing the project must therefore reach handles of the low-level system too.
    ASSERT_EQ(audio.Events().getChannelGroup(event, &channels), OK);
    ASSERT_EQ(audio.Low().getChannel(channels, 0, &channel), OK);
    ASSERT_EQ(audio.Low().getCurrentSound(channel, &sound), OK);

    ASSERT_EQ(audio.Events().release(project), OK);
    uint32_t state = 0;
    int count = 0;
    uint32_t length = 0;
    EXPECT_EQ(audio.Events().getState(event, &state), ERR_INVALID_HANDLE);
    EXPECT_EQ(audio.Events().getInfo(info, nullptr, nullptr, nullptr), ERR_INVALID_HANDLE);
    EXPECT_EQ(audio.Events().getNumProperties(group, &count), ERR_INVALID_HANDLE);
    EXPECT_EQ(audio.Low().getNumChannels(channels, &count), ERR_INVALID_HANDLE);
    EXPECT_EQ(audio.Low().getIndex(channel, &count), ERR_INVALID_HANDLE);
    EXPECT_EQ(audio.Low().getLength(sound, &length, TIMEUNIT_MS), ERR_INVALID_HANDLE);
    // A second release gets an error like any other call on the old handle.
    EXPECT_EQ(audio.Events().release(project), ERR_INVALID_HANDLE);

    // Loaded again, the project's slot comes back with a new generation.
    EventProject again = audio.Load(SlotProject());
    ASSERT_TRUE(again);
    EXPECT_NE(again, project);
    // The old handle stays refused even while a newly loaded project is live.
    EXPECT_EQ(audio.Events().getNumGroups(project, &count), ERR_INVALID_HANDLE);

    // Another system never takes this one's handles, even for the same slot.
    Event kept = audio.Play("slots/g/oldest");
    AudioTestSystem other;
    ASSERT_TRUE(other.Load(SlotProject()));
    // The other system gets a live instance of its own, so the refusals below don't come from it
    // having nothing to find.
    Event theirs = other.Play("slots/g/oldest");
    ASSERT_TRUE(theirs);
    EXPECT_EQ(other.Events().getState(kept, &state), ERR_INVALID_HANDLE);
    // A call that changes something is tried as well as one that only reads.
    EXPECT_EQ(other.Events().stop(kept, true), ERR_INVALID_HANDLE);
}

TEST(EventSlotsTest, MadeUpHandlesAndHandlesOfAnotherKindAreRefused)
{
    AudioTestSystem audio;
    EventProject project = audio.Load(SlotProject());
    Event event = audio.Play("slots/g/oldest");
    EventCategory master;
    ASSERT_EQ(audio.Events().getCategory("master", &master), OK);

    // Most of the first entries differ from a live handle in one respect, such as generation,
    // system or index, so each check has to work by itself. PackHandle here keeps kind, serial and
    // generation and changes only the index, to 4000.
    std::vector<uint64_t> values = {
        0,
        event.value + 1,                                         // wrong generation
        event.value ^ (uint64_t(1) << 50),                       // another system
        PackHandle(HandleKind::Event, HandleSerialOf(event.value), HandleGenerationOf(event.value), 4000),
        master.value,                                            // a category
        project.value,                                           // a project
        ~uint64_t(0),
    };
    // The fixed seed gives the same 200 values on each run, so a failure can be repeated from the
    // value printed in hex.
    std::mt19937_64 random(7);
    for (int i = 0; i < 200; ++i)
        values.push_back(random());
    for (uint64_t value : values)
    {
        // A handle can be built from any 64-bit value, so the compiler does not stop a category's
        // value from being passed as an event.
        Event made(value);
        uint32_t state = 0;
        EXPECT_EQ(audio.Events().getState(made, &state), ERR_INVALID_HANDLE) << std::hex << value;
        EXPECT_EQ(audio.Events().start(made), ERR_INVALID_HANDLE) << std::hex << value;
        EXPECT_EQ(audio.Events().setVolume(made, 0.5f), ERR_INVALID_HANDLE) << std::hex << value;
        float volume = 0.0f;
        // The master's value is a real category handle, so getVolume would rightly accept it. The
        // others, the project's included, must be refused as categories.
        if (value != master.value)
        {
            EXPECT_EQ(audio.Events().getVolume(EventCategory(value), &volume), ERR_INVALID_HANDLE)
                << std::hex << value;
        }
        EXPECT_EQ(audio.Low().setPosition(Channel(value), 0, TIMEUNIT_MS), ERR_INVALID_HANDLE) << std::hex << value;
    }
    uint32_t state = 0;
    // After start and setVolume on all 207 values, the instance they were derived from must still
    // be reachable.
    EXPECT_EQ(audio.Events().getState(event, &state), OK) << "the real one still answers";
}
