// Physics systems from fixture assets and meshes: building, the part tree
// and its checks, filter words, constraints, breaking and the info tree.
#include "ObjectsFixture.h"

#include "physics/PhysicsLayers.h"
#include "physics/objects/PhysicsSystem.h"
#include "platform/physics/Constraint.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/World.h"

#include <gtest/gtest.h>

namespace
{
// Parts, in pre-order: a shootable part with two pieces, two destructible
// parts that link to each other (the first with a chip), a part in the
// asset's shared group.
constexpr uint32_t kShoot = 0, kPiece1 = 1, kPiece2 = 2, kAlpha = 3, kChip = 4, kBeta = 5, kShared = 6;

// SetUp writes one mesh tree and one asset that match by name, and the tests build systems from
// them. Build fills the active list, and BreakPart reports what it destroyed or released through
// the other two lists, which keep growing across calls within a test.
class PhysicsSystemTest : public ObjectsFixture
{
protected:
    void SetUp() override
    {
        ObjectsFixture::SetUp();
        // The tree is given in pre-order as names with child counts, so the order here fixes the
        // part indices named by the constants above. Moving or inserting an entry shifts them.
        TreeMesh("thing", {{"shoot", 2},
                           {"piece1", 0},
                           {"piece2", 0},
                           {"dalpha.dbeta", 1},
                           {"chip", 0},
                           {"dbeta.dalpha", 0},
                           {"sgshared", 0}});
        CAssetBuilder builder;
        // The returned body indices are needed only for the joints below; the other boxes are
        // found by their names.
        const int32_t shoot = builder.Box("shoot", {0, 0, 1});
        const int32_t piece1 = builder.Box("piece1", {0.5f, 0, 1});
        const int32_t piece2 = builder.Box("piece2", {-0.5f, 0, 1});
        builder.Box("dalpha.dbeta", {3, 0, 1});
        builder.Box("chip", {3, 0.5f, 1});
        builder.Box("dbeta.dalpha", {5, 0, 1});
        builder.Box("sgshared", {7, 0, 1});
        // No physics mesh has this name, so the body must be skipped without failing the build or
        // shifting the part indices.
        builder.Box("nobody", {9, 0, 1});
        builder.Joint(piece1, piece2);
        // A body index of -1 joins the box to the world instead of to a second body.
        builder.Joint(shoot, -1);
        Asset("thing", builder.Finish());
    }
    bool Build(CPhysicsSystem& system, int32_t quality = 4, float massScale = 1.0f,
               const kit::Vector4& position = {0, 0, 0})
    {
        // Cleared first, because a test may build more than one system and the list should hold
        // only the parts of the latest one.
        active.Clear();
        return system.Init(resources, Path("thing"), Path("thing"), position, {}, active, massScale, quality);
    }
    static const kit::ListShape& List(const CPhysicsSystem& system, uint32_t part)
    {
        // The reference points into the system's part, so it must not be used after the part's
        // object has been deleted.
        return *system.GetPart(part).listShape;
    }

