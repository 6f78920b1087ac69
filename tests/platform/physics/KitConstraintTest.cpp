// Constraints made from descriptions (limits hold in the world) and physics
// systems copied with their constraints.
#include "KitScene.h"

#include "platform/physics/Constraint.h"
#include "platform/physics/PhysicsSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace kit;

namespace
{
// A bar 2 long lying along +x from the origin, joined to the world at the origin;
// gravity pulls its free end down.
struct SHangingBar
{
    // Declared before the bar because the constructor uses it to create the body. Each SHangingBar
    // has a scene of its own, so one measurement can't disturb the next.
    SKitScene scene{WorldDesc(), false};
    RigidBody* bar;
    SHangingBar()
    {
        BodyDesc d;
        // The box takes half extents: 1 along x around a centre at x = 1 spans 0 to 2, which puts
        // the bar's near end on the origin.
        d.shape = scene.Hold(BoxShape::Create({1.0f, 0.1f, 0.1f}));
        d.position = {1, 0, 0};
        bar = scene.Add(d);
    }
    // The bar's largest angle below the horizontal in a second.
    float MostDropInOneSecond(const ConstraintDesc& desc)
    {
        // A null second body joins the bar to the world itself. The joint stays in the scene
        // afterwards, so a second call on the same object would measure both joints together; the
        // tests use a new bar for each description.
        Constraint* joint = scene.Hold(Constraint::Create(desc, *bar, nullptr));
        EXPECT_TRUE(scene.world->AddConstraint(*joint));
        float most = 0.0f;
        // Sixty steps make up the second. The angle is sampled after each one, so a swing that
        // goes down and comes back still counts at its deepest.
        for (int i = 0; i < 60; ++i)
        {
            scene.Steps(1);
            const Vector4 p = bar->GetPosition();
            // The pivot is the origin, so the centre's position gives the bar's angle directly:
            // level is 0, and a centre at about (0.955, 0, -0.296) gives 0.3. Starting from 0
            // means that upward swings add nothing.
            most = std::max(most, std::atan2(-p.z, std::sqrt(p.x * p.x + p.y * p.y)));
        }
        return most;
    }
};

// The part the joints share. Pivot A is in the first body's space, where x = -1 is the bar's near
// end; pivot B is in the second body's space, or in world space when there is none. The bar starts
// with both at the origin, so the joint begins without any error to correct.
ConstraintDesc AtOrigin(ConstraintType type)
{
    ConstraintDesc desc;
    desc.type = type;
    desc.pivotA = {-1, 0, 0};
    desc.pivotB = {0, 0, 0};
    return desc;
}

// A hinge about y held within +-0.3.
ConstraintDesc LimitedHinge()
{
    ConstraintDesc limited = AtOrigin(CONSTRAINT_LIMITED_HINGE);
    // The same vector serves both sides because the bar starts unrotated, so its own y axis is the
    // world's. The drop about y is then the hinge angle itself.
    limited.axisA = limited.axisB = {0, 1, 0};
    limited.minAngle = -0.3f;
    limited.maxAngle = 0.3f;
    return limited;
}

// A ragdoll joint with a narrow cone and twist.
ConstraintDesc NarrowRagdollJoint()
{
    ConstraintDesc ragdoll = AtOrigin(CONSTRAINT_RAGDOLL);
    // The cone is what stops the fall: at 0.3 it is much tighter than the plane limits of -1 and
    // 1, so the bar should stop at the same angle as the limited hinge.
    ragdoll.coneAngle = 0.3f;
    ragdoll.planeMin = -1.0f;
    ragdoll.planeMax = 1.0f;
    ragdoll.twistMin = -0.1f;
    ragdoll.twistMax = 0.1f;
    ragdoll.perpA = ragdoll.perpB = {0, 0, 1};
    return ragdoll;
}
} // namespace

