// The flamethrower's chain on a fake skeleton and a real emitter and curves
// manager: straight when still, a frozen tail, the traced segment, the
// rotation helper, and a deleted mesh stopping it.
#include "SkinnedMeshRig.h"

#include "core/curves/CurvesManager.h"
#include "entities/EntityParticleEmitter.h"
#include "entities/Flamethrower.h"
#include "entities/ParticleEmitterEvents.h"
#include "physics/PhysicsContactInfo.h"
#include "world/TransformManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Member order matters: the rig takes the address of curves and the flame takes the rig's context,
// so both must be built first. Destruction runs backwards, which ends the flame before the things
// it uses.
struct SFlameRig
{
    CCurvesManager curves;
    SSkinnedRig rig{&curves};
    CParticleEmitterEvents events;
    CFlamethrower flame{rig.context};
    CEntitySkinnedMesh* mesh = nullptr;
    CEntityParticleEmitter* emitter = nullptr;

    SFlameRig()
    {
        mesh = rig.Make("bones:12", false);
        emitter = new CEntityParticleEmitter(*rig.world, events);
        emitter->AttachToWorld(*rig.world);
        Place(Vec3(0, 0, 0));
    }
    void Place(const Vec3& position)
    {
        mesh->SetLocalPosition(position);
        // Without this the new position would sit in the node as a pending change, and the flame
        // could read the old world transform.
        rig.world->GetTransformManager().UpdateIfDirty(mesh->GetTransformNode());
    }
    void Start(int32_t count, float falloff)
    {
        // The 9 is the chain's length, chosen so that 10 points are 9 / (10 - 1) = 1 unit apart
        // and point i rests at y = i.
        flame.Initialize(*rig.world, mesh->GetId(), emitter->GetId(), count, 9.0f, falloff, 1.0f);
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // The clock moves before the update, so each Update sees 0.05 of elapsed time.
            rig.fixture.AdvanceClock(0.05, false);
            flame.Update();
        }
    }
};

// A unit quaternion holds the half angle, with w first, then x, y and z.
Quaternion AboutZ(float angle) { return Quaternion(std::cos(angle / 2), 0, 0, std::sin(angle / 2)); }
} // namespace

TEST(Flamethrower, AStillMeshGivesAStraightChain)
{
    SFlameRig f;
    f.Start(10, 1.0f);
    ASSERT_EQ(f.flame.GetSize(), 10);
    f.Frames(5);
    for (int32_t i = 0; i < 10; ++i)
    {
        const Vec3 p = f.flame.GetPositionGlobal(i);
        EXPECT_NEAR(p.x, 0.0f, 1e-4f);
        EXPECT_NEAR(p.y, float(i), 1e-4f) << "segments of length / (count - 1)";
    }
    // Bone frames in model space; bone k + 1 sits at frame k. The emitter
    // follows a new path every frame.
    EXPECT_NEAR(f.flame.GetBoneFrames()[3].position.y, 3.0f, 1e-4f);
    CFakeSkinSkeleton& skeleton = *f.rig.skeletons.back();
    // Ten frames cover bones 1 to 10 by the k + 1 rule; bone 11, beyond the chain's end, is
    // overridden too.
    EXPECT_EQ(skeleton.overrides, 11) << "bones 1 to 11";
    EXPECT_NEAR(skeleton.translations[4].y, 3.0f, 1e-4f);
    const int32_t path = f.emitter->GetSpawnPathId();
    EXPECT_GE(path, 0);
    f.Frames(1);
    EXPECT_NE(f.emitter->GetSpawnPathId(), path);
    // An index past the last point yields a zero vector and does not read outside the array.
    EXPECT_EQ(f.flame.GetPositionGlobal(10), Vec3(0, 0, 0)) << "past the chain";
}

// Falloff 0.5 on 10 points gives a pull of 0 from point 5 on. When the mesh jumps 4 units along x,
// the head goes with it and those points keep their starting positions.
TEST(Flamethrower, AFalloffFreezesTheTailWhileTheHeadFollows)
{
    SFlameRig f;
    f.Start(10, 0.5f);
    f.Place(Vec3(4, 0, 0));
    f.Frames(3);
    // Bent: the model-space frames leave the straight line.
    EXPECT_LT(f.flame.GetBoneFrames()[9].position.x, -0.5f);
    const TDynArray<SFlamePoint>& points = f.flame.GetPoints();
    EXPECT_NEAR(points[0].filtered.x, 4.0f, 1e-4f) << "point 0 is rigid";
    for (uint32_t i = 5; i < 10; ++i)
        EXPECT_EQ(points[i].position, Vec3(0.0f, float(i), 0.0f)) << i << " frozen";
    for (uint32_t i = 1; i < 10; ++i)
    {
        // The length is checked on constrained, the stage that restores the spacing of 1 after the
        // points were pulled by different amounts.
        const Vec3 d = points[i].constrained - points[i - 1].constrained;
        EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 1.0f, 1e-4f) << "fixed segments";
    }
}

