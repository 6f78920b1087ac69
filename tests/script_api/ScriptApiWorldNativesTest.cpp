// The natives through which scripts reach the world: value-class functions,
// QRandom, the CEntity natives, the lookups by id and kind, QAreaLoader.
#include "ScriptApiFixture.h"
#include "ScriptSourceFile.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Random.h"
#include "entities/EntityParticleEmitter.h"
#include "entities/ParticleEmitterEvents.h"
#include "script/api/ScriptApiWorldNatives.h"
#include "physics/PhysicsContactInfo.h"
#include "support/ScriptNavigationFakes.h"
#include "world/VisualDebugStore.h"
#include "world/DecalManager.h"
#include "world/EntityCamera.h"
#include "world/EntityDecal.h"
#include "support/WorldAreaFakes.h"
#include "support/WorldFakes.h"

namespace
{
// Runs Squirrel snippets against a real CWorld built on fake services, then compares the script's
// answers with the world, the recorded calls and the stores read directly in C++. The fixture
// gives the script API its world, navigation and flyer zones before a test starts, and takes the
// world away again before destroying it. Tests that need more, such as decals, rays or a debug
// store, put a local object into the API state and clear that pointer before the object goes out
// of scope. The level tests run the game's own .nut files with some of their script classes
// replaced by recording tables.
void ExpectNear(const Vec3& a, const Vec3& b, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// Takes its argument by value, so the in-place Normalise works on a copy and the caller's vector
// keeps its length.
Vec3 Normalised(Vec3 v)
{
    v.Normalise();
    return v;
}

// std::to_string writes six decimals, so whole numbers also reach Squirrel as floats: 1 becomes
// 1.000000. The rounding is far below the 1e-4 that ExpectNear allows.
std::string Args(const Vec3& v)
{
    return std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z);
}

class ScriptApiWorldTest : public ScriptApiTest
{
protected:
    // The order matters: the base fixture comes first, then the services are completed, because
    // the world is constructed from them. The API is given the world and the navigation fakes
    // last, once they can be used.
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        // CreateMesh and CreateBlocker get their entities from this factory. The mesh test relies
        // on the concrete type when it casts what it finds, and clears the factory to see that
        // nothing is made without one.
        fixture.kinds.makeMesh = [](CWorld& world) { return new CTestStaticMesh(world); };
        SWorldServices services = fixture.Services();
        // Geometry comes from the fixture's own files, so an area exists for the loader once a
        // test has written it with WriteArea. A path not written, such as levels/l01/missing,
        // fails to load.
        services.geometry = &files.Geometry();
        world = std::make_unique<CWorld>(fixture.jobs, fixture.system, services);
        world->CreateCamera();
        // The lambda reads the member when it is called, so it answers null rather than a stale
        // pointer once the world has been reset.
        m_api.SetWorld([this] { return world.get(); });
        m_api.GetState().SetNavigation(&navigation);
        m_api.GetState().SetFlyerZones(&flyers);
    }
    // The API loses its world first, then the scripts are torn down while the entities their
    // wrappers refer to still exist, and the world is destroyed last. Resetting the world earlier
    // would leave the script side to be torn down after its entities.
    void TearDown() override
    {
        m_api.SetWorld(nullptr);
        ScriptApiTest::TearDown();
        world.reset();
    }
    // Evaluates the expression once into a global and reads the components from there. Evaluating
    // it per component would be wrong for random directions, where three separate draws would be
    // mixed into one vector. The <- operator creates the slot or overwrites it, so repeated calls
    // work.
    Vec3 EvalVec(const std::string& expr)
    {
        Run("q_V <- " + expr);
        return Vec3(Eval("q_V.X").ToFloat(), Eval("q_V.Y").ToFloat(), Eval("q_V.Z").ToFloat());
    }
    // Works like EvalVec. The constructor takes w first, the same order in which the script
    // natives take a quaternion's components.
    Quaternion EvalQuat(const std::string& expr)
    {
        Run("q_Q <- " + expr);
        return Quaternion(Eval("q_Q.W").ToFloat(), Eval("q_Q.X").ToFloat(), Eval("q_Q.Y").ToFloat(),
                          Eval("q_Q.Z").ToFloat());
    }
    std::string Id(const CEntity& entity) { return std::to_string(entity.GetId()); }

    CWorldFixture fixture;
    CAreaFiles files;
    // Declared after the fixture and the files it was built from, so even without the reset in
    // TearDown it would be destroyed before them.
    std::unique_ptr<CWorld> world;
    CRecordingScriptNavigation navigation;
    // Both fakes append to navigation.calls, which lets a test check the order between navigation
    // and flyer calls. navigation must stay declared above this member, as its list is bound here.
    CRecordingFlyerZones flyers{navigation.calls};
};
}

TEST_F(ScriptApiWorldTest, QuaternionFunctionsTakeTheAxesWhereTheySay)
{
    // Normals over every branch of the matrix conversion (positive trace,
    // and each of x, y, z the largest diagonal element), both signs.
    const Vec3 normals[] = {{0, 0, 1},  {0, 0, -1}, {1, 0, 0},     {-1, 0, 0},  {0, 1, 0},
                            {0, -1, 0}, {1, 2, 3},  {-3, 0.5f, 1}, {0.2f, -4, -1}, {2, 2, -2}};
    for (const Vec3& n : normals)
    {
        // The three functions differ in the axis they turn: QuaternionFromNormal carries +z onto
        // the vector, VectorToOrientation carries +y onto it, and VectorToZOrientation carries +y
        // onto its flattened direction while leaving z alone. Rotating the axis checks this
        // without fixing the rest of the rotation.
        const Quaternion fromNormal = EvalQuat("CPPQuat.QuaternionFromNormal(" + Args(n) + ")");
        ExpectNear(fromNormal.Rotate(Vec3(0, 0, 1)), Normalised(n), "QuaternionFromNormal " + Args(n));
        // VectorToOrientation is given a unit vector here, while the other two also take the raw
        // lengths from the table.
        const Vec3 unit = Normalised(n);
        const Quaternion toOrientation = EvalQuat("CPPQuat.VectorToOrientation(" + Args(unit) + ")");
        ExpectNear(toOrientation.Rotate(Vec3(0, 1, 0)), unit, "VectorToOrientation " + Args(n));
        EXPECT_NEAR(toOrientation.LengthSq(), 1.0f, 1e-4f);
        const Quaternion yaw = EvalQuat("CPPQuat.VectorToZOrientation(" + Args(n) + ")");
        // The expected heading drops z first: (1, 2, 3) becomes (1, 2, 0) and then about (0.447,
        // 0.894, 0). For (0, 0, 1) and (0, 0, -1) nothing is left to normalise, and the heading is
        // +y, which is no turn.
        const Vec3 flat = Vec3(n.x, n.y, 0).LengthSq() > 0 ? Normalised(Vec3(n.x, n.y, 0)) : Vec3(0, 1, 0);
        ExpectNear(yaw.Rotate(Vec3(0, 1, 0)), flat, "VectorToZOrientation " + Args(n));
        ExpectNear(yaw.Rotate(Vec3(0, 0, 1)), Vec3(0, 0, 1), "VectorToZOrientation keeps z");
    }
    // The listed values, and the zero vector's rules.
    const Quaternion up = EvalQuat("CPPQuat.QuaternionFromNormal(0, 0, 1)");
    // A quaternion and its negative describe the same rotation, so the rotation checks above
    // cannot tell them apart. These two lines fix the sign: w and z at -0.7071 are a quarter turn
    // about z, which leaves +z in place.
    EXPECT_NEAR(up.w, -0.7071f, 1e-4f);
    EXPECT_NEAR(up.z, -0.7071f, 1e-4f);
    // The zero vector is treated as +z. The comparison is exact, so both inputs must give the very
    // same components.
    EXPECT_EQ(EvalQuat("CPPQuat.QuaternionFromNormal(0, 0, 0)"), up);
    const Quaternion forward = EvalQuat("CPPQuat.VectorToOrientation(0, 1, 0)");
    // w 0 and y 1 are a half turn about y. It leaves +y where it is, as it must for the input (0,
    // 1, 0), but it is not the identity.
    EXPECT_NEAR(forward.y, 1.0f, 1e-6f);
    EXPECT_NEAR(forward.w, 0.0f, 1e-6f);
    ExpectNear(EvalQuat("CPPQuat.VectorToOrientation(0, 0, 0)").Rotate(Vec3(0, 1, 0)), Vec3(0, 0, 1), "zero");
    // A vertical or zero vector has no heading and gives exactly the identity.
    EXPECT_EQ(EvalQuat("CPPQuat.VectorToZOrientation(0, 0, 5)"), Quaternion::Identity());
    EXPECT_EQ(EvalQuat("CPPQuat.VectorToZOrientation(0, 0, 0)"), Quaternion::Identity());
    // The height of 7 plays no part: the turn takes +y to +x just as (1, 0, 0) would.
    ExpectNear(EvalQuat("CPPQuat.VectorToZOrientation(1, 0, 7)").Rotate(Vec3(0, 1, 0)), Vec3(1, 0, 0), "quarter");
}