TEST(KitConstraint, LimitsHoldTheBarUp)
{
    ConstraintDesc hinge = AtOrigin(CONSTRAINT_HINGE);
    hinge.axisA = hinge.axisB = {0, 1, 0};
    const ConstraintDesc limited = LimitedHinge();
    const ConstraintDesc ragdoll = NarrowRagdollJoint();

    // The free joints show that gravity would carry the bar beyond twice the limit within the
    // time, so the limited cases can't pass merely because the bar is slow. The 0.36 leaves 0.06
    // of slack over the 0.3 limit for the solver's error.
    EXPECT_GT(SHangingBar().MostDropInOneSecond(hinge), 0.6f) << "a free hinge swings down";
    EXPECT_LT(SHangingBar().MostDropInOneSecond(limited), 0.36f);
    EXPECT_LT(SHangingBar().MostDropInOneSecond(ragdoll), 0.36f);
    const float ball = SHangingBar().MostDropInOneSecond(AtOrigin(CONSTRAINT_BALL_AND_SOCKET));
    EXPECT_GT(ball, 0.6f);
}

TEST(KitConstraint, FrictionHoldsALimitedHingeAgainstGravity)
{
    ConstraintDesc wide = LimitedHinge();
    // Limits of 1.5 are almost straight down, so they can't be what keeps the bar up. The first
    // run proves that with friction left at its default; only the torque changes for the second,
    // which must hold the bar within 0.05 of level.
    wide.minAngle = -1.5f;
    wide.maxAngle = 1.5f;
    EXPECT_GT(SHangingBar().MostDropInOneSecond(wide), 0.6f) << "without friction it swings down";
    wide.maxFrictionTorque = 100.0f;
    EXPECT_LT(SHangingBar().MostDropInOneSecond(wide), 0.05f);
}

TEST(KitConstraint, WorldSpaceMakersKeepTheirDescription)
{
    SKitScene scene(WorldDesc(), false);
    BodyDesc d = scene.Box({2, 0, 0});
    // A quaternion holds the sine and cosine of half the angle, hence a quarter of pi for a
    // quarter turn.
    d.rotation = {0, 0, std::sin(0.25f * 3.14159265f), std::cos(0.25f * 3.14159265f)}; // 90 degrees about z
    RigidBody* door = scene.Make(d);
    Constraint* hinge = scene.Hold(Constraint::CreateHinge(*door, nullptr, {2, 1, 0}, {0, 0, 1}));
    const ConstraintDesc& desc = hinge->GetDesc();
    EXPECT_EQ(desc.type, CONSTRAINT_HINGE);
    // The pivot lies at (2, 1, 0) and the door at (2, 0, 0), so the offset is (0, 1, 0) in the
    // world. Undoing the door's quarter turn gives (1, 0, 0) in its own space. The axis is the one
    // the door turned about, so it stays the same on both sides.
    EXPECT_NEAR(desc.pivotA.x, 1.0f, 1e-5f) << "world y is the door's x";
    EXPECT_NEAR(desc.pivotA.y, 0.0f, 1e-5f);
    EXPECT_NEAR(desc.pivotB.y, 1.0f, 1e-5f) << "the world side stays in world space";
    EXPECT_NEAR(desc.axisA.z, 1.0f, 1e-5f);
    EXPECT_FALSE(hinge->IsBreakable());
    // Setting a threshold is enough to make the joint breakable, and the value must also reach the
    // stored description.
    hinge->SetBreakingThreshold(5.0f);
    EXPECT_TRUE(hinge->IsBreakable());
    EXPECT_EQ(hinge->GetDesc().breakingThreshold, 5.0f);

    Constraint* stiff =
        scene.Hold(Constraint::CreateLimitedHinge(*door, nullptr, {2, 1, 0}, {0, 0, 1}, -1.0f, 1.0f, 100.0f));
    EXPECT_EQ(stiff->GetDesc().type, CONSTRAINT_LIMITED_HINGE);
    EXPECT_NEAR(stiff->GetDesc().pivotA.x, 1.0f, 1e-5f);
    EXPECT_EQ(stiff->GetDesc().minAngle, -1.0f);
    EXPECT_EQ(stiff->GetDesc().maxAngle, 1.0f);
    EXPECT_EQ(stiff->GetDesc().maxFrictionTorque, 100.0f);
}

