// The environment-map probe: its registration, its clip box, the overlap
// and priority the world's query uses, its texture and the capture request.
#include "LightRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{
// Creates a probe at a given position and brings its transform up to date at once, so that
// priorities and clip matrices worked out right afterwards use that position. The probe comes back
// attached but still disabled; a test enables it when its settings are in place.
CEntityEnvMap* Probe(CLightRig& rig, const Vec3& position)
{
    CEntityEnvMap* probe = CEntityEnvMap::CreateEnvMap(*rig.world, rig.context);
    probe->SetLocalPosition(position);
    rig.world->GetTransformManager().UpdateIfDirty(probe->GetTransformNode());
    return probe;
}
} // namespace

// Two conditions put a probe into the scene's entries: being attached to the world and being
// enabled. The world's own count depends on attachment alone, so the two numbers are checked side
// by side through both orders.
TEST(EnvMap, RegistersWhileEnabledAndAttachedInEitherOrder)
{
    CLightRig rig;
    // Attached first, then enabled.
    CEntityEnvMap* first = Probe(rig, Vec3(0, 0, 0));
    EXPECT_EQ(rig.world->GetEnvMapCount(), 1u) << "listed while attached, enabled or not";
    EXPECT_TRUE(rig.scene->envMapEntries.empty());
    first->SetEnabled(true);
    // The repeated call checks that enabling an enabled probe adds no second entry.
    first->SetEnabled(true);
    EXPECT_EQ(rig.scene->envMapEntries.size(), 1u);
    // With no clip box, the entry of this probe at the origin reaches 1000 units each way.
    EXPECT_EQ(rig.scene->envMapEntries.begin()->second.box, AABB(Vec3(-1000, -1000, -1000), Vec3(1000, 1000, 1000)));

    // Enabled first, then attached.
    auto* second = new CEntityEnvMap(*rig.world, rig.context);
    // The constructor alone does not attach, so enabling here leaves the scene at one entry;
    // AttachToWorld then has to add the second.
    second->SetEnabled(true);
    EXPECT_EQ(rig.scene->envMapEntries.size(), 1u);
    second->AttachToWorld(*rig.world);
    EXPECT_EQ(rig.scene->envMapEntries.size(), 2u);
    EXPECT_EQ(rig.world->GetEnvMapCount(), 2u);

    // The probe is still enabled when detached, so detaching has to take back the scene entry as
    // well as the world's count.
    second->DetachFromWorld(*rig.world);
    EXPECT_EQ(rig.scene->envMapEntries.size(), 1u);
    EXPECT_EQ(rig.world->GetEnvMapCount(), 1u);
    // Disabling removes the entry but not the attachment, and the handle returns to
    // NO_SCENE_HANDLE so that it no longer names a removed entry.
    first->SetEnabled(false);
    EXPECT_TRUE(rig.scene->envMapEntries.empty());
    EXPECT_EQ(first->GetSceneHandle(), CEntity::NO_SCENE_HANDLE);
}

// The clip box is centred at the probe's position plus the offset, here (10, 2, 0), with half
// sizes 1, 2 and 3. The quarter turn about z swaps the first two, so the world bounds run from 10
// - 2 = 8 in x, up to 2 + 1 = 3 in y and up to 3 in z.
TEST(EnvMap, ClipBoxMatricesAndBounds)
{
    CLightRig rig;
    CEntityEnvMap* probe = Probe(rig, Vec3(10, 0, 0));
    probe->SetClipBoxEnabled(true);
    probe->SetClipBoxOffset(0, 2, 0);
    probe->SetClipBoxSize(1, 2, 3);
    probe->SetClipBoxAngle(0, 0, 90);
    // Setters store; the matrices follow the enabling.
    EXPECT_EQ(probe->GetClipWorldBounds(), AABB::Empty());
    probe->SetEnabled(true);
    const Matrix44& world = probe->GetClipWorldMatrix();
    // Turned 90 degrees about z: the box's x axis is the world's y.
    EXPECT_NEAR(std::fabs(world.m[0][1]), 1.0f, 1e-5f);
    // Row 3 holds the translation: x is the probe's 10, y is the offset's 2. The offset is not
    // turned with the box, or the 2 would show up in x.
    EXPECT_NEAR(world.m[3][0], 10.0f, 1e-5f);
    EXPECT_NEAR(world.m[3][1], 2.0f, 1e-5f);
    const AABB& bounds = probe->GetClipWorldBounds();
    EXPECT_NEAR(bounds.min.x, 8.0f, 1e-4f);
    EXPECT_NEAR(bounds.max.y, 3.0f, 1e-4f);
    EXPECT_NEAR(bounds.max.z, 3.0f, 1e-4f);
    // The inverse takes the centre to the origin and a box corner to its
    // local corner.
    const Matrix44& inverse = probe->GetClipInverseMatrix();
    const Vec3 local = inverse.TransformPoint(world.TransformPoint(Vec3(1, -2, 3)));
    EXPECT_NEAR(local.x, 1.0f, 1e-4f);
    EXPECT_NEAR(local.y, -2.0f, 1e-4f);
    EXPECT_NEAR(local.z, 3.0f, 1e-4f);

    // A size change reaches the scene at the next transform update.
    const uint16_t handle = uint16_t(probe->GetSceneHandle());
    // This has to be a copy: the entry itself changes below, and a reference would compare it with
    // itself.
    const AABB before = rig.scene->envMapEntries[handle].box;
    probe->SetClipBoxSize(5, 5, 5);
    EXPECT_EQ(rig.scene->envMapEntries[handle].box, before);
    // Calling the tick directly stands in for a transform update of the world. It rebuilds the box
    // from the stored size and passes it on under the same handle.
    probe->TransformTick(0, probe->GetTransformNode());
    EXPECT_NE(rig.scene->envMapEntries[handle].box, before);
}