    TDynArray<uint32_t> active;
    TDynArray<uint32_t> destroyed;
    TDynArray<uint32_t> activated;
};

TEST_F(PhysicsSystemTest, PartsMatchBodiesByNameAndTheTopLevelPartsBecomeActive)
{
    CPhysicsSystem system;
    ASSERT_TRUE(Build(system));
    ASSERT_EQ(system.GetPartCount(), 7u) << "one part per physics mesh; the unmatched body is skipped";
    for (uint32_t part = 0; part < system.GetPartCount(); ++part)
        EXPECT_NE(system.GetPart(part).object, nullptr) << part;
    // Only parts without a parent start active. The pieces and the chip have objects too, but wait
    // until their parent breaks.
    EXPECT_EQ(std::vector<uint32_t>(active.begin(), active.end()), (std::vector<uint32_t>{kShoot, kAlpha, kBeta, kShared}));
    EXPECT_EQ(system.GetPart(kShoot).state, uint32_t(PPS_ACTIVE));
    EXPECT_TRUE(system.GetPart(kShoot).isRoot);
    EXPECT_EQ(system.GetPart(kPiece1).state, uint32_t(PPS_NOT_ACTIVE));
    EXPECT_EQ(system.GetPart(kShoot).type, uint32_t(PPT_SHOOTABLE));
    EXPECT_EQ(system.GetPart(kAlpha).type, uint32_t(PPT_DESTRUCTIBLE));
    // The tree: children ranges, depths, subtree sizes.
    EXPECT_EQ(system.GetChildPartIndex(kShoot, 0), int32_t(kPiece1));
    EXPECT_EQ(system.GetChildPartIndex(kShoot, 1), int32_t(kPiece2));
    // An out-of-range slot answers -1 instead of reading past the children.
    EXPECT_EQ(system.GetChildPartIndex(kShoot, -1), -1);
    EXPECT_EQ(system.GetChildPart(kAlpha, 0), int32_t(kChip));
    EXPECT_EQ(system.GetPart(kPiece2).depth, 1u);
    // The size includes the part itself: one plus two pieces. In pre-order, adding it to a part's
    // index gives the next sibling, here 0 + 3 = kAlpha.
    EXPECT_EQ(system.GetSubtreeSize(kShoot), 3u);
    // Links go to destructible parts named after the first '.'.
    ASSERT_EQ(system.GetPart(kAlpha).linkCount, 1u);
    // All links share one array, and each part holds the start and length of its own stretch, so
    // linkCount must be checked before firstLink is used.
    EXPECT_EQ(system.GetLinks()[system.GetPart(kAlpha).firstLink], kBeta);
    EXPECT_EQ(system.GetPart(kShoot).linkCount, 0u);
    // The search ignores case and is content with the part of the name before the '.', so "DBETA"
    // finds "dbeta.dalpha".
    EXPECT_EQ(system.FindPartByName(String("DBETA")), int32_t(kBeta));
    EXPECT_EQ(system.FindPartByName(String("nobody")), -1);
    EXPECT_EQ(system.GetAssetPath(), CPath(Path("thing")).ToString());
}

TEST_F(PhysicsSystemTest, QualitiesAreClampedAndSetTheLimits)
{
    struct SCase
    {
        int32_t quality;
        int32_t stored;
        float maxLinear;
    };
    // A value outside the accepted range falls back to 2 rather than to the nearest end: 7 becomes
    // 2, not 6. Quality 6 also doubles the linear limit from 25 to 50.
    for (const SCase& c : {SCase{7, 2, 25.0f}, SCase{1, 2, 25.0f}, SCase{4, 4, 25.0f}, SCase{6, 6, 50.0f}})
    {
        SCOPED_TRACE(c.quality);
        CPhysicsSystem system;
        ASSERT_TRUE(Build(system, c.quality));
        EXPECT_EQ(system.GetQualityType(), c.stored);
        const kit::RigidBody& body = *system.GetPartBody(kShoot);
        EXPECT_FLOAT_EQ(body.GetMaxLinearVelocity(), c.maxLinear);
        EXPECT_FLOAT_EQ(body.GetMaxAngularVelocity(), 10.0f);
        EXPECT_EQ(int32_t(body.GetQualityType()), c.stored);
        EXPECT_GE(body.GetAllowedPenetrationDepth(), 0.005f);
    }
    CPhysicsSystem heavy;
    ASSERT_TRUE(Build(heavy, 4, 3.0f));
    // The scale multiplies the asset's mass, here 2 * 3 = 6.
    EXPECT_FLOAT_EQ(heavy.GetPartBody(kShoot)->GetMass(), 6.0f);
}

TEST_F(PhysicsSystemTest, ListChildrenCarryTheFilterWordsOfTheirPart)
{
    CPhysicsSystem first;
    CPhysicsSystem second;
    ASSERT_TRUE(Build(first));
    ASSERT_TRUE(Build(second));
    const kit::ListShape& shoot = List(first, kShoot);
    // For c = 2 the order is: own asset shape, two child asset shapes, own mesh shape, two child
    // mesh shapes. Code that switches shapes or reads shape keys depends on this order.
    ASSERT_EQ(shoot.GetChildCount(), 6u) << "2c + 2 for a shootable part with two children";
    EXPECT_EQ(List(first, kAlpha).GetChildCount(), 2u) << "a destructible part carries only its own shapes";
    EXPECT_EQ(first.GetPartBody(kShoot)->GetCollisionFilterInfo(), 0u);
    // Asset shapes: the system's group, sub-system id 2 depth + 1, layer 5.
    const uint32_t asset = shoot.GetChildFilterWord(0);
    EXPECT_EQ(GetFilterSystemGroup(asset), first.GetSystemGroup());
    EXPECT_EQ(GetFilterSubSystemId(asset), 1u);
    EXPECT_EQ(GetFilterDontCollideWith(asset), 0u);
    EXPECT_EQ(GetFilterLayer(asset), 5u);
    // The child's asset shape inside the parent's list carries the parent's word, because it is
    // still part of the parent's body. The piece's own list, checked next, has the word for its
    // own depth.
    EXPECT_EQ(shoot.GetChildFilterWord(1), asset);
    const uint32_t piece = List(first, kPiece1).GetChildFilterWord(0);
    // At depth 1 the sub-system id is 2 * 1 + 1 = 3, and the word excludes sub-system 2.
    EXPECT_EQ(GetFilterSubSystemId(piece), 3u);
    EXPECT_EQ(GetFilterDontCollideWith(piece), 2u);
    // Mesh shapes: layer 4, a fresh group each.
    EXPECT_EQ(GetFilterLayer(shoot.GetChildFilterWord(3)), 4u);
    EXPECT_NE(GetFilterSystemGroup(shoot.GetChildFilterWord(3)), GetFilterSystemGroup(shoot.GetChildFilterWord(4)));
    // 'g' parts share the asset file's group; the rest differ per system.
    EXPECT_NE(first.GetSystemGroup(), second.GetSystemGroup());
    const uint32_t sharedFirst = List(first, kShared).GetChildFilterWord(0);
    const uint32_t sharedSecond = List(second, kShared).GetChildFilterWord(0);
    EXPECT_EQ(GetFilterSystemGroup(sharedFirst), GetFilterSystemGroup(sharedSecond));
    EXPECT_EQ(GetFilterSubSystemId(sharedFirst), 0u) << "'g' also sets no-collide-same-depth";
    // Layer rewrites keep only a layer.
    first.UpdateCollisionLayers(LayerBit(4), LayerBit(17));
    // The whole word becomes 17, so group and sub-system ids are gone after the rewrite. The first
    // mask went to the mesh shapes and the second to the asset shapes.
    EXPECT_EQ(shoot.GetChildFilterWord(0), 17u);
    EXPECT_EQ(shoot.GetChildFilterWord(5), 4u);
}

TEST_F(PhysicsSystemTest, SetCollisionLayersRefusesLowLayersOfLevelGeometryAndCreatures)
{
    CPhysicsSystem system;
    uint32_t hi = 0, lo = 0;
    // The system has not been initialised; its layers can be set and read before any part exists.
    system.SetCollisionLayers(LayerBit(4), LayerBit(4));
    system.GetCollisionLayers(hi, lo);
    EXPECT_EQ(lo, 32u) << "ignored";
    system.SetCollisionLayers(LayerBit(6), LayerBit(5));
    system.GetCollisionLayers(hi, lo);
    // The low mask reads 32 before and after this call, so the high mask is what shows that the
    // second call was accepted.
    EXPECT_EQ(hi, LayerBit(6));
    EXPECT_EQ(lo, 32u);
}

TEST_F(PhysicsSystemTest, ConstraintsEnterTheWorldWhenAllTheirBodiesAre)
{
    CPhysicsSystem system;
    ASSERT_TRUE(Build(system));
    // The joint to the world enters with its one part.
    system.AddPart(World(), kShoot);
    // AddPart queues a constraint as soon as the last of its bodies has been added, so the counts
    // are read before Flush.
    EXPECT_EQ(World().GetPendingConstraintCount(), 1u);
    system.AddPart(World(), kPiece1);
    EXPECT_EQ(World().GetPendingConstraintCount(), 1u) << "the pieces' joint waits for its second part";
    system.AddPart(World(), kPiece2);
    EXPECT_EQ(World().GetPendingConstraintCount(), 2u);
    Flush();
    EXPECT_EQ(World().GetKitWorld()->GetConstraintCount(), 2u);
    // The constraints of an entity: those in use touching its parts.
    CTestEntity* pieces = physics->Entity(4);
    // Only piece1 gets this owner. The pieces' joint touches it and is found, while the joint of
    // the shootable part to the world is not.
    system.GetPart(kPiece1).object->info.owner = pieces;
    std::vector<kit::Constraint*> owned;
    system.CollectEntityConstraints(*pieces, owned);
    ASSERT_EQ(owned.size(), 1u);
    EXPECT_EQ(system.GetEntityConstraint(*pieces, 0), owned[0]);
    // An index past the last constraint answers null, so callers can count upwards until they get
    // one.
    EXPECT_EQ(system.GetEntityConstraint(*pieces, 1), nullptr);
    // Taking out one end removes the joint with it, since a constraint must not stay in the world
    // without both its bodies. The other piece stays until its own removal.
    system.RemovePart(World(), kPiece1);
    EXPECT_EQ(World().GetKitWorld()->GetConstraintCount(), 1u);
    system.RemovePart(World(), kPiece2);
    system.RemovePart(World(), kShoot);
    EXPECT_EQ(World().GetKitWorld()->GetConstraintCount(), 0u);
    EXPECT_EQ(World().GetKitWorld()->GetBodyCount(), 0u);
}

TEST_F(PhysicsSystemTest, MalformedPartTreesAreRefused)
{
    struct SCase
    {
        const char* name;
        std::vector<std::pair<std::string, uint32_t>> parts;
        bool built;
    };
    std::vector<std::pair<std::string, uint32_t>> chain15;
    std::vector<std::pair<std::string, uint32_t>> chain16;
    // Sixteen parts, each the only child of the one before, put the last at depth 15, the deepest
    // accepted. The second chain has one part more and is refused.
    for (uint32_t i = 0; i <= 15; ++i)
        chain15.push_back({"p" + std::to_string(i), i < 15 ? 1u : 0u});
    for (uint32_t i = 0; i <= 16; ++i)
        chain16.push_back({"p" + std::to_string(i), i < 16 ? 1u : 0u});
    const SCase cases[] = {
        {"fits", {{"a", 2}, {"b", 0}, {"c", 0}}, true},
        {"past the end", {{"a", 3}, {"b", 0}, {"c", 0}}, false},
        {"deep child past the end", {{"a", 1}, {"b", 1}}, false},
        {"depth 15", chain15, true},
        {"depth 16", chain16, false},
    };
    CAssetBuilder builder;
    // Just one body, which the chains don't match at all. They show that parts without a body
    // don't fail a build and that the refusals come from the tree's shape alone.
    builder.Box("a", {0, 0, 1});
    Asset("tree", builder.Finish());
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The case's index makes each mesh name unique, so no case can be served a mesh loaded for
        // an earlier one.
        TreeMesh(std::string("tree_") + std::to_string(&c - cases), c.parts);
        CPhysicsSystem system;
        TDynArray<uint32_t> out;
        EXPECT_EQ(system.Init(resources, Path("tree"), Path("tree_" + std::to_string(&c - cases)), {}, {}, out, 1.0f, 4),
                  c.built);
        if (!c.built)
        {
            // A refused system must be left empty, with no half-built parts to walk over.
            EXPECT_EQ(system.GetPartCount(), 0u);
        }
    }
}