TEST_F(ScriptApiWorldTest, RotationToGivesYawAndPitchInDegrees)
{
    // Yaw counts from +y towards +x, so (1, 0, 0) is 90, (1, 1, 0) is 45 and (0, -1, 0) is 180.
    // Looking straight up has a pitch of -90. A vector without a horizontal part has no heading of
    // its own and gets the yaw 270, also when it is zero.
    const struct
    {
        const char* args;
        Vec3 expected;
    } cases[] = {{"1, 0, 0", {90, 0, 0}},   {"0, 1, 0", {0, 0, 0}},     {"0, -1, 0", {180, 0, 0}},
                 {"0, 0, 1", {270, -90, 0}}, {"0, 0, 0", {270, 0, 0}}, {"1, 1, 0", {45, 0, 0}}};
    for (const auto& c : cases)
        ExpectNear(EvalVec(std::string("CPPVec.GetRotationTo(") + c.args + ")"), c.expected, c.args);
}

TEST_F(ScriptApiWorldTest, RandomNumbersFollowTheSharedGenerator)
{
    // Both generators start from the same seed and then draw in step. Each script call below must
    // take exactly one number, in the same order as the calls on the copy; an extra draw would
    // shift the comparisons after it.
    GetGlobalRandom().Seed(7);
    CMersenneTwister same;
    same.Seed(7);
    // The 32 random bits are read as a signed number before they widen to the script's 64-bit
    // integer, so a value with the top bit set is expected to be negative.
    EXPECT_EQ(Eval("QRandom.Hash()").ToInteger(), int64_t(int32_t(same.RandomU32())));
    EXPECT_EQ(Eval("QRandom.Coin()").ToBool(), (same.RandomU32() & 1) != 0);
    EXPECT_FLOAT_EQ(Eval("QRandom.Float()").ToFloat(), same.RandomFloat());
    // A negative hash is read signed.
    bool sawNegative = false;
    // Half of the possible values are negative, so 64 draws without one are practically ruled out.
    // With the fixed seed the loop also runs the same way each time.
    for (int i = 0; i < 64 && !sawNegative; ++i)
        sawNegative = Eval("QRandom.Hash()").ToInteger() < 0;
    EXPECT_TRUE(sawNegative);
    // The bounds are inclusive. Equal bounds give that value, and with the bounds reversed, as in
    // Dice(5, 3), the answer is the second argument. For rows whose low and high agree, the two
    // range checks amount to an exact comparison.
    const struct
    {
        const char* call;
        float low, high;
    } ranges[] = {{"QRandom.Dice(5, 5)", 5, 5}, {"QRandom.Dice(5, 3)", 3, 3}, {"QRandom.DiceFloat(2.0, 2.0)", 2, 2},
                  {"QRandom.Dice(-2, 2)", -2, 2}, {"QRandom.DiceFloat(1.0, 3.0)", 1, 3}};
    for (const auto& r : ranges)
        for (int i = 0; i < 50; ++i)
        {
            const float value = Eval(r.call).ToFloat();
            EXPECT_GE(value, r.low) << r.call;
            EXPECT_LE(value, r.high) << r.call;
        }
}

TEST_F(ScriptApiWorldTest, DirectionsAroundANormalTiltThenSpin)
{
    // No angles: the normal itself, from the C runtime's sequence.
    const int32_t before = CCrtRandom(fixture.random).Next();
    ExpectNear(EvalVec("QRandom.DiceVecFromNormal(0, 0, 1, 0, 0, 0, 0)"), Vec3(0, 0, 1), "no angles");
    CCrtRandom replay(1);
    (void)replay;
    EXPECT_NE(CCrtRandom(fixture.random).Next(), before);  // two draws taken from the world's sequence
    // A quarter tilt of z about its axis ((z x x) x z = y... ) lands in the
    // plane perpendicular to the normal; a spin turns it about the normal.
    const float quarter = 1.5707964f;
    // Giving the tilt's lower and upper bound the same value closes the range, so the random draw
    // cannot change the angle and the result is known. The spin range is closed at zero.
    const Vec3 tilted = EvalVec("QRandom.DiceVecFromNormal(0, 0, 1, " + std::to_string(quarter) + ", " +
                                std::to_string(quarter) + ", 0, 0)");
    // The sideways direction is left open: the checks ask for a right angle to the normal and for
    // unit length, which any direction in the xy plane would meet.
    EXPECT_NEAR(Dot(tilted, Vec3(0, 0, 1)), 0.0f, 1e-4f);
    EXPECT_NEAR(tilted.Length(), 1.0f, 1e-4f);
    const Vec3 spun = EvalVec("QRandom.DiceVecFromNormal(0, 0, 1, " + std::to_string(quarter) + ", " +
                              std::to_string(quarter) + ", " + std::to_string(quarter) + ", " +
                              std::to_string(quarter) + ")");
    EXPECT_NEAR(Dot(spun, Vec3(0, 0, 1)), 0.0f, 1e-4f);
    // With the tilt unchanged, a quarter spin about the normal must move the direction by a right
    // angle within the plane. The dot product does not say which way round it went.
    EXPECT_NEAR(Dot(spun, tilted), 0.0f, 1e-4f);
}

TEST_F(ScriptApiWorldTest, LookupsByIdAnswerOnlyTheirKinds)
{
    // The number beside each class is the set of type bits an entity must carry to be found
    // through that class. CEntity asks for none and therefore finds every entity in the loop.
    const struct
    {
        const char* className;
        uint32_t flags;
    } kinds[] = {{"CEntity", 0},          {"CEntityOccluder", 2},    {"CEntityAnimatix", 128},
                 {"CEntityCable", 2048},  {"CEntityEnvMap", 65536},  {"CEntityFlare", 1024},
                 {"CEntityFogVolume", 8192}, {"CEntityLight", 64},   {"CEntityLightning", 256},
                 {"CEntityMirror", 32768}, {"CEntityParticleEmitter", 32}, {"CEntityRainBox", 4096},
                 {"CEntitySkinnedMesh", 20}};
    // These values cover more than one bit per kind. 4 and 16 alone must not pass for a skinned
    // mesh, which needs both (20), and 64 | 2 must answer as a light and as an occluder.
    const uint32_t entityFlags[] = {0, 2, 4, 16, 20, 32, 64, 128, 256, 1024, 2048, 4096, 8192, 32768, 65536, 64 | 2};
    for (uint32_t flags : entityFlags)
    {
        auto* entity = new CTestEntity(*world, flags);
        for (const auto& kind : kinds)
        {
            // The whole mask has to be present, not just part of it: for flags 4 and mask 20 the
            // result of the AND is 4, so the lookup is expected to fail.
            const bool found = (flags & kind.flags) == kind.flags;
            // GetById is wrapped in IsNull because a failed lookup answers with a null wrapper of
            // the class, which the script can test without an error.
            const std::string call = std::string(kind.className) + ".IsNull(" + kind.className + ".GetById(" +
                                     Id(*entity) + "))";
            EXPECT_EQ(Eval(call).ToBool(), !found) << call << " flags " << flags;
        }
        world->RemoveEntity(*entity);
    }
    // Ids that name nothing: 0, removed, negative, past the end.
    for (const char* id : {"0", "1000000", "-3", "2147483647"})
        EXPECT_TRUE(Eval(std::string("CEntity.IsNull(CEntity.GetById(") + id + "))").ToBool()) << id;
}

TEST_F(ScriptApiWorldTest, DummiesAreCreatedMovedAndDeleted)
{
    // The id is stored in a global of its own because it is still needed after the deletion, when
    // q_D has turned null and can no longer be asked.
    Run("q_D <- CEntity.CreateDummy(); q_Id <- q_D.GetId()");
    CEntity* dummy = world->GetEntity(Eval("q_Id").ToInteger());
    ASSERT_NE(dummy, nullptr);
    EXPECT_TRUE(dummy->IsAttached());
    EXPECT_EQ(dummy->GetTypeFlags(), uint32_t(TYPE_DUMMY));
    // The arguments are id, position and orientation with w first, so 1, 0, 0, 0 is no rotation.
    Run("CEntity.SetPositionAndOrientation(q_Id, 1.0, 2.0, 3.0, 1.0, 0.0, 0.0, 0.0)");
    ExpectNear(dummy->GetPosition(), Vec3(1, 2, 3), "moved by id");

    // A child reports its parent's id; an unparented one 0, a null one 0.
    Run("q_C <- CEntity.CreateDummy(); q_C.SetParent(q_D)");
    EXPECT_EQ(Eval("CEntity.GetParentEntityId(q_C)").ToInteger(), Eval("q_Id").ToInteger());
    EXPECT_EQ(Eval("CEntity.GetParentEntityId(q_D)").ToInteger(), 0);
    EXPECT_EQ(Eval("CEntity.GetParentEntityId(null)").ToInteger(), 0);

    // Deleting an attached child: detached, removed, its wrapper null at once.
    Run("CEntity.Delete(q_C)");
    EXPECT_TRUE(Eval("CEntity.IsNull(q_C)").ToBool());
    // Ids naming nothing and null entities change nothing.
    const uint32_t count = world->GetEntityCount();
    // q_D is a plain dummy, so UpdateBlocker has no blocker to resize and must pass it over. The
    // remaining calls get a null entity or an id that names nothing, -1 among them.
    Run("CEntity.DeleteById(0); CEntity.DeleteById(-1); CEntity.DeleteById(999999); CEntity.Delete(null);"
        "CEntity.SetPositionAndOrientation(999999, 1.0, 1.0, 1.0, 1.0, 0.0, 0.0, 0.0);"
        "CEntity.UpdateTransformation(null); CEntity.SetAlwaysVisible(null, 2); CEntity.UpdateBlocker(q_D, 1, 1, 1)");
    // The count was taken after q_C was deleted, so a stray creation or removal by the calls above
    // would show as a difference.
    EXPECT_EQ(world->GetEntityCount(), count);
    EXPECT_EQ(Eval("CEntity.GetPolyCount(999999)").ToInteger(), 0);
    EXPECT_EQ(Eval("CEntity.GetPolyCount(q_Id)").ToInteger(), 0);
    EXPECT_EQ(Eval("CEntity.GetPolyCountShadows(q_Id)").ToInteger(), 0);
    Run("CEntity.DeleteById(q_Id)");
    // The id stops answering and the wrapper turns null before the pending objects are deleted
    // below. Scripts therefore see the deletion at once.
    EXPECT_EQ(world->GetEntity(Eval("q_Id").ToInteger()), nullptr);
    EXPECT_TRUE(Eval("CEntity.IsNull(q_D)").ToBool());
    world->DeletePendingObjects();
}

