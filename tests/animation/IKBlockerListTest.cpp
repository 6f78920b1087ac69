// IK blockers: placement and bounds, the ray test's rules (start inside the
// bounds, crossing from the upper side, strict edges), id order, duplicate
// ids and removal; the ground probe choosing between blockers and physics;
// the fake raycaster answering the foot solver from the probed ground.
#include "animation/skeleton/IKBlockerList.h"
#include "animation/skeleton/IKGroundProbe.h"

#include "physics/PhysicsConversions.h"
#include "platform/anim/AnimMath.h"
#include "support/WorldFakes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float kPi = 3.14159265f;

Quaternion About(const Vec3& axis, float degrees) { return Quaternion::FromAxisAngle(axis, degrees * kPi / 180.0f); }

struct SRayCase
{
    const char* what;
    Vec3 from;
    Vec3 to;
    bool hit;
    float fraction;
};
} // namespace

TEST(IKBlockerList, ALevelBlockerAnswersByTheRulesOfItsRectangle)
{
    // 2 x 1 at height 1, level.
    CIKBlockerList list;
    ASSERT_TRUE(list.AddBlocker(7, Vec3(0.0f, 0.0f, 1.0f), Quaternion(), 2.0f, 1.0f));
    const SRayCase cases[] = {
        {"straight down through the middle", {0, 0, 2}, {0, 0, 0}, true, 0.5f},
        {"down, starting on the plane", {0.5f, 0.2f, 1}, {0.5f, 0.2f, 0}, true, 0.0f},
        {"down, ending on the plane", {0.5f, 0.2f, 3}, {0.5f, 0.2f, 1}, true, 1.0f},
        {"upward through it", {0, 0, 0}, {0, 0, 2}, false, 0},
        {"ending above it", {0, 0, 3}, {0, 0, 1.5f}, false, 0},
        {"starting outside the bounds, ending inside", {3, 0, 2}, {0, 0, 0}, false, 0},
        {"starting inside the bounds, crossing outside the rectangle", {0.9f, 0, 2}, {3, 0, 0}, false, 0},
        {"slanted, crossing inside", {0.8f, 0.0f, 2}, {-0.8f, 0.0f, 0}, true, 0.5f},
        {"starting exactly on the max x bound", {1.0f, 0.0f, 2}, {0.0f, 0.0f, 0}, true, 0.5f},
        {"crossing exactly on the x edge", {1.0f, 0.0f, 2}, {1.0f, 0.0f, 0}, false, 0},
        {"crossing exactly on the y edge", {0.0f, 0.5f, 2}, {0.0f, 0.5f, 0}, false, 0},
        {"crossing exactly on a corner", {1.0f, 0.5f, 2}, {1.0f, 0.5f, 0}, false, 0},
        {"along its plane", {-0.5f, 0.0f, 1}, {0.5f, 0.0f, 1}, false, 0},
        {"of zero length on the plane", {0.2f, 0.1f, 1}, {0.2f, 0.1f, 1}, false, 0},
        {"just inside a corner", {0.999f, 0.499f, 2}, {0.999f, 0.499f, 0}, true, 0.5f},
    };
    for (const SRayCase& c : cases)
    {
        SIKBlockerHit hit;
        hit.fraction = -1.0f;
        EXPECT_EQ(list.RayTest(c.from, c.to, hit), c.hit) << c.what;
        if (!c.hit)
            continue;
        EXPECT_NEAR(hit.fraction, c.fraction, 1e-5f) << c.what;
        EXPECT_NEAR(hit.normal.z, 1.0f, 1e-6f) << c.what;
    }
}