TEST(KitConstraint, ASystemCopyOwnsItsBodiesAndConstraints)
{
    SKitScene scene(WorldDesc(), false);
    // Make leaves the bodies out of the world, unlike Add. The last check of this test depends on
    // that.
    RigidBody* a = scene.Make(scene.Box({0, 0, 0}));
    RigidBody* b = scene.Make(scene.Box({1, 0, 0}));
    RigidBody* outside = scene.Make(scene.Box({5, 0, 0}));
    a->SetProperty(1, 77);
    ConstraintDesc desc = AtOrigin(CONSTRAINT_LIMITED_HINGE);
    desc.minAngle = -1.0f;
    desc.maxAngle = 0.5f;
    desc.priority = PRIORITY_TOI;
    desc.breakable = true;
    desc.breakingThreshold = 12.0f;
    // Body A is the system's second body and body B its first. The crossed order shows whether the
    // copy matches each joint's bodies by identity rather than by position in the list.
    Constraint* joint = scene.Hold(Constraint::Create(desc, *b, a));
    // Its second body is deliberately not added to the system, so the copy has no counterpart to
    // point at.
    Constraint* toOutside = scene.Hold(Constraint::Create(ConstraintDesc(), *a, outside));
    PhysicsSystem* system = scene.Hold(new PhysicsSystem());
    system->SetName("door");
    system->SetUserData(9);
    system->AddRigidBody(*a);
    system->AddRigidBody(*b);
    system->AddConstraint(*joint);
    system->AddConstraint(*toOutside);

    PhysicsSystem* copy = scene.Hold(system->Clone());
    EXPECT_EQ(copy->GetName(), "door");
    EXPECT_EQ(copy->GetUserData(), 9u);
    ASSERT_EQ(copy->GetRigidBodies().size(), 2u);
    RigidBody* a2 = copy->GetRigidBodies()[0];
    RigidBody* b2 = copy->GetRigidBodies()[1];
    // The bodies must be new objects in the same order as the originals, while the shape below
    // must be the very same object. Changing a shape in place would therefore affect both systems.
    EXPECT_NE(a2, a);
    EXPECT_EQ(&a2->GetShape(), &a->GetShape()) << "shapes are shared";
    EXPECT_EQ(b2->GetPosition(), b->GetPosition());
    EXPECT_EQ(a2->GetProperty(1), 77u);
    ASSERT_EQ(copy->GetConstraints().size(), 2u);
    const Constraint* joint2 = copy->GetConstraints()[0];
    // The crossed order must survive: b's copy is still A and a's copy is still B. Pointing at the
    // original bodies would tie the two systems together.
    EXPECT_EQ(&joint2->GetBodyA(), b2);
    EXPECT_EQ(joint2->GetBodyB(), a2);
    EXPECT_EQ(joint2->GetType(), CONSTRAINT_LIMITED_HINGE);
    EXPECT_EQ(joint2->GetPriority(), PRIORITY_TOI);
    EXPECT_TRUE(joint2->IsBreakable());
    EXPECT_EQ(joint2->GetBreakingThreshold(), 12.0f);
    EXPECT_EQ(copy->GetConstraints()[1]->GetBodyB(), nullptr) << "a body outside the system becomes the world";

    // The copy works in a world of its own.
    for (RigidBody* body : copy->GetRigidBodies())
        scene.world->AddBody(*body, ACTIVATE);
    // Constraints go in after the bodies they join. The second one, now tied to the world, must be
    // accepted as well.
    for (Constraint* constraint : copy->GetConstraints())
        EXPECT_TRUE(scene.world->AddConstraint(*constraint));
    scene.Steps(5);
    // Adding and stepping the copy must not pull the original body into the world.
    EXPECT_EQ(a->GetWorld(), nullptr);
}

