// What events, groups, categories, presets, channels and sounds answer:
// template against instance, the distance scale, the cone rule, user
// properties, parameters, the category tree and positions.

#include <gtest/gtest.h>

#include "support/audio/AudioTestSystem.h"

#include <cmath>

using namespace audio;

namespace
{
    // Loads one project with categories, a 3D event, user properties, a parameter and reverb
    // presets, then checks what the event system and the low-level channel calls answer about
    // them. PropertyProject fixes the numbers and the order of entries that the tests rely on, so
    // a change there moves expected values further down. Most volume checks go through Audibility,
    // which shows the combined effect of categories, distance, cone, parameter curves and pausing;
    // Listen sets the distance and direction. Channel checks go from the event to its channel
    // group and from there to channel 0.
    SoundProjectBuilder PropertyProject()
    {
        SoundProjectBuilder builder("props");
        // "combat" sits below "music", so an event in it is heard at 0.5 * 0.5 = 0.25. The order
        // of these calls is also the order in which the categories are listed.
        builder.Category("music", "master", 0.5f);
        builder.Category("combat", "music", 0.5f);
        builder.Category("gui");
        // 96000 frames at 48000 Hz last 2 s, so the sync points below fall at 500 ms and 1500 ms.
        uint32_t tone = builder.Sample("tone", SOUND_FORMAT_PCM16, 2, 48000, 96000);
        builder.Bank().AddSyncPoint(tone, "verse", 24000);
        builder.Bank().AddSyncPoint(tone, "chorus", 72000);

        uint32_t engine = builder.Event("world/engine", {tone}, "combat");
        builder.Set(engine, EVENTPROPERTY_MODE, float(MODE_3D));
        // From 0 to 100 with linear rolloff, the volume at distance d is 1 - d / 100, which keeps
        // the expected values easy to work out.
        builder.Set(engine, EVENTPROPERTY_3D_MINDISTANCE, 0.0f);
        builder.Set(engine, EVENTPROPERTY_3D_MAXDISTANCE, 100.0f);
        builder.Set(engine, EVENTPROPERTY_3D_ROLLOFF, float(ROLLOFF_LINEAR));
        builder.Set(engine, EVENTPROPERTY_PITCH, 0.5f);
        builder.Project().AddEventProperty(engine, "managed", USERPROPERTY_INT, "", 1.0f);
        builder.Project().AddEventProperty(engine, "#duck1", USERPROPERTY_STRING, "music, 6, 0.5, 1, 2", 0.0f);
        // The first curve drives volume, falling from 1 to 0 over the range, and the second drives
        // pitch, rising from 0 to 1 octave.
        builder.Project().AddParameter(engine, "rpm", 0.0f, 10.0f, 0.0f, {{0.0f, 1.0f}, {10.0f, 0.0f}},
                                       {{0.0f, 0.0f}, {10.0f, 1.0f}});

        uint32_t rules = builder.Group("category_ducking");
        // "b" is added before "a" on purpose: the lookup by index can then tell file order from
        // name order. The int "n" comes last, to test reading an entry as the wrong type.
        builder.Project().AddGroupProperty(rules, "b", USERPROPERTY_STRING, "weapon, music, -6, 0.5, 1, 2", 0.0f);
        builder.Project().AddGroupProperty(rules, "a", USERPROPERTY_STRING, "movie, music, -12, 0.1, 0, 1", 0.0f);
        builder.Project().AddGroupProperty(rules, "n", USERPROPERTY_INT, "", 3.0f);
        builder.Event("category_ducking/gamepaused", {tone}, "gui");

        // Each preset starts as a copy of the off preset and changes one field. "hall" gets index
        // 0 and "cave" index 1.
        REVERB_PROPERTIES hall = REVERB_PRESET_OFF;
        hall.Room = -1000;
        builder.Preset("hall", hall);
        REVERB_PROPERTIES cave = REVERB_PRESET_OFF;
        cave.DecayTime = 3.0f;
        builder.Preset("cave", cave);
        return builder;
    }

