// The flyer's steering wishes, each alone: the weighted blend, seek and
// arrive, horizontal motion (seeded), centre, altitude, avoidance ahead,
// keeping inside the zones, separation from mates and circling, with the
// degenerate inputs that must not give NaN.
#include "FlyerZoneFixture.h"

#include "agents/FlyerSteering.h"
#include "core/Random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class CMate : public IFlyerZoneMember
{
public:
    explicit CMate(const Vec3& at) : position(at) {}
    Vec3 GetAgentPosition() const override { return position; }
    Vec3 position;
};

class FlyerSteering : public testing::Test, public CFlyerZoneFixture
{
protected:
    FlyerSteering()
    {
        // One large zone, 0..40 x 0..40, 0..20 high.
        zone = &Zone("g", {0, 0, 40, 40, 0, 20});
        steering.zone = zone;
        motion.position = Vec3(20, 20, 10);
        motion.speed = 4.0f;
        motion.acceleration = 2.0f;
    }
    CFlyerWishes Wishes() { return CFlyerWishes(steering, motion, random); }
    void Reset() { steering.Clear(); }

    CFlyerZone* zone = nullptr;
    SFlyerSteering steering;
    SFlyerMotion motion;
    CMersenneTwister random;
};

void ExpectVec(const Vec3& actual, const Vec3& expected, const char* what, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
} // namespace

TEST_F(FlyerSteering, WishesBlendIntoTheirWeightedMean)
{
    steering.AddWish(Vec3(1, 0, 0), 1.0f);
    steering.AddWish(Vec3(0, 1, 0), 3.0f);
    steering.AddWish(Vec3(0, 0, 1), 0.0f); // no weight: no pull
    ExpectVec(steering.direction, Vec3(0.25f, 0.75f, 0), "mean");
    EXPECT_FLOAT_EQ(steering.weight, 4.0f);
    // A zero weight on a zero total changes nothing (and gives no NaN).
    Reset();
    steering.AddWish(Vec3(5, 5, 5), 0.0f);
    ExpectVec(steering.direction, Vec3(0, 0, 0), "zero total");
}

TEST_F(FlyerSteering, SeekAndArrive)
{
    struct
    {
        const char* what;
        Vec3 target;
        bool arrive; // else seek
        bool arrived;
        Vec3 wish;
    } cases[] = {
        {"seek far", Vec3(30, 20, 10), false, false, Vec3(3, 0, 0)},   // speed 3 toward it
        {"seek at 0.5", Vec3(20.5f, 20, 10), false, false, Vec3(3, 0, 0)},
        {"seek within 0.5 brakes", Vec3(20.4f, 20, 10), false, true, Vec3(0, 0, 0)},
        // Arrive: stop 1, slow 5, minimum fraction 0.2.
        {"arrive beyond the slowing radius", Vec3(20, 30, 10), true, false, Vec3(0, 1, 0)},
        {"arrive slowing", Vec3(20, 23, 10), true, false, Vec3(0, 0.5f * 0.8f + 0.2f, 0)},
        {"arrive at the stop radius", Vec3(20, 21, 10), true, true, Vec3(0, 0, 0)},
    };
    for (const auto& t : cases)
    {
        Reset();
        CFlyerWishes wishes = Wishes();
        const bool arrived = t.arrive ? wishes.Arrive(1.0f, t.target, 1.0f, 5.0f, 0.2f) : wishes.Seek(1.0f, t.target, 3.0f);
        EXPECT_EQ(arrived, t.arrived) << t.what;
        ExpectVec(steering.direction, t.wish, t.what);
        EXPECT_FLOAT_EQ(steering.weight, 1.0f) << t.what;
    }
}

