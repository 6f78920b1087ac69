// The default control's step and the animated skeleton's list of controls.
#include "AnimFixtures.h"

#include "platform/anim/AnimatedSkeleton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace animtest;

namespace
{
// Drives default controls through hand-picked steps to check local time, loop counts, speed,
// weight and listener calls, then checks how an animated skeleton keeps its list of controls while
// such calls change it. Steps go straight to a control's Update or through the skeleton's
// StepDeltaTime. Controls are reference-counted: Make gives its caller one reference, adding to a
// skeleton takes another, and a test releases its own once it has finished reading the control.
// Listeners are plain pointers to objects on the test's stack, so they must outlive the steps that
// call them.
anim::DefaultAnimationControl* Make(float duration, int32_t maxCycles = -1)
{
    return anim::DefaultAnimationControl::Create(Bind(Ramp(3, duration, 1), {0}), true, maxCycles);
}

// Listeners share one log and prefix their name, so a single comparison shows the order of events
// and also the order of listeners within an event.
struct CLog : anim::DefaultAnimationControlListener
{
    std::string name;
    std::vector<std::string>* log;
    CLog(const char* n, std::vector<std::string>* l) : name(n), log(l) {}
    void LoopOverflow(anim::DefaultAnimationControl&, float, int32_t k) override
    {
        log->push_back(name + " over " + std::to_string(k));
    }
    void LoopUnderflow(anim::DefaultAnimationControl&, float, int32_t k) override
    {
        log->push_back(name + " under " + std::to_string(k));
    }
    void EasedIn(anim::DefaultAnimationControl&, float) override { log->push_back(name + " in"); }
    void EasedOut(anim::DefaultAnimationControl&, float) override { log->push_back(name + " out"); }
};
} // namespace

TEST(AnimDefaultControl, StepsWrapAndHoldBySpeedAndMaxCycles)
{
    // Rows run on a 2 s clip. From 1.5, a step of 5 reaches 6.5: three overflows and 0.5 left.
    // From 0.5, a step of -4.75 reaches -4.25: three underflows bring it to 1.75. With maxCycles 1
    // the first overflow already holds the clip at its end, but holding at the start takes a
    // second underflow; being held sets the speed to 0.
    struct SCase
    {
        float start, speed, dt;
        int32_t maxCycles;
        float time;
        int32_t over, under;
        float speedAfter;
    } const cases[] = {
        {1.5f, 1.0f, 1.0f, -1, 0.5f, 1, 0, 1.0f},
        {1.5f, 1.0f, 5.0f, -1, 0.5f, 3, 0, 1.0f},
        {1.5f, 1e9f, 0.5f, -1, -1.0f, 250000000, 0, 1e9f}, // huge: arithmetic, time anywhere in [0, 2]
        {0.5f, -1.0f, 1.0f, -1, 1.5f, 0, 1, -1.0f},
        {0.5f, -1.0f, 4.75f, -1, 1.75f, 0, 3, -1.0f},
        {1.5f, 1.0f, 1.0f, 1, 2.0f, 1, 0, 0.0f},  // held at the end
        {0.5f, -1.0f, 1.0f, 1, 1.5f, 0, 1, -1.0f}, // one underflow: not yet
        {0.5f, -1.0f, 3.0f, 1, 0.0f, 0, 2, 0.0f},  // two: held at the start
        {1.0f, 0.0f, 9.0f, -1, 1.0f, 0, 0, 0.0f},
    };
    for (const SCase& c : cases)
    {
        anim::DefaultAnimationControl* control = Make(2.0f, c.maxCycles);
        control->SetLocalTime(c.start);
        control->playbackSpeed = c.speed;
        control->Update(c.dt);
        const std::string what = std::to_string(c.start) + " x" + std::to_string(c.speed) + " +" + std::to_string(c.dt);
        // A negative expected time marks the huge step. Near 5e8 neighbouring floats lie 32 apart,
        // far more than the clip's 2 s, so the remainder can't be pinned and just its range is
        // checked. The loop count still can: 5e8 / 2 is 250000000.
        if (c.time >= 0.0f)
            EXPECT_NEAR(control->GetLocalTime(), c.time, 1e-4f) << what;
        else
        {
            EXPECT_GE(control->GetLocalTime(), 0.0f) << what;
            EXPECT_LE(control->GetLocalTime(), 2.0f) << what;
        }
        EXPECT_EQ(control->overflowCount, c.over) << what;
        EXPECT_EQ(control->underflowCount, c.under) << what;
        EXPECT_EQ(control->playbackSpeed, c.speedAfter) << what;
        control->RemoveReference();
    }
}

TEST(AnimDefaultControl, TheFutureTimeQueryChangesNothing)
{
    anim::DefaultAnimationControl* control = Make(2.0f);
    control->SetLocalTime(1.5f);
    float t = 0.0f;
    int32_t loops = 0;
    // 1.5 + 5 is 6.5, three whole loops of 2 s and 0.5 left, the same result Update gives for this
    // step.
    control->GetFutureTime(5.0f, t, loops);
    EXPECT_NEAR(t, 0.5f, 1e-5f);
    EXPECT_EQ(loops, 3);
    // Compared exactly, since a query that stored its result and restored it by arithmetic could
    // drift.
    EXPECT_EQ(control->GetLocalTime(), 1.5f);
    EXPECT_EQ(control->overflowCount, 0);
    control->RemoveReference();
}

