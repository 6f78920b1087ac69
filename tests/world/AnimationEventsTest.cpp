// Animation events: parsing the tables, the cursors' firing rules, cursors
// of different durations on one container, the events map and processing
// the fired queue.
#include "WorldTestFixture.h"

#include "support/RecordingMessageSink.h"
#include "support/ScriptRecorder.h"
#include "world/AnimationEvents.h"
#include "world/AnimationEventsCursor.h"

#include <gmock/gmock.h>

#include <cmath>
#include <memory>
#include <fstream>

using ::testing::ElementsAre;

namespace
{
class CRecordingNode : public IAnimationEventNode
{
public:
    std::vector<std::string> calls;
    void SetIKDisabled(bool disabled) override { calls.push_back(disabled ? "ik on" : "ik off"); }
    void SetLookAtControl(bool enabled) override { calls.push_back(enabled ? "look on" : "look off"); }
};

class AnimationEventsTest : public WorldTest
{
protected:
    CAnimationEvents& Events() { return world->GetAnimationEvents(); }
    CScriptObject Eval(const std::string& expression)
    {
        recorder.Run("::__value <- (" + expression + ");");
        return CScriptObject::GetRootTable().GetValue("__value");
    }
    // A container parsed from a Squirrel array of event tables.
    CAnimationEventsContainer* Parse(const std::string& events, bool shared = false)
    {
        auto* container = new CAnimationEventsContainer(shared);
        container->Parse(Eval(events));
        return container;
    }
    // The fired queue as the "id" of each event's table ("sound" for sounds),
    // emptied.
    std::vector<std::string> TakeFired()
    {
        std::vector<std::string> fired;
        for (const SFiredAnimationEvent& entry : Events().GetFired())
            fired.push_back(entry.event.sound ? "sound" : std::to_string(entry.event.table.GetInt("id")));
        Events().ProcessEvents(*world);
        return fired;
    }

    CScriptRecorder recorder;
    CRecordingMessageSink sink;
};

// Five events at normalised 0, 0.25, 0.5 (forced), 0.75 (a sound) and one
// that fires only when forced; with duration 2 they lie at 0, 0.5, 1, 1.5
// and 2.
const char* const kFiveEvents = R"([
    { time = 0.0, id = 0 },
    { time = 0.25, id = 1 },
    { time = 0.5, id = 2, ForceOnDeactivation = true },
    { time = 0.75, type = "PlaySound", Data = { Sound = "steps" } },
    { time = 0.1, id = 4, SkipIfNotForced = true, ForceOnDeactivation = true }
])";
} // namespace

TEST_F(AnimationEventsTest, CursorsFireByTheirRulesAtEveryBoundary)
{
    struct SStep
    {
        char operation;  // 'a' Advance, 's' Seek, 'f' Flush
        float time;
        std::vector<std::string> fired;
    };
    struct SCase
    {
        const char* what;
        std::vector<SStep> steps;
        uint32_t mask = 0;
    };
    const SCase cases[] = {
        {"advance includes its end", {{'a', 0.5f, {"0", "1"}}, {'a', 1.2f, {"2"}}}},
        {"a wrap fires the rest first", {{'a', 1.6f, {"0", "1", "2", "sound"}}, {'a', 0.2f, {"0"}}}},
        {"the first seek only positions", {{'s', 0.5f, {}}, {'a', 1.0f, {"1", "2"}}}},
        {"seeking on fires the forced events passed", {{'s', 0.0f, {}}, {'s', 1.6f, {"2"}}, {'s', 1.6f, {}}}},
        {"an event at the seek time is not passed", {{'s', 0.0f, {}}, {'s', 1.0f, {}}, {'a', 1.0f, {"2"}}}},
        {"seeking back fires the forced rest", {{'s', 0.0f, {}}, {'s', 0.4f, {}}, {'s', 0.2f, {"2"}}, {'a', 0.6f, {"1"}}}},
        {"flush fires forced ones, forced-only too", {{'s', 0.6f, {}}, {'f', 0.0f, {"2", "4"}}}},
        {"fast-forward silences sounds", {{'a', 1.6f, {"0", "1", "2"}}}, SkipBit(EAnimationEventSkipFlag::FAST_FORWARD)},
    };
    for (const SCase& c : cases)
    {
        Events().RemoveSkipFlags(~0u);
        Events().AddSkipFlags(c.mask);
        CAnimationEventsCursor cursor(Events(), 5, 0, nullptr, 2.0f);
        cursor.Bind(Parse(kFiveEvents));
        int step = 0;
        for (const SStep& s : c.steps)
        {
            if (s.operation == 'a')
                cursor.Advance(s.time);
            else if (s.operation == 's')
                cursor.Seek(s.time);
            else
                cursor.Flush();
            EXPECT_EQ(TakeFired(), s.fired) << c.what << ", step " << step++;
        }
    }
    Events().RemoveSkipFlags(~0u);
}