    // Reads the value that getInfo works out when asked, so a changed volume, parameter or
    // listener shows at once, without a Step in between.
    float Audibility(AudioTestSystem& audio, Event event)
    {
        EVENT_INFO info;
        audio.Events().getInfo(event, nullptr, nullptr, &info);
        return info.audibility;
    }

    // Moves listener 0 and passes null for its other attributes. The events stay at the origin, so
    // the coordinates given here are also the offset from the sound.
    void Listen(AudioTestSystem& audio, float x, float y, float z)
    {
        VECTOR position{x, y, z};
        audio.Events().set3DListenerAttributes(0, &position, nullptr, nullptr, nullptr);
    }
}

TEST(EventPropertiesTest, TemplateAndInstanceValuesAndTheDistanceScale)
{
    AudioTestSystem audio;
    ASSERT_TRUE(audio.Load(PropertyProject()));
    Event event = audio.Play("props/world/engine");
    ASSERT_TRUE(event);
    int mode = 0;
    float distance = 0.0f;
    // The last argument chooses the side: false reads the template shared by the event's
    // instances, true reads this instance's own value.
    ASSERT_EQ(audio.Events().getPropertyByIndex(event, EVENTPROPERTY_MODE, &mode, false), OK);
    EXPECT_EQ(mode & MODE_3D, MODE_3D);
    ASSERT_EQ(audio.Events().getPropertyByIndex(event, EVENTPROPERTY_3D_MAXDISTANCE, &distance, false), OK);
    EXPECT_EQ(distance, 100.0f);
    ASSERT_EQ(audio.Events().getPropertyByIndex(event, EVENTPROPERTY_3D_MAXDISTANCE, &distance, true), OK);
    EXPECT_EQ(distance, 1.0f) << "an instance's distance is a scale, 1 until written";

    // Written as r / template max, the instance is heard to distance r.
    ASSERT_EQ(audio.Events().setPropertyByIndex(event, EVENTPROPERTY_3D_MAXDISTANCE, 40.0f / 100.0f, true), OK);
    ASSERT_EQ(audio.Events().getPropertyByIndex(event, EVENTPROPERTY_3D_MAXDISTANCE, &distance, false), OK);
    EXPECT_EQ(distance, 100.0f) << "the template keeps its value";
    // The scale 0.4 turns the template's 100 into 40, so distance 20 gives 1 - 20 / 40 = 0.5. With
    // the unscaled 100 it would give 0.8.
    Listen(audio, 20.0f, 0.0f, 0.0f);
    EXPECT_NEAR(Audibility(audio, event), 0.25f * 0.5f, 1e-5f) << "halfway on a linear rolloff, categories 0.25";
    Listen(audio, 0.0f, 40.0f, 0.0f);
    EXPECT_EQ(Audibility(audio, event), 0.0f) << "silent at the maximum distance";

    struct Refused
    {
        int property;
        float value;
        bool thisInstance;
        const char* why;
    };
    // Each row is one write that must be refused. The first differs from an accepted write only in
    // its flag: the same 0.5 would be a valid scale on the instance.
    const Refused refused[] = {
        {EVENTPROPERTY_3D_MAXDISTANCE, 0.5f, false, "templates are not written"},
        {EVENTPROPERTY_MAX_PLAYBACKS, 2.0f, true, "an instance may not change it"},
        {EVENTPROPERTY_3D_CONEOUTSIDEVOLUME, 1.5f, true, "outside its range"},
        {EVENTPROPERTY_3D_MAXDISTANCE, -1.0f, true, "a scale must be positive"},
        {99, 1.0f, true, "an unknown property"},
        {EVENTPROPERTY_FADEIN, 10.0f, true, "an int property written as a float"},
    };
    for (const Refused& row : refused)
        EXPECT_EQ(audio.Events().setPropertyByIndex(event, row.property, row.value, row.thisInstance),
                  ERR_INVALID_PARAM)
            << row.why;
    // Reading follows the same type rule as writing: MODE is an int, so a float pointer is refused
    // rather than converted.
    float wrongType = 0.0f;
    EXPECT_EQ(audio.Events().getPropertyByIndex(event, EVENTPROPERTY_MODE, &wrongType, false), ERR_INVALID_PARAM);
}

