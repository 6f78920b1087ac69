// Phantoms and list children in the kit world: overlaps reported as they
// begin, rays through phantoms, enable bits and the children's own words in
// pair collisions.
#include "KitScene.h"

#include "platform/physics/GroupFilter.h"
#include "platform/physics/Phantom.h"

#include <gtest/gtest.h>

using namespace kit;

namespace
{
// Keeps bare pointers in the order of the calls; the scene owns the bodies. A test clears the list
// before a new phase, so that its counts cover that phase alone.
struct SRecorder : PhantomListener
{
    std::vector<RigidBody*> added;
    void OverlapAdded(Phantom&, RigidBody& body) override { added.push_back(&body); }
};

// Two views of the same phantom are checked: the listener hears of a body when its overlap begins,
// while GetOverlappingBodies gives the set that overlaps now. The box spans z 2 to 3.
TEST(KitPhantom, BodiesAreReportedEachTimeTheyStartToOverlap)
{
    SKitScene scene;
    Phantom* phantom = scene.Hold(Phantom::CreateAabb({{-1, -1, 2, 0}, {1, 1, 3, 0}}, 19));
    SRecorder recorder;
    phantom->SetListener(&recorder);
    ASSERT_TRUE(scene.world->AddPhantom(*phantom));
    EXPECT_FALSE(scene.world->AddPhantom(*phantom));
    EXPECT_EQ(phantom->GetWorld(), scene.world);
    // Already inside when the phantom came: reported at the first update.
    RigidBody* inside = scene.Add(scene.Ball({0, 0, 2.5f}, 0.2f));
    // A fixed body counts as an overlap like a moving one, and since it hangs inside the box it
    // stays there.
    BodyDesc fixed = scene.Ball({0.5f, 0, 2.5f}, 0.2f);
    fixed.motionType = MOTION_FIXED;
    RigidBody* still = scene.Add(fixed);
    RigidBody* above = scene.Add(scene.Ball({0, 0, 6}, 0.2f));
    scene.Steps(1);
    ASSERT_EQ(recorder.added.size(), 2u) << "the ball inside and the fixed one";
    EXPECT_EQ(recorder.added[0] == inside || recorder.added[1] == inside, true);
    std::vector<RigidBody*> overlaps;
    phantom->GetOverlappingBodies(overlaps);
    ASSERT_EQ(overlaps.size(), 2u);
    EXPECT_EQ(overlaps[0], inside) << "in the order the bodies were made";
    EXPECT_EQ(overlaps[1], still);
    // The ball above falls through the box and leaves it: one report.
    recorder.added.clear();
    // From z 6 the ball falls about 5 m in these steps and ends near z 1, below the box's bottom
    // at 2. It has entered once, so the count is exactly one.
    scene.Steps(60);
    EXPECT_EQ(std::count(recorder.added.begin(), recorder.added.end(), above), 1);
    // Thrown back up through it: reported again.
    recorder.added.clear();
    above->SetPosition({0, 0, 1.0f});
    // At 8 m/s upwards the ball climbs about 2.1 m in 20 steps, from z 1 to about 3.1, and so
    // crosses the bottom face at 2 again.
    above->SetLinearVelocity({0, 0, 8});
    scene.Steps(20);
    EXPECT_GE(std::count(recorder.added.begin(), recorder.added.end(), above), 1);
    EXPECT_TRUE(scene.world->RemovePhantom(*phantom));
    EXPECT_EQ(phantom->GetWorld(), nullptr);
    EXPECT_FALSE(scene.world->RemovePhantom(*phantom));
}

// No step is made in this test, so SetTransform itself has to bring the overlaps up to date. At
// its new place the ball of radius 0.5 reaches down to z 0.5: inside the box, which spans z 0 to
// 1, but clear of the floor's top at 0. Hence one overlap and not two.
TEST(KitPhantom, AMovedPhantomFindsItsOverlapsAtOnce)
{
    SKitScene scene;
    BodyDesc desc = scene.Box({5, 0, 0.5f});
    desc.motionType = MOTION_FIXED;
    RigidBody* box = scene.Add(desc);
    const Shape* ball = scene.Hold(SphereShape::Create(0.5f));
    Phantom* phantom = scene.Hold(Phantom::CreateShape(*ball, Transform::FromQuaternion({}, {0, 0, 3}), 19));
    scene.world->AddPhantom(*phantom);
    std::vector<RigidBody*> overlaps;
    phantom->SetTransform(Transform::FromQuaternion({}, {5, 0, 1}));
    phantom->GetOverlappingBodies(overlaps);
    ASSERT_EQ(overlaps.size(), 1u);
    EXPECT_EQ(overlaps[0], box);
    EXPECT_EQ(phantom->GetTransform().translation, Vector4(5, 0, 1));
}

TEST(KitPhantom, RaysHitPhantomsTheFilterAllows)
{
    SKitScene scene(WorldDesc(), false);
    struct LayerRays : GroupFilter
    {
        bool IsRayWordEnabled(const RayInput& ray, uint32_t word) const override
        {
            // The ray's filterInfo serves as a mask of layers. The & 31 keeps the shift below 32,
            // as a shift by the full width would be undefined.
            return (ray.filterInfo >> (word & 31) & 1u) != 0;
        }
    };
    scene.world->SetCollisionFilter(scene.Hold(new LayerRays()));
    Phantom* phantom = scene.Hold(Phantom::CreateAabb({{2, -1, -1, 0}, {3, 1, 1, 0}}, 19));
    scene.world->AddPhantom(*phantom);
    RayHit hit;
    ASSERT_TRUE(scene.world->CastRay({{0, 0, 0}, {10, 0, 0}, 1u << 19}, hit));
    // A phantom hit sets phantom and leaves body null, so code that reads a hit has to check which
    // of the two it got.
    EXPECT_EQ(hit.phantom, phantom);
    EXPECT_EQ(hit.body, nullptr);
    // The near face is at x = 2 on a ray 10 long: 2 / 10 = 0.2.
    EXPECT_NEAR(hit.fraction, 0.2f, 0.01f);
    EXPECT_FALSE(scene.world->CastRay({{0, 0, 0}, {10, 0, 0}, 1u << 3}, hit));
}

// A fixed list of two floor tiles side by side, and a box above each.
struct STiles
{
    explicit STiles(SKitScene& scene, uint32_t leftWord, uint32_t rightWord)
    {
        const Shape* tile = scene.Hold(BoxShape::Create({1, 1, 0.5f}));
        const Shape* left = scene.Hold(TransformShape::Create(*tile, Transform::FromQuaternion({}, {-2, 0, -0.5f})));
        const Shape* right = scene.Hold(TransformShape::Create(*tile, Transform::FromQuaternion({}, {2, 0, -0.5f})));
        const ListShape::Child children[] = {{left, leftWord}, {right, rightWord}};
        list = scene.Hold(ListShape::Create(children, 2));
        BodyDesc desc;
        desc.shape = list;
        desc.motionType = MOTION_FIXED;
        floor = scene.Add(desc);
        leftBox = scene.Add(scene.Box({-2, 0, 1}, 0.25f, 1));
        rightBox = scene.Add(scene.Box({2, 0, 1}, 0.25f, 1));
    }
    ListShape* list;
    RigidBody* floor;
    RigidBody* leftBox;
    RigidBody* rightBox;
};

TEST(KitListShape, ADisabledChildTakesNoPartInCollisionsOrRays)
{
    SKitScene scene(WorldDesc(), false);
    STiles tiles(scene, 0, 0);
    EXPECT_TRUE(tiles.list->IsChildEnabled(0));
    tiles.list->SetChildEnabled(0, false);
    // The switch is made on the shape, which the body only refers to; RefreshShape lets the body
    // take the change in before the rays and steps below.
    tiles.floor->RefreshShape();
    EXPECT_FALSE(tiles.list->IsChildEnabled(0));
    EXPECT_TRUE(tiles.list->IsChildEnabled(ListShape::MaxEnableBits + 3)) << "past the bits: always enabled";
    RayHit hit;
    // The ray starts at z 0.5, under the boxes' lower faces at 0.75, so the tile is all it could
    // meet.
    EXPECT_FALSE(scene.world->CastRay({{-2, 0, 0.5f}, {-2, 0, -5}, 0}, hit));
    ASSERT_TRUE(scene.world->CastRay({{2, 0, 0.5f}, {2, 0, -5}, 0}, hit));
    EXPECT_EQ(hit.childKey, 1);
    // The keys lead from the outer shape inwards: 1 for the list's right child, then 0 for the
    // step through the transform shape.
    EXPECT_EQ(hit.shapeKeys[0], 1);
    EXPECT_EQ(hit.shapeKeys[1], 0);
    EXPECT_EQ(hit.shapeKeys[2], -1) << "a convex leaf adds no key";
    scene.Steps(60);
    EXPECT_LT(tiles.leftBox->GetPosition().z, -1.0f) << "fell through the disabled tile";
    EXPECT_NEAR(tiles.rightBox->GetPosition().z, 0.25f, 0.05f);
    tiles.list->SetChildEnabled(0, true);
    EXPECT_TRUE(scene.world->CastRay({{-2, 0, 0.5f}, {-2, 0, -5}, 0}, hit));
}

TEST(KitListShape, EachChildCollidesByItsOwnWord)
{
    SKitScene scene(WorldDesc(), false);
    GroupFilter* filter = scene.Hold(new GroupFilter());
    filter->DisableCollisionsBetween(1, 2);
    scene.world->SetCollisionFilter(filter);
    // The left tile is on layer 2, which layer 1 passes through.
    STiles tiles(scene, 2, 3);
    // Both tiles belong to one body, so only the children's words can make the two boxes fare
    // differently.
    scene.Steps(60);
    EXPECT_LT(tiles.leftBox->GetPosition().z, -1.0f);
    EXPECT_NEAR(tiles.rightBox->GetPosition().z, 0.25f, 0.05f);
}
} // namespace