TEST_F(PhysicsSystemTest, AShootablePartLosesItsChildrenOneByOne)
{
    CPhysicsSystem system;
    ASSERT_TRUE(Build(system));
    const kit::ListShape& list = List(system, kShoot);
    // Intact: its own asset shape and its children's mesh shapes.
    EXPECT_TRUE(list.IsChildEnabled(0));
    // While the part is whole, its own asset shape stands in for the children's, so theirs are off
    // to avoid doubled collision. The mesh shapes work the other way round.
    EXPECT_FALSE(system.IsChildAssetShapeEnabled(kShoot, 0));
    EXPECT_FALSE(list.IsChildEnabled(3)) << "its own mesh shape";
    EXPECT_TRUE(system.IsChildMeshShapeEnabled(kShoot, 0));

    // Move the object, then break the first piece off: it starts where it
    // sat in the moved object.
    system.GetPart(kShoot).object->SetTransform({10, 0, 0}, {});
    // The result tells whether the part itself was destroyed, not whether anything came off, so
    // releasing the first of two pieces answers false although the piece is now active.
    EXPECT_FALSE(system.BreakPart(kShoot, 0, destroyed, activated));
    EXPECT_EQ(std::vector<uint32_t>(activated.begin(), activated.end()), std::vector<uint32_t>{kPiece1});
    EXPECT_TRUE(destroyed.Empty());
    EXPECT_EQ(system.GetPart(kPiece1).state, uint32_t(PPS_ACTIVE));
    // The piece sat at 0.5 in x and the object was moved by 10, which gives 10.5; a start from the
    // asset's own position would give 0.5.
    EXPECT_EQ(system.GetPartBody(kPiece1)->GetPosition(), kit::Vector4(10.5f, 0, 1));
    EXPECT_FALSE(list.IsChildEnabled(0)) << "the whole asset shape swapped for its children's";
    EXPECT_FALSE(system.IsChildAssetShapeEnabled(kShoot, 0));
    EXPECT_TRUE(system.IsChildAssetShapeEnabled(kShoot, 1));
    EXPECT_FALSE(system.IsChildMeshShapeEnabled(kShoot, 0));
    // A slot that is released, or outside the children, changes nothing.
    EXPECT_FALSE(system.BreakPart(kShoot, 0, destroyed, activated));
    EXPECT_FALSE(system.BreakPart(kShoot, 2, destroyed, activated));
    EXPECT_EQ(activated.Count(), 1u);
    // The last one destroys the part; nothing more breaks it.
    EXPECT_TRUE(system.BreakPart(kShoot, 1, destroyed, activated));
    EXPECT_EQ(std::vector<uint32_t>(destroyed.begin(), destroyed.end()), std::vector<uint32_t>{kShoot});
    EXPECT_EQ(system.GetPart(kShoot).state, uint32_t(PPS_DESTROYED | PPS_BREAK_PROCESSED));
    EXPECT_FALSE(system.BreakPart(kShoot, 1, destroyed, activated));
    EXPECT_EQ(destroyed.Count(), 1u);
    EXPECT_EQ(activated.Count(), 2u);
    // Destroyed parts' objects go; released ones stay with their parts.
    system.DeleteDestroyedObjects(nullptr);
    EXPECT_EQ(system.GetPart(kShoot).object, nullptr);
    EXPECT_NE(system.GetPart(kPiece1).object, nullptr);
}

