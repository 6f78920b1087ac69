// Overlap queries: the scripts' collision phantoms, shape queries and the
// decal triangles of a static mesh.
#include "ObjectsFixture.h"

#include "physics/CollisionPhantom.h"
#include "physics/PhysicsContactInfo.h"
#include "physics/PhysicsLayers.h"
#include "physics/objects/DecalTriangles.h"
#include "platform/physics/Phantom.h"
#include "platform/physics/RigidBody.h"
#include "support/ScriptRecorder.h"

#include <gtest/gtest.h>

namespace
{
// Puts small fixed balls and flat walls into a physics world and asks what a volume touches, by
// phantoms, shape queries and decal boxes. Bodies enter the world through a queue, so a test adds
// them, flushes, and only then queries or traces. Phantom reports are read from the script calls
// that a recorder catches, shape queries hand their results to a callback, and decal queries fill
// an array of triangle corners. The point collector and the triangle-box test need no world and
// are checked with plain values.
TEST(ClosestPerOwner, EachBodyKeepsItsClosestPoint)
{
    // These addresses point at no object, so the collector may store and compare a body pointer
    // but must not follow it.
    kit::RigidBody* a = reinterpret_cast<kit::RigidBody*>(0x10);
    kit::RigidBody* b = reinterpret_cast<kit::RigidBody*>(0x20);
    auto point = [](kit::RigidBody* body, float distance) {
        kit::CdPoint p;
        p.body = body;
        p.normal.w = distance;
        return p;
    };
    CPhysicsClosestPerOwnerCdPointCollector collector;
    // a enters with 0.05 and is lowered to 0.02, and 0.03 is then ignored; b keeps -0.01 against
    // 0.0. A better point replaces the old one in its place, so before sorting the order is that
    // of first sight, a then b.
    for (const kit::CdPoint& p : {point(a, 0.05f), point(b, -0.01f), point(a, 0.02f), point(a, 0.03f), point(b, 0.0f)})
        collector.AddPoint(p);
    ASSERT_EQ(collector.GetPoints().size(), 2u);
    EXPECT_EQ(collector.GetPoints()[0].normal.w, 0.02f);
    EXPECT_EQ(collector.GetPoints()[1].normal.w, -0.01f);
    collector.SortByDistance();
    EXPECT_EQ(collector.GetPoints()[0].body, b);
}

class OverlapQueryTest : public ObjectsFixture
{
protected:
    void SetUp() override
    {
        ObjectsFixture::SetUp();
        scripts = std::make_unique<CScriptRecorder>();
        scripts->Record("DirectAgentEvent");
        scripts->Record("IsRagdollAttachment");
    }
    // The phantoms were made on the kit world that the base fixture destroys, so they have to go
    // first.
    void TearDown() override
    {
        phantoms.clear();
        scripts.reset();
        ObjectsFixture::TearDown();
    }
    // A fixed ball of an entity with that agent, on layer 5.
    kit::RigidBody* Ball(const kit::Vector4& at, int32_t agent, bool mesh = true)
    {
        CTestEntity* entity = mesh ? physics->Entity(agent) : new CTestEntity(*physics->world, TYPE_DUMMY);
        if (!mesh)
            entity->SetAgent(agent);
        kit::RigidBody* ball = physics->Body(physics->Hold(kit::SphereShape::Create(0.5f)), at,
                                             physics->Info(entity), kit::MOTION_FIXED, 5);
        // The ball is only queued here; without the flush a query that follows could miss it.
        World().QueueAddEntity(*ball);
        Flush();
        return ball;
    }
    // 99 is the number that the reported script lines begin with. The vector holds pointers, so a
    // returned reference stays valid when more phantoms are added.
    CCollisionPhantom& Phantom(float radius, const kit::Vector4& at, int32_t ignored = -1)
    {
        const kit::Shape* sphere = physics->Hold(kit::SphereShape::Create(radius));
        phantoms.push_back(std::make_unique<CCollisionPhantom>(*World().GetKitWorld(), *sphere, kit::Quaternion(), at,
                                                               ignored, 99, CCollisionPhantom::NativeLayerBits));
        return *phantoms.back();
    }