// The test is against the turned box itself, not its world bounds. A box inside, a box around and
// a rod through it each need a different check, since for the rod neither shape has a corner
// inside the other.
TEST(EnvMap, OverlapsBothWays)
{
    CLightRig rig;
    CEntityEnvMap* probe = Probe(rig, Vec3(0, 0, 0));
    EXPECT_TRUE(probe->Overlaps(AABB(Vec3(5000, 0, 0), Vec3(5001, 1, 1)))) << "no clip box: everything";
    probe->SetClipBoxEnabled(true);
    probe->SetClipBoxSize(1, 1, 1);
    probe->SetClipBoxAngle(0, 0, 45);
    // Enabling comes after the clip setters because it is what builds the matrices Overlaps works
    // with.
    probe->SetEnabled(true);
    struct SCase
    {
        AABB box;
        bool overlaps;
    };
    // Half size 1 turned by 45 degrees puts a corner at x 1.41 and a face at distance 1 along the
    // diagonal. The box starting at (1.2, 1.2) is 1.70 out on that diagonal and misses, although
    // it lies within the turned box's world bounds.
    const SCase cases[] = {
        {AABB(Vec3(-0.1f, -0.1f, -0.1f), Vec3(0.1f, 0.1f, 0.1f)), true},   // inside the clip box
        {AABB(Vec3(-5, -5, -5), Vec3(5, 5, 5)), true},                      // around it
        {AABB(Vec3(1.3f, -0.1f, -0.1f), Vec3(1.5f, 0.1f, 0.1f)), true},     // the turned corner reaches x 1.41
        {AABB(Vec3(1.2f, 1.2f, -0.1f), Vec3(1.4f, 1.4f, 0.1f)), false},     // beside the turned face
        {AABB(Vec3(-0.1f, -0.1f, 2), Vec3(0.1f, 0.1f, 3)), false},          // above
        {AABB(Vec3(-3, -0.05f, -0.05f), Vec3(3, 0.05f, 0.05f)), true},      // a rod through it
    };
    for (const SCase& c : cases)
        EXPECT_EQ(probe->Overlaps(c.box), c.overlaps) << c.box.min.x << " " << c.box.min.y << " " << c.box.min.z;
}

// Priority falls with distance, and a clip box adds 1000000, which outweighs the distances used
// here. The world takes the highest priority among overlapping probes and returns its texture.
TEST(EnvMap, TheWorldPicksByPriority)
{
    CLightRig rig;
    rig.textures.Make("default", 2);
    const AABB box(Vec3(0, 0, 0), Vec3(1, 1, 1));
    CEntityEnvMap* near = Probe(rig, Vec3(2, 0, 0));
    CEntityEnvMap* far = Probe(rig, Vec3(20, 0, 0));
    near->SetEnvMapName(String("near.cube"));
    far->SetEnvMapName(String("far.cube"));
    near->SetEnabled(true);
    far->SetEnabled(true);
    // From (2, 0, 0) to the box centre (0.5, 0.5, 0.5) is 1.66, which gives the whole number -2.
    // The far probe is 19.5 away and loses.
    EXPECT_EQ(near->GetPriority(box), -2);
    EXPECT_EQ(rig.textures.NameOf(rig.world->GetEnvMapForBounds(0, box, 0)), "near.cube");

    // A clip-box probe wins however far, while it overlaps.
    CEntityEnvMap* boxed = Probe(rig, Vec3(300, 0, 0));
    boxed->SetEnvMapName(String("boxed.cube"));
    boxed->SetClipBoxEnabled(true);
    // The offset brings the clip box back from x 300 to the origin. Distance is then measured from
    // the clip box's centre, 0.87 from the box centre, and not from the probe, which is why only 1
    // is subtracted.
    boxed->SetClipBoxOffset(-300, 0, 0);
    boxed->SetClipBoxSize(50, 50, 50);
    boxed->SetEnabled(true);
    EXPECT_EQ(boxed->GetPriority(box), 1000000 - 1);
    EXPECT_EQ(rig.textures.NameOf(rig.world->GetEnvMapForBounds(0, box, 0)), "boxed.cube");
    boxed->SetClipBoxOffset(0, 0, 0);
    boxed->SetClipBoxSize(1, 1, 1);
    // The clip setters only store, so without this tick the query would still use the old,
    // overlapping box.
    boxed->TransformTick(0, boxed->GetTransformNode());
    EXPECT_EQ(rig.textures.NameOf(rig.world->GetEnvMapForBounds(0, box, 0)), "near.cube")
        << "a clip box that misses the box is never chosen";

    // Equal priorities keep the first found.
    CEntityEnvMap* twin = Probe(rig, Vec3(-1, 0, 0));
    twin->SetEnvMapName(String("twin.cube"));
    twin->SetEnabled(true);
    EXPECT_EQ(twin->GetPriority(box), near->GetPriority(box)) << "both 1.66 from the box centre";
    // A later probe has to beat the current best, not just equal it.
    EXPECT_EQ(rig.textures.NameOf(rig.world->GetEnvMapForBounds(0, box, 0)), "near.cube");
}