TEST_F(ScriptApiWorldTest, RenderLayerMovesThroughLayerTwoReattach)
{
    // The entity is attached by hand because the moves below are about its place in the world's
    // lists, which an unattached entity would not have.
    auto* entity = new CTestEntity(*world, TYPE_DUMMY, true);
    entity->AttachToWorld(*world);
    // Into and out of layer 2 from 0 or 1 the entity leaves and re-enters
    // the world (the layer-2 list follows); other moves keep it listed.
    const struct
    {
        uint32_t from, to;
    } moves[] = {{1, 2}, {2, 0}, {0, 2}, {2, 1}, {0, 1}};
    for (const auto& move : moves)
    {
        // Sets the starting layer directly and then refreshes the lists, so the script call begins
        // from a world that agrees with the entity's layer. Without the refresh, the entity would
        // still be listed according to the previous move.
        entity->SetRenderLayer(move.from);
        world->UpdateVisibleList(*entity);
        Run("CEntity.SetAlwaysVisible(CEntity.GetById(" + Id(*entity) + "), " + std::to_string(move.to) + ")");
        EXPECT_EQ(entity->GetRenderLayer(), move.to);
        EXPECT_TRUE(entity->IsAttached());
        // A list position of -1 means the entity is not on that list. It must be on the layer 2
        // list after 1->2 and 0->2 and off it after the other moves, including 0->1, which never
        // touches layer 2.
        EXPECT_EQ(entity->GetListPosition(WL_RENDER_LAYER_2) != -1, move.to == 2)
            << move.from << "->" << move.to;
    }
    entity->DetachFromWorld(*world);
    world->RemoveEntity(*entity);
}

TEST_F(ScriptApiWorldTest, BoxPickingGrowsTheBoxAndKeepsTheLastHit)
{
    // A positive margin is a distance added on both sides: 0.5 turns x from 0..2 into -0.5..2.5. A
    // negative one scales with the box: -1 adds one half extent per side, which turns x from 0..2
    // into -1..3 and z from 0..6 into -3..9.
    const AABB box(Vec3(0, 0, 0), Vec3(2, 4, 6));
    const AABB out = ScriptApiNatives::GrowBox(box, 0.5f);
    ExpectNear(out.min, Vec3(-0.5f, -0.5f, -0.5f), "positive margin");
    ExpectNear(out.max, Vec3(2.5f, 4.5f, 6.5f), "positive margin");
    const AABB doubled = ScriptApiNatives::GrowBox(box, -1.0f);
    ExpectNear(doubled.min, Vec3(-1, -2, -3), "negative margin");
    ExpectNear(doubled.max, Vec3(3, 6, 9), "negative margin");

    // A test entity's box is its centre of mass +- 0.5.
    Run("q_D <- CEntity.CreateDummy(); q_D.SetPosition(10.0, 0.0, 0.0); CEntity.UpdateTransformation(q_D)");
    // The box reaches from 9.5 to 10.5 in x, so it is 9.5 away from the origin. The margin of 1 in
    // the second call moves the near face to 8.5.
    EXPECT_FLOAT_EQ(Eval("CEntity.NearestBoundingBoxBorder(0.0, 0.0, 0.0, q_D, 0.0)").ToFloat(), 9.5f);
    ExpectNear(EvalVec("CEntity.LastHit()"), Vec3(9.5f, 0, 0), "entry point");
    EXPECT_FLOAT_EQ(Eval("CEntity.NearestBoundingBoxBorder(0.0, 0.0, 0.0, q_D, 1.0)").ToFloat(), 8.5f);
    // Starting inside: distance 0; a null entity: -1 with the last hit kept.
    EXPECT_FLOAT_EQ(Eval("CEntity.NearestBoundingBoxBorder(10.2, 0.0, 0.0, q_D, 0.0)").ToFloat(), 0.0f);
    EXPECT_FLOAT_EQ(Eval("CEntity.NearestBoundingBoxBorder(0.0, 0.0, 0.0, null, 0.0)").ToFloat(), -1.0f);
    // The last hit belongs to the query from inside the box, where the entry point is the starting
    // point itself. The null query after it returned -1 and wrote nothing, so (10.2, 0, 0) still
    // stands.
    ExpectNear(EvalVec("CEntity.LastHit()"), Vec3(10.2f, 0, 0), "kept");
    ExpectNear(EvalVec("CEntity.GetCenterOfBoundingBox(q_D)"), Vec3(10, 0, 0), "centre");
    EXPECT_FLOAT_EQ(Eval("CEntity.GetBoundingBox(q_D).MaxX").ToFloat(), 10.5f);

    // The closest point on a segment, including one whose ends meet.
    ExpectNear(EvalVec("CEntity.ClosestPointOnSegment3D(5, 5, 0, 0, 0, 0, 10, 0, 0)"), Vec3(5, 0, 0), "middle");
    // The projection is clamped to the segment: the point at x -5 lies before the start at 0 and
    // gets the start, not a point on the line beyond it.
    ExpectNear(EvalVec("CEntity.ClosestPointOnSegment3D(-5, 1, 0, 0, 0, 0, 10, 0, 0)"), Vec3(0, 0, 0), "before");
    // A segment of no length gives nothing to divide by when projecting. The answer is then the
    // shared end point.
    ExpectNear(EvalVec("CEntity.ClosestPointOnSegment3D(7, 7, 7, 1, 2, 3, 1, 2, 3)"), Vec3(1, 2, 3), "A = B");
}

TEST_F(ScriptApiWorldTest, LocalTransformSettersAndGetters)
{
    // A quarter turn about z, w first; the world values follow a parent.
    const float h = 0.70710678f;
    Run("q_P <- CEntity.CreateDummy(); q_P.SetPosition(0.0, 0.0, 5.0);"
        "q_D <- CEntity.CreateDummy(); q_D.SetParent(q_P); q_D.SetPosition(1.0, 2.0, 3.0);"
        "q_D.SetOrientation(0.70710678, 0.0, 0.0, 0.70710678); CEntity.UpdateTransformation(q_D)");
    // The local position stays as the script set it. The world position adds the unrotated
    // parent's offset of 5 in z, so 3 becomes 8. UpdateTransformation was called on the child
    // alone, so it must take the parent's new position into account too.
    ExpectNear(EvalVec("q_D.GetPosition()"), Vec3(1, 2, 3), "local");
    ExpectNear(EvalVec("q_D.GetWorldPosition()"), Vec3(1, 2, 8), "world");
    const Quaternion local = EvalQuat("q_D.GetOrientation()");
    EXPECT_NEAR(local.w, h, 1e-5f);
    EXPECT_NEAR(local.z, h, 1e-5f);
    // The parent has no rotation of its own, so the world orientation equals the local quarter
    // turn.
    EXPECT_NEAR(EvalQuat("q_D.GetWorldOrientation()").z, h, 1e-5f);
    // A null entity is ignored.
    Run("CEntity.Null().SetOrientation(1.0, 0.0, 0.0, 0.0)");
}

TEST_F(ScriptApiWorldTest, AttachmentsFallBackForUnknownNames)
{
    Run("q_D <- CEntity.CreateDummy(); q_D.SetPosition(1.0, 2.0, 3.0); CEntity.UpdateTransformation(q_D)");
    // An unknown name falls back to the entity itself: its own position in world space, but zero
    // offset and no rotation in local space. A null entity likewise gives the identity instead of
    // an error.
    ExpectNear(EvalVec("CEntity.GetAttachmentGlobalPosition(q_D, \"none\")"), Vec3(1, 2, 3), "global");
    ExpectNear(EvalVec("CEntity.GetAttachmentLocalPosition(q_D, \"none\")"), Vec3(0, 0, 0), "local");
    EXPECT_EQ(EvalQuat("CEntity.GetAttachmentLocalOrientation(q_D, \"none\")"), Quaternion::Identity());
    EXPECT_EQ(EvalQuat("CEntity.GetAttachmentGlobalOrientation(null, \"none\")"), Quaternion::Identity());
}