TEST(EventPropertiesTest, ConeOutsideBelowInsideIsRefusedSoTheCallerRetries)
{
    AudioTestSystem audio;
    ASSERT_TRUE(audio.Load(PropertyProject()));
    Event event = audio.Play("props/world/engine");
    // Both angles start at 360: narrowing the outside first is refused,
    // the inside first and the outside again is taken.
    EXPECT_EQ(audio.Events().setPropertyByIndex(event, EVENTPROPERTY_3D_CONEOUTSIDEANGLE, 90.0f, true),
              ERR_INVALID_PARAM);
    // The rule is that the inside angle may not exceed the outside one. 30 against 360 passes,
    // then 90 against 30 passes, and 120 against 90 fails.
    EXPECT_EQ(audio.Events().setPropertyByIndex(event, EVENTPROPERTY_3D_CONEINSIDEANGLE, 30.0f, true), OK);
    EXPECT_EQ(audio.Events().setPropertyByIndex(event, EVENTPROPERTY_3D_CONEOUTSIDEANGLE, 90.0f, true), OK);
    EXPECT_EQ(audio.Events().setPropertyByIndex(event, EVENTPROPERTY_3D_CONEINSIDEANGLE, 120.0f, true),
              ERR_INVALID_PARAM);
    EXPECT_EQ(audio.Events().setPropertyByIndex(event, EVENTPROPERTY_3D_CONEOUTSIDEVOLUME, 0.5f, true), OK);

    // Facing the listener: full; facing away: the outside volume.
    VECTOR ahead{0.0f, 0.0f, 1.0f};
    audio.Events().set3DAttributes(event, nullptr, nullptr, &ahead);
    // A scale of 10 stretches the maximum distance to 1000. The listener 10 away then loses only 1
    // percent, instead of being close to the edge.
    audio.Events().setPropertyByIndex(event, EVENTPROPERTY_3D_MAXDISTANCE, 1000.0f / 100.0f, true);
    Listen(audio, 0.0f, 0.0f, 10.0f);
    float facing = Audibility(audio, event);
    // The same distance as before but 180 degrees off the event's axis, well outside the 90 degree
    // cone. Distance cancels out, and only the outside volume 0.5 separates the two readings.
    Listen(audio, 0.0f, 0.0f, -10.0f);
    EXPECT_NEAR(Audibility(audio, event), facing * 0.5f, 1e-5f);
}

