// World decals over a fake hit mesh: anchoring, clipping on a floor and at
// a box corner, projection and tangent frame, the collection box, fading
// and leaving the world, and a hidden mesh part.
#include "WorldTestFixture.h"
#include "world/EntityDecal.h"

#include <cmath>
#include <vector>

namespace
{
class EntityDecal : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        hit = NewEntity();
        Transforms().Update();
        // A floor of two triangles over [-5, 5]^2 at z = 0, facing up.
        fixture.kinds.decalTriangles[hit] = {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0},
                                             {-5, -5, 0}, {5, 5, 0}, {-5, 5, 0}};
        info.m_sizeX = 2.0f;
        info.m_sizeY = 1.0f;
        info.m_imageSizeX = 2.0f;
        info.m_imageSizeY = 1.0f;
        info.SetDirection(Vec3(0, 1, 0));
    }
    CEntityDecal* Build(const Vec3& at, const Vec3& normal = Vec3(0, 0, 1))
    {
        auto* decal = new CEntityDecal(*world);
        if (!decal->Build(info, at, normal, *hit, 0))
        {
            world->RemoveEntity(*decal);
            return nullptr;
        }
        return decal;
    }

    CTestEntity* hit = nullptr;
    CDecalInfo info;
};
} // namespace

TEST_F(EntityDecal, AFloorDecalIsCentredAndClipped)
{
    CEntityDecal* decal = Build(Vec3(1, 1, 0));
    ASSERT_NE(decal, nullptr);
    EXPECT_TRUE(decal->IsAttached());
    EXPECT_EQ(decal->GetParentEntity(), hit);
    EXPECT_EQ(decal->GetTypeFlags(), uint32_t(TYPE_DECAL));
    const AABB& b = decal->GetLocalBounds();
    ExpectNear(b.min, Vec3(0, 0.5f, 0), 0.02f);
    ExpectNear(b.max, Vec3(2, 1.5f, 0), 0.02f);
    EXPECT_EQ(decal->GetTriangleCount() * 3, decal->GetVertices().Count());
    // The box the mesh was asked for: as tall as the decal is wide or high.
    ExpectNear(fixture.kinds.lastDecalBoxSizes, Vec3(2, 2, 1));
    // The hit point maps to the texture's centre, the right edge to u = 1,
    // the top edge to v = 0; the frame's rows are x, -y and the normal.
    const Matrix44& projection = decal->GetProjection();
    ExpectNear(projection.TransformPoint(Vec3(1, 1, 0)), Vec3(0.5f, 0.5f, 0.5f), 0.01f);
    ExpectNear(projection.TransformPoint(Vec3(2, 1, 0)), Vec3(1.0f, 0.5f, 0.5f), 0.01f);
    ExpectNear(projection.TransformPoint(Vec3(1, 1.5f, 0)), Vec3(0.5f, 0.0f, 0.5f), 0.01f);
    ExpectNear(decal->GetTangentFrame().GetRow(0), Vec3(1, 0, 0), 0.02f);
    ExpectNear(decal->GetTangentFrame().GetRow(1), Vec3(0, -1, 0), 0.02f);
    ExpectNear(decal->GetTangentFrame().GetRow(2), Vec3(0, 0, 1), 0.02f);
    // Vertices are in the hit entity's space: moving the entity moves the decal.
    hit->SetLocalPosition(Vec3(10, 0, 0));
    Transforms().Update();
    ExpectNear(decal->GetBoundingBox().GetCenter(), Vec3(11, 1, 0), 0.02f);
}

TEST_F(EntityDecal, TheAnchorMovesWithTheCentre)
{
    info.m_centerX = 0.0f;
    CEntityDecal* decal = Build(Vec3(0, 0, 0));
    ASSERT_NE(decal, nullptr);
    ExpectNear(decal->GetLocalBounds().min, Vec3(0, -0.5f, 0), 0.02f);
    ExpectNear(decal->GetLocalBounds().max, Vec3(2, 0.5f, 0), 0.02f);
}

