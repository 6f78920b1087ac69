// The voice player over a fake sound engine: sound-set substitution,
// priority and lock, stops, animation sounds with a seeded generator, the
// attach dummy and dropped finished handles.
#include "AgentsFakes.h"

#include "agents/AgentVoicePlayer.h"
#include "core/Random.h"
#include "world/AnimationEvents.h"
#include "world/Entity.h"
#include "world/World.h"

#include <gtest/gtest.h>

namespace
{
// Plays lines and animation sounds through the voice player and reads the outcome from a fake
// sound engine. The fake keeps the ids of its live sounds in one set and records the requests and
// stops it receives. The player learns that a line has ended only by asking that set, so a test
// can end a line at any moment by erasing its id. Spoken lines go to channel 0, while animation
// sounds go to the channel named by their layer. Play hands back a sound's id, or 0 when it is
// refused.
class Voice : public testing::Test, public CAgentsFixture
{
protected:
    uint64_t Line(const char* name, int32_t priority, bool lock = false)
    {
        return voice.Play(String(name), nullptr, 1, Vec3(1, 2, 3), false, lock, priority, -1.0f);
    }
    // Ends a sound as if it had run out. The player is not told, so its handle stays until the
    // player itself checks it.
    void Finish(uint64_t id) { environment.playing.erase(id); }

    // Must stay declared before voice: members are built in declaration order and destroyed in
    // reverse, so the generator exists whenever the player does.
    CMersenneTwister random;
    CAgentVoicePlayer voice{environment, random};
};
} // namespace

TEST_F(Voice, TheSoundSetTakesTheSecondPathElement)
{
    // The set replaces the second element only when a third follows it: "a/b/c/d" becomes
    // "a/s/c/d", but "a/c" has two elements and stays. An empty first element or a leading "VO"
    // also keeps the name whole.
    struct
    {
        const char* set;
        const char* name;
        const char* event;
    } cases[] = {
        {"s", "a/b/c", "a/s/c"},   {"s", "a/b/c/d", "a/s/c/d"}, {"s", "VO/b/c", "VO/b/c"},
        {"s", "c", "c"},           {"s", "a/c", "a/c"},         {"s", "/b/c", "/b/c"},
        {"", "a/b/c", "a/b/c"},
    };
    for (const auto& c : cases)
    {
        voice.SetSoundSet(String(c.set));
        EXPECT_STREQ(voice.GetSoundName(String(c.name)).c_str(), c.event) << c.set << " " << c.name;
    }
}

TEST_F(Voice, PriorityAndLockDecideWhetherALineInterrupts)
{
    struct
    {
        int32_t firstPriority;
        bool firstLock;
        bool firstEnded;
        int32_t priority;
        bool plays;
    } cases[] = {
        {VO_MED, false, false, VO_LOW, false}, // a low line never talks over another
        {VO_MED, false, true, VO_LOW, true},
        {VO_MED, false, false, VO_MED, true},  // medium interrupts
        {VO_MED, true, false, VO_MED, false},  // unless locked
        {VO_MED, true, true, VO_MED, true},    // the lock ends with its line
        {VO_MED, true, false, VO_HIG, true},   // high always interrupts
    };
    for (const auto& c : cases)
    {
        // Each row needs silent channels. Without this, the locked line of the fourth row, still
        // playing because its rival was refused, would also refuse the first line of the fifth.
        voice.Stop(-1);
        const uint64_t first = Line("a/b/first", c.firstPriority, c.firstLock);
        ASSERT_NE(first, 0u);
        if (c.firstEnded)
            Finish(first);
        const uint64_t second = Line("a/b/second", c.priority);
        EXPECT_EQ(second != 0, c.plays) << c.priority << " " << c.firstLock << " " << c.firstEnded;
        // A first line that had already ended is gone from the set anyway, so its absence would
        // prove nothing about an interruption.
        if (c.plays && !c.firstEnded)
        {
            EXPECT_EQ(environment.playing.count(first), 0u); // interrupted
        }
    }
    ASSERT_NE(Line("a/b/x", VO_HIG, true), 0u);
    EXPECT_TRUE(voice.IsLocked());
    EXPECT_NE(Line("a/b/y", VO_HIG), 0u); // high clears the lock and plays
    EXPECT_FALSE(voice.IsLocked());
    environment.unknownEvents.insert("a/b/unknown");
    EXPECT_EQ(Line("a/b/unknown", VO_HIG), 0u);
}