TEST(EventPropertiesTest, UserPropertiesByNameAndGroupPropertiesInFileOrder)
{
    AudioTestSystem audio;
    EventProject project = audio.Load(PropertyProject());
    Event info;
    ASSERT_EQ(audio.Events().getEvent("props/world/engine", EVENT_INFOONLY, &info), OK);
    int managed = 0;
    std::string rule;
    ASSERT_EQ(audio.Events().getProperty(info, "managed", &managed), OK);
    EXPECT_EQ(managed, 1);
    ASSERT_EQ(audio.Events().getProperty(info, "#duck1", &rule), OK);
    EXPECT_EQ(rule, "music, 6, 0.5, 1, 2");
    // A missing name and a wrong type give different errors, so a caller trying "#duck1", "#duck2"
    // and so on can tell the end of the list from a badly typed entry.
    EXPECT_EQ(audio.Events().getProperty(info, "#duck2", &rule), ERR_NOT_FOUND);
    EXPECT_EQ(audio.Events().getProperty(info, "managed", &rule), ERR_INVALID_PARAM);

    EventGroup group;
    ASSERT_EQ(audio.Events().getGroup(project, "props/category_ducking", false, &group), OK);
    EXPECT_EQ(audio.Events().getGroup(project, "category_ducking", false, &group), ERR_NOT_FOUND)
        << "groups are found by their full path";
    // The failed lookup above was given the same handle variable, so the group is fetched again
    // before it is used.
    ASSERT_EQ(audio.Events().getGroup(project, "props/category_ducking", false, &group), OK);
    int count = 0;
    ASSERT_EQ(audio.Events().getNumProperties(group, &count), OK);
    ASSERT_EQ(count, 3);
    std::string first;
    std::string second;
    ASSERT_EQ(audio.Events().getPropertyByIndex(group, 0, &first), OK);
    ASSERT_EQ(audio.Events().getPropertyByIndex(group, 1, &second), OK);
    EXPECT_EQ(first, "weapon, music, -6, 0.5, 1, 2") << "file order, not name order";
    EXPECT_EQ(second, "movie, music, -12, 0.1, 0, 1");
    EXPECT_EQ(audio.Events().getPropertyByIndex(group, 2, &first), ERR_INVALID_PARAM) << "an int";
    int number = 0;
    EXPECT_EQ(audio.Events().getPropertyByIndex(group, 2, &number), OK);
    EXPECT_EQ(number, 3);
    // The valid indices are 0 to 2. One past the end gives the same error as a wrong type, so a
    // loop over the properties should use the count.
    EXPECT_EQ(audio.Events().getPropertyByIndex(group, 3, &number), ERR_INVALID_PARAM);

    std::string name;
    EventGroup parent;
    ASSERT_EQ(audio.Events().getParentGroup(info, &parent), OK);
    ASSERT_EQ(audio.Events().getInfo(parent, nullptr, &name), OK);
    EXPECT_EQ(name, "world");
    // The call succeeds and hands back an empty handle, so code walking up the groups must test
    // the handle, not the result, to know when to stop.
    ASSERT_EQ(audio.Events().getParentGroup(parent, &parent), OK);
    EXPECT_FALSE(parent) << "a top group has none above";
}

TEST(EventPropertiesTest, ParametersDriveVolumeAndPitchCurves)
{
    AudioTestSystem audio;
    ASSERT_TRUE(audio.Load(PropertyProject()));
    Event event = audio.Play("props/world/engine");
    EventParameter rpm;
    ASSERT_EQ(audio.Events().getParameter(event, "rpm", &rpm), OK);
    EXPECT_EQ(audio.Events().getParameter(event, "speed", &rpm), ERR_NOT_FOUND);
    ASSERT_EQ(audio.Events().getParameter(event, "rpm", &rpm), OK);
    float full = Audibility(audio, event);
    // Halfway along the volume curve from 1 at 0 to 0 at 10, so 5 gives 0.5 of the starting
    // audibility.
    ASSERT_EQ(audio.Events().setValue(rpm, 5.0f), OK);
    EXPECT_NEAR(Audibility(audio, event), full * 0.5f, 1e-6f);
    // A value out of range is accepted and clamped, not refused. At 10 the volume curve is at 0,
    // but the channel keeps running, which the pitch check below depends on.
    ASSERT_EQ(audio.Events().setValue(rpm, 50.0f), OK);
    float value = 0.0f;
    ASSERT_EQ(audio.Events().getValue(rpm, &value), OK);
    EXPECT_EQ(value, 10.0f) << "clamped to the range";

    // Pitch: template 0.5 + parameter curve 1.0 = 1.5 octaves.
    ChannelGroup group;
    Channel channel;
    audio.Events().getChannelGroup(event, &group);
    audio.Low().getChannel(group, 0, &channel);
    audio.Step(0.1);
    uint32_t position = 0;
    ASSERT_EQ(audio.Low().getPosition(channel, &position, TIMEUNIT_MS), OK);
    // 0.1 s at 2 to the power 1.5, about 2.828 times normal speed, is 282.8 ms, cut to 282 by the
    // cast.
    EXPECT_EQ(position, uint32_t(100.0 * std::exp2(1.5)));

    // A parameter handle dies with its instance.
    audio.Events().stop(event, true);
    Event other;
    // A stopped event can be started again, so the test asks for the event anew before it tries
    // the old parameter handle.
    audio.Events().getEvent("props/world/engine", EVENT_DEFAULT, &other);
    EXPECT_EQ(audio.Events().setValue(rpm, 1.0f), ERR_INVALID_HANDLE);
}