TEST(KitConstraint, LimitsOnlyVersionsHoldTheAnglesAndLetTheBodiesPart)
{
    const ConstraintDesc limited = LimitedHinge();
    const ConstraintDesc ragdoll = NarrowRagdollJoint();
    // A description with limits and the type its limits-only version must report.
    const struct
    {
        ConstraintDesc desc;
        ConstraintType limitsType;
    } cases[] = {{limited, CONSTRAINT_HINGE_LIMITS}, {ragdoll, CONSTRAINT_RAGDOLL_LIMITS}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.desc.type);
        SHangingBar bar;
        // The source joint is never added to the world. If it were, its pivot would hold the bar
        // and hide whether the new constraint lets go.
        Constraint* source = bar.scene.Hold(Constraint::Create(c.desc, *bar.bar, nullptr));
        Constraint* limits = bar.scene.Hold(Constraint::CreateLimitsOnly(*source));
        ASSERT_NE(limits, source);
        EXPECT_EQ(limits->GetType(), c.limitsType);
        EXPECT_EQ(&limits->GetBodyA(), bar.bar);
        EXPECT_EQ(limits->GetMotor(), nullptr);
        ASSERT_TRUE(bar.scene.world->AddConstraint(*limits));
        // With the pivot still held, the bar's centre could sink no further than 1 below the
        // origin, so passing -4 proves that the bodies are free to part.
        bar.scene.Steps(60);
        // Nothing holds the pivot: the bar falls freely, level.
        EXPECT_LT(bar.bar->GetPosition().z, -4.0f);
        const Quaternion q = bar.bar->GetRotation();
        // The w of a unit quaternion is the cosine of half the angle, so an angle under 0.36 keeps
        // it above cos(0.18), about 0.984. The absolute value is needed because q and -q describe
        // the same rotation.
        EXPECT_GT(std::fabs(q.w), std::cos(0.5f * 0.36f)) << "the angle stays within its limits";
    }
    SKitScene scene(WorldDesc(), false);
    RigidBody* a = scene.Make(scene.Box({0, 0, 0}));
    Constraint* ball = scene.Hold(Constraint::Create(AtOrigin(CONSTRAINT_BALL_AND_SOCKET), *a, nullptr));
    // This result is not passed to Hold, because the scene already holds the joint. The call hands
    // out one more reference to it, which is released by hand below; omitting that would leak the
    // joint, and releasing twice would take away the scene's reference.
    Constraint* same = Constraint::CreateLimitsOnly(*ball);
    EXPECT_EQ(same, ball) << "nothing to keep but the pivot: the joint itself";
    same->RemoveReference();
}

TEST(KitConstraint, ABallSocketChainHoldsItsLinksWithMoreSolverIterations)
{
    SKitScene scene(WorldDesc(), false);
    BodyDesc anchorDesc = scene.Ball({0, 0, 0}, 0.1f);
    anchorDesc.motionType = MOTION_FIXED;
    RigidBody* anchor = scene.Add(anchorDesc);
    RigidBody* first = scene.Add(scene.Ball({1, 0, 0}, 0.1f));
    RigidBody* second = scene.Add(scene.Ball({2, 0, 0}, 0.1f));
    // The first ball's centre is held at (1, 0, 0); the second hangs by
    // its centre 1 away from the first's.
    const std::vector<std::pair<Vector4, Vector4>> pivots = {{{1, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {-1, 0, 0}}};
    // Pair i joins body i to body i + 1, each pivot in its own body's space, so two pairs need
    // exactly three bodies. A wrong count or a null body gives null, not a shorter chain.
    EXPECT_EQ(Constraint::CreateBallSocketChain({anchor, first}, pivots), nullptr) << "a pivot pair per link";
    EXPECT_EQ(Constraint::CreateBallSocketChain({anchor, nullptr, second}, pivots), nullptr);
    Constraint* chain = scene.Hold(Constraint::CreateBallSocketChain({anchor, first, second}, pivots));
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->GetType(), CONSTRAINT_BALL_SOCKET_CHAIN);
    EXPECT_EQ(chain->GetChainBodies(), (std::vector<RigidBody*>{anchor, first, second}));
    // For a chain, body B is the second in the list and not the far end.
    EXPECT_EQ(chain->GetBodyB(), first);

    // Read before the chain goes in, so the test can check both the raise and the return. The
    // chain lifts the count to at least kChainSolverIterations but must not lower a world already
    // set higher, hence the maximum.
    const int32_t plain = scene.world->GetSolverIterations();
    ASSERT_TRUE(scene.world->AddConstraint(*chain));
    EXPECT_EQ(scene.world->GetSolverIterations(), std::max(plain, World::kChainSolverIterations));
    // Centre distance measures a link's stretch because one pivot of each pair is a ball's centre
    // and the other lies 1 away from its own body's centre. A perfect link therefore reads 1 in
    // any pose.
    const auto distance = [](const RigidBody* a, const RigidBody* b) {
        const Vector4 d = a->GetPosition() - b->GetPosition();
        return std::sqrt(d.Dot3(d));
    };
    float lowest = 0.0f, worst = 0.0f;
    for (int i = 0; i < 90; ++i)
    {
        scene.Steps(1);
        lowest = std::min(lowest, second->GetPosition().z);
        // Keeps the worst error of both links over the whole swing, so a stretch that recovers by
        // the last step still counts.
        worst = std::max({worst, std::fabs(distance(anchor, first) - 1.0f), std::fabs(distance(first, second) - 1.0f)});
    }
    EXPECT_LT(worst, 0.15f) << "both links hold";
    // The second ball hangs 1 below the first at most when the links hold, so -0.9 means it swung
    // nearly straight down. Without this check, a chain that never moved would pass the one above.
    EXPECT_LT(lowest, -0.9f) << "the second ball swung down";

    // Removing its last body takes the chain out of the world.
    ASSERT_TRUE(scene.world->RemoveBody(*second));
    EXPECT_EQ(chain->GetWorld(), nullptr);
    EXPECT_EQ(scene.world->GetSolverIterations(), plain);
}

