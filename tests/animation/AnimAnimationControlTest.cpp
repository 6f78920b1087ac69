// The animation control of multi-part clips: the step over speeds, max
// cycles and parts, SetLocalTime, and the arithmetic removal of whole
// cycles against the step-by-step walk.
#include "AnimationAssets.h"

#include "animation/nodes/AnimAnimationControl.h"

#include <cmath>
#include <random>
#include <string>

namespace
{
// Checks the control that plays a clip made of one or more parts, first against tables of worked
// cases and then against a slower model that walks part by part. The control's time is local to
// the current part; partStart holds the length of the parts before it, and two counters hold the
// cycles completed forwards and backwards. Update advances that state by a time step, while
// SetLocalTime places it from a time over the whole clip. Clips and controls are reference
// counted, and each test lets go of the control before its clip.
struct SState
{
    float time;
    int32_t part;
    float partStart;
    int32_t over;
    int32_t under;
};

// Filled by position, so the order here must follow the fields of SState.
SState Of(const CAnimAnimationControl& c)
{
    return {c.GetLocalTime(), c.part, c.partStart, c.overflowCount, c.underflowCount};
}

// In a clip of several parts, a part of length d takes d + kGap seconds to play, so local time
// moves at d / (d + kGap) of the normal rate. For d = 2 that is about 0.984. A single part runs
// unscaled.
constexpr float kGap = 1.0f / 30.0f;
} // namespace

TEST_F(AnimationAssetsTest, StepsOverPartsSpeedsAndMaxCycles)
{
    // Two rows traced: 1.5 + 5.0 = 6.5 in a 2 s part is three cycles and 0.5 over. Backwards in
    // parts of 1, 2 and 1 s, 0.5 - 0.6 * 0.968 = -0.081, which wraps to 0.919 in the last part,
    // whose partStart is 3. When a clip that does not loop is held, its speed drops to 0.
    struct SCase
    {
        const char* name;
        std::vector<float> parts;
        bool loop;
        float start, speed;
        std::vector<float> steps;
        SState expected;
        float speedAfter;
    } const cases[] = {
        {"one part wraps", {2.0f}, true, 1.5f, 1.0f, {1.0f}, {0.5f, 0, 0.0f, 1, 0}, 1.0f},
        {"one part wraps thrice", {2.0f}, true, 1.5f, 1.0f, {5.0f}, {0.5f, 0, 0.0f, 3, 0}, 1.0f},
        {"one part backwards", {2.0f}, true, 0.5f, -1.0f, {1.0f}, {1.5f, 0, 0.0f, 0, 1}, -1.0f},
        {"one part held at its end", {2.0f}, false, 1.5f, 1.0f, {1.0f}, {2.0f, 0, 0.0f, 1, 0}, 0.0f},
        {"backwards held at the start", {2.0f}, false, 0.5f, -1.0f, {1.0f, 2.5f}, {0.0f, 0, 0.0f, 0, 2}, 0.0f},
        // 1.0 s of part 0 takes 1 + 1/30 s of playing.
        {"three parts: still in part 0", {1.0f, 1.0f, 1.0f}, true, 0.0f, 1.0f, {1.0f + kGap - 0.01f},
         {1.0f - 0.01f * (1.0f / (1.0f + kGap)), 0, 0.0f, 0, 0}, 1.0f},
        {"three parts: into part 1", {1.0f, 1.0f, 1.0f}, true, 0.0f, 1.0f, {1.0f + kGap + 0.1f},
         {0.1f / (1.0f + kGap), 1, 1.0f, 0, 0}, 1.0f},
        {"two parts, one empty, wrap", {2.0f, 0.0f}, true, 1.5f, 1.0f, {0.6f},
         {0.6f * (2.0f / (2.0f + kGap)) - 0.5f, 0, 0.0f, 1, 0}, 1.0f},
        {"three parts backwards into the last", {1.0f, 2.0f, 1.0f}, true, 0.5f, -1.0f, {0.6f},
         {1.0f + 0.5f - 0.6f * (1.0f / (1.0f + kGap)), 2, 3.0f, 0, 1}, -1.0f},
        {"three parts held at the end", {1.0f, 2.0f, 1.0f}, false, 0.9f, 1.0f, {0.2f},
         {1.0f, 2, 3.0f, 1, 0}, 0.0f},
        {"all parts empty", {0.0f, 0.0f}, true, 0.0f, 1.0f, {5.0f}, {0.0f, 0, 0.0f, 0, 0}, 1.0f},
    };
    for (const SCase& c : cases)
    {
        CHavokRes* res = Parts(c.parts);
        ASSERT_NE(res, nullptr);
        CAnimAnimationControl* control = new CAnimAnimationControl(res, c.loop);
        // This row must begin in its last part: 3.9 over the whole clip lies 0.9 into part 2,
        // after 1 + 2 s. The exact comparison works because both sides come from the same float
        // literal.
        if (c.parts.size() == 3 && c.start == 0.9f)
            control->SetLocalTime(3.9f);
        else
            control->SetLocalTime(c.start);
        control->playbackSpeed = c.speed;
        for (float dt : c.steps)
            control->Update(dt);
        const SState s = Of(*control);
        EXPECT_NEAR(s.time, c.expected.time, 1e-4f) << c.name;
        EXPECT_EQ(s.part, c.expected.part) << c.name;
        EXPECT_NEAR(s.partStart, c.expected.partStart, 1e-5f) << c.name;
        EXPECT_EQ(s.over, c.expected.over) << c.name;
        EXPECT_EQ(s.under, c.expected.under) << c.name;
        EXPECT_EQ(control->playbackSpeed, c.speedAfter) << c.name;
        EXPECT_EQ(control->GetBinding(), res->GetBinding(uint32_t(s.part))) << c.name << ": the part is bound";
        control->RemoveReference();
        res->Release();
    }
}