TEST_F(Voice, StopsAndFinishedHandles)
{
    SAnimationEventSound sound;
    sound.sound = String("step");
    sound.layer = 2;
    sound.bindToActor = false;
    voice.PlayFromAnimationEvent(sound, nullptr, 1, Vec3(0, 0, 0));
    const uint64_t line = Line("a/b/c", VO_MED);
    voice.Stop(0); // StopVO: channel 0 only
    EXPECT_EQ(environment.stopped, (std::vector<uint64_t>{line}));
    EXPECT_EQ(voice.CountPlaying(2), 1u);
    voice.Stop(-1); // SetDead: every channel
    EXPECT_EQ(voice.CountPlaying(2), 0u);
    // Finished lines leave the channel when the next one joins.
    for (int i = 0; i < 20; ++i)
    {
        // A low line is refused while another plays, so a non-zero id on every turn shows that a
        // finished handle does not block the channel.
        const uint64_t id = Line("a/b/c", VO_LOW);
        ASSERT_NE(id, 0u);
        Finish(id);
    }
    // Twenty lines leave one handle, not twenty. The last one is finished too but still counted,
    // since no later line has joined to drop it.
    EXPECT_EQ(voice.GetHandleCount(0), 1u);
}

TEST_F(Voice, AnimationSoundsFollowTheirProbabilityAndLayerRules)
{
    // A fixed seed makes the count repeatable. A probability of 0.25 over 1000 calls gives about
    // 250 requests with a deviation near 14, so the bounds of 200 and 300 leave ample room.
    random.Seed(7);
    SAnimationEventSound sound;
    sound.sound = String("a/b/step");
    sound.probability = 0.25f;
    sound.layer = 1;
    sound.bindToActor = false;
    for (int i = 0; i < 1000; ++i)
        voice.PlayFromAnimationEvent(sound, nullptr, 1, Vec3(0, 0, 0));
    EXPECT_GT(environment.requests.size(), 200u);
    EXPECT_LT(environment.requests.size(), 300u);

    // Channels 0 and 2 take the sound set, names with "VO/" included.
    environment.requests.clear();
    voice.SetSoundSet(String("s"));
    sound.probability = 1.0f;
    // This path differs from GetSoundName, which leaves "VO/" names alone: here layers 0 and 2
    // turn "VO/b/step" into "VO/s/step", and layer 1 keeps it.
    for (int32_t layer : {0, 1, 2})
    {
        sound.layer = layer;
        sound.sound = String("VO/b/step");
        voice.PlayFromAnimationEvent(sound, nullptr, 1, Vec3(0, 0, 0));
    }
    ASSERT_EQ(environment.requests.size(), 3u);
    EXPECT_STREQ(environment.requests[0].eventName.c_str(), "VO/s/step");
    EXPECT_STREQ(environment.requests[1].eventName.c_str(), "VO/b/step");
    EXPECT_STREQ(environment.requests[2].eventName.c_str(), "VO/s/step");

    // Mode 1 plays nothing while its layer plays; a stop record stops it.
    sound.layer = 4;
    sound.dontPlayIfSoundsOnLayer = true;
    voice.PlayFromAnimationEvent(sound, nullptr, 1, Vec3(0, 0, 0));
    voice.PlayFromAnimationEvent(sound, nullptr, 1, Vec3(0, 0, 0));
    EXPECT_EQ(voice.GetHandleCount(4), 1u);
    // The flag above is still set and the layer is playing, so this also shows that a stop record
    // is obeyed before that flag can turn the record away.
    sound.stop = 1;
    voice.PlayFromAnimationEvent(sound, nullptr, 1, Vec3(0, 0, 0));
    EXPECT_EQ(voice.CountPlaying(4), 0u);
}

TEST_F(Voice, AnAttachedLineFollowsADummyParentedToTheEntity)
{
    CEntity* entity = CEntity::NewDummy(*world);
    world->AttachEntity(*entity);
    // Counted after the entity is attached, so the one extra entity seen later can only be the
    // dummy.
    const uint32_t before = world->GetEntityCount();
    const uint64_t id = voice.Play(String("a/b/c"), entity, 1, Vec3(0, 0, 0), true, false, VO_MED, -1.0f);
    ASSERT_NE(id, 0u);
    CEntity* dummy = environment.requests.back().follow;
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(dummy->GetParentEntity(), entity);
    EXPECT_EQ(world->GetEntityCount(), before + 1);
    voice.Stop(0); // the dummy goes with its sound
    EXPECT_EQ(world->GetEntityCount(), before);
}