TEST_F(FlyerSteering, HorizontalMotionIsKeptAboveAMinimum)
{
    struct
    {
        const char* what;
        Vec3 control;
        Vec3 wish;
    } cases[] = {
        {"small: raised to the minimum", Vec3(0.03f, 0.04f, 0.5f), Vec3(0.12f, 0.16f, 0)},
        {"enough: kept", Vec3(0.6f, 0.8f, 0.5f), Vec3(0.6f, 0.8f, 0)},
    };
    for (const auto& t : cases)
    {
        Reset();
        motion.control = t.control;
        Wishes().KeepHorizontalMotion(1.0f, 0.2f);
        ExpectVec(steering.direction, t.wish, t.what);
    }
    // None at all: a heading drawn from the generator.
    Reset();
    motion.control = Vec3(0, 0, 1);
    random.Seed(5);
    CMersenneTwister same;
    same.Seed(5);
    const float theta = 6.2831855f * same.RandomFloat();
    Wishes().KeepHorizontalMotion(1.0f, 0.2f);
    ExpectVec(steering.direction, Vec3(std::sin(theta) * 0.2f, std::cos(theta) * 0.2f, 0), "random");
}

TEST_F(FlyerSteering, CentreAndAltitude)
{
    motion.position = Vec3(20, 10, 10); // the centre is (20, 20, 10)
    Wishes().SteerToCentre(1.0f);
    ExpectVec(steering.direction, Vec3(0, 1, 0), "to the centre");
    Reset();
    motion.position = Vec3(20, 20, 10);
    Wishes().SteerToCentre(1.0f);
    ExpectVec(steering.direction, Vec3(0, 0, 0), "at the centre");
    EXPECT_FLOAT_EQ(steering.weight, 1.0f);

    struct
    {
        const char* what;
        float altitude;
        float weight; // 0: no wish
        float up;
    } cases[] = {
        {"dead band", 10.1f, 0.0f, 0},
        {"edge of the dead band", 9.85f, 0.0f, 0},
        {"ramp", 12.0f, 0.5f * 1.85f * 0.25974026f, 1},
        {"ramp end", 6.0f, 0.5f * 3.85f * 0.25974026f, -1},
        {"far", -5.0f, 0.5f, -1},
    };
    for (const auto& t : cases)
    {
        Reset();
        Wishes().HoldAltitude(0.5f, t.altitude);
        EXPECT_NEAR(steering.weight, t.weight, 1e-6f) << t.what;
        if (t.weight > 0.0f)
            ExpectVec(steering.direction, Vec3(0, 0, t.up), t.what);
    }
}

TEST_F(FlyerSteering, AvoidAheadTurnsFromTheWallItFliesAt)
{
    // Deep inside: nothing.
    motion.velocity = Vec3(3, 0, 0);
    Wishes().AvoidAhead(1.0f);
    EXPECT_EQ(steering.weight, 0.0f);
    // Near the +x wall, flying at it slightly to the left: the right-hand
    // probe leaves sooner, so the wish turns further left (+y) than the
    // velocity, weighted by the worst blockage.
    motion.position = Vec3(38, 20, 10);
    motion.velocity = Vec3(3, 0.3f, 0);
    Wishes().AvoidAhead(1.0f);
    EXPECT_GT(steering.weight, 0.3f);
    EXPECT_LT(steering.weight, 0.5f);
    EXPECT_GT(steering.direction.y / steering.direction.x, 0.1f + 0.01f);
    EXPECT_NEAR(steering.direction.z, 0.0f, 1e-5f);
    EXPECT_NEAR(steering.direction.Length(), 0.3f, 1e-5f);
    // Straight up under the ceiling: the world's axes, finite.
    Reset();
    motion.position = Vec3(20, 20, 18);
    motion.velocity = Vec3(0, 0, 3);
    Wishes().AvoidAhead(1.0f);
    EXPECT_TRUE(Finite(steering.direction));
    EXPECT_GT(steering.weight, 0.0f);
    // Standing still: nothing.
    Reset();
    motion.velocity = Vec3(0, 0, 0);
    Wishes().AvoidAhead(1.0f);
    EXPECT_EQ(steering.weight, 0.0f);
}