TEST_F(AnimationAssetsTest, SetLocalTimeWalksTheWholeClip)
{
    CHavokRes* res = Parts({1.0f, 2.0f, 1.0f});
    CAnimAnimationControl* control = new CAnimAnimationControl(res, true);
    EXPECT_FLOAT_EQ(control->GetTotalDuration(), 4.0f);
    // The clip lasts 4 s, so 9.5 is two cycles plus 1.5, which is 0.5 into part 1. The time -0.5
    // wraps once to 3.5, 0.5 into part 2. A part of -1 marks the row that gets only the loose
    // checks, since floats near 1e9 lie 64 apart.
    struct SCase
    {
        float v;
        SState expected;
    } const cases[] = {
        {0.5f, {0.5f, 0, 0.0f, 0, 0}},   {1.5f, {0.5f, 1, 1.0f, 0, 0}},   {3.5f, {0.5f, 2, 3.0f, 0, 0}},
        {9.5f, {0.5f, 1, 1.0f, 2, 0}},   {-0.5f, {0.5f, 2, 3.0f, 0, 1}},  {-1e9f, {-1.0f, -1, 0.0f, -1, -1}},
    };
    for (const SCase& c : cases)
    {
        // A stale count shows that SetLocalTime starts the counters afresh instead of adding to
        // them.
        control->overflowCount = 7;
        control->SetLocalTime(c.v);
        const SState s = Of(*control);
        if (c.expected.part < 0)
        {
            // A huge time: one arithmetic step, somewhere in the clip.
            EXPECT_GE(s.time, 0.0f);
            EXPECT_EQ(s.over, 0);
            // The true figure is about 1e9 / 4 = 250 million cycles, far too many to walk one at a
            // time.
            EXPECT_GT(s.under, 100000000);
            continue;
        }
        EXPECT_NEAR(s.time, c.expected.time, 1e-5f) << c.v;
        EXPECT_EQ(s.part, c.expected.part) << c.v;
        EXPECT_NEAR(s.partStart, c.expected.partStart, 1e-5f) << c.v;
        EXPECT_EQ(s.over, c.expected.over) << c.v;
        EXPECT_EQ(s.under, c.expected.under) << c.v;
    }
    // The node's time: partStart + local time.
    control->SetLocalTime(2.5f);
    // 2.5 falls in part 1, which starts at 1.0, so the local time is 1.5.
    EXPECT_FLOAT_EQ(control->partStart + control->GetLocalTime(), 2.5f);
    control->RemoveReference();
    res->Release();
}