TEST_F(EntityDecal, AtABoxCornerOnlyTheFacesThatFaceTheHitGetIt)
{
    // The top of a box (z = 1) and its east side (x = 1, facing +x).
    fixture.kinds.decalTriangles[hit] = {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, -1, 1}, {1, 1, 1}, {-1, 1, 1},
                                         {1, -1, 0}, {1, 1, 0}, {1, 1, 1}, {1, -1, 0}, {1, 1, 1}, {1, -1, 1}};
    CEntityDecal* decal = Build(Vec3(0.8f, 0, 1));
    ASSERT_NE(decal, nullptr);
    for (const SDecalVertex& v : decal->GetVertices())
        EXPECT_NEAR(v.position.z, 1.0f, 1e-4f);
    EXPECT_NEAR(decal->GetLocalBounds().max.x, 1.0f, 1e-4f) << "clipped at the edge";
    // A hit on the side with a normal the top does not face: nothing on top.
    CEntityDecal* side = Build(Vec3(1, 0, 0.5f), Vec3(1, 0, 0));
    ASSERT_NE(side, nullptr);
    for (const SDecalVertex& v : side->GetVertices())
        EXPECT_NEAR(v.position.x, 1.0f, 1e-4f);
    // Nothing faces a hit from below: no decal.
    EXPECT_EQ(Build(Vec3(0, 0, 1), Vec3(0, 0, -1)), nullptr);
}

TEST_F(EntityDecal, FadingOutLeavesTheWorldAndZeroLeavesAtOnce)
{
    CEntityDecal* decal = Build(Vec3(0, 0, 0));
    ASSERT_NE(decal, nullptr);
    const uint32_t id = decal->GetId();
    decal->StartFadeOut(0.5f);
    EXPECT_EQ(decal->GetPostTickFlags(), uint32_t(TICK_JOB | TICK_LATE));
    fixture.AdvanceClock(0.1, false);
    const float step = fixture.system.GetClock().GetGameDelta();
    ASSERT_GT(step, 0.0f);
    world->Tick(step);
    EXPECT_NEAR(decal->GetState().visibility, 1.0f - 2.0f * step, 1e-4f);
    // It leaves the world by itself once faded: within one frame after the
    // visibility reached 0.
    const int fadeFrames = int(std::ceil(0.5f / step));
    int frames = 1;
    while (world->GetEntity(id) != nullptr && frames < 100)
    {
        fixture.AdvanceClock(0.1, false);
        world->Tick(step);
        ++frames;
    }
    EXPECT_EQ(world->GetEntity(id), nullptr);
    EXPECT_LE(frames, fadeFrames + 2);

    CEntityDecal* now = Build(Vec3(0, 0, 0));
    ASSERT_NE(now, nullptr);
    now->StartFadeOut(0.0f);
    EXPECT_FALSE(now->IsAttached());
    world->RemoveEntity(*now);
}

TEST_F(EntityDecal, AHiddenMeshPartOrEntityHidesTheDecal)
{
    fixture.kinds.bodyNames[hit] = "door_piece";
    fixture.kinds.meshIndices["door_piece"] = 3;
    CEntityDecal* decal = Build(Vec3(0, 0, 0));
    ASSERT_NE(decal, nullptr);
    EXPECT_EQ(decal->GetHitMesh(), 3);
    fixture.AdvanceClock(0.1, false);
    decal->PostTickJob();
    EXPECT_EQ(decal->GetState().visibility, 1.0f);
    fixture.kinds.hiddenMeshes.insert(3);
    decal->PostTickJob();
    EXPECT_EQ(decal->GetState().visibility, 0.0f);

    CEntityDecal* other = Build(Vec3(2, 2, 0));
    fixture.kinds.hiddenMeshes.clear();
    fixture.kinds.hiddenEntities.insert(hit);
    other->PostTickJob();
    EXPECT_EQ(other->GetState().visibility, 0.0f);
}