TEST_F(PhysicsSystemTest, MutuallyLinkedDestructiblePartsBreakOnce)
{
    CPhysicsSystem system;
    ASSERT_TRUE(Build(system));
    // Slot -1 breaks the whole part instead of one child. Alpha pulls Beta along through its link,
    // and Beta's link back finds Alpha already processed, which keeps the breaking from going
    // round in circles.
    EXPECT_TRUE(system.BreakPart(kAlpha, -1, destroyed, activated));
    EXPECT_EQ(std::vector<uint32_t>(destroyed.begin(), destroyed.end()), (std::vector<uint32_t>{kAlpha, kBeta}));
    EXPECT_EQ(std::vector<uint32_t>(activated.begin(), activated.end()), std::vector<uint32_t>{kChip});
    EXPECT_FALSE(system.BreakPart(kBeta, -1, destroyed, activated));
    EXPECT_EQ(destroyed.Count(), 2u);
    TDynArray<uint32_t> actives;
    system.CollectActiveParts(actives);
    // The released chip takes its place in pre-order, between the parts that were active from the
    // start, not at the end.
    EXPECT_EQ(std::vector<uint32_t>(actives.begin(), actives.end()), (std::vector<uint32_t>{kShoot, kChip, kShared}));
}

TEST_F(PhysicsSystemTest, ShapeKeysNameTheChildWhoseMeshShapeWasHit)
{
    CPhysicsSystem system;
    ASSERT_TRUE(Build(system));
    struct SCase
    {
        int32_t key;
        int32_t slot;
        int32_t part;
    };
    // Two children: 0 own asset, 1-2 children's assets, 3 own mesh, 4-5
    // children's meshes.
    for (const SCase& c : {SCase{-1, -1, -1}, SCase{0, -1, -1}, SCase{2, -1, -1}, SCase{3, -1, -1},
                           SCase{4, 0, int32_t(kPiece1)}, SCase{5, 1, int32_t(kPiece2)}, SCase{6, -1, -1}})
    {
        EXPECT_EQ(system.ChildSlotFromShapeKey(kShoot, c.key), c.slot) << c.key;
        EXPECT_EQ(system.ChildPartFromShapeKey(kShoot, c.key), c.part) << c.key;
    }
    EXPECT_EQ(system.ChildSlotFromShapeKey(kAlpha, 2), -1) << "not shootable";
}