TEST_F(ScriptApiWorldTest, AreaLoaderCallsInTheirOrder)
{
    // The bounds are what the grid is later set up from, so they must be given before a load is
    // run.
    navigation.hasBounds = true;
    navigation.bounds = AABB(Vec3(0, 0, 0), Vec3(64, 64, 8));
    // The lists are compared whole, so an extra or missing call fails as well as a wrong order.
    // Finalising goes to the navigation first and then to the flyers, while shutdown goes the
    // other way round. Loading asks for the bounds after the data is in place. The last two calls
    // reach neither fake.
    const struct
    {
        const char* call;
        std::vector<std::string> recorded;
    } cases[] = {
        {"QAreaLoader.LoadNavigation(\"levels/l01/nav\")", {"nav.Load levels/l01/nav", "nav.GetBounds"}},
        {"QAreaLoader.CreateEmptyNavigationData()", {"nav.CreateEmpty", "nav.GetBounds"}},
        {"QAreaLoader.UnloadNavigation()", {"nav.Unload"}},
        {"QAreaLoader.BeginAreaLoad()", {"nav.BeginAreaLoad"}},
        {"QAreaLoader.FinalizeMapLoad()", {"nav.FinalizeMapLoad", "flyers.FinalizeMapLoad"}},
        {"QAreaLoader.BeginShutdown()", {"flyers.BeginShutdown", "nav.BeginShutdown"}},
        {"QAreaLoader.LoadTransformableNavmesh(\"t\")", {"nav.LoadTransformable t"}},
        {"QAreaLoader.SetTransformableNavmesh(5, 0, 0, 1, 0, 0, 0)",
         {"nav.SetTransformable 5 1", "nav.UpdateTransformable"}},
        {"QAreaLoader.DisableTransformableNavmesh()", {"nav.DisableTransformable"}},
        {"QAreaLoader.AreaStarted()", {}},
        {"QAreaLoader.LoadProperMapStateLayers()", {}},
    };
    for (const auto& c : cases)
    {
        // Both fakes write to this one list, so clearing it here starts both afresh for the next
        // row.
        navigation.calls.clear();
        Run(c.call);
        EXPECT_EQ(navigation.calls, c.recorded) << c.call;
    }
    // The grid follows the navigation: set up by a load, cleared by an unload.
    Run("QAreaLoader.LoadNavigation(\"n\")");
    // The table above ended without navigation, so the load just before this line is what makes
    // the grid ready.
    EXPECT_TRUE(fixture.agents.grid.IsReady());
    Run("QAreaLoader.UnloadNavigation()");
    EXPECT_FALSE(fixture.agents.grid.IsReady());

    // The skip mask is the world's, bits set and cleared.
    Run("QAreaLoader.AddAnimationEventsSkipFlag(4); QAreaLoader.AddAnimationEventsSkipFlag(4);"
        "QAreaLoader.AddAnimationEventsSkipFlag(1); QAreaLoader.RemoveAnimationEventsSkipFlag(1)");
    // The flags are bits, not counts: adding 4 twice and 1 once gives 5, and removing 1 leaves 4.
    // A single removal of 4 would be enough to clear it.
    EXPECT_EQ(world->GetAnimationEvents().GetSkipMask(), 4u);
}

TEST_F(ScriptApiWorldTest, AreasAndMapStatesThroughTheScripts)
{
    // An area that yields no entity answers no id (all 32 bits set, an
    // unsigned result); one that loads, its mesh.
    EXPECT_EQ(Eval("QAreaLoader.LoadAreaGeometry(\"levels/l01/missing\")").ToInteger(), 4294967295);
    files.WriteArea("levels/l01/area0");
    files.WriteArea("levels/l01/area1");
    // The id is read as a 64-bit integer. A failed load gives 4294967295, which is also above
    // zero, so the lookup that follows is what shows that the id names an entity.
    const int64_t id = Eval("QAreaLoader.LoadAreaGeometry(\"levels/l01/area0\")").ToInteger();
    EXPECT_GT(id, 0);
    EXPECT_FALSE(Eval("CEntity.IsNull(CEntity.GetById(" + std::to_string(id) + "))").ToBool());
    // No map state has been chosen yet, and the name is then "*".
    EXPECT_EQ(Eval("QAreaLoader.GetCurrentMapStateName()").ToStringConverted(), String("*"));

    Run("QAreaLoader.LoadAreaGeometryDelayed([\"levels/l01/area0\", \"levels/l01/area1\"],"
        "{ day = [0], night = [1], both = [0, 1], also = { Sections = [1] } }, \"day\", \"\", \"\")");
    // The numbers in the map states index the array of areas. day lists index 0, so of the two
    // areas just area0 is loaded, although both are named. The entry also shows the second form a
    // state may take, a table with Sections.
    EXPECT_EQ(world->GetLoadedAreaCount(), 1u);
    EXPECT_EQ(Eval("QAreaLoader.GetCurrentMapStateName()").ToStringConverted(), String("day"));
    // The rows run in order and build on each other. A request answers 0 for an unknown state, 1
    // for the current one and 2 for night, whose area is not loaded. Caching answers 1 the first
    // time and 0 for a map already held. Uncaching answers 1 while there is something to release
    // and 2 afterwards.
    const struct
    {
        const char* call;
        int64_t answer;
    } answers[] = {
        {"QAreaLoader.ChangeMapStateRequest(\"nowhere\", false, 0)", 0},
        {"QAreaLoader.ChangeMapStateRequest(\"day\", false, 0)", 1},
        {"QAreaLoader.ChangeMapStateRequest(\"night\", false, 0)", 2},
        {"QAreaLoader.CacheMap([\"levels/l01/area0\"])", 1},
        {"QAreaLoader.CacheMap([\"levels/l01/area0\"])", 0},
        // The world releases the cached maps the array names.
        {"QAreaLoader.UncacheMap([\"levels/l01/area0\"])", 1},
        {"QAreaLoader.UncacheMap([\"levels/l01/area0\"])", 2},
    };
    for (const auto& a : answers)
        EXPECT_EQ(Eval(a.call).ToInteger(), a.answer) << a.call;
    // Unloading must take the areas away even though the request for night was made just before.
    Run("QAreaLoader.UnloadAreaGeometry(); QAreaLoader.CleanMapCache()");
    EXPECT_EQ(world->GetLoadedAreaCount(), 0u);
}

namespace
{
// A decal manager needs a texture source to be constructed. This one finds nothing, so there is no
// texture whose references would have to be counted and the last two methods can stay empty.
struct SNoTextures : IDecalTextureSource
{
    CTextureRes* Find(const String&) override { return nullptr; }
    CTextureRes* GetDefaultCube() override { return nullptr; }
    void AddReference(CTextureRes*) override {}
    void Release(CTextureRes*) override {}
};
}