TEST(EventPropertiesTest, CategoriesMultiplyDownAndPauseCascades)
{
    AudioTestSystem audio;
    ASSERT_TRUE(audio.Load(PropertyProject()));
    Event event = audio.Play("props/world/engine");
    EventCategory master;
    EventCategory music;
    EventCategory combat;
    ASSERT_EQ(audio.Events().getCategory("master", &master), OK);
    ASSERT_EQ(audio.Events().getCategory("music", &music), OK);
    ASSERT_EQ(audio.Events().getCategory("combat", &combat), OK);
    EventCategory ofEvent;
    // The event answers with the category it was put in directly, not with a parent, and handles
    // to the same category compare equal.
    ASSERT_EQ(audio.Events().getCategory(event, &ofEvent), OK);
    EXPECT_EQ(ofEvent, combat);
    EXPECT_NEAR(Audibility(audio, event), 0.25f, 1e-6f);
    // Master is above both other categories, so halving it halves the product: 0.25 becomes 0.125.
    audio.Events().setVolume(master, 0.5f);
    EXPECT_NEAR(Audibility(audio, event), 0.125f, 1e-6f);

    // Listing: the children of "master" only.
    int count = 0;
    ASSERT_EQ(audio.Events().getNumCategories(&count), OK);
    ASSERT_EQ(count, 2);
    std::string names;
    for (int i = 0; i < count; ++i)
    {
        EventCategory category;
        std::string name;
        ASSERT_EQ(audio.Events().getCategoryByIndex(i, &category), OK);
        audio.Events().getInfo(category, nullptr, &name);
        names += name + " ";
    }
    EXPECT_EQ(names, "music gui ");
    EventCategory none;
    EXPECT_EQ(audio.Events().getCategoryByIndex(2, &none), ERR_INVALID_PARAM);

    ChannelGroup group;
    Channel channel;
    audio.Events().getChannelGroup(event, &group);
    audio.Low().getChannel(group, 0, &channel);
    uint32_t before = 0;
    uint32_t after = 0;
    audio.Low().getPosition(channel, &before, TIMEUNIT_PCM);
    // The event is in "combat", one level below "music", so this tests that a pause reaches down
    // the tree and not just the category's own events.
    ASSERT_EQ(audio.Events().setPaused(music, true), OK);
    audio.Step(0.5);
    audio.Low().getPosition(channel, &after, TIMEUNIT_PCM);
    EXPECT_EQ(after, before) << "pausing a parent holds the events below it";
    EXPECT_EQ(Audibility(audio, event), 0.0f);
    // Starts as true so that the check below fails if the call leaves it unwritten.
    bool paused = true;
    ASSERT_EQ(audio.Events().getPaused(event, &paused), OK);
    EXPECT_FALSE(paused) << "the event's own flag is untouched";
    audio.Events().setPaused(music, false);
    audio.Step(0.5);
    audio.Low().getPosition(channel, &after, TIMEUNIT_PCM);
    EXPECT_GT(after, before);
}