TEST(Flamethrower, PullTable)
{
    struct SCase
    {
        uint32_t i, n;
        float falloff, exponent, pull;
    };
    // The numbers fit 1 - i / (n * falloff), raised to the exponent: 5 of 10 with falloff 1 gives
    // 0.5. The rest are edges where plain arithmetic goes wrong: 0 to the power 0 is 1, 0 to a
    // negative power is infinite, and falloff 0 with i = 0 is 0 / 0. They must all give 0.
    const SCase cases[] = {{0, 10, 1.0f, 2.0f, 1.0f}, {5, 10, 1.0f, 1.0f, 0.5f}, {5, 10, 0.5f, 1.0f, 0.0f},
                           {5, 10, 0.5f, 0.0f, 0.0f}, {5, 10, 0.5f, -1.0f, 0.0f}, {0, 10, 0.0f, 1.0f, 0.0f}};
    for (const SCase& c : cases)
        EXPECT_FLOAT_EQ(CFlamethrower::Pull(c.i, c.n, c.falloff, c.exponent), c.pull)
            << c.i << "/" << c.n << " falloff " << c.falloff << " exponent " << c.exponent;
}

TEST(Flamethrower, MatrixToQuaternionBothBranches)
{
    // The matrix trace is 1 + 2 cos(angle): positive for 0.3 and 2.0, but -1 at half a turn. There
    // w is almost 0, and dividing by it would ruin the result, so another component has to lead.
    for (float angle : {0.3f, 2.0f, 3.14159265f})
    {
        const Quaternion q = AboutZ(angle);
        const Matrix44 m = QuaternionToMatrix(q);
        const float rows[3][3] = {{m.m[0][0], m.m[0][1], m.m[0][2]},
                                  {m.m[1][0], m.m[1][1], m.m[1][2]},
                                  {m.m[2][0], m.m[2][1], m.m[2][2]}};
        const Quaternion r = FlameMatrixToQuaternion(rows);
        // The same rotation up to the sign of the whole quaternion.
        const float dot = q.w * r.w + q.x * r.x + q.y * r.y + q.z * r.z;
        EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-4f) << angle;
    }
}

TEST(Flamethrower, TraceSegmentsWithoutPhysicsAndShortChains)
{
    struct SCase
    {
        int32_t count;
        float startY;
    };
    // No hit: the segment before the last; two points: the only one.
    for (const SCase& c : {SCase{10, 7.0f}, SCase{3, 0.0f}, SCase{2, 0.0f}})
    {
        SFlameRig f;
        f.Start(c.count, 1.0f);
        // The outputs start with wrong values and hit starts true, so the checks pass only if
        // Trace writes them.
        Vec3 position(9, 9, 9), direction(9, 9, 9);
        CPhysicsContactInfo contact;
        contact.hit = true;
        f.flame.Trace(position, direction, contact);
        EXPECT_FALSE(contact.hit);
        EXPECT_NEAR(position.y, c.startY * 9.0f / float(c.count - 1), 1e-4f) << c.count;
        EXPECT_NEAR(direction.y, 1.0f, 1e-4f) << c.count;
    }
    SFlameRig one;
    one.Start(1, 1.0f);
    EXPECT_EQ(one.flame.GetSize(), 1);
    EXPECT_EQ(one.flame.StartPos(), Vec3(0, 0, 0));
    // A single point forms no segment, so Trace has no direction to give and leaves the position
    // as the caller set it.
    Vec3 untouched(5, 5, 5), direction(5, 5, 5);
    CPhysicsContactInfo contact;
    one.flame.Trace(untouched, direction, contact);
    EXPECT_EQ(untouched, Vec3(5, 5, 5));
    // This restarts a chain that is already running, so the rejected count has to stop the old one
    // as well.
    one.Start(0, 1.0f);
    EXPECT_FALSE(one.flame.IsActive()) << "a count below 1 shuts it down";
}

TEST(Flamethrower, ADeletedMeshStopsIt)
{
    SFlameRig f;
    f.Start(4, 1.0f);
    f.Frames(1);
    const int32_t path = f.emitter->GetSpawnPathId();
    // The flame was given entity ids at the start, so it can notice on its next Update that the
    // mesh is gone. It then drops its points but leaves the emitter's path alone.
    f.mesh->DetachFromWorld(*f.rig.world);
    f.rig.world->RemoveEntity(*f.mesh);
    f.Frames(1);
    EXPECT_FALSE(f.flame.IsActive());
    EXPECT_EQ(f.flame.GetSize(), 0);
    EXPECT_EQ(f.emitter->GetSpawnPathId(), path) << "the last path stays";
}