TEST(KitConstraint, ReplacingABodyRepointsTheJointInOrOutOfTheWorld)
{
    SKitScene scene(WorldDesc(), false);
    BodyDesc fixed = scene.Ball({0, 0, 0}, 0.1f);
    fixed.motionType = MOTION_FIXED;
    RigidBody* oldAnchor = scene.Add(fixed);
    fixed.position = {0.2f, 0, 0};
    RigidBody* newAnchor = scene.Add(fixed);
    // Has the same description as the new anchor but is made, not added, so it stands outside the
    // world for the last replacement.
    RigidBody* outside = scene.Make(fixed);
    RigidBody* bob = scene.Add(scene.Ball({0, 0, -1}, 0.1f));
    // The pivot is given in world space: it is the old anchor's centre, 1 above the bob. That
    // length is what the later distance check expects.
    Constraint* joint = scene.Hold(Constraint::CreateBallAndSocket(*bob, oldAnchor, {0, 0, 0}));
    ASSERT_TRUE(scene.world->AddConstraint(*joint));

    // Refused replacements must leave the joint usable: the one that follows starts from the same
    // two bodies and has to succeed.
    EXPECT_FALSE(joint->ReplaceBody(*outside, *newAnchor)) << "not one of its bodies";
    EXPECT_FALSE(joint->ReplaceBody(*oldAnchor, *bob)) << "already one of its bodies";
    ASSERT_TRUE(joint->ReplaceBody(*oldAnchor, *newAnchor));
    EXPECT_EQ(joint->GetWorld(), scene.world) << "the new body is in its world";
    EXPECT_EQ(joint->GetBodyB(), newAnchor);
    // The bodies list their constraints too, so a replacement has to update both lists: the joint
    // appears on the new anchor and is gone from the old one.
    EXPECT_TRUE(std::find(newAnchor->GetConstraints().begin(), newAnchor->GetConstraints().end(), joint) !=
                newAnchor->GetConstraints().end());
    EXPECT_TRUE(oldAnchor->GetConstraints().empty());
    scene.Steps(120);
    // The pivot keeps its place in the anchor's own space: the bob hangs
    // from the new anchor.
    const Vector4 arm = bob->GetPosition() - newAnchor->GetPosition();
    // The pivot was the old anchor's centre and so becomes the new anchor's centre, 0.2 to the
    // side, with the arm still 1 long. The tolerance of 0.1 allows for solver error.
    EXPECT_NEAR(std::sqrt(arm.Dot3(arm)), 1.0f, 0.1f);

    // A joint can't stay in a world that one of its bodies is not in. The replacement still
    // succeeds, but the joint leaves the world and its constraint count drops to 0.
    ASSERT_TRUE(joint->ReplaceBody(*newAnchor, *outside));
    EXPECT_EQ(joint->GetWorld(), nullptr) << "its new body is outside the world";
    EXPECT_EQ(scene.world->GetConstraintCount(), 0u);
}