TEST_F(FlyerSteering, KeepInZonesPushesFromNearWalls)
{
    // Braking radius 4^2 x 1 / 2 = 8: deep inside, nothing.
    Wishes().KeepInZones(1.0f, 1.0f);
    EXPECT_EQ(steering.weight, 0.0f);
    // 3 from the +x wall: pushed towards -x.
    motion.position = Vec3(37, 20, 10);
    Wishes().KeepInZones(1.0f, 1.0f);
    EXPECT_GT(steering.weight, 0.0f);
    EXPECT_LT(steering.direction.x, 0.0f);
    EXPECT_NEAR(steering.direction.y, 0.0f, 1e-5f);
    EXPECT_LE(steering.direction.Length(), 1.0f + 1e-6f);
    // Zero speed factors from a script: no wish, no NaN.
    for (float multiplier : {0.0f, 1.0f})
    {
        Reset();
        motion.speedMultiplier = multiplier;
        motion.acceleration = multiplier == 0.0f ? 2.0f : 0.0f;
        Wishes().KeepInZones(1.0f, 1.0f);
        EXPECT_EQ(steering.weight, 0.0f);
        EXPECT_TRUE(Finite(steering.direction));
    }
}

TEST_F(FlyerSteering, SeparationFromTheNearestMate)
{
    CMate self(Vec3(20, 20, 10));
    motion.self = &self;
    zone->AddMember(&self);
    struct
    {
        const char* what;
        Vec3 mate;
        float weight;
        Vec3 wish;
    } cases[] = {
        {"inside the minimum", Vec3(16, 20, 10), 2.0f, Vec3(0.65f, 0, 0)},
        {"ramping", Vec3(20, 7, 10), 2.0f * 7.0f / 14.0f, Vec3(0, 0.65f, 0)},
        {"beyond the maximum", Vec3(20, 41, 10), 0.0f, Vec3(0, 0, 0)},
        {"at the same point", Vec3(20, 20, 10), 0.0f, Vec3(0, 0, 0)},
    };
    for (const auto& t : cases)
    {
        Reset();
        CMate mate(t.mate);
        zone->AddMember(&mate);
        Wishes().SeparateFromMates(2.0f);
        EXPECT_NEAR(steering.weight, t.weight, 1e-5f) << t.what;
        ExpectVec(steering.direction, t.weight > 0.0f ? t.wish : Vec3(0, 0, 0), t.what);
        zone->RemoveMember(&mate);
    }
    zone->RemoveMember(&self);
}

TEST_F(FlyerSteering, CirclingParts)
{
    float distance = 0.0f;
    uint32_t flags = 0;
    // Speed 0, no flags: radial and vertical only. Target 10 east, radius
    // 2: full radial pull (8 off the circle); 7 below the circling height.
    Wishes().CircleTarget(1.0f, Vec3(30, 20, 12), 2.0f, 5.0f, flags, 0.0f, distance);
    EXPECT_FLOAT_EQ(distance, 10.0f);
    // (1, 0, 0.5), scaled to length 1.
    ExpectVec(steering.direction, Vec3(1.0f, 0, 0.5f) / std::sqrt(1.25f), "radial and vertical");

    // Straight above the target: no radial direction, no NaN.
    Reset();
    flags = 5;
    Wishes().CircleTarget(1.0f, Vec3(20, 20, 0), 3.0f, 5.0f, flags, 0.5f, distance);
    EXPECT_TRUE(Finite(steering.direction));
    EXPECT_EQ(flags, 5u); // no tangent within 1 of the axis: the side stays to choose

    // On the circle: the side follows the velocity (flag 4).
    struct
    {
        const char* what;
        Vec3 velocity;
        uint32_t flags;
        Vec3 control;
        uint32_t after;
    } sides[] = {
        {"velocity to the left of the target", Vec3(0, 1, 0), 5, Vec3(), 3},
        {"velocity to the right", Vec3(0, -1, 0), 7, Vec3(), 1},
        {"flip: control against the tangent", Vec3(), 9, Vec3(0, 1, 0), 3},
        {"keep: control along the tangent", Vec3(), 9, Vec3(0, -1, 0), 1},
        {"flip: no control", Vec3(), 11, Vec3(), 1},
    };
    for (const auto& t : sides)
    {
        Reset();
        motion.velocity = t.velocity;
        motion.control = t.control;
        flags = t.flags;
        // The target 3 east at the circle's radius and height: tangent only.
        Wishes().CircleTarget(1.0f, Vec3(23, 20, 5), 3.0f, 5.0f, flags, 0.6f, distance);
        EXPECT_EQ(flags, t.after) << t.what;
        const float side = (flags & 2u) != 0 ? 1.0f : -1.0f;
        ExpectVec(steering.direction, Vec3(0, side * 0.6f, 0), t.what);
    }
}