TEST_F(AnimationEventsTest, EventTablesParseByTheirRules)
{
    CAnimationEventsContainer* container = Parse(R"([
        { time = 1.5, id = 0 },
        { time = -2, id = 1 },
        { id = 2, type = "IK_Control", Data = { Enable = true } },
        { time = 0.5, type = "Look_Control" },
        { time = 0.5, type = "Dance", id = 4 },
        { time = 0.5, type = "PlaySound", Data = { Volume = 2.0 } },
        "not a table",
        { time = 0.25, type = "PlaySound", Data = { Sound = "npc/voice/hello", Volume = 0.5, Range = 20,
                                                     BindToActor = false, Attachment = "head" } },
        { time = 0.25, type = "PlaySound", Data = { Sound = "/voice/start" } },
        { time = 0.25, type = "PlaySound", Data = { Sound = "npc/voice/x", Layer = 9 } },
        { time = 0.25, type = "StopSounds" },
        { time = 0.25, type = "StopSounds", Data = { Layer = -7 } },
        { time = "late", SkipOnFastForward = 1, id = 12 }
    ])");
    std::unique_ptr<CAnimationEventsContainer> owned(container);
    container->ScaleTimes(2.0f);
    // The sound without a name and the element that is no table are gone.
    const auto& events = container->GetEvents();
    ASSERT_EQ(events.Count(), 11u);
    EXPECT_EQ(std::count_if(sink.lines.begin(), sink.lines.end(),
                            [](const std::string& l) { return l.find("element 6") != std::string::npos; }),
              1);
    // Sorted by time; "time" clamped into [0, 0.9999]; wrong kinds read 0.
    auto find = [&](int id) -> const SAnimationEvent& {
        for (const SAnimationEvent& e : events)
            if (!e.sound && e.table.GetInt("id") == id && e.table.Exists("id"))
                return e;
        return events[0];
    };
    EXPECT_FLOAT_EQ(find(0).time, 0.9999f * 2.0f);
    EXPECT_FLOAT_EQ(find(1).time, 0.0f);
    EXPECT_EQ(find(2).kind, AEK_IK_CONTROL);
    EXPECT_EQ(find(4).kind, AEK_SCRIPT);
    EXPECT_FLOAT_EQ(find(12).time, 0.0f);
    // A non-bool flag reads as false.
    EXPECT_EQ(find(12).skipFlags, 0u);
    std::vector<const SAnimationEventSound*> sounds;
    for (const SAnimationEvent& e : events)
        if (e.sound)
        {
            sounds.push_back(e.sound.get());
            EXPECT_EQ(e.kind, AEK_SOUND);
            EXPECT_EQ(e.skipFlags & 1u, 1u);
        }
    ASSERT_EQ(sounds.size(), 5u);
    // Order of equal times is not fixed: find them by their contents.
    auto sound = [&](const char* name, uint32_t stop, int32_t layer) {
        return std::any_of(sounds.begin(), sounds.end(), [&](const SAnimationEventSound* s) {
            return std::string(s->sound.GetText()) == name && s->stop == stop && s->layer == layer;
        });
    };
    EXPECT_TRUE(sound("npc/voice/hello", 0, 0));
    EXPECT_TRUE(sound("/voice/start", 0, -1));
    EXPECT_TRUE(sound("npc/voice/x", 0, 4));
    EXPECT_TRUE(sound("", 1, -1));
    for (const SAnimationEventSound* s : sounds)
        if (std::string(s->sound.GetText()) == "npc/voice/hello")
        {
            EXPECT_FLOAT_EQ(s->volume, 0.5f);
            EXPECT_FLOAT_EQ(s->range, 20.0f);
            EXPECT_FALSE(s->bindToActor);
            EXPECT_STREQ(s->attachment.GetText(), "head");
        }
}