// A name that yields no cube texture leaves the probe with the black cube, while GetName still
// returns what was asked for.
TEST(EnvMap, NamesThatGiveNoCubeTakeTheBlackCube)
{
    CLightRig rig;
    rig.textures.Make("default", 3);
    CEntityEnvMap* probe = Probe(rig, Vec3());
    struct SCase
    {
        const char* name;
        const char* texture;
    };
    const SCase cases[] = {{"room.cube", "room.cube"}, {"flat", "black_cube"}, {"missing", "black_cube"}};
    for (const SCase& c : cases)
    {
        probe->SetEnvMapName(String(c.name));
        EXPECT_EQ(rig.textures.NameOf(probe->GetCubeTexture()), c.texture) << c.name;
        EXPECT_EQ(probe->GetName(), String(c.name));
    }
    // Changing the name must release the texture held before, and a texture turned down for not
    // being a cube must not stay referenced either.
    EXPECT_EQ(rig.textures.References("room.cube"), 0);
    EXPECT_EQ(rig.textures.References("flat"), 0);
    probe->DetachFromWorld(*rig.world);
    rig.world->RemoveEntity(*probe);
    // The black cube's count is read after the world is gone, when the probe must have given up
    // its last reference.
    rig.world.reset();
    EXPECT_EQ(rig.textures.References("black_cube"), 0);
}

// The payload is 1032 bytes: a 1024-byte path field, the size as a 32-bit number at 1024, then
// four single bytes from 1028.
TEST(EnvMap, CaptureRequestPayload)
{
    CLightRig rig;
    CEntityEnvMap* probe = Probe(rig, Vec3());
    probe->SetEnvMapName(String("hall.cube"));
    struct SCase
    {
        int32_t size;
        uint32_t sent;
    };
    // A size of 512 goes through unchanged, while 300, zero and a negative size are sent as 256.
    const SCase cases[] = {{512, 512}, {300, 256}, {0, 256}, {-64, 256}};
    for (const SCase& c : cases)
    {
        probe->SetEnvMapSize(c.size);
        ASSERT_TRUE(probe->RequestCapture(String("C:\\data")));
        const auto& [id, payload] = rig.frame.commands.back();
        EXPECT_EQ(id, 4u);
        ASSERT_EQ(payload.size(), 1032u);
        const std::string path = "C:\\data\\textures\\generated\\hall.cube";
        // The extra byte includes the terminating NUL in the comparison.
        EXPECT_EQ(std::memcmp(payload.data(), path.c_str(), path.size() + 1), 0);
        uint32_t face = 0;
        std::memcpy(&face, payload.data() + 1024, 4);
        EXPECT_EQ(face, c.sent) << c.size;
        EXPECT_EQ(payload[1028], 1);
        EXPECT_EQ(payload[1029], 1);
        EXPECT_EQ(payload[1030], 1);
        EXPECT_EQ(payload[1031], 0);
    }

    // A joined path that does not fit its field is not sent, cut or not.
    const size_t sent = rig.frame.commands.size();
    // The first request joins to 30 + 20 + 1000 = 1050 characters; in the second the name alone is
    // longer than the field. Both must return false and add no command.
    probe->SetEnvMapName(String(std::string(1000, 'n').c_str()));
    EXPECT_FALSE(probe->RequestCapture(String(std::string(30, 'd').c_str())));
    probe->SetEnvMapName(String(std::string(1025, 'n').c_str()));
    EXPECT_FALSE(probe->RequestCapture(String("")));
    EXPECT_EQ(rig.frame.commands.size(), sent);
    // The longest path that fits: 1023 characters and the NUL.
    probe->SetEnvMapName(String(std::string(1023 - 20, 'n').c_str()));
    EXPECT_TRUE(probe->RequestCapture(String("")));
}
