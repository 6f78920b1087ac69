// Breaking through the controller: results, new entities, impulses,
// sub-meshes, the history and its replay, passive breaks.
#include "ControllerFixture.h"

#include "physics/PhysicsConversions.h"
#include "support/ScriptRecorder.h"

#include <gtest/gtest.h>

using namespace controller_test;

namespace
{
// Adds the setup the shot tests share. In the box, shape keys 5, 6 and 7 belong to the pieces p0,
// p1 and p2, while key 0 belongs to none of them.
class ControllerBreakTest : public ControllerFixture
{
protected:
    // An attached box and a shot at its centre that names the shape key.
    CPhysicsSystemController& ShotBox(CForceInfo& shot, int32_t shapeKey)
    {
        CPhysicsSystemController& controller = BoxController();
        // Attaching comes first because the shot needs a box that is in the world, with a body to
        // give its centre of mass.
        controller.AttachToWorld();
        shot.m_hitEntity = EntityOf(controller, "sbox");
        shot.m_hitPosition = shot.m_hitEntity->GetCenterOfMass();
        shot.m_hitShapeKey = shapeKey;
        return controller;
    }
};

// The first two go through Break and differ in the force type; PASSIVE calls BreakPassive, which
// takes only the entity.
enum class EHow
{
    EXPLOSION,
    SHOT,
    PASSIVE,
};

TEST_F(ControllerBreakTest, ResultsEntitiesAndHistoryAsATable)
{
    CScriptRecorder scripts;
    // Only this script function is recorded, so the number of calls is the number of events sent.
    scripts.Record("AgentEvent");
    struct SCase
    {
        const char* what;
        EHow how;
        // The body hit ("" none, "dummy" an entity of no static mesh).
        const char* hit;
        int32_t shapeKey;
        // Bit 1 is success and bit 2 a destroyed parent; bit 2 or 4 means that something changed.
        // An explosion that replaces the box gives 7, a shot that leaves it standing 5, and a
        // passive break 6, a change without the success bit.
        uint32_t flags;
        // Where the new entities start in the controller's list. Four parts stand at first: a shot
        // keeps the box, so its piece lands at 4; an explosion removes it, so the pieces start at
        // 3. An attempt that breaks nothing can still answer 4, the end of the list.
        int32_t newIndex;
        std::vector<std::string> names;
        // Pairs of parent part and child number; the box is part 0, so {0, 1} is its second piece,
        // p1.
        std::vector<std::pair<int32_t, int32_t>> history;
        // SUBENTITY_BEING_DESTROYED events sent.
        size_t events;
    };
    const std::vector<std::string> whole = {"sbox", "heavy", "crate", "lid"};
    const SCase cases[] = {
        {"nothing hit", EHow::EXPLOSION, "", -1, 0, -1, whole, {}, 0},
        {"not a static mesh", EHow::SHOT, "dummy", -1, 0, 4, whole, {}, 0},
        {"a part without children", EHow::EXPLOSION, "heavy", -1, 1, 4, whole, {}, 0},
        {"an explosion takes the box apart", EHow::EXPLOSION, "sbox", -1, 7, 3,
         {"heavy", "crate", "lid", "p0", "p1", "p2"}, {{0, 0}, {0, 1}, {0, 2}}, 1},
        {"a shot breaks the piece it hit", EHow::SHOT, "sbox", 6, 5, 4, {"sbox", "heavy", "crate", "lid", "p1"}, {{0, 1}},
         0},
        {"a shot that hits no piece", EHow::SHOT, "sbox", 0, 1, 4, whole, {}, 0},
        {"a passive break", EHow::PASSIVE, "sbox", -1, 6, 3, {"heavy", "crate", "lid", "p0", "p1", "p2"},
         {{0, 0}, {0, 1}, {0, 2}}, 1},
        {"a passive break of a part without children", EHow::PASSIVE, "heavy", -1, 0, 4, whole, {}, 0},
        {"a passive break of no static mesh", EHow::PASSIVE, "dummy", -1, 0, -1, whole, {}, 0},
    };
    float y = 0.0f;
    for (const SCase& c : cases)
    {
        // Each case gets a new controller 20 higher, so no case starts from a box that is already
        // broken or stands where another did.
        CPhysicsSystemController& controller = BoxController(Vec3(0, y += 20.0f, 0));
        controller.AttachToWorld();
        Flush();
        CEntity* dummy = CEntity::NewDummy(GameWorld());
        CEntity* hit = std::string(c.hit) == "dummy" ? dummy : c.hit[0] != '\0' ? EntityOf(controller, c.hit) : nullptr;
        // Cleared after the setup, so that only events sent by the break itself are counted.
        scripts.ClearCalls();
        CPhysicsSystemController::CBreakInfo info;
        if (c.how == EHow::PASSIVE)
            info = controller.BreakPassive(hit);
        else
        {
            CForceInfo force;
            force.m_type = int32_t(c.how == EHow::EXPLOSION ? EForceType::EXPLOSION : EForceType::POINT);
            force.m_force = Vec3(0, 0, 10);
            force.m_range = 5.0f;
            force.m_hitEntity = hit;
            // The dummy has no static mesh, so it is not asked for a centre of mass; it and the
            // empty case use the origin.
            force.m_hitPosition = hit != nullptr && hit != dummy ? hit->GetCenterOfMass() : Vec3();
            force.m_hitShapeKey = c.shapeKey;
            info = controller.Break(force, false, false);
        }
        EXPECT_EQ(info.flags, c.flags) << c.what;
        EXPECT_EQ(info.NewEntitiesIndex(), c.newIndex) << c.what;
        EXPECT_EQ(info.IsSuccess(), (c.flags & 1) != 0) << c.what;
        EXPECT_EQ(info.IsParentEntityDestroyed(), (c.flags & 2) != 0) << c.what;
        EXPECT_EQ(info.ChangedSomething(), (c.flags & 6) != 0) << c.what;
        EXPECT_EQ(Names(controller), c.names) << c.what;
        std::vector<std::pair<int32_t, int32_t>> history;
        // The history is read back through the controller's index functions, the same ones a save
        // would go through to replay it.
        for (int32_t i = 0; i < controller.HistoryBreaksCount(); ++i)
            history.emplace_back(controller.HistoryBreakParentIdx(i), controller.HistoryBreakChildIdx(i));
        EXPECT_EQ(history, c.history) << c.what;
        EXPECT_EQ(scripts.Calls().size(), c.events) << c.what;
        // The new entities are in the world, the grid's records and the
        // owner's; their bodies are the system's parts.
        for (uint32_t i = 0; i < controller.GetEntitiesCount(); ++i)
        {
            // Survivors and new pieces are held to the same rules, so a piece that missed its
            // attachment, agent or body owner fails here.
            CEntity* entity = controller.GetEntityAt(int32_t(i));
            EXPECT_TRUE(entity->IsAttached()) << c.what;
            EXPECT_EQ(entity->GetAgent(), kOwner) << c.what;
            EXPECT_EQ(Body(entity).info.owner, entity) << c.what;
        }
        // The dummy was made by the test and belongs to no controller, so detaching the controller
        // would leave it in the world for the next case.
        GameWorld().RemoveEntity(*dummy);
        controller.DetachFromWorld();
    }
}

TEST_F(ControllerBreakTest, PiecesShowTheirMeshesFromTheFileNamedLikeTheAsset)
{
    CForceInfo shot;
    CPhysicsSystemController& controller = ShotBox(shot, 6);
    CEntity* box = shot.m_hitEntity;
    ASSERT_EQ(controller.Break(shot, false, false).flags, 5u);
    // The whole box gave way to its children but the piece that flew.
    EXPECT_EQ(Shown(box, {"sbox", "p0", "p1", "p2"}), (std::set<std::string>{"p0", "p2"}));
    CEntity* piece = EntityOf(controller, "p1");
    EXPECT_EQ(Shown(piece, {"sbox", "p0", "p1", "p2"}), std::set<std::string>{"p1"});
    // The piece draws from the file named like the physics asset, the box from its own mesh file,
    // so the two paths must differ.
    EXPECT_EQ(Mesh(piece).GetMeshPath(), controller.GetSystem()->GetAssetPath());
    EXPECT_NE(Mesh(piece).GetMeshPath(), Mesh(box).GetMeshPath());
    EXPECT_EQ(Mesh(piece).GetEntity().GetRenderLayer(), 3u);
    // A second shot: the piece already gone stays hidden.
    shot.m_hitShapeKey = 5;
    // Key 5 takes p0. Only p2 may remain visible: showing the children again must not bring p1
    // back.
    ASSERT_EQ(controller.Break(shot, false, false).flags, 5u);
    EXPECT_EQ(Shown(box, {"sbox", "p0", "p1", "p2"}), std::set<std::string>{"p2"});
    controller.DetachFromWorld();
}

TEST_F(ControllerBreakTest, ExplosionImpulsesFallOffWithTheRange)
{
    struct SCase
    {
        float range;
        bool sideways;
    };
    // H is placed so that d vanishes for the middle piece: it gets nothing;
    // the side pieces lie 0.3 from it.
    float y = 0.0f;
    // The side pieces lie 0.3 away, inside a range of 10 but outside one of 0.2, so the second
    // case expects no impulse on them at all.
    for (const SCase& c : {SCase{10.0f, true}, SCase{0.2f, false}})
    {
        CPhysicsSystemController& controller = BoxController(Vec3(0, y += 20.0f, 0));
        controller.AttachToWorld();
        Flush();
        CEntity* box = EntityOf(controller, "sbox");
        kit::Vector4 middle;
        controller.GetSystem()->GetPart(kP1).object->GetLocalCenterOfMass(middle);
        CForceInfo explosion;
        explosion.m_type = int32_t(EForceType::EXPLOSION);
        explosion.m_force = Vec3(0, 0, 20);
        explosion.m_range = c.range;
        explosion.m_hitEntity = box;
        // Taking the middle piece's local centre from the box's centre of mass is what cancels the
        // distance for p1.
        explosion.m_hitPosition = box->GetCenterOfMass() - HkToVec3(middle);
        ASSERT_EQ(controller.Break(explosion, false, false).flags, 7u);
        const kit::Vector4 left = Body(EntityOf(controller, "p0")).GetVelocity();
        const kit::Vector4 centre = Body(EntityOf(controller, "p1")).GetVelocity();
        const kit::Vector4 right = Body(EntityOf(controller, "p2")).GetVelocity();
        // Exactly zero is expected: with no distance there is no direction to push in, and
        // normalizing it would give NaN.
        EXPECT_EQ(centre.Length3(), 0.0f) << c.range;
        if (c.sideways)
        {
            // |F| (1 - 0.3 / 10) on a piece of 2.
            EXPECT_NEAR(left.x, 20.0f * 0.97f / 2.0f, 1e-3f);
            EXPECT_NEAR(right.x, -20.0f * 0.97f / 2.0f, 1e-3f);
        }
        else
        {
            EXPECT_EQ(left.Length3(), 0.0f);
            EXPECT_EQ(right.Length3(), 0.0f);
        }
        controller.DetachFromWorld();
    }
}

TEST_F(ControllerBreakTest, AnAutoDeletedPieceIsSentToDeletionAsAsked)
{
    CScriptRecorder scripts;
    scripts.Record("TestAutodelete");
    // The script decides whether a piece is deleted by itself; here it says yes for whichever
    // piece is asked about.
    scripts.Answer("TestAutodelete", "true");
    CForceInfo shot;
    CPhysicsSystemController& controller = ShotBox(shot, 7);
    controller.Break(shot, true, true);
    EXPECT_GT(Mesh(EntityOf(controller, "p2")).GetAutoDeleteCountdown(), 0.0f) << "dissolves after a random delay";
    // The script is asked once, about the piece that came loose, by its name; the box left
    // standing is not asked about.
    EXPECT_EQ(scripts.TakeArgumentLines(), std::vector<std::string>{"42 p2"});
    shot.m_hitShapeKey = 6;
    // The last argument is what differs from the first break: true starts a countdown on the
    // piece, false leaves the countdown negative and enters the piece among the world's
    // candidates.
    controller.Break(shot, true, false);
    EXPECT_LT(Mesh(EntityOf(controller, "p1")).GetAutoDeleteCountdown(), 0.0f) << "left to the world's candidates";
    // The piece may be in either of the two lists, so both are added up. The one counted is p1;
    // the dissolving p2 is no candidate.
    EXPECT_EQ(GameWorld().GetAutoDeleteCandidates(false).Count() + GameWorld().GetAutoDeleteCandidates(true).Count(),
              1u);
    controller.DetachFromWorld();
}

TEST_F(ControllerBreakTest, APassiveBreakKeepsTheObjectsPinsOnItsPieces)
{
    // The unpinned run shows that the pieces follow the object's state and are not simply pinned
    // by the break.
    for (bool pinned : {true, false})
    {
        CPhysicsSystemController& controller = BoxController(Vec3(0, pinned ? 0.0f : 20.0f, 0));
        controller.AttachToWorld();
        // The pin is set before the break, since the pieces take over the state the object has at
        // that moment.
        controller.Pin(pinned);
        controller.BreakPassive(EntityOf(controller, "sbox"));
        for (const char* piece : {"p0", "p1", "p2"})
            EXPECT_EQ(Body(EntityOf(controller, piece)).IsPinned(), pinned) << piece;
        controller.DetachFromWorld();
    }
}

TEST_F(ControllerBreakTest, APushedHistoryRebuildsTheSameObjectAndBadPairsAreSkipped)
{
    CForceInfo shot;
    CPhysicsSystemController& broken = ShotBox(shot, 6);
    CEntity* box = shot.m_hitEntity;
    broken.Break(shot, false, false);
    ASSERT_EQ(broken.HistoryBreaksCount(), 1);

    CPhysicsSystemController& rebuilt = NewController(7);
    // The history has to be pushed before InitializePhysicSystem, which replays it while building
    // the object.
    rebuilt.HistoryPush(broken.HistoryBreakParentIdx(0), broken.HistoryBreakChildIdx(0));
    // Save data may hold pairs the system cannot have.
    rebuilt.HistoryPush(99, 0);
    // The four bad pairs are a part index far too large, a negative one, a child the box does not
    // have, and a child of a part without children.
    rebuilt.HistoryPush(-1, 0);
    rebuilt.HistoryPush(int32_t(kBox), 7);
    rebuilt.HistoryPush(int32_t(kHeavy), 0);
    rebuilt.InitializePhysicSystem(Path("box"), Path("boxmesh"), Vec3(), Quaternion(), 16, 32, 1.0f, 4, 3,
                                   String("set"), false, true);
    std::vector<std::string> before = Names(broken);
    std::vector<std::string> after = Names(rebuilt);
    // The order of entities may differ between breaking and replaying, so the names are compared
    // as sorted lists.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
    const std::initializer_list<const char*> names = {"sbox", "p0", "p1", "p2"};
    EXPECT_EQ(Shown(EntityOf(rebuilt, "sbox"), names), Shown(box, names));
    EXPECT_EQ(Shown(EntityOf(rebuilt, "p1"), names), std::set<std::string>{"p1"});
    // Only the low four bits hold the state compared here; the bits above them are masked off.
    EXPECT_EQ(rebuilt.GetSystem()->GetPart(kP1).state & 15u, uint32_t(PPS_ACTIVE));
    // Reading outside the history answers -1.
    EXPECT_EQ(rebuilt.HistoryBreaksCount(), 5);
    for (int32_t index : {-1, 5, 1000})
    {
        // The parent index is unsigned, so its -1 reads as 0xFFFFFFFF, while the child index is
        // signed. Index 5 is the first one past the end.
        EXPECT_EQ(rebuilt.HistoryBreakParentIdx(index), 0xFFFFFFFFu) << index;
        EXPECT_EQ(rebuilt.HistoryBreakChildIdx(index), -1) << index;
    }
    broken.DetachFromWorld();
}
} // namespace