TEST_F(AnimationEventsTest, CursorsOfDifferentDurationsShareOneContainer)
{
    const CScriptObject table = Eval(std::string("{ Events = ") + kFiveEvents + " }");
    CAnimationEventsCursor shortCursor(Events(), 1, 0, nullptr, 2.0f);
    CAnimationEventsCursor longCursor(Events(), 2, 0, nullptr, 4.0f);
    const String path("anims\\walk");
    shortCursor.SetupEvents(path, table);
    longCursor.SetupEvents(path, table);
    ASSERT_EQ(shortCursor.GetContainer(), longCursor.GetContainer());
    EXPECT_TRUE(shortCursor.GetContainer()->IsShared());
    // The shared times follow the last duration ...
    EXPECT_FLOAT_EQ(shortCursor.GetContainer()->GetEvents()[1].time, 1.0f);
    // ... but each cursor fires by its own: 1 s is half of one, a quarter of
    // the other.
    shortCursor.Advance(1.0f);
    EXPECT_THAT(TakeFired(), ElementsAre("0", "1", "2"));
    longCursor.Advance(1.0f);
    EXPECT_THAT(TakeFired(), ElementsAre("0", "1"));

    // Set up again with the same duration: times unchanged.
    longCursor.SetupEvents(path, table);
    EXPECT_FLOAT_EQ(longCursor.GetContainer()->GetEvents()[1].time, 1.0f);
    EXPECT_FALSE(longCursor.IsStarted());
    // A table without events leaves a fresh cursor as it was.
    CAnimationEventsCursor other(Events(), 3, 0, nullptr, 1.0f);
    other.SetupEvents(String("anims\\none"), Eval("{ Events = [] }"));
    EXPECT_EQ(other.GetContainer(), &Events().GetEmptyContainer());
}

// A skeleton may outlive the events map (its mesh is deleted after the map
// is cleared at exit): clearing the map must leave no cursor bound to a
// container it deletes, whether mapped or retired, while a cursor's own
// container stays its own.
TEST_F(AnimationEventsTest, ClearingTheMapUnbindsTheCursorsOfItsContainers)
{
    const CScriptObject table = Eval(std::string("{ Events = ") + kFiveEvents + " }");
    auto mapped = std::make_unique<CAnimationEventsCursor>(Events(), 1, 0, nullptr, 2.0f);
    auto retired = std::make_unique<CAnimationEventsCursor>(Events(), 2, 0, nullptr, 2.0f);
    auto own = std::make_unique<CAnimationEventsCursor>(Events(), 3, 0, nullptr, 2.0f);
    auto empty = std::make_unique<CAnimationEventsCursor>(Events(), 4, 0, nullptr, 2.0f);
    EXPECT_EQ(Events().GetCursorCount(), 4u);
    mapped->SetupEvents(String("anims\\walk"), table);
    retired->SetupEvents(String("anims\\run"), table);
    // A script maps the path again: the first container is retired.
    Events().AddAnimationEvents(String("anims\\run"), Parse(kFiveEvents, true));
    ASSERT_NE(retired->GetContainer(), Events().FindAnimationEvents(String("anims\\run")));
    CAnimationEventsContainer* ownContainer = Parse(kFiveEvents);
    own->Bind(ownContainer);
    mapped->Advance(0.1f);

    Events().ClearAnimationEventsMap();
    EXPECT_EQ(mapped->GetContainer(), &Events().GetEmptyContainer());
    EXPECT_FALSE(mapped->IsStarted());
    EXPECT_EQ(retired->GetContainer(), &Events().GetEmptyContainer());
    EXPECT_EQ(empty->GetContainer(), &Events().GetEmptyContainer());
    ASSERT_EQ(own->GetContainer(), ownContainer);
    TakeFired();
    // The unbound cursors play on without events; the own one still fires.
    mapped->Advance(1.9f);
    retired->Advance(1.9f);
    EXPECT_THAT(TakeFired(), ElementsAre());
    own->Advance(0.0f);
    EXPECT_THAT(TakeFired(), ElementsAre("0"));

    // Cursors leave the list in any order.
    retired.reset();
    EXPECT_EQ(Events().GetCursorCount(), 3u);
    mapped.reset();
    empty.reset();
    own.reset();
    EXPECT_EQ(Events().GetCursorCount(), 0u);
}