TEST(IKBlockerList, TurnedBlockersCoverTheirTurnedBoundsAndMatchAnIntersectionComputedHere)
{
    // 2 x 1 turned 90 degrees about z covers 1 in x and 2 in y.
    CIKBlockerList list;
    ASSERT_TRUE(list.AddBlocker(1, Vec3(5.0f, 5.0f, 0.0f), About(Vec3(0, 0, 1), 90.0f), 2.0f, 1.0f));
    const CIKBlocker& turned = list.GetBlocker(0);
    EXPECT_NEAR(turned.maxX - turned.minX, 1.0f, 1e-5f);
    EXPECT_NEAR(turned.maxY - turned.minY, 2.0f, 1e-5f);
    SIKBlockerHit hit;
    EXPECT_TRUE(list.RayTest(Vec3(5.0f, 5.9f, 1.0f), Vec3(5.0f, 5.9f, -1.0f), hit));
    EXPECT_FALSE(list.RayTest(Vec3(5.9f, 5.0f, 1.0f), Vec3(5.9f, 5.0f, -1.0f), hit));

    // Tilted 30 degrees about x and turned 40 about z, 3 x 3 at (1, 2, 3):
    // rays against the plane through the centre with the blocker's normal.
    const Quaternion tilt = About(Vec3(0, 0, 1), 40.0f) * About(Vec3(1, 0, 0), 30.0f);
    CIKBlockerList tilted;
    ASSERT_TRUE(tilted.AddBlocker(2, Vec3(1.0f, 2.0f, 3.0f), tilt, 3.0f, 3.0f));
    // The placement's rows are the rows of the column-convention matrix of
    // (w, x, y, z): its normal is z turned by the conjugate.
    const kit::Quaternion conjugate = anim::Conjugate(kit::Quaternion(tilt.x, tilt.y, tilt.z, tilt.w));
    const Vec3 normal = HkToVec3(conjugate.Rotate(kit::Vector4(0.0f, 0.0f, 1.0f)));
    EXPECT_NEAR(Dot(tilted.GetBlocker(0).normal, normal), 1.0f, 1e-5f);
    for (const Vec3& start : {Vec3(1.0f, 2.0f, 5.0f), Vec3(1.4f, 1.7f, 4.0f), Vec3(0.5f, 2.3f, 6.0f)})
    {
        const Vec3 end = start + Vec3(0.3f, -0.2f, -6.0f);
        // start + (end - start) t on the plane: dot(n, p - centre) = 0.
        const float t = Dot(normal, Vec3(1.0f, 2.0f, 3.0f) - start) / Dot(normal, end - start);
        ASSERT_TRUE(tilted.RayTest(start, end, hit));
        EXPECT_NEAR(hit.fraction, t, 1e-4f);
        EXPECT_NEAR(hit.normal.x, normal.x, 1e-5f);
    }
}

TEST(IKBlockerList, TheFirstBlockerInIdOrderAnswersAndIdsStayUnique)
{
    CIKBlockerList list;
    // The higher one has the larger id: the lower one still answers.
    ASSERT_TRUE(list.AddBlocker(9, Vec3(0, 0, 2), Quaternion(), 4, 4));
    ASSERT_TRUE(list.AddBlocker(3, Vec3(0, 0, 1), Quaternion(), 4, 4));
    ASSERT_TRUE(list.AddBlocker(5, Vec3(10, 0, 1), Quaternion(), 1, 1));
    EXPECT_FALSE(list.AddBlocker(3, Vec3(0, 0, 5), Quaternion(), 9, 9)) << "an existing id keeps its blocker";
    ASSERT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list.GetBlocker(0).id, 3);
    EXPECT_EQ(list.GetBlocker(1).id, 5);
    EXPECT_EQ(list.GetBlocker(2).id, 9);
    SIKBlockerHit hit;
    ASSERT_TRUE(list.RayTest(Vec3(0, 0, 4), Vec3(0, 0, 0), hit));
    EXPECT_NEAR(hit.fraction, 0.75f, 1e-5f);

    EXPECT_TRUE(list.RemoveBlocker(3));
    EXPECT_FALSE(list.RemoveBlocker(3));
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.GetBlocker(0).id, 5);
    ASSERT_TRUE(list.RayTest(Vec3(0, 0, 4), Vec3(0, 0, 0), hit));
    EXPECT_NEAR(hit.fraction, 0.5f, 1e-5f);
    ASSERT_TRUE(list.RayTest(Vec3(10, 0, 4), Vec3(10, 0, 0), hit));
    EXPECT_NEAR(hit.fraction, 0.75f, 1e-5f);
}