// With no length there is no cycle to wrap into, so any time asked for stays at 0 and nothing is
// counted. A control without a clip behaves the same and answers with no binding and an identity
// frame.
TEST_F(AnimationAssetsTest, EmptyPartsAndNoResourceKeepTimeZero)
{
    CHavokRes* res = Parts({0.0f});
    CAnimAnimationControl* control = new CAnimAnimationControl(res, true);
    control->SetLocalTime(5.0f);
    EXPECT_EQ(control->GetLocalTime(), 0.0f);
    EXPECT_EQ(control->overflowCount, 0);
    control->RemoveReference();
    res->Release();
    CAnimAnimationControl* none = new CAnimAnimationControl(nullptr, true);
    EXPECT_EQ(none->GetTotalDuration(), 0.0f);
    none->SetLocalTime(-3.0f);
    EXPECT_EQ(none->GetLocalTime(), 0.0f);
    EXPECT_EQ(none->GetBinding(), nullptr);
    EXPECT_EQ(none->GetReferenceFrameAt(1.0f), Matrix44::Identity());
    none->RemoveReference();
}

TEST_F(AnimationAssetsTest, TheReferenceFrameIsTheSingleAnimationsExtractedMotion)
{
    CHavokRes* one = Parts({2.0f});
    CAnimAnimationControl* control = new CAnimAnimationControl(one, true);
    // Row 3 of the matrix holds the translation: 0.5 along x at 0.5 s.
    EXPECT_FLOAT_EQ(control->GetReferenceFrameAt(0.5f).m[3][0], 0.5f);
    control->RemoveReference();
    one->Release();
    CHavokRes* two = Parts({2.0f, 2.0f});
    control = new CAnimAnimationControl(two, true);
    EXPECT_EQ(control->GetReferenceFrameAt(0.5f), Matrix44::Identity()) << "two animations";
    control->RemoveReference();
    two->Release();
}

namespace
{
// The step as the walk is written, one part per turn, in double precision:
// the reference the arithmetic removal of whole cycles must match.
struct SReference
{
    std::vector<double> parts;
    double t = 0.0;
    int part = 0;
    double partStart = 0.0;
    long long over = 0, under = 0;

    double Total() const
    {
        double total = 0.0;
        for (double p : parts)
            total += p;
        return total;
    }
    // The constant is computed in float and then widened, so it carries the same rounding as kGap.
    static double Gap(double d) { return d / (d + double(1.0f / 30.0f)); }
    void Step(double dt, double speed)
    {
        const int n = int(parts.size());
        double d = std::max(0.0, parts[size_t(part)]);
        // A step that begins in an empty part moves nothing, which also keeps the division by d
        // below away from zero.
        if (d == 0.0)
            return;
        // The whole step is scaled by the part it begins in; what is left over is converted once
        // the final part is known.
        const double s = n >= 2 ? Gap(d) : 1.0;
        t += dt * speed * s;
        if (t > d && n >= 2)
        {
            long long k = 0;
            // Goes on while the next part is shorter than the time left, so empty parts are passed
            // through and a time exactly at a part's end stays in that part.
            do
            {
                t -= d;
                if (part == n - 1)
                    part = 0, partStart = 0.0, ++k;
                else
                    partStart += d, ++part;
                d = parts[size_t(part)];
            } while (d < t);
            over += k;
            // The leftover was scaled for the first part and is rescaled for the one reached.
            // Going from a 1 s to a 2 s part, 0.1 becomes 0.1 * 0.984 / 0.968, about 0.102.
            t = t * Gap(d) / s;
        }
        else if (t > d)
        {
            const long long k = (long long)(t / d);
            over += k;
            t = std::max(t - double(k) * d, 0.0);
        }
        else if (t < 0.0 && n >= 2)
        {
            long long w = 0;
            // The start time of the last part, which partStart takes when the walk wraps
            // backwards.
            const double e = Total() - parts.back();
            do
            {
                if (part == 0)
                    partStart = e, ++w, part = n - 1, d = parts[size_t(part)];
                else
                    --part, d = parts[size_t(part)], partStart -= d;
                // Time is still negative here, measured back from the start of the part just left,
                // so adding the length of the part entered makes it local to that part.
                t += d;
            } while (t < 0.0);
            t = t * Gap(d) / s;
            under += w;
        }
        else if (t < 0.0)
        {
            // Unlike the forward case, an exact multiple counts one cycle more and lands on the
            // end: with d = 2, t = -2 gives w = 1, time 2 and two underflows. For t = -0.5 it is w
            // = 0, time 1.5 and one.
            const long long w = (long long)(-t / d);
            t = std::min(double(w + 1) * d + t, d);
            under += w + 1;
        }
    }
};
} // namespace

