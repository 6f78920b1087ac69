// The per-frame update of a tree: timelines and loops, pause, sounds and
// events, random variants and children, and the restart operations.
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "AnimatixFixtures.h"

namespace
{
// A root long enough that its children never see it wrap.
struct STimelineRig : CAnimatixRig
{
    // The original length is set along with the current one, because restarts go back to the
    // original values. The child is a raw pointer, valid as long as root holds the tree.
    STimelineRig()
        : root(MakeObject("root"))
    {
        root->timelineLength = root->timelineLengthOriginal = 1000.0f;
        child = AddObject(*root.root, "child");
    }
    // Takes the absolute time of the frame, not a step, so successive calls pass growing values.
    // The result tells whether the root is drawn, not the child.
    bool Run(float time) { return root->Update(false, time, canvas, nullptr); }
    int Events(const std::string& id) const
    {
        return int(std::count(events.begin(), events.end(), id + ":child_finished"));
    }

    CAnimatixObject::CState canvas = ScreenCanvas();
    STreeHold root;
    CAnimatixObject* child = nullptr;
};
} // namespace

TEST(AnimatixUpdate, TimelineCases)
{
    struct SCase
    {
        const char* what;
        float start, length;
        bool loop, reversed;
        int repeat;
        bool keepFinal, beforeStart, isChild, onCanvas;
        float time;
        // Expected.
        bool drawn;
        float localTime;
        int loopCount;
        bool finished;
        int events;
    };
    // Local time is not measured from the start: a child starting at 1 has 2.0 at time 2.0.
    // Looping subtracts whole lengths, 5.5 - 2 * 2 = 1.5 in loop 2, and reversal mirrors the time,
    // 1 - 0.25 = 0.75. At 2.5 a root of length 2 on a canvas wraps to 0.5 with loopCount 0; off a
    // canvas it keeps 2.5 and sets loopCount to 1.
    const SCase cases[] = {
        {"before its start", 1, 2, false, false, 0, false, false, true, true, 0.5f, false, 0.5f, 0, false, 0},
        {"before its start, shown", 1, 2, false, false, 0, false, true, true, true, 0.5f, true, 0.5f, 0, false, 0},
        {"inside", 1, 2, false, false, 0, false, false, true, true, 2.0f, true, 2.0f, 0, false, 0},
        {"past its end", 0, 1, false, false, 0, false, false, true, true, 2.0f, false, 2.0f, 0, true, 1},
        {"past its end, kept", 0, 1, false, false, 0, true, false, true, true, 2.0f, true, 2.0f, 0, true, 1},
        {"looping child", 0, 2, true, false, 0, false, false, true, true, 5.5f, true, 1.5f, 2, false, 0},
        {"loops used up", 0, 1, true, false, 3, false, false, true, true, 3.5f, false, 0.0f, 3, true, 1},
        {"loops used up, kept", 0, 1, true, false, 3, true, false, true, true, 3.5f, true, 3.5f, 3, true, 1},
        {"reversed inside", 0, 1, false, true, 0, false, false, true, true, 0.25f, true, 0.75f, 0, false, 0},
        {"reversed past", 0, 1, false, true, 0, false, false, true, true, 1.5f, false, -0.5f, 0, true, 1},
        {"root on a canvas", 0, 2, true, false, 0, false, false, false, true, 2.5f, true, 0.5f, 0, false, 0},
        {"root wrapped by its caller", 0, 2, true, false, 0, false, false, false, false, 2.5f, true, 2.5f, 1, false,
         0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        STimelineRig rig;
        CAnimatixObject* object = c.isChild ? rig.child : rig.root.root.Get();
        object->timelineStart = object->timelineStartOriginal = c.start;
        object->timelineLength = object->timelineLengthOriginal = c.length;
        object->timeline_loop = c.loop;
        object->reversed = object->reversedOriginal = c.reversed;
        object->timeline_loops_repeat = c.repeat;
        // Keeping the final picture also changes the time once the loops are used up: 3.5 stays
        // unwrapped instead of becoming 0.0.
        object->timeline_keep_final_visible = c.keepFinal ? 1 : 0;
        object->timeline_visible_before_start = c.beforeStart;
        rig.canvas.isCanvas = c.onCanvas;
        // The comma operator runs the update first and then asks the child, since Run reports on
        // the root. For a root case the result of Run is the one wanted.
        const bool drawn = c.isChild ? (rig.Run(c.time), object->IsVisible()) : rig.Run(c.time);
        EXPECT_EQ(drawn, c.drawn);
        EXPECT_FLOAT_EQ(object->localTime, c.localTime);
        EXPECT_EQ(object->loopCount, c.loopCount);
        EXPECT_EQ(object->state.finished, c.finished);
        EXPECT_EQ(rig.Events(object->id.GetText()), c.events);
        // The event is raised once per end, not once per frame.
        rig.Run(c.time + 0.01f);
        EXPECT_EQ(rig.Events(object->id.GetText()), c.events);
    }
}

TEST(AnimatixUpdate, NegativeTimesAreFractionsOfTheParent)
{
    STimelineRig rig;
    rig.root->timelineLength = 4.0f;
    rig.child->timelineLength = -0.5f;
    rig.child->timelineStart = -0.25f;
    EXPECT_FLOAT_EQ(rig.child->GetTimelineLength(), 2.0f);
    EXPECT_FLOAT_EQ(rig.child->GetTimelineStart(), 1.0f);
    // The root has no parent to take a fraction of, so its negative length stands for 10.
    rig.root->timelineLength = -1.0f;
    EXPECT_FLOAT_EQ(rig.root->GetTimelineLength(), 10.0f);
}

TEST(AnimatixUpdate, PauseKeepsTheLocalTimeAndPlaysNoSound)
{
    STimelineRig rig;
    rig.child->sound0 = String("later");
    // By time 5 the delay of 2 would be long over, so a sound heard there would show that the
    // pause was ignored.
    rig.child->sound0_delta = 2.0f;
    rig.child->sound1 = String();
    rig.Run(1.0f);
    rig.child->SetPaused(true);
    rig.Run(5.0f);
    EXPECT_FLOAT_EQ(rig.child->localTime, 1.0f);
    EXPECT_TRUE(rig.played.empty());
    rig.child->SetPaused(false);
    // The pause began at 1 and ended at 5, which moves the offset by -4. Time 6 therefore gives
    // local time 2 and reaches the sound's delay.
    rig.Run(6.0f);
    // Resumed where it stopped: one second after the pause.
    EXPECT_FLOAT_EQ(rig.child->localTime, 2.0f);
    EXPECT_EQ(rig.played, (std::vector<std::string>{"later"}));
}

TEST(AnimatixUpdate, SoundsPlayOncePerLoopAtTheirDelay)
{
    STimelineRig rig;
    rig.child->timelineLength = 2.0f;
    rig.child->timeline_loop = true;
    rig.child->sound0 = String("a");
    rig.child->sound0_delta = 0.5f;
    rig.child->sound1 = String("b");
    // sound1_delta -1: the end of the child's own timeline.
    std::vector<std::vector<std::string>> heard;
    // 0.6 passes the delay of 0.5 and plays a; 1.0 is in the same loop and stays silent. 2.1 has
    // passed the end at 2, so b is heard, and 2.7 is 0.7 into the second loop, where a plays
    // again.
    for (float time : {0.25f, 0.6f, 1.0f, 2.1f, 2.7f, 3.0f})
    {
        rig.played.clear();
        rig.Run(time);
        heard.push_back(rig.played);
    }
    using L = std::vector<std::string>;
    EXPECT_EQ(heard, (std::vector<L>{L{}, L{"a"}, L{}, L{"b"}, L{"a"}, L{}}));

    // A root's negative delay is 0: it plays at once.
    CAnimatixRig other;
    STreeHold root(MakeObject("root"));
    root->sound1 = String("now");
    CAnimatixObject::CState canvas = ScreenCanvas();
    root->Update(false, 0.0f, canvas, nullptr);
    EXPECT_EQ(other.played, (std::vector<std::string>{"now"}));
}

TEST(AnimatixUpdate, SpriteVariants)
{
    // Random: every variant comes, and only those.
    {
        STimelineRig rig;
        rig.child->sprite = String("star");
        rig.child->sprite_random_pool = 3;
        rig.child->sprite_random_repeat = true;
        rig.child->sprite_random_diff = true;
        rig.child->timelineLength = 1.0f;
        rig.child->timeline_loop = true;
        std::set<std::string> seen;
        std::string previous;
        // Each pass lands in the middle of a new loop of length 1, so the repeat setting brings a
        // new choice, and the diff setting rules out the variant just shown.
        for (int frame = 0; frame < 60; ++frame)
        {
            rig.Run(float(frame) + 0.5f);
            const std::string name = rig.child->state.spriteSlot.name.GetText();
            seen.insert(name);
            EXPECT_NE(name, previous) << "frame " << frame;
            previous = name;
        }
        EXPECT_EQ(seen, (std::set<std::string>{"star", "star_1", "star_2"}));
    }
    // Sequence: the loop count picks the variant.
    {
        STimelineRig rig;
        rig.child->sprite = String("star");
        rig.child->sprite_random_pool = 3;
        rig.child->sprite_random_pool_type = String("sequence");
        rig.child->timelineLength = 1.0f;
        rig.child->timeline_loop = true;
        // Time 4.5 is in loop 4, and 4 modulo the pool of 3 is 1, hence star_1.
        rig.Run(4.5f);
        EXPECT_EQ(std::string(rig.child->state.spriteSlot.name.GetText()), "star_1");
    }
}

TEST(AnimatixUpdate, RandomChildrenNeverRepeat)
{
    STimelineRig rig;
    CAnimatixObject* chooser = rig.child;
    chooser->random_child_visible = true;
    chooser->timelineLength = 1.0f;
    chooser->timeline_loop = true;
    CAnimatixObject* kids[] = {AddObject(*chooser, "k0"), AddObject(*chooser, "k1"), AddObject(*chooser, "k2")};
    int32_t previous = -1;
    std::set<int32_t> chosen;
    for (int loop = 0; loop < 30; ++loop)
    {
        // One update per loop gives one new choice per pass. The choice shows in state.enabled,
        // which is set for the chosen child and cleared for the other two.
        rig.Run(float(loop) + 0.5f);
        int enabled = 0;
        for (CAnimatixObject* kid : kids)
            enabled += kid->state.enabled ? 1 : 0;
        EXPECT_EQ(enabled, 1);
        EXPECT_NE(chooser->state.chosenChildUid, previous);
        previous = chooser->state.chosenChildUid;
        chosen.insert(previous);
    }
    EXPECT_EQ(chosen.size(), 3u);
}

TEST(AnimatixUpdate, RandomStartOffsetsStayInTheirRange)
{
    std::set<int> tenths;
    for (uint32_t seed = 1; seed <= 200; ++seed)
    {
        STimelineRig rig;
        // The unsigned product wraps, and since the factor is odd the 200 seeds stay distinct.
        // Each seed gets a new rig, so no offset is carried over.
        rig.manager->GetRandom().Seed(seed * 2654435761u);
        rig.child->timeline_loop_start_random = true;
        rig.child->timeline_loop_start_random_pos = Vec2(0.5f, 1.5f);
        rig.Run(0.0f);
        const float offset = rig.child->state.randomStartOffset;
        ASSERT_GE(offset, 0.5f);
        ASSERT_LE(offset, 1.5f);
        EXPECT_FLOAT_EQ(rig.child->localTime, offset);
        // Offsets from 0.5 to 1.5 give the whole numbers 5 to 15, eleven at most. Asking for 8 of
        // them rules out a choice stuck at a few positions.
        tenths.insert(int(offset * 10.0f));
    }
    EXPECT_GE(tenths.size(), 8u);
    // A negative bound is a fraction of the parent's length.
    STimelineRig rig;
    rig.root->timelineLength = 4.0f;
    rig.child->timeline_loop_start_random = true;
    rig.child->timeline_loop_start_random_pos = Vec2(-0.5f, -0.5f);
    rig.Run(0.0f);
    // Both bounds are half of 4, so the range has no width and the result is 2.0 whatever is
    // drawn.
    EXPECT_FLOAT_EQ(rig.child->state.randomStartOffset, 2.0f);
}

TEST(AnimatixUpdate, RestartOperations)
{
    struct SCase
    {
        const char* what;
        void (*run)(CAnimatixObject&);
        bool visible, reversed;
        float length, timeOffset;
    };
    // The speed factor multiplies the length of 2: ForceStartReversed(2.0) makes it 4, and the 0.5
    // of ForceStartComplex makes it 1, while its first argument becomes the offset. A negative
    // delta is not used as it stands: -0.001 gives an offset of 1.0.
    const SCase cases[] = {
        {"ForceStart", [](CAnimatixObject& o) { o.ForceStart(); }, true, false, 2.0f, 0.0f},
        {"ForceStartWithDelta", [](CAnimatixObject& o) { o.ForceStartWithDelta(0.5f); }, true, false, 2.0f, 0.5f},
        {"negative delta", [](CAnimatixObject& o) { o.ForceStartWithDelta(-0.001f); }, true, false, 2.0f, 1.0f},
        {"ForceStartReversed", [](CAnimatixObject& o) { o.ForceStartReversed(2.0f); }, true, true, 4.0f, 0.0f},
        {"ForceStartComplex", [](CAnimatixObject& o) { o.ForceStartComplex(1.0f, 0.5f, false); }, true, false, 1.0f,
         1.0f},
        {"ForceStop", [](CAnimatixObject& o) { o.ForceStop(); }, false, false, 2.0f, 0.0f},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        STimelineRig rig;
        rig.child->timelineLength = rig.child->timelineLengthOriginal = 2.0f;
        CAnimatixObject* grandchild = AddObject(*rig.child, "grandchild");
        // The current start differs from the original, so the check at the end can tell a restored
        // value from one left alone.
        grandchild->timelineStart = 3.0f;
        grandchild->timelineStartOriginal = 0.5f;
        grandchild->visible = false;
        rig.Run(7.0f);
        rig.child->state.finished = true;
        c.run(*rig.child);
        EXPECT_EQ(rig.child->visible, c.visible);
        EXPECT_EQ(rig.child->reversed, c.reversed);
        EXPECT_FLOAT_EQ(rig.child->timelineLength, c.length);
        EXPECT_FLOAT_EQ(rig.child->state.timeOffset, c.timeOffset);
        if (!c.visible)
            continue;
        // Started at the parent's present moment and evaluated at once.
        EXPECT_FLOAT_EQ(rig.child->timelineStart, 7.0f);
        EXPECT_FALSE(rig.child->state.finished);
        // The subtree is back at its loaded values, scaled by the speed.
        EXPECT_TRUE(grandchild->visible == grandchild->visibleOriginal);
        // The start scales with the length: 0.5 * 4 / 2 = 1.0 for the reversed case and 0.5 * 1 /
        // 2 = 0.25 for the complex one.
        EXPECT_FLOAT_EQ(grandchild->timelineStart, 0.5f * c.length / 2.0f);
    }
}

TEST(AnimatixUpdate, SetAnimNameLoadsTheExternalAnimationAtOnce)
{
    STimelineRig rig;
    rig.AddFile("animatix\\inner.aix", "<object id=\"inner\"/>");
    rig.child->SetAnimName("inner.aix");
    // No update has run yet, so the object must come from SetAnimName itself.
    ASSERT_TRUE(rig.child->state.externalObject);
    EXPECT_EQ(std::string(rig.child->state.externalObject->id.GetText()), "inner");
    // The same name again changes nothing.
    CAnimatixObject* loaded = rig.child->state.externalObject.Get();
    rig.child->SetAnimName("inner.aix");
    EXPECT_EQ(rig.child->state.externalObject.Get(), loaded);
}

TEST(AnimatixUpdate, TwoThreadsUpdateTheirOwnTreesAtOnce)
{
    // The main thread and the loading thread each update a tree of their
    // own: clipping, random choices and the report's counts must not meet.
    CAnimatixRig rig;
    auto build = [] {
        CAnimatixObject::Handle root = MakeObject("root");
        root->timelineLength = 1.0f;
        root->timeline_loop = true;
        root->random_child_visible = true;
        for (int i = 0; i < 8; ++i)
        {
            CAnimatixObject* child = AddObject(*root, "");
            child->base_size_type = 2;
            child->base_size = Vec2(50.0f, 50.0f);
            child->timeline_loop = true;
            child->timelineLength = 0.5f;
            CCurve2D* curve = new CCurve2D();
            child->clipping = curve;
            for (Vec2 key : {Vec2(0.1f, 0.1f), Vec2(0.9f, 0.2f), Vec2(0.5f, 0.9f)})
                curve->AddPlainKey(key, false, -1.0f);
        }
        return root;
    };
    // Both trees are built on this thread before the other one starts, so the updates overlap but
    // the creation of the objects does not.
    STreeHold first(build());
    STreeHold second(build());
    auto run = [](CAnimatixObject& root, size_t& vertices) {
        CAnimatixObject::CState canvas = ScreenCanvas();
        for (int frame = 0; frame < 300; ++frame)
            root.Update(false, float(frame) * 0.05f, canvas, nullptr);
        for (auto& entry : root.children)
            vertices += entry.second->state.outline.size();
    };
    size_t a = 0, b = 0;
    // The lambda captures by reference, so the thread has to be joined before b is read and before
    // the tree and the counter go out of scope.
    std::thread other([&] { run(*second.root, b); });
    run(*first.root, a);
    other.join();
    // Eight children, each clipped by a curve of three keys, end with three outline points each.
    // Threads that disturbed each other's clipping could show up as a different count.
    EXPECT_EQ(a, 8u * 3u);
    EXPECT_EQ(b, 8u * 3u);
}