TEST_F(PhysicsSystemTest, AMeshShapeSetIsReadBack)
{
    CPhysicsSystem system;
    ASSERT_TRUE(Build(system));
    for (uint32_t slot : {0u, 1u})
        for (bool on : {false, true})
        {
            system.SetChildMeshShapeEnabled(kShoot, slot, on);
            EXPECT_EQ(system.IsChildMeshShapeEnabled(kShoot, slot), on) << slot;
        }
    EXPECT_FALSE(List(system, kShoot).IsChildEnabled(3)) << "the part's own mesh shape untouched";
}

TEST_F(PhysicsSystemTest, TheInfoTreeNestsChildrenUnderTheirRoots)
{
    CPhysicsSystem system;
    ASSERT_TRUE(Build(system));
    // Breaking the second slot first gives the two pieces different states, so the tree can show
    // one active and one inactive child under the same root.
    system.BreakPart(kShoot, 1, destroyed, activated);
    std::vector<std::pair<String, SPhysicsPartInfo>> info;
    system.GetSystemInfo(info, true);
    // One entry for each of the four roots. A released piece stays nested under its old parent and
    // does not become a root of its own.
    ASSERT_EQ(info.size(), 4u);
    EXPECT_EQ(info[0].first, String("shoot"));
    EXPECT_EQ(info[0].second.state, String("Active"));
    EXPECT_EQ(info[0].second.type, String("Shootable"));
    EXPECT_TRUE(info[0].second.animated);
    ASSERT_EQ(info[0].second.children.size(), 2u);
    EXPECT_EQ(info[0].second.children[0].name, String("piece1"));
    EXPECT_EQ(info[0].second.children[0].info.state, String("Not Active"));
    EXPECT_EQ(info[0].second.children[1].info.state, String("Active"));
    EXPECT_TRUE(info[0].second.children[1].info.children.empty());
    EXPECT_EQ(info[1].second.type, String("Destructible"));
    EXPECT_EQ(info[1].second.children.size(), 1u);
    // A placement by a name no root has changes nothing.
    EXPECT_EQ(system.PlaceRootByName(String("nothing"), {1, 1, 1}, {}), 0u);
    EXPECT_EQ(system.PlaceRootByName(String("dbeta.dalpha"), {1, 1, 1}, {}), kBeta);
    EXPECT_EQ(system.GetPart(kBeta).object->GetPosition(), kit::Vector4(1, 1, 1));
}

TEST_F(PhysicsSystemTest, AMissingAssetOrMeshFails)
{
    CPhysicsSystem system;
    TDynArray<uint32_t> out;
    // The same system is tried twice, once without the asset and once without the mesh; neither
    // failure may add anything to the active list.
    EXPECT_FALSE(system.Init(resources, Path("none"), Path("thing"), {}, {}, out, 1.0f, 4));
    EXPECT_FALSE(system.Init(resources, Path("thing"), Path("none"), {}, {}, out, 1.0f, 4));
    EXPECT_TRUE(out.Empty());
}
} // namespace