TEST_F(AnimationAssetsTest, HugeStepsMatchTheStepByStepWalk)
{
    std::mt19937 random(60);
    std::uniform_real_distribution<float> length(0.2f, 1.5f);
    int compared = 0;
    for (int trial = 0; trial < 60; ++trial)
    {
        // Clips of one to four parts in turn, so both the single-part and the multi-part branches
        // are compared.
        std::vector<float> parts(size_t(1 + trial % 4));
        for (float& p : parts)
            p = length(random);
        if (trial % 5 == 0 && parts.size() > 1)
            parts[1] = 0.0f;
        CHavokRes* res = Parts(parts);
        // Up to a few thousand cycles in one step, either way.
        const float speed = (trial % 2 ? -1.0f : 1.0f) * std::uniform_real_distribution<float>(10.0f, 4000.0f)(random);
        const int32_t startPart = int32_t(random() % parts.size());
        CAnimAnimationControl* control = new CAnimAnimationControl(res, true);
        control->SetPart(startPart);
        control->playbackSpeed = speed;
        // The middle of the part. If the chosen part is the empty one, the reference stays at 0
        // and the trial is skipped below.
        const float start = 0.5f * parts[size_t(startPart)];
        control->SetLocalTime(0.0f);
        // Set again because SetLocalTime works over the whole clip, and time 0 lies in the first
        // part.
        control->SetPart(startPart);
        double before = 0.0;
        for (int32_t i = 0; i < startPart; ++i)
            before += parts[size_t(i)];
        control->partStart = float(before);
        control->Update(0.0f);
        // The qualified call bypasses the override, which would read the value as a time over the
        // whole clip. Here it is local to the part already chosen.
        static_cast<anim::AnimationControl*>(control)->anim::AnimationControl::SetLocalTime(start);

        SReference reference;
        reference.parts.assign(parts.begin(), parts.end());
        reference.part = startPart;
        reference.partStart = before;
        reference.t = start;
        reference.Step(0.5, speed);
        control->Update(0.5f);

        const double d = reference.parts[size_t(reference.part)];
        // Float rounding may move a result sitting on a part's boundary
        // across it; those are not compared.
        if (reference.t < 1e-2 || reference.t > d - 1e-2)
        {
            control->RemoveReference();
            res->Release();
            continue;
        }
        ++compared;
        const std::string what = "trial " + std::to_string(trial) + " speed " + std::to_string(speed);
        EXPECT_EQ(control->part, reference.part) << what;
        // Looser than in the tables: one step covers up to 2000 s, where neighbouring floats are
        // already about 1e-4 apart.
        EXPECT_NEAR(control->GetLocalTime(), reference.t, 2e-2) << what;
        EXPECT_NEAR(control->partStart, reference.partStart, 1e-3) << what;
        EXPECT_EQ(control->overflowCount, reference.over) << what;
        EXPECT_EQ(control->underflowCount, reference.under) << what;
        control->RemoveReference();
        res->Release();
    }
    // Guards against passing by skipping: more than half of the 60 trials must really have been
    // compared.
    EXPECT_GT(compared, 30);
}