TEST(AnimDefaultControl, EasesFollowTheBezierAndTellListenersInOrder)
{
    std::vector<std::string> log;
    CLog first("a", &log), second("b", &log);
    anim::DefaultAnimationControl* control = anim::DefaultAnimationControl::Create(Bind(Ramp(3, 1.0f, 1), {0}), false);
    control->listeners = {&first, &second};
    EXPECT_EQ(control->GetWeight(), 0.0f) << "starts eased out";
    control->masterWeight = 0.8f;
    control->EaseIn(1.0f);
    // With these control points the curve is 3vu² + u³: 0.15625 at u = 0.25 and 0.5 at u = 0.5, so
    // the expected weights are 0.125 and 0.4.
    const float p[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (float u : {0.25f, 0.5f}) // two steps of 0.25 s
    {
        control->Update(0.25f);
        const float v = 1.0f - u;
        const float bezier = v * v * v * p[0] + 3 * v * v * u * p[1] + 3 * v * u * u * p[2] + u * u * u * p[3];
        EXPECT_NEAR(control->GetWeight(), 0.8f * bezier, 1e-5f) << u;
    }
    // Wraps once and finishes the ease in one step: loops first.
    control->Update(0.75f);
    EXPECT_EQ(control->GetWeight(), 0.8f);
    // The whole log is compared, so this also shows that the two earlier steps, which neither
    // wrapped nor finished the ease, told the listeners nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"a over 1", "b over 1", "a in", "b in"}));
    // Zero duration completes at once; a tiny master weight gives 0.
    control->EaseOut(0.0f);
    EXPECT_EQ(control->easeStatus, anim::DefaultAnimationControl::EASED_OUT);
    EXPECT_EQ(control->GetWeight(), 0.0f);
    control->EaseIn(0.0f);
    control->masterWeight = 1e-8f;
    // The ease is already complete, so the zero weight below comes from the tiny master weight
    // alone.
    control->Update(0.1f);
    EXPECT_EQ(control->GetWeight(), 0.0f);
    control->RemoveReference();
}

namespace
{
// A listener whose callback changes the skeleton's list, as a script may.
struct CReentrant : anim::DefaultAnimationControlListener
{
    // Removing and adding are optional: a null pointer skips that part of the callback.
    anim::AnimatedSkeleton* skeleton = nullptr;
    anim::AnimationControl* remove = nullptr;
    anim::AnimationControl* add = nullptr;
    void LoopOverflow(anim::DefaultAnimationControl& control, float, int32_t) override
    {
        if (remove)
            skeleton->RemoveAnimationControl(remove);
        if (add)
            skeleton->AddAnimationControl(add);
        // Comes last because the skeleton may hold the final reference to the calling control;
        // control must not be used after this line.
        skeleton->RemoveAnimationControl(&control);
    }
};
} // namespace

TEST(AnimAnimatedSkeleton, ListenersMayChangeTheListDuringTheStep)
{
    const anim::Skeleton rig = Chain(1);
    anim::AnimatedSkeleton skeleton(rig);
    anim::DefaultAnimationControl* a = Make(1.0f);
    anim::DefaultAnimationControl* b = Make(1.0f);
    anim::DefaultAnimationControl* c = Make(1.0f);
    CReentrant listener;
    listener.skeleton = &skeleton;
    listener.remove = b;
    listener.add = c;
    a->listeners.push_back(&listener);
    // 0.9 + 0.2 passes the end of the 1 s clip, so the first step fires the overflow callback
    // while the skeleton is still walking its list.
    a->SetLocalTime(0.9f);
    skeleton.AddAnimationControl(a);
    skeleton.AddAnimationControl(b);
    a->RemoveReference(); // the skeleton's reference is the last: a dies once removed
    skeleton.StepDeltaTime(0.2f);
    // a removed itself and b, and added c, which waits for the next step.
    ASSERT_EQ(skeleton.GetNumAnimationControls(), 1u);
    EXPECT_EQ(skeleton.GetAnimationControl(0), c);
    // The test still holds its own reference to b, so b can be read after the skeleton has let it
    // go.
    EXPECT_EQ(b->GetLocalTime(), 0.0f) << "removed before its turn: not stepped";
    EXPECT_EQ(c->GetLocalTime(), 0.0f);
    skeleton.StepDeltaTime(0.2f);
    EXPECT_NEAR(c->GetLocalTime(), 0.2f, 1e-6f);
    b->RemoveReference();
    c->RemoveReference();
}

TEST(AnimAnimatedSkeleton, RemovingKeepsTheOrder)
{
    const anim::Skeleton rig = Chain(1);
    anim::AnimatedSkeleton skeleton(rig);
    anim::DefaultAnimationControl* controls[3] = {Make(1.0f), Make(1.0f), Make(1.0f)};
    for (anim::DefaultAnimationControl* control : controls)
    {
        skeleton.AddAnimationControl(control);
        EXPECT_EQ(control->GetReferenceCount(), 2);
    }
    skeleton.RemoveAnimationControl(controls[1]);
    // Removing a control that is no longer listed must do nothing. A second release would drop the
    // test's own reference, and the count below would not be 1.
    skeleton.RemoveAnimationControl(controls[1]);
    EXPECT_EQ(controls[1]->GetReferenceCount(), 1);
    ASSERT_EQ(skeleton.GetNumAnimationControls(), 2u);
    EXPECT_EQ(skeleton.GetAnimationControl(0), controls[0]);
    EXPECT_EQ(skeleton.GetAnimationControl(1), controls[2]);
    for (anim::DefaultAnimationControl* control : controls)
        control->RemoveReference();
}