TEST_F(ScriptApiWorldTest, DecalsOnHitsAndTheirRemoval)
{
    auto* floor = new CTestEntity(*world);
    floor->AttachToWorld(*world);
    // The floor was attached just above, and its transforms are brought up to date before decals
    // are projected onto it.
    world->GetTransformManager().Update();
    // Two triangles form a square of 10 by 10 at z 0, wound so that it faces +z like the hit
    // normal below. A decal of size 1 at the origin therefore lies well inside it.
    fixture.kinds.decalTriangles[floor] = {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, -5, 0}, {5, 5, 0}, {-5, 5, 0}};
    // The last field says whether the chunk's material takes decals: chunk 0 does and chunk 1 does
    // not, which one of the refusals below depends on.
    fixture.kinds.chunkMaterials[0] = {"floor", "floor_d", true};
    fixture.kinds.chunkMaterials[1] = {"glass", "glass_d", false};
    CDecalInfo info;
    info.m_sizeX = info.m_sizeY = info.m_imageSizeX = info.m_imageSizeY = 1.0f;
    CPhysicsContactInfo hit;
    hit.hit = true;
    hit.info.owner = floor;
    hit.info.ownerKind = POK_ENTITY;
    hit.hitNormal = kit::Vector4(0, 0, 1);
    hit.geometryChunk = 0;

    // Hit kinds, sizes and chunks that refuse: 0 and nothing made.
    const uint32_t before = world->GetEntityCount();
    // Each row spoils one of the three inputs and leaves the other two acceptable, so a refusal
    // can be traced to that one cause.
    const struct
    {
        const char* what;
        float sizeX;
        int32_t chunk;
        uint8_t kind;
    } refusals[] = {{"zero size", 0.0f, 0, POK_ENTITY},
                    {"chunk refusing decals", 1.0f, 1, POK_ENTITY},
                    {"no chunk", 1.0f, -1, POK_ENTITY},
                    {"skinned mesh hit", 1.0f, 0, POK_RAGDOLL_BONE},
                    {"other kind", 1.0f, 0, POK_PARTICLE_EMITTER}};
    for (const auto& r : refusals)
    {
        // All three fields are set anew for each row, so nothing spoiled by one case is carried
        // into the next.
        info.m_sizeX = r.sizeX;
        hit.geometryChunk = r.chunk;
        hit.info.ownerKind = r.kind;
        EXPECT_EQ(ScriptApiNatives::DecalSpawn(&info, &hit), 0) << r.what;
        EXPECT_EQ(world->GetEntityCount(), before) << r.what;
    }
    EXPECT_EQ(ScriptApiNatives::DecalSpawn(nullptr, &hit), 0);
    EXPECT_EQ(ScriptApiNatives::DecalSpawn(&info, nullptr), 0);
    // The loop left its last refused values in both structs. They are put back to acceptable ones,
    // or the two decals below would be refused as well.
    info.m_sizeX = 1.0f;
    hit.geometryChunk = 0;
    hit.info.ownerKind = POK_ENTITY;
    // Two decals come from the same hit, one to be faded and one to be removed at once, so both
    // ways of destroying are seen side by side.
    const int32_t faded = ScriptApiNatives::DecalSpawn(&info, &hit);
    const int32_t removed = ScriptApiNatives::DecalSpawn(&info, &hit);
    ASSERT_GT(faded, 0);
    ASSERT_GT(removed, 0);
    // The decal hangs on the entity that was hit and so follows it when it moves.
    EXPECT_EQ(world->GetEntity(faded)->GetParentEntity(), floor);

    // Destroy with a fade fades (at 1 / max(time, 0.001)); without one the
    // decal leaves at once. Ids of other entities are left alone.
    Run("QDecal.Destroy(" + std::to_string(faded) + ", 0.0001); QDecal.Destroy(" + std::to_string(removed) +
        ", 0.0); QDecal.Destroy(" + Id(*floor) + ", 0.0); QDecal.Destroy(0, 0.0)");
    auto* fading = static_cast<CEntityDecal*>(world->GetEntity(faded));
    ASSERT_NE(fading, nullptr);
    // The time of 0.0001 is raised to 0.001, which gives a rate of 1 / 0.001 = 1000. Without the
    // lower limit it would be 10000.
    EXPECT_FLOAT_EQ(fading->GetFadeOutRate(), 1000.0f);
    EXPECT_EQ(world->GetEntity(removed), nullptr);
    EXPECT_EQ(world->GetEntity(floor->GetId()), floor);

    // Commands: no manager, key -1, another kind, no records: -1.
    auto* skinned = new CTestEntity(*world, TYPE_MESH | TYPE_SKINNEDMESH);
    const std::string mesh = "CEntity.GetById(" + Id(*skinned) + ")";
    // The state names no decal manager yet. The same call is made again once there is one, and
    // then gets -1 because the mesh has no decal records.
    EXPECT_FLOAT_EQ(Eval("QDecal.Command1F(" + mesh + ", 1, \"PauseAnimation\", 1.0)").ToFloat(), -1.0f);
    // The manager keeps using the source, so textures is declared first and destroyed last.
    SNoTextures textures;
    CDecalManager decals(textures);
    m_api.GetState().SetDecals(&decals);
    for (const std::string& call : std::initializer_list<std::string>{"QDecal.Command1F(" + mesh + ", -1, \"PauseAnimation\", 1.0)",
                                    "QDecal.Command1F(" + mesh + ", 1, \"PauseAnimation\", 1.0)",
                                    "QDecal.Command1F(CEntity.GetById(" + Id(*floor) + "), 1, \"PauseAnimation\", 1.0)",
                                    std::string("QDecal.Command1F(null, 1, \"PauseAnimation\", 1.0)"),
                                    std::string("QDecal.SpawnFromPosForSkinnedMesh(null, CDecalInfo(), CPPVec(), CPPVec(), 0)")})
        EXPECT_FLOAT_EQ(Eval(call).ToFloat(), -1.0f) << call;
    // The manager is local to this test, so the state must let go of it before it is destroyed.
    m_api.GetState().SetDecals(nullptr);
    world->RemoveEntity(*skinned);
}

// QVisualDebug.Clear empties the store the state names (also items the
// engine put there); its add and remove methods leave the store alone.
TEST_F(ScriptApiWorldTest, VisualDebugClearEmptiesTheStore)
{
    Run("QVisualDebug.Clear()"); // no store: nothing
    CVisualDebugStore store;
    // The items are put in from C++, not by a script, so clearing them shows that Clear works on
    // the store itself and not on a list of what scripts added.
    store.FindOrAdd(VDL_SPHERES, String("a"), 0);
    store.FindOrAdd(VDL_TEXTS, String("b"), 3);
    m_api.GetState().SetVisualDebug(&store);
    Run("QVisualDebug.AddSphere(\"c\", 0, CPPVec(), 1.0, 0, 1.0); QVisualDebug.RemoveText(\"b\", 3)");
    // The store holds a text with exactly the name and number passed to RemoveText. A remove that
    // reached the store would leave one item, and an add that did would make up for it with the
    // sphere c, which is why the clear that follows is checked on its own.
    EXPECT_EQ(store.GetItemCount(), 2u);
    Run("QVisualDebug.Clear()");
    EXPECT_EQ(store.GetItemCount(), 0u);
    // The first Clear ran while the state named no store, so this one counts as the first.
    EXPECT_EQ(store.GetClearCount(), 1u);
    m_api.GetState().SetVisualDebug(nullptr);
}

TEST_F(ScriptApiWorldTest, LevelScriptsLoadThroughTheirStepsUnlessTheMenusDo)
{
    files.WriteArea("levels/l01/area0");
    files.WriteArea("levels/l01/area1");
    // The script defines q_Level, which the set-up below changes: it replaces ReadDescription and
    // appends to the list of parts run after a load. It has to run first.
    Run(ScriptSource("gameplay/level/LevelLoad.nut"));
    // Recording menus, and the descriptions the steps read.
    Run("q_MenuCalls <- []; q_MenuRuns <- false;"
        "::QMenu <- { SetLoadingLevelName = function(n) { q_MenuCalls.append(\"name \" + n) },"
        "  RequestLoadMap = function() { q_MenuCalls.append(\"request\") },"
        "  Initialized = function() { return q_MenuRuns }, LoadingTick = function(p) {} };"
        "q_Level.ReadDescription = function(name) { return name == \"one\" ?"
        "  { Areas = [\"levels/l01/area0\", \"levels/l01/area1\"], MapStates = { day = [0, 1], dry = [0] },"
        "    InitialMapState = \"dry\", Navigation = \"levels/l01/nav\" } :"
        "  { Areas = [\"levels/l01/area1\"], MapStates = { day = [0] }, InitialMapState = \"day\" } };"
        "q_After <- 0; q_Level.AfterLoad.append(function(d) { ::q_After++ })");
    // Initialized answers false at this point, so there is no menu manager to take over the load
    // and LoadMap runs the steps itself, before it returns.
    Run("LoadMap(\"one\")");
    EXPECT_EQ(Eval("q_MenuCalls.len()").ToInteger(), 2);
    EXPECT_EQ(Eval("q_MenuCalls[0]").ToStringConverted(), String("name one"));
    // The recorded steps show that the load went through its stages to the last one,
    // LoadMapInternalCont3, and did not stop part way.
    EXPECT_EQ(Eval("q_Level.Steps.len()").ToInteger(), 4);
    EXPECT_EQ(Eval("q_Level.Steps[3]").ToStringConverted(), String("LoadMapInternalCont3"));
    EXPECT_EQ(Eval("q_After").ToInteger(), 1);
    // The initial state dry uses just the first area, but the names of both areas in the
    // description are registered with the world.
    EXPECT_EQ(world->GetAreaNames().Count(), 2u);
    EXPECT_EQ(world->GetCurrentMapStateName(), String("dry"));
    EXPECT_EQ(navigation.calls, (std::vector<std::string>{"nav.BeginAreaLoad", "nav.Load levels/l01/nav", "nav.GetBounds",
                                                          "nav.FinalizeMapLoad", "flyers.FinalizeMapLoad"}));

    // A second LoadMap shuts the standing level down (its release parts
    // after the area loader's shutdown) and replaces it (without
    // navigation, with empty navigation data); its finalisation parts run
    // before the finalisation.
    navigation.calls.clear();
    // The release part reads the description from q_Level at the moment it runs. It finds dry, so
    // the old level's description is still there while the level is being released. The other part
    // is handed the new description and finds day.
    Run("q_Level.OnRelease.append(function() { ::q_Released <- q_Level.Description.InitialMapState });"
        "q_Level.BeforeFinalize.append(function(d) { ::q_Before <- d.InitialMapState })");
    Run("LoadMap(\"two\")");
    EXPECT_EQ(world->GetAreaNames().Count(), 1u);
    EXPECT_EQ(world->GetCurrentMapStateName(), String("day"));
    // Protects the range of four taken from the list below, which would run past the end if fewer
    // calls had been recorded.
    ASSERT_GE(navigation.calls.size(), 4u);
    // Just the start of the list is compared: shutdown of the old level, with the flyers before
    // the navigation, and then the new load. The level two lists no navigation, so empty data is
    // created in its place.
    EXPECT_EQ(std::vector<std::string>(navigation.calls.begin(), navigation.calls.begin() + 4),
              (std::vector<std::string>{"flyers.BeginShutdown", "nav.BeginShutdown", "nav.BeginAreaLoad",
                                        "nav.CreateEmpty"}));
    EXPECT_EQ(Eval("q_Released").ToStringConverted(), String("dry"));
    EXPECT_EQ(Eval("q_Before").ToStringConverted(), String("day"));

    // With a menu manager the load is only requested.
    Run("q_MenuRuns = true; q_Level.Steps = []; LoadMap(\"one\")");
    // The steps were emptied before this LoadMap, so an empty list shows that none ran. The menus
    // still got their two calls, a name and a request, making six for the three loads, and the one
    // area of level two stays.
    EXPECT_EQ(Eval("q_Level.Steps.len()").ToInteger(), 0);
    EXPECT_EQ(Eval("q_MenuCalls.len()").ToInteger(), 6);
    EXPECT_EQ(world->GetAreaNames().Count(), 1u);

    // Unloading takes the level away, every release part with it even when
    // one before it fails.
    Run("q_Level.OnRelease.append(function() { throw \"broken part\" });"
        "q_Level.OnRelease.append(function() { ::q_LastReleased <- true });"
        "q_Printed <- []; ::print <- function(text) { q_Printed.append(text) }");
    // At this point the release list also holds a part that throws and, behind it, one that sets
    // q_LastReleased. print was replaced beforehand so that the report of the failure can be read
    // back.
    Run("UnloadLevel()");
    EXPECT_TRUE(Eval("q_LastReleased").ToBool());
    EXPECT_EQ(Eval("q_Printed[0]").ToStringConverted(), String("level release: a part failed: broken part\n"));
    EXPECT_TRUE(world->GetAreaNames().Empty());
    // The navigation goes last, after the release parts have run.
    EXPECT_EQ(navigation.calls.back(), "nav.Unload");
}