namespace
{
// Answers a scripted physics hit.
class CFixedPhysicsRay final : public IIKPhysicsRay
{
public:
    bool hit = false;
    float fraction = 0.0f;
    Vec3 normal;
    bool CastRay(CWorld&, const Vec3&, const Vec3&, float& outFraction, Vec3& outNormal) override
    {
        if (hit)
        {
            outFraction = fraction;
            outNormal = normal;
        }
        return hit;
    }
};
} // namespace

TEST(IKGroundProbe, TheNearerOfBlockerAndPhysicsAnswersThePhysicsOnTies)
{
    CWorldFixture fixture;
    std::unique_ptr<CWorld> world = fixture.MakeWorld();
    // A blocker at z 1 under a probe from 2 to 0: fraction 0.5, normal +z.
    CIKBlockerList blockers;
    ASSERT_TRUE(blockers.AddBlocker(1, Vec3(0, 0, 1), Quaternion(), 2, 2));
    CIKBlockerList none;
    const Vec3 physicsNormal(0.0f, 0.6f, 0.8f);
    struct SCase
    {
        const char* what;
        bool blocker;
        bool physics;
        float physicsFraction;
        bool hit;
        float fraction;
        bool physicsAnswers;
    } cases[] = {
        {"blocker only", true, false, 0, true, 0.5f, false},
        {"physics only", false, true, 0.25f, true, 0.25f, true},
        {"both, physics nearer", true, true, 0.25f, true, 0.25f, true},
        {"both, blocker nearer", true, true, 0.75f, true, 0.5f, false},
        {"both at the same fraction", true, true, 0.5f, true, 0.5f, true},
        {"none", false, false, 0, false, 0, false},
    };
    for (const SCase& c : cases)
    {
        CFixedPhysicsRay physics;
        physics.hit = c.physics;
        physics.fraction = c.physicsFraction;
        physics.normal = physicsNormal;
        const SIKGroundHit ground =
            ProbeIKGround(c.blocker ? blockers : none, &physics, *world, Vec3(0, 0, 2), Vec3(0, 0, 0));
        EXPECT_EQ(ground.hit, c.hit) << c.what;
        EXPECT_NEAR(ground.fraction, c.fraction, 1e-6f) << c.what;
        EXPECT_NEAR(ground.point.z, c.hit ? 2.0f - 2.0f * c.fraction : 0.0f, 1e-6f) << c.what << ": the ground point";
        if (c.hit)
        {
            EXPECT_NEAR(ground.normal.y, c.physicsAnswers ? 0.6f : 0.0f, 1e-6f) << c.what;
        }
    }
    // Without a physics part the blockers alone answer.
    EXPECT_TRUE(ProbeIKGround(blockers, nullptr, *world, Vec3(0, 0, 2), Vec3(0, 0, 0)).hit);
}

TEST(IKGroundProbe, TheFakeRaycasterAnswersTheSolversRayFromTheStoredGroundHeight)
{
    const kit::Vector4 normal(0.0f, 0.0f, 1.0f);
    CIKFakeRaycaster ground(normal, kit::Vector4(5.0f, 5.0f, 1.0f), true);
    struct SCase
    {
        float fromZ, toZ, fraction;
    } cases[] = {{3.0f, -1.0f, 0.5f}, {0.5f, -1.0f, 0.0f} /* above the start: clamped */,
                 {5.0f, 2.0f, 1.0f} /* below the end: clamped */, {2.0f, 2.0f, 0.0f} /* level ray */};
    for (const SCase& c : cases)
    {
        float fraction = -1.0f;
        kit::Vector4 answered;
        // x and y play no part.
        ASSERT_TRUE(ground.CastRay(kit::Vector4(0, 0, c.fromZ), kit::Vector4(9, 9, c.toZ), 0, fraction, answered));
        EXPECT_NEAR(fraction, c.fraction, 1e-6f) << c.fromZ << " to " << c.toZ;
        EXPECT_EQ(answered.z, 1.0f);
    }
    CIKFakeRaycaster missed(normal, kit::Vector4(), false);
    float fraction = -1.0f;
    kit::Vector4 answered;
    EXPECT_FALSE(missed.CastRay(kit::Vector4(0, 0, 3), kit::Vector4(0, 0, -1), 0, fraction, answered));
}