TEST(EventPropertiesTest, PresetsByNameAndByIndexUntilThereAreNoMore)
{
    AudioTestSystem audio;
    ASSERT_TRUE(audio.Load(PropertyProject()));
    REVERB_PROPERTIES preset;
    int index = -1;
    ASSERT_EQ(audio.Events().getReverbPreset("cave", &preset, &index), OK);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(preset.DecayTime, 3.0f);
    EXPECT_EQ(audio.Events().getReverbPreset("attic", &preset, &index), ERR_NOT_FOUND);
    std::vector<std::string> names;
    std::string name;
    // The first result other than OK ends the list, so presets can be walked without asking for
    // their number.
    for (int i = 0; audio.Events().getReverbPresetByIndex(i, &preset, &name) == OK; ++i)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"hall", "cave"}));

    REVERB_PROPERTIES current;
    // Loading a project with presets applies none of them; they are only there to be looked up.
    ASSERT_EQ(audio.Events().getReverbProperties(&current), OK);
    EXPECT_EQ(current.Room, REVERB_PRESET_OFF.Room) << "off until set";
}

TEST(EventPropertiesTest, ChannelPositionsAndSyncPoints)
{
    AudioTestSystem audio;
    ASSERT_TRUE(audio.Load(PropertyProject()));
    Event event = audio.Play("props/category_ducking/gamepaused");
    ChannelGroup group;
    Channel channel;
    ASSERT_EQ(audio.Events().getChannelGroup(event, &group), OK);
    int count = -1;
    ASSERT_EQ(audio.Low().getNumChannels(group, &count), OK);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(audio.Low().getNumGroups(group, &count), OK);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(audio.Low().getChannel(group, 0, &channel), OK);
    // This event has no pitch change, so position and clock move alike: 1250 ms + 250 ms = 1500
    // ms.
    ASSERT_EQ(audio.Low().setPosition(channel, 1250, TIMEUNIT_MS), OK);
    audio.Step(0.25);
    uint32_t position = 0;
    ASSERT_EQ(audio.Low().getPosition(channel, &position, TIMEUNIT_MS), OK);
    EXPECT_EQ(position, 1500u);
    // Positions must lie below the length: the sound is 2000 ms long, so 2000 itself is already
    // refused.
    EXPECT_EQ(audio.Low().setPosition(channel, 2000, TIMEUNIT_MS), ERR_INVALID_PARAM) << "at the end";

    Sound sound;
    ASSERT_EQ(audio.Low().getCurrentSound(channel, &sound), OK);
    uint32_t length = 0;
    ASSERT_EQ(audio.Low().getLength(sound, &length, TIMEUNIT_MS), OK);
    EXPECT_EQ(length, 2000u);
    SyncPoint point;
    std::string name;
    uint32_t offset = 0;
    // Sync points count from 0 in the order they were added, so 1 is "chorus": frame 72000 at
    // 48000 Hz is 1500 ms.
    ASSERT_EQ(audio.Low().getSyncPoint(sound, 1, &point), OK);
    ASSERT_EQ(audio.Low().getSyncPointInfo(sound, point, &name, &offset, TIMEUNIT_MS), OK);
    EXPECT_EQ(name, "chorus");
    EXPECT_EQ(offset, 1500u);
    EXPECT_EQ(audio.Low().getSyncPoint(sound, 2, &point), ERR_INVALID_PARAM);

    float levels[8] = {1.0f, 0.0f, 0.5f, 0.0f, 0.25f};
    // Writes five levels, while the read below asks for eight. Index 2 comes back as written, and
    // index 5, beyond the written ones, is 0.
    ASSERT_EQ(audio.Low().setSpeakerLevels(channel, SPEAKER_FRONT_LEFT, levels, 5), OK);
    float back[8] = {};
    ASSERT_EQ(audio.Low().getSpeakerLevels(channel, SPEAKER_FRONT_LEFT, back, 8), OK);
    EXPECT_EQ(back[2], 0.5f);
    EXPECT_EQ(back[5], 0.0f);

    audio.Events().stop(event, true);
    EXPECT_EQ(audio.Low().getPosition(channel, &position, TIMEUNIT_MS), ERR_INVALID_HANDLE)
        << "a channel ends with its event";
    // The channel's handle is dead, but the group's still answers after the stop and reports that
    // it is empty.
    ASSERT_EQ(audio.Low().getNumChannels(group, &count), OK);
    EXPECT_EQ(count, 0);
}