namespace
{
// LevelLoad.nut with recording menus that run no load themselves, the
// description files as ::dofile gives them (name -> Squirrel expression;
// "throw" raises) and a level part recording its releases.
const char* const kLevelFiles =
    "q_MenuCalls <- [];"
    "::QMenu <- { SetLoadingLevelName = function(n) {}, RequestLoadMap = function() {},"
    "  Initialized = function() { return false }, LoadingTick = function(p) {} };"
    "q_Files <- {"
    "  ok = @\"{ Areas = [\"\"levels/l01/area0\"\"], MapStates = { day = [0] }, InitialMapState = \"\"day\"\" }\","
    "  broken = \"throw\", empty = \"7\","
    "  failing = @\"{ Areas = [], MapStates = { day = [] }, InitialMapState = \"\"day\"\", Fail = true }\" };"
    "::QFileSystem <- { Exist = function(path) {"
    "  foreach (name, text in q_Files) if (path == \"data/levels/\" + name + \"/\" + name + \".nut\") return true;"
    "  return false } };"
    "::dofile <- function(path, raise) {"
    "  foreach (name, text in q_Files) if (path == \"data/levels/\" + name + \"/\" + name + \".nut\") {"
    "    if (text == \"throw\") throw \"it does not compile\";"
    "    return compilestring(\"return \" + text)() }"
    "  throw \"no file \" + path };"
    "q_Released <- 0; q_Level.OnRelease.append(function() { ::q_Released++ });"
    "q_Level.AfterLoad.append(function(d) { if (\"Fail\" in d) throw \"a part failed\" });";
} // namespace

// A level that cannot load leaves none (the one before released once, the
// areas unloaded), counts a failure and throws one message saying why.
TEST_F(ScriptApiWorldTest, ALevelThatCannotLoadLeavesNoLevelAndSaysWhy)
{
    // The level ok needs this area. failing lists no areas, and the other levels do not get as far
    // as loading one.
    files.WriteArea("levels/l01/area0");
    Run(ScriptSource("gameplay/level/LevelLoad.nut"));
    // Must come after LevelLoad.nut, since it appends its parts to the lists of q_Level that the
    // script creates. It also replaces the functions through which the script looks for
    // description files and runs them.
    Run(kLevelFiles);
    struct SCase
    {
        const char* name;
        const char* message;
    };
    // The cases fail at successive stages: the file does not exist, running it throws, it returns
    // 7 instead of a table, and the level loads but one of its AfterLoad parts throws. The message
    // keeps the inner error's text where there is one.
    const SCase cases[] = {
        {"missing", "Level missing: no description at data/levels/missing/missing.nut"},
        {"broken", "Level broken: its description data/levels/broken/broken.nut failed: it does not compile"},
        {"empty", "Level empty: its description data/levels/empty/empty.nut is not used: it returns integer, not a table"},
        {"failing", "Level failing: a part failed"},
    };
    int64_t failures = 0;
    for (const SCase& test : cases)
    {
        // A good level is loaded before each failure, so there is one to release and the case can
        // show that a failed load does not leave the old level standing.
        Run("LoadMap(\"ok\")");
        ASSERT_EQ(world->GetAreaNames().Count(), 1u) << test.name;
        const int64_t released = Eval("q_Released").ToInteger();
        EXPECT_EQ(ErrorOf(std::string("LoadMap(\"") + test.name + "\")"), test.message);
        // The counter goes up by one per case, and loading ok in between does not reset it.
        EXPECT_EQ(Eval("q_Level.Failures").ToInteger(), ++failures) << test.name;
        EXPECT_TRUE(world->GetAreaNames().Empty()) << test.name;
        EXPECT_EQ(Eval("q_Level.Name").ToStringConverted(), String("")) << test.name;
        EXPECT_TRUE(Eval("q_Level.Description == null").ToBool()) << test.name;
        // The level before went once; a part of the failing level that
        // stood went too.
        EXPECT_EQ(Eval("q_Released").ToInteger(), released + (std::string(test.name) == "failing" ? 2 : 1))
            << test.name;
    }
    // Counts the four successful loads of ok, one per case. The level that failed in AfterLoad is
    // not counted as a load.
    EXPECT_EQ(Eval("q_Level.Loads").ToInteger(), 4);
    // Nothing left to release: unloading now releases nothing more.
    const int64_t released = Eval("q_Released").ToInteger();
    Run("UnloadLevel()");
    EXPECT_EQ(Eval("q_Released").ToInteger(), released);
}

// The kit and animation assets a level lists are taken when it stands and
// given back when it goes; bad entries are printed and skipped.
TEST_F(ScriptApiWorldTest, TheLevelsAssetsAreHeldUntilItGoes)
{
    // Creates q_Level, whose release list LevelAssets.nut adds its own part to.
    Run(ScriptSource("gameplay/level/LevelLoad.nut"));
    // Stands in for the asset class: CreateRes records the path and gives null for broken, and
    // RemoveRes records what is given back. It has to be in place before assets are held, and
    // print is replaced to catch the complaints.
    Run("q_Calls <- []; q_Printed <- []; ::print <- function(text) { q_Printed.append(text) };"
        "::CHavokRes <- { CreateRes = function(path) { q_Calls.append(\"take \" + path);"
        "    return path == \"broken\" ? null : { Path = path } },"
        "  IsNull = function(asset) { return asset == null },"
        "  RemoveRes = function(asset) { q_Calls.append(\"give \" + asset.Path) } }");
    Run(ScriptSource("gameplay/levels/LevelAssets.nut"));
    // The list holds two kinds of bad entry. 7 is not a string and is reported by its position, 1,
    // without an attempt to load it. broken is tried, comes back null and is reported by its path.
    Run("HoldLevelAssets({ KitAssets = [\"crate\", 7, \"broken\"], Animations = [\"rig\", \"walk\"] })");
    // Copies a script array into C++ strings by evaluating its length and then its elements one by
    // one. Elements that are not strings are converted to text.
    auto texts = [this](const std::string& array) {
        std::vector<std::string> lines;
        const int64_t count = Eval(array + ".len()").ToInteger();
        for (int64_t i = 0; i < count; ++i)
            lines.push_back(Eval(array + "[" + std::to_string(i) + "]").ToStringConverted().GetText());
        return lines;
    };
    EXPECT_EQ(texts("q_Calls"), (std::vector<std::string>{"take crate", "take broken", "take rig", "take walk"}));
    EXPECT_EQ(texts("q_Printed"), (std::vector<std::string>{"level kit asset 1: not a path\n",
                                                            "level kit asset broken does not load\n"}));
    // broken was asked for but not obtained, so it is not held and must not be given back later.
    EXPECT_EQ(texts("q_LevelAssets.KitAssets"), (std::vector<std::string>{"crate"}));
    EXPECT_EQ(texts("q_LevelAssets.Animations"), (std::vector<std::string>{"rig", "walk"}));
    // The level goes: every asset is given back, once.
    Run("q_Calls = []; foreach (part in q_Level.OnRelease) part(); foreach (part in q_Level.OnRelease) part()");
    // The release parts were run twice, yet each asset is given back once: the first run empties
    // the lists and the second finds nothing.
    EXPECT_EQ(texts("q_Calls"), (std::vector<std::string>{"give crate", "give rig", "give walk"}));
    EXPECT_EQ(Eval("q_LevelAssets.KitAssets.len()").ToInteger(), 0);
}