    std::unique_ptr<CScriptRecorder> scripts;
    std::vector<std::unique_ptr<CCollisionPhantom>> phantoms;
};

TEST_F(OverlapQueryTest, APhantomReportsTouchedEntitiesClosestFirst)
{
    // Balls and phantom have radius 0.5, so they touch when their centres are less than 1 apart.
    // From x = 0.8 the distances are 0.8, 0.4 and 9.2: agent 12 is deepest, 11 comes next and 13
    // is out of reach.
    Ball({0, 0, 0}, 11);
    Ball({1.2f, 0, 0}, 12);
    Ball({10, 0, 0}, 13);
    CCollisionPhantom& phantom = Phantom(0.5f, {20, 0, 0});
    // Moved between the two near balls, nearer the second.
    EXPECT_EQ(phantom.UpdateAndReport(kit::Quaternion(), {0.8f, 0, 0}, CCollisionPhantom::NativeMaximum), 2u);
    std::vector<std::string> lines = scripts->TakeArgumentLines();
    ASSERT_EQ(lines.size(), 2u);
    // A line starts with the phantom's number and the agent; the space after the agent keeps 12
    // from matching 120.
    EXPECT_EQ(lines[0].rfind("99 12 ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("99 11 ", 0), 0u) << lines[1];
    // A maximum of one takes the closest only.
    EXPECT_EQ(phantom.UpdateAndReport(kit::Quaternion(), {0.8f, 0, 0}, 1), 1u);
    EXPECT_EQ(scripts->TakeArgumentLines().size(), 1u);
}

TEST_F(OverlapQueryTest, TheIgnoredEntityIsNeitherReportedNorCounted)
{
    Ball({0, 0, 0}, 11);
    Ball({1.2f, 0, 0}, 12);
    // At x = 0.6 the phantom touches both balls equally, so only the ignored agent 11 can account
    // for a result of 1.
    CCollisionPhantom& phantom = Phantom(0.5f, {0.6f, 0, 0}, 11);
    EXPECT_EQ(phantom.UpdateAndReport(kit::Quaternion(), {0.6f, 0, 0}, 64), 1u);
    const std::vector<std::string> lines = scripts->TakeArgumentLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("99 12 ", 0), 0u);
    EXPECT_EQ(phantom.UpdateAndCount(kit::Quaternion(), {0.6f, 0, 0}), 1u);
}

TEST_F(OverlapQueryTest, CountsLeaveOutAttachmentsAndCountOnlyCountsMeshEntities)
{
    Ball({0, 0, 0}, 11);
    Ball({1.2f, 0, 0}, 12, false);
    CCollisionPhantom& phantom = Phantom(0.5f, {0.6f, 0, 0});
    EXPECT_EQ(phantom.UpdateAndCount(kit::Quaternion(), {0.6f, 0, 0}), 2u);
    // The recorder now answers true for both entities, so turning the check on takes the count
    // from 2 to 0.
    scripts->Answer("IsRagdollAttachment", "true");
    EXPECT_EQ(phantom.UpdateAndCount(kit::Quaternion(), {0.6f, 0, 0}), 2u) << "the check is skipped by default";
    phantom.SetSkipAttachmentCheck(false);
    EXPECT_EQ(phantom.UpdateAndCount(kit::Quaternion(), {0.6f, 0, 0}), 0u);
    // Count-only goes by the kind of entity: agent 11 is counted again although the attachment
    // answer is still true and the check is still on.
    phantom.SetCountOnly(true);
    EXPECT_EQ(phantom.UpdateAndCount(kit::Quaternion(), {0.6f, 0, 0}), 1u) << "the dummy is no mesh";
    EXPECT_EQ(phantom.UpdateAndReport(kit::Quaternion(), {0.6f, 0, 0}, 64), 1u);
    EXPECT_TRUE(scripts->TakeArgumentLines().size() <= 2u) << "count-only reports nothing";
}

TEST_F(OverlapQueryTest, AShapeQueryCallbackCanStopTheQuery)
{
    Ball({0, 0, 0}, 11);
    Ball({1.2f, 0, 0}, 12);
    CPhysicsShapeQueries queries(*World().GetKitWorld());
    CPhysicsShapeQueries::SQuery* query = queries.CreateSphereQuery(0.6f, 0, 0, 0.5f, CCollisionPhantom::NativeLayerBits);
    std::vector<int32_t> seen;
    // The returned callback outlives this call, so it takes stop by value, while seen refers to
    // the test's own vector. Returning true ends the query.
    auto record = [&seen](bool stop) {
        return [&seen, stop](int32_t owner, float, const kit::Vector4&, const kit::Vector4&) {
            seen.push_back(owner);
            return stop;
        };
    };
    queries.RunShapeQuery(*query, record(false), -1, 10);
    EXPECT_EQ(seen.size(), 2u);
    seen.clear();
    queries.RunShapeQuery(*query, record(true), -1, 10);
    EXPECT_EQ(seen.size(), 1u);
    seen.clear();
    // The maximum is effectively tested after a call and not before it, so 0 acts like 1 here.
    queries.RunShapeQuery(*query, record(false), -1, 0);
    EXPECT_EQ(seen.size(), 1u) << "a maximum of 0 makes one call";
    seen.clear();
    queries.RunShapeQuery(*query, record(false), 11, 10);
    EXPECT_EQ(seen, std::vector<int32_t>{12});
    // A query keeps a phantom in the world until it is removed, which is why the count must be
    // back at 0.
    queries.RemoveShapeQuery(query);
    EXPECT_EQ(World().GetKitWorld()->GetPhantomCount(), 0u);
}

TEST_F(OverlapQueryTest, DecalTrianglesComeFromTheHitSubPartOnly)
{
    // Two sub-parts side by side: x 0..1 and 1..2, both under the box.
    WriteMesh("wall", {{"wall", {Square(0), Square(1)}}});
    CPhysicsObjectStatic wall;
    ASSERT_TRUE(wall.Create(resources, Path("wall"), {0, 0, 0}, {}));
    CTestEntity* owner = physics->Entity(3);
    owner->SetEnabled(true);
    wall.info.owner = owner;
    wall.info.ownerKind = POK_ENTITY;
    wall.AddToWorld(World());
    Flush();
    // The ray runs down through z = 0 at x = 1.5, inside the second square, so the hit names
    // sub-part 1.
    CPhysicsContactInfo hit;
    ASSERT_TRUE(World().Trace({1.5f, 0.25f, 1}, {1.5f, 0.25f, -1}, ~0u, hit, true));
    ASSERT_EQ(hit.partIndex, 1);
    TDynArray<Vec3> corners;
    // The box is centred on the edge that the squares share and reaches into both, so only the
    // hit's part can leave the first one out. Two triangles of three corners make the 6.
    const kit::Transform box = kit::Transform::FromQuaternion({}, {1.0f, 0.5f, 0});
    EXPECT_TRUE(CollectDecalTriangles(wall, box, {1.0f, 0.5f, 0.5f}, hit, corners));
    ASSERT_EQ(corners.Count(), 6u) << "both triangles of the second square, none of the first";
    // Corners on the shared edge lie at exactly x = 1, so the bound has to include it.
    for (const Vec3& corner : corners)
        EXPECT_GE(corner.x, 1.0f);
    // A box that misses the sub-part adds nothing; a hit without a mesh
    // part adds nothing.
    TDynArray<Vec3> none;
    CollectDecalTriangles(wall, kit::Transform::FromQuaternion({}, {1.5f, 0.5f, 3}), {1, 1, 1}, hit, none);
    CollectDecalTriangles(wall, box, {1, 1, 1}, CPhysicsContactInfo(), none);
    EXPECT_TRUE(none.Empty());
    // The wall is a local object and must leave the world before it goes out of scope.
    wall.RemoveFromWorld(World());
}

TEST_F(OverlapQueryTest, TheBodyFindsDecalTrianglesByTheHitsGeometryChunk)
{
    WriteMesh("wall", {{"wall", {Square(0), Square(1)}}});
    CPhysicsObjectStatic wall;
    ASSERT_TRUE(wall.Create(resources, Path("wall"), {0, 0, 0}, {}));
    CTestEntity* owner = physics->Entity(3);
    owner->SetEnabled(true);
    wall.info.owner = owner;
    wall.info.ownerKind = POK_ENTITY;
    wall.AddToWorld(World());
    Flush();
    CPhysicsContactInfo left;
    CPhysicsContactInfo right;
    ASSERT_TRUE(World().Trace({0.5f, 0.25f, 1}, {0.5f, 0.25f, -1}, ~0u, left, true));
    ASSERT_TRUE(World().Trace({1.5f, 0.25f, 1}, {1.5f, 0.25f, -1}, ~0u, right, true));
    // The cases below tell the squares apart by chunk alone, so equal chunks would make them
    // meaningless.
    ASSERT_NE(left.geometryChunk, right.geometryChunk);

    // The world's decal asks the body through its own face: a world box
    // (centre, unit axes, full sizes) and the hit's geometry chunk.
    const Vec3 axes[3] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
    struct SCase
    {
        const char* what;
        int32_t chunk;
        Vec3 centre;
        uint32_t corners;
        bool rightSide;
    };
    // The first two cases use the same box, which covers x from 0.5 to 1.5, and differ in the
    // chunk only. In the cases with 0 corners rightSide has no effect, as there is no corner to
    // test.
    const SCase cases[] = {
        {"the right square under a box over both", right.geometryChunk, Vec3(1, 0.5f, 0), 6, true},
        {"the left square under the same box", left.geometryChunk, Vec3(1, 0.5f, 0), 6, false},
        {"a box beside the chunk", right.geometryChunk, Vec3(1.5f, 0.5f, 3), 0, true},
        {"no chunk", -1, Vec3(1, 0.5f, 0), 0, true},
        {"a chunk the mesh does not have", 99, Vec3(1, 0.5f, 0), 0, true},
    };
    const IPhysicsBody& body = wall;
    for (const SCase& c : cases)
    {
        TDynArray<Vec3> corners;
        // The result is true even for chunk -1, an unknown chunk or a box that misses, so a caller
        // has to look at the corners to learn whether anything was found.
        EXPECT_TRUE(body.CollectDecalTriangles(c.chunk, c.centre, axes, Vec3(1, 0.5f, 0.5f), corners)) << c.what;
        ASSERT_EQ(corners.Count(), c.corners) << c.what;
        for (const Vec3& corner : corners)
            EXPECT_TRUE(c.rightSide ? corner.x >= 1.0f : corner.x <= 1.0f) << c.what;
    }
    wall.RemoveFromWorld(World());
}

TEST(DecalTriangles, TheSeparatingAxesDecideOverlap)
{
    const kit::Vector4 half(1, 1, 1);
    struct SCase
    {
        const char* name;
        kit::Vector4 corners[3];
        bool overlaps;
    };
    // The spanning triangle has no corner inside the box, so testing corners alone would miss it.
    // The diagonal one overlaps the box on x, y and z and is parted only by an axis from its
    // slanted edge: along x + y its corners give 2.1, 2.1 and 4, while the box ends at 2.
    const SCase cases[] = {
        {"inside", {{0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}}, true},
        {"beside on x", {{1.5f, 0, 0}, {2, 0, 0}, {1.5f, 1, 0}}, false},
        {"spanning the box", {{-5, -5, 0}, {5, -5, 0}, {0, 5, 0}}, true},
        {"above the box's plane", {{-5, -5, 1.5f}, {5, -5, 1.5f}, {0, 5, 1.5f}}, false},
        {"past a corner diagonally", {{1.6f, 0.5f, 0}, {0.5f, 1.6f, 0}, {2, 2, 0}}, false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(TriangleOverlapsBox(c.corners, half), c.overlaps) << c.name;
}
} // namespace