TEST_F(AnimationEventsTest, TheMapLoadsEachPathsFileOnce)
{
    std::ofstream(recorder.GetFolder() / "walk.nut")
        << "return { Events = [ { time = 0.5, id = 7 }, { time = 0.2, id = 6 } ] };";
    // Paths are the host file system's, below its folder.
    const String walk("walk");
    CAnimationEventsContainer* container = Events().LoadAnimationEvents(walk, 4.0f);
    ASSERT_NE(container, nullptr);
    EXPECT_TRUE(container->IsShared());
    EXPECT_FLOAT_EQ(container->GetEvents()[0].time, 0.8f);
    EXPECT_EQ(Events().LoadAnimationEvents(walk, 4.0f), container);

    const String missing("missing");
    EXPECT_EQ(Events().LoadAnimationEvents(missing, 1.0f), nullptr);
    EXPECT_EQ(Events().GetMappedPathCount(), 2u);
    // The file changes: a reload re-parses into the same container.
    std::ofstream(recorder.GetFolder() / "walk.nut") << "return { Events = [ { time = 0.25, id = 9 } ] };";
    Events().ReloadAnimationEvents(walk);
    ASSERT_EQ(container->GetEvents().Count(), 1u);
    EXPECT_FLOAT_EQ(container->GetEvents()[0].time, 1.0f);
    Events().ClearAnimationEventsMap();
    EXPECT_EQ(Events().GetMappedPathCount(), 0u);
}

TEST_F(AnimationEventsTest, ProcessingReachesTheReceiversThatExist)
{
    recorder.Record("HandleAnimationEvent");
    recorder.Run(R"(
        ::agent5 <- { function HandleAnimationEvent(t) { return ::HandleAnimationEvent(t.id); } };
        function GetById(id) { return id == 5 ? ::agent5 : null; }
    )");
    CRecordingVoice agentVoice, proxyVoice;
    CFakeAgent agent(5, false, Vec3(1, 2, 3));
    agent.voice = &agentVoice;
    world->AddAgent(&agent);
    CTestEntity* proxy = NewEntity(true, TYPE_PROXY);
    proxy->SetLocalPosition(Vec3(7, 8, 9));
    Transforms().UpdateIfDirty(proxy->GetTransformNode());
    fixture.kinds.proxyVoices[proxy] = &proxyVoice;
    CTestEntity* plain = NewEntity(true);
    CRecordingNode node;

    CAnimationEventsCursor agentCursor(Events(), 5, 0, &node, 1.0f);
    agentCursor.Bind(Parse(R"([
        { time = 0.1, id = 1 },
        { time = 0.2, type = "PlaySound", Data = { Sound = "a" } },
        { time = 0.3, type = "StopSounds", Data = { Layer = 2 } },
        { time = 0.4, type = "IK_Control", Data = { Enable = true } },
        { time = 0.5, type = "Look_Control", Data = { Enable = false } }
    ])"));
    const char* const kSound = R"([ { time = 0.1, type = "PlaySound", Data = { Sound = "b" } }, { time = 0.2, id = 2 },
                                    { time = 0.3, type = "IK_Control", Data = { Enable = true } } ])";
    // No agent 9, so sounds go to the entity: a proxy plays, a plain one not;
    // no script object and no node either.
    CAnimationEventsCursor proxyCursor(Events(), 9, proxy->GetId(), nullptr, 1.0f);
    proxyCursor.Bind(Parse(kSound));
    CAnimationEventsCursor plainCursor(Events(), 9, plain->GetId(), nullptr, 1.0f);
    plainCursor.Bind(Parse(kSound));
    CAnimationEventsCursor goneCursor(Events(), 9, 0, nullptr, 1.0f);
    goneCursor.Bind(Parse(kSound));

    // The scripts called fire more events: they are dropped with the rest.
    // They may also ask for the queue to be carried out (their own
    // ProcessEvents): that does nothing while it runs, so no event runs
    // twice (nor the one calling, without end).
    CAnimationEventsCursor late(Events(), 5, 0, nullptr, 1.0f);
    late.Bind(Parse("[ { time = 0.0, id = 99 } ]"));
    recorder.SetCallSink([&](const std::string&) {
        late.Advance(0.5f);
        Events().ProcessEvents(*world);
    });

    agentCursor.Advance(1.0f);
    proxyCursor.Advance(1.0f);
    plainCursor.Advance(1.0f);
    goneCursor.Advance(1.0f);
    Events().ProcessEvents(*world);

    EXPECT_TRUE(Events().GetFired().Empty());
    const auto calls = recorder.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_THAT(calls[0].arguments, ElementsAre("1"));
    EXPECT_THAT(agentVoice.plays, ElementsAre("a"));
    EXPECT_EQ(agentVoice.positions[0], Vec3(1, 2, 3));
    EXPECT_THAT(agentVoice.stops, ElementsAre(2));
    EXPECT_THAT(node.calls, ElementsAre("ik on", "look off"));
    EXPECT_THAT(proxyVoice.plays, ElementsAre("b"));
    EXPECT_EQ(proxyVoice.positions[0], Vec3(7, 8, 9));
    recorder.SetCallSink(nullptr);
    world->RemoveAgent(&agent);
}