// The level's placed entities, creatures and ragdolls go when it goes (ids
// already gone passed over): the creature's agent first (it takes its mesh
// along), then its boxes and its IK blocker.
TEST_F(ScriptApiWorldTest, TheLevelsEntitiesCreaturesAndRagdollsGoWithIt)
{
    // LevelLoad.nut comes first because the three scripts after it hook their release parts into
    // the q_Level it creates.
    Run(ScriptSource("gameplay/level/LevelLoad.nut"));
    Run(ScriptSource("gameplay/levels/LevelParts.nut"));
    Run(ScriptSource("gameplay/levels/LevelCreatures.nut"));
    Run(ScriptSource("gameplay/levels/LevelRagdolls.nut"));
    std::vector<CEntity*> made;
    // The five dummies are shared out below: 0 is a placed entity, 1 to 3 are the mesh, box and
    // carried box of the first creature, and 4 is the mesh of the second, which has no agent.
    for (int i = 0; i < 5; ++i)
    {
        made.push_back(CEntity::NewDummy(*world));
        made.back()->AttachToWorld(*world);
    }
    // The stubs know one agent, 40, and one skinned mesh, 60, and record what is done to them. The
    // lists also hold entries that name nothing, 99999, "x", ragdoll 61 and the second creature's
    // -1 and null, all of which must be passed over without an error.
    Run("q_Calls <- [];"
        "::CAgent <- { GetById = function(id) { return id == 40 ? { Id = id } : null },"
        "  IsNull = function(agent) { return agent == null },"
        "  Delete = function(agent) { q_Calls.append(\"agent \" + agent.Id) } };"
        "::QIKBlockersManager <- { RemoveBlocker = function(id) { q_Calls.append(\"blocker \" + id) } };"
        "::CEntitySkinnedMesh <- { GetById = function(id) { return id == 60 ? { Id = id } : null },"
        "  IsNull = function(mesh) { return mesh == null },"
        "  Delete = function(mesh) { q_Calls.append(\"ragdoll \" + mesh.Id) } };"
        "q_LevelParts.Entities = [" + Id(*made[0]) + ", 99999, \"x\"];"
        "q_LevelCreatures.Made = [{ Mesh = " + Id(*made[1]) + ", Agent = 40, Box = " + Id(*made[2]) +
        ", Carried = " + Id(*made[3]) + ", Blocker = 7 }, { Mesh = " + Id(*made[4]) +
        ", Agent = -1, Box = -1, Carried = -1, Blocker = null }];"
        "q_LevelRagdolls.Ids = [60, 61]");
    // The ids are copied now because the entities are gone after the release, and their pointers
    // must not be read then.
    const uint32_t ids[] = {made[0]->GetId(), made[1]->GetId(), made[2]->GetId(), made[3]->GetId(),
                            made[4]->GetId()};
    const int64_t creatures = Eval("q_LevelCreatures.Load").ToInteger();
    const int64_t ragdolls = Eval("q_LevelRagdolls.Load").ToInteger();
    Run("foreach (part in q_Level.OnRelease) part()");
    // Deleting the stub agent just records a call and takes no mesh with it. The first creature's
    // mesh must still be gone, so its release cannot depend on the agent alone.
    for (uint32_t id : ids)
        EXPECT_EQ(world->GetEntity(id), nullptr) << id;
    // Three calls are left of all the entries: the agent before the blocker, then the ragdoll. The
    // missing agent, the null blocker and ragdoll 61 add none.
    EXPECT_EQ(Eval("q_Calls.len()").ToInteger(), 3);
    EXPECT_EQ(Eval("q_Calls[0]").ToStringConverted(), String("agent 40"));
    EXPECT_EQ(Eval("q_Calls[1]").ToStringConverted(), String("blocker 7"));
    EXPECT_EQ(Eval("q_Calls[2]").ToStringConverted(), String("ragdoll 60"));
    EXPECT_EQ(Eval("q_LevelParts.Entities.len() + q_LevelCreatures.Made.len() + q_LevelRagdolls.Ids.len()")
                  .ToInteger(),
              0);
    // The program's followers see a new record.
    EXPECT_GT(Eval("q_LevelCreatures.Load").ToInteger(), creatures);
    EXPECT_GT(Eval("q_LevelRagdolls.Load").ToInteger(), ragdolls);
}

TEST_F(ScriptApiWorldTest, MeshesAndBlockersAreCreatedAttached)
{
    // Writes the one mesh file that the table below names as props/box.
    files.WriteArea("props/box");
    const struct
    {
        const char* call;
        const char* path;
        bool body;
    } meshes[] = {
        {"CEntity.CreateMesh(\"props/box\", false, 1, \"\", null)", "props/box", false},
        // The empty path loads the editor's empty mesh.
        {"CEntity.CreateMesh(\"\", false, 1, \"\", null)", "data/items/editor/empty_mesh", false},
        // A body that cannot be built (no physics resources): no body.
        {"CEntity.CreateMesh(\"props/box\", true, 1, \"\", null)", "props/box", false},
        {"CEntity.CreateMeshWithHKX(\"props/box\", \"props/none\", 1, \"\", null)", "props/box", false},
        // A blocker has no mesh but always its box body.
        {"CEntity.CreateBlocker(1.0, 2.0, 3.0, 8, 42)", "", true},
    };
    for (const auto& m : meshes)
    {
        Run(std::string("q_M <- ") + m.call);
        // Looks the entity up by the id the script got. The cast gives null if the id names
        // nothing or if the entity did not come from the fixture's mesh factory.
        auto* mesh = dynamic_cast<CTestStaticMesh*>(world->GetEntity(Eval("q_M.GetId()").ToInteger()));
        ASSERT_NE(mesh, nullptr) << m.call;
        EXPECT_TRUE(mesh->IsAttached()) << m.call;
        EXPECT_STREQ(mesh->GetMeshPath().GetText(), m.path) << m.call;
        // Asking for a body is not enough to get one: the two props/box rows that want physics
        // still return an attached mesh, just without a body. A missing body must not turn into a
        // failed creation.
        EXPECT_EQ(mesh->GetBody() != nullptr, m.body) << m.call;
    }
    // q_M still holds the result of the table's last row, the blocker, which was created for agent
    // 42.
    EXPECT_EQ(Eval("q_M.GetAgent()").ToInteger(), 42);
    EXPECT_EQ(Eval("CEntity.GetById(CEntity.CreateMesh(\"props/box\", false, 2, \"\", null).GetId()).GetId() > 0")
                  .ToBool(),
              true);
    // Static-mesh natives leave other entities alone.
    Run("q_D <- CEntity.CreateDummy(); CEntity.SetScale(q_D, 2.0); CEntity.SetMeshVisible(q_D, \"*\", false);"
        "CEntity.CreateStaticAttachments(q_D, {}); CEntity.UpdateBlocker(q_M, 2.0, 2.0, 2.0)");
    // Without entity kinds that make meshes, nothing is made.
    fixture.kinds.makeMesh = nullptr;
    // The script gets a null wrapper it can test, not an error.
    EXPECT_TRUE(Eval("CEntity.IsNull(CEntity.CreateMesh(\"props/box\", false, 0, \"\", null))").ToBool());
}

namespace
{
// Rays answered from a list of blocked segments' owners, by call order.
class CScriptedRays : public IScriptRays
{
public:
    // A hit may come without an entity, which stands for something solid that belongs to none.
    // entity has no meaning when hit is false.
    struct SAnswer
    {
        bool hit;
        CEntity* entity;
    };
    // The answer at index i belongs to the ray recorded at index i. Rays beyond the end of the
    // list meet nothing, so an empty list means a clear view.
    std::vector<SAnswer> answers;
    std::vector<std::pair<Vec3, Vec3>> traced;
    // The index is taken before the ray is recorded, so the first ray gets answer 0. On a miss
    // hitEntity is left as the caller set it. The filter is checked on each ray.
    bool Trace(const Vec3& from, const Vec3& to, uint32_t filter, CEntity*& hitEntity) override
    {
        EXPECT_EQ(filter, 0x44012018u);
        const size_t i = traced.size();
        traced.emplace_back(from, to);
        if (i >= answers.size() || !answers[i].hit)
            return false;
        hitEntity = answers[i].entity;
        return true;
    }
};
}

