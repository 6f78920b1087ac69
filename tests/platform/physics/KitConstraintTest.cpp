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
    SKitScene scene{WorldDesc(), false};
    RigidBody* bar;
    SHangingBar()
    {
        BodyDesc d;
        d.shape = scene.Hold(BoxShape::Create({1.0f, 0.1f, 0.1f}));
        d.position = {1, 0, 0};
        bar = scene.Add(d);
    }
    // The bar's largest angle below the horizontal in a second.
    float MostDropInOneSecond(const ConstraintDesc& desc)
    {
        Constraint* joint = scene.Hold(Constraint::Create(desc, *bar, nullptr));
        EXPECT_TRUE(scene.world->AddConstraint(*joint));
        float most = 0.0f;
        for (int i = 0; i < 60; ++i)
        {
            scene.Steps(1);
            const Vector4 p = bar->GetPosition();
            most = std::max(most, std::atan2(-p.z, std::sqrt(p.x * p.x + p.y * p.y)));
        }
        return most;
    }
};

ConstraintDesc AtOrigin(ConstraintType type)
{
    ConstraintDesc desc;
    desc.type = type;
    desc.pivotA = {-1, 0, 0};
    desc.pivotB = {0, 0, 0};
    return desc;
}
} // namespace

TEST(KitConstraint, LimitsHoldTheBarUp)
{
    ConstraintDesc hinge = AtOrigin(CONSTRAINT_HINGE);
    hinge.axisA = hinge.axisB = {0, 1, 0};
    ConstraintDesc limited = hinge;
    limited.type = CONSTRAINT_LIMITED_HINGE;
    limited.minAngle = -0.3f;
    limited.maxAngle = 0.3f;
    ConstraintDesc ragdoll = AtOrigin(CONSTRAINT_RAGDOLL);
    ragdoll.coneAngle = 0.3f;
    ragdoll.planeMin = -1.0f;
    ragdoll.planeMax = 1.0f;
    ragdoll.twistMin = -0.1f;
    ragdoll.twistMax = 0.1f;
    ragdoll.perpA = ragdoll.perpB = {0, 0, 1};

    EXPECT_GT(SHangingBar().MostDropInOneSecond(hinge), 0.6f) << "a free hinge swings down";
    EXPECT_LT(SHangingBar().MostDropInOneSecond(limited), 0.36f);
    EXPECT_LT(SHangingBar().MostDropInOneSecond(ragdoll), 0.36f);
    const float ball = SHangingBar().MostDropInOneSecond(AtOrigin(CONSTRAINT_BALL_AND_SOCKET));
    EXPECT_GT(ball, 0.6f);
}

TEST(KitConstraint, WorldSpaceMakersKeepTheirDescription)
{
    SKitScene scene(WorldDesc(), false);
    BodyDesc d = scene.Box({2, 0, 0});
    d.rotation = {0, 0, std::sin(0.25f * 3.14159265f), std::cos(0.25f * 3.14159265f)}; // 90 degrees about z
    RigidBody* door = scene.Make(d);
    Constraint* hinge = scene.Hold(Constraint::CreateHinge(*door, nullptr, {2, 1, 0}, {0, 0, 1}));
    const ConstraintDesc& desc = hinge->GetDesc();
    EXPECT_EQ(desc.type, CONSTRAINT_HINGE);
    EXPECT_NEAR(desc.pivotA.x, 1.0f, 1e-5f) << "world y is the door's x";
    EXPECT_NEAR(desc.pivotA.y, 0.0f, 1e-5f);
    EXPECT_NEAR(desc.pivotB.y, 1.0f, 1e-5f) << "the world side stays in world space";
    EXPECT_NEAR(desc.axisA.z, 1.0f, 1e-5f);
    EXPECT_FALSE(hinge->IsBreakable());
    hinge->SetBreakingThreshold(5.0f);
    EXPECT_TRUE(hinge->IsBreakable());
    EXPECT_EQ(hinge->GetDesc().breakingThreshold, 5.0f);
}

TEST(KitConstraint, ASystemCopyOwnsItsBodiesAndConstraints)
{
    SKitScene scene(WorldDesc(), false);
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
    Constraint* joint = scene.Hold(Constraint::Create(desc, *b, a));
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
    EXPECT_NE(a2, a);
    EXPECT_EQ(&a2->GetShape(), &a->GetShape()) << "shapes are shared";
    EXPECT_EQ(b2->GetPosition(), b->GetPosition());
    EXPECT_EQ(a2->GetProperty(1), 77u);
    ASSERT_EQ(copy->GetConstraints().size(), 2u);
    const Constraint* joint2 = copy->GetConstraints()[0];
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
    for (Constraint* constraint : copy->GetConstraints())
        EXPECT_TRUE(scene.world->AddConstraint(*constraint));
    scene.Steps(5);
    EXPECT_EQ(a->GetWorld(), nullptr);
}