TEST_F(ScriptApiWorldTest, ScreenNativesFollowTheActiveCamera)
{
    CEntityCamera* camera = world->GetCamera();
    // At the origin looking along -z (the camera's forward), y up.
    camera->SetLocalTransform(Vec3(0, 0, 0), Quaternion());
    // The view is computed from the transform, so this has to follow SetLocalTransform or the
    // natives would work with the old view.
    camera->UpdateView();
    // The screen here is 1280 by 720, so (640, 360) is its centre. The direction comes in the
    // camera's own terms, with y forward and z up: the centre is (0, 1, 0) although the camera
    // looks along -z in the world.
    ExpectNear(EvalVec("CEntity.GetPositionFromScreen(640, 360)"), Vec3(0, 1, 0), "centre: forward");
    // In this native y counts from the top, so (1280, 0) is the upper right corner and both x and
    // z must be positive.
    const Vec3 corner = EvalVec("CEntity.GetPositionFromScreen(1280, 0)");
    EXPECT_GT(corner.x, 0.1f);
    EXPECT_GT(corner.z, 0.1f) << "the top edge is up";
    EXPECT_NEAR(corner.Length(), 1.0f, 1e-4f);
    // ScreenToSpace counts y from the bottom.
    ExpectNear(EvalVec("CEntity.ScreenToSpace(640, 360, 10)"), Vec3(0, 0, -10.1f), "centre");
    const Vec3 top = EvalVec("CEntity.ScreenToSpace(640, 720, 10)");
    EXPECT_GT(top.y, 1.0f) << "y 720 is the top edge";

    // A box in front has a rectangle around the centre; one reaching
    // behind the camera has none.
    Run("q_D <- CEntity.CreateDummy(); q_D.SetPosition(0.0, 0.0, -10.0); CEntity.UpdateTransformation(q_D)");
    // The box is 1 wide, centred 10 in front of the camera, so its rectangle must enclose the
    // screen centre on both axes.
    Run("q_R <- CEntity.GetBoundingBox2D(q_D)");
    EXPECT_LT(Eval("q_R.MinX").ToFloat(), 640.0f);
    EXPECT_GT(Eval("q_R.MaxX").ToFloat(), 640.0f);
    EXPECT_LT(Eval("q_R.MinY").ToFloat(), 360.0f);
    EXPECT_GT(Eval("q_R.MaxY").ToFloat(), 360.0f);
    // At z -0.3 the box reaches from -0.8 to 0.2, so part of it lies behind the camera at 0. Such
    // corners cannot be projected sensibly, and all four values are -1 instead.
    Run("q_D.SetPosition(0.0, 0.0, -0.3); CEntity.UpdateTransformation(q_D); q_R <- CEntity.GetBoundingBox2D(q_D)");
    for (const char* key : {"MinX", "MinY", "MaxX", "MaxY"})
        EXPECT_FLOAT_EQ(Eval(std::string("q_R.") + key).ToFloat(), -1.0f) << key;

    // The screen centre's ray picks the box, entering at its near face.
    Run("q_D.SetPosition(0.0, 0.0, -10.0); CEntity.UpdateTransformation(q_D)");
    EXPECT_GE(Eval("CEntity.BoundingBoxSelected(q_D, 0.0)").ToFloat(), 0.0f);
    // The box spans z -10.5 to -9.5, and the ray from the camera enters at -9.5. With the margin
    // -1 it is twice the size, -11 to -9, which moves the entry to -9.
    EXPECT_NEAR(EvalVec("CEntity.LastHit()").z, -9.5f, 1e-2f);
    EXPECT_GE(Eval("CEntity.BoundingBoxSelected(q_D, -1.0)").ToFloat(), 0.0f);
    EXPECT_NEAR(EvalVec("CEntity.LastHit()").z, -9.0f, 1e-2f) << "doubled about its centre";
    // At x 50 the box is far to the side of the ray through the screen centre, which runs straight
    // along -z.
    Run("q_D.SetPosition(50.0, 0.0, -10.0); CEntity.UpdateTransformation(q_D)");
    EXPECT_FLOAT_EQ(Eval("CEntity.BoundingBoxSelected(q_D, 0.0)").ToFloat(), -1.0f);
    EXPECT_NEAR(EvalVec("CEntity.LastHit()").z, -9.0f, 1e-2f) << "a miss keeps the last hit";

    // The box's twelve edges go to list 38.
    fixture.drawing.lines.clear();
    Run("CEntity.DrawBoundingBox(q_D, 0x7f00ff00); CEntity.DrawBoundingBox(null, 0)");
    // A box has twelve edges. The second call passes null and must add none, so the count covers
    // both calls.
    ASSERT_EQ(fixture.drawing.lines.size(), 12u);
    for (const auto& line : fixture.drawing.lines)
    {
        EXPECT_EQ(line.renderList, 38u);
        EXPECT_EQ(line.colour, 0x7f00ff00u);
        // The test entity's box has sides of 1, so an edge of another length would be a diagonal
        // or a wrongly joined pair of corners.
        EXPECT_FLOAT_EQ((line.to - line.from).Length(), 1.0f);
    }
}

TEST_F(ScriptApiWorldTest, CornerVisibilityTracesToTheChosenCorner)
{
    CScriptedRays rays;
    // rays is local to this test, so the state is given null again at the end, before it is
    // destroyed.
    m_api.GetState().SetRays(&rays);
    // q_D is the box being looked at. q_A carries the agent id 7, the id passed to the visibility
    // call, so it can play the body of the one who is looking.
    Run("q_D <- CEntity.CreateDummy(); q_D.SetPosition(10.0, 0.0, 0.0); CEntity.UpdateTransformation(q_D);"
        "q_A <- CEntity.CreateDummy(); q_A.SetAgent(7)");
    CEntity* agentBody = world->GetEntity(Eval("q_A.GetId()").ToInteger());
    // -1 picks the centre of the box, and 3 the corner with x and y at their maximum and z at its
    // minimum. 11 is 8 + 3, the same corner pushed outwards by the last argument, 1.0, along each
    // axis: (10.5, 0.5, -0.5) becomes (11.5, 1.5, -1.5). A hit on agent 7's own entity does not
    // block the view, while a hit without an entity does.
    const struct
    {
        int corner;
        std::vector<CScriptedRays::SAnswer> answers;
        bool visible;
        std::vector<Vec3> targets;  // the end of each ray traced
    } cases[] = {
        {-1, {}, true, {Vec3(10, 0, 0)}},
        {3, {}, true, {Vec3(10.5f, 0.5f, -0.5f)}},
        {3, {{true, nullptr}}, false, {Vec3(10.5f, 0.5f, -0.5f)}},
        {3, {{true, agentBody}}, true, {Vec3(10.5f, 0.5f, -0.5f)}},
        // Above 7: the pushed corner first (from the box corner), then to it.
        {11, {}, true, {Vec3(11.5f, 1.5f, -1.5f), Vec3(11.5f, 1.5f, -1.5f)}},
        {11, {{true, nullptr}}, false, {Vec3(11.5f, 1.5f, -1.5f)}},
    };
    for (const auto& c : cases)
    {
        rays.answers = c.answers;
        // The number of rays recorded is also the index of the next answer, so a list left over
        // from the case before would make this one miss its answers.
        rays.traced.clear();
        const std::string call =
            "CEntity.IsBoundingBoxCornerVisible(0.0, 0.0, 0.0, q_D, 7, " + std::to_string(c.corner) + ", 1.0)";
        EXPECT_EQ(Eval(call).ToBool(), c.visible) << call;
        // The count is part of the result: for corner 11 a blocked first ray ends the question, so
        // just one ray is expected there. Asserting it also keeps the loop below within the
        // recorded list.
        ASSERT_EQ(rays.traced.size(), c.targets.size()) << call;
        for (size_t i = 0; i < c.targets.size(); ++i)
            ExpectNear(rays.traced[i].second, c.targets[i], call);
    }
    EXPECT_FALSE(Eval("CEntity.IsBoundingBoxCornerVisible(0.0, 0.0, 0.0, null, 7, 0, 1.0)").ToBool());
    m_api.GetState().SetRays(nullptr);
}

TEST_F(ScriptApiWorldTest, OutlinedEntityMethodsAndTheEmittersCreate)
{
    Run("q_P <- CEntity.CreateDummy(); q_P.SetPosition(1.0, 2.0, 3.0); q_C <- CEntity.CreateDummy()");
    // An attachment the parent lacks: parented to the parent itself, no
    // node (all 32 bits set, an unsigned result).
    EXPECT_EQ(Eval("q_C.SetParentAttachment(q_P, \"hand\")").ToInteger(), 4294967295);
    // The parent is set even though the attachment was not found, so a result of all ones does not
    // mean that the entity was left unparented.
    EXPECT_EQ(Eval("CEntity.GetParentEntityId(q_C)").ToInteger(), Eval("q_P.GetId()").ToInteger());
    EXPECT_EQ(Eval("q_C.SetParentAttachment(null, \"hand\")").ToInteger(), 4294967295);
    EXPECT_EQ(Eval("q_C.SetParentAttachmentForBone(q_P, 3)").ToInteger(), 4294967295);
    EXPECT_EQ(Eval("q_P.GetAttachmentTransformId(\"hand\")").ToInteger(), 4294967295);
    Run("CEntity.UpdateTransformation(q_P)");
    ExpectNear(EvalVec("q_P.GetCenterOfMass()"), Vec3(1, 2, 3), "centre of mass");
    ExpectNear(EvalVec("q_P.GetLocalCenterOfMass()"), Vec3(0, 0, 0), "local centre of mass");
    // Chunk boxes are the meshes'; cables take no template.
    EXPECT_TRUE(Eval("CEntity.GetChunkBoundingBox(q_P, \"body\") == null").ToBool());
    // ErrorOf gives the empty text when the call raises no error, so this expects a null cable to
    // be accepted quietly.
    EXPECT_EQ(ErrorOf("CEntityCable.SetTemplate(null, {})"), "");
    // The visibility scene answers whether the entity is visible now.
    EXPECT_TRUE(Eval("CEntity.SetVisibilityEvents(q_P, true)").ToBool());
    EXPECT_FALSE(Eval("CEntity.SetVisibilityEvents(null, true)").ToBool());

    // The emitter's Create builds it and puts it in the world.
    CParticleEmitterEvents events;
    // Constructing the emitter registers it, which is why GetById can find it below, but does not
    // attach it. events is declared first and so outlives it.
    auto* emitter = new CEntityParticleEmitter(*world, events);
    EXPECT_FALSE(emitter->IsAttached());
    // Create runs on the wrapper of an emitter that already exists, so no second entity has to be
    // looked for afterwards.
    Run("CEntityParticleEmitter.GetById(" + Id(*emitter) + ").Create()");
    EXPECT_TRUE(emitter->IsAttached());
    EXPECT_EQ(Eval("CEntityParticleEmitter.GetCamera().GetId()").ToInteger(), int64_t(world->GetCamera()->GetId()));
    // The emitter uses the local events object, so it is taken out of the world and removed before
    // that object goes out of scope.
    emitter->DetachFromWorld(*world);
    world->RemoveEntity(*emitter);
}
