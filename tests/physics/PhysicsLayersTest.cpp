// Layers as data, the filter word operations, the collision filter's pair
// and ray rules and its word changes on real bodies.
#include "PhysicsFixture.h"

#include "console/definitions/PhysicsVars.h"
#include "physics/PhysicsCollisionFilter.h"
#include "physics/PhysicsLayers.h"
#include "support/RecordingMessageSink.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace
{
// Layer 0 collides with everything and is answered before the table is read. For other layers, bit
// b of a's mask decides; both arguments must be below 32 for the shift to be defined.
bool TableCollides(uint32_t a, uint32_t b)
{
    return a == 0 || b == 0 || (g_PhysicsLayers[a].collidesWith >> b & 1u) != 0;
}

// Sets p_enable_dead_body_collision for a scope.
struct SDeadBodies
{
    explicit SDeadBodies(bool on) { p_enable_dead_body_collision.SetInt(on ? 1 : 0); }
    // Writes 0 rather than the earlier value, so the switch is expected to be off when the scope
    // opens.
    ~SDeadBodies() { p_enable_dead_body_collision.SetInt(0); }
};
} // namespace

TEST(PhysicsLayers, TheTableIsSymmetricAndItsPairsAreExactlyTheEnableList)
{
    // Each pair is stored with the smaller layer first, so (a, b) and (b, a) become one entry and
    // the set can be compared directly with the list. Layer 0 is left out because its collisions
    // don't come from the table.
    std::set<std::pair<uint32_t, uint32_t>> fromTable;
    for (uint32_t a = 1; a < PHYSICS_LAYER_COUNT; ++a)
    {
        // A layer's number is its index in the table, which lookups by layer number rely on.
        EXPECT_EQ(g_PhysicsLayers[a].layer, a);
        for (uint32_t b = 1; b < PHYSICS_LAYER_COUNT; ++b)
        {
            EXPECT_EQ(TableCollides(a, b), TableCollides(b, a)) << a << " " << b;
            if (TableCollides(a, b))
                fromTable.insert({std::min(a, b), std::max(a, b)});
        }
    }
    std::set<std::pair<uint32_t, uint32_t>> fromList;
    for (const SLayerPair& p : g_LayerPairs)
        EXPECT_TRUE(fromList.insert({std::min<uint32_t>(p.a, p.b), std::max<uint32_t>(p.a, p.b)}).second)
            << "pair listed twice: " << int(p.a) << " " << int(p.b);
    EXPECT_EQ(fromTable, fromList);
    // The count includes the dead-body pair of layers 1 and 8, which the filter keeps off by
    // default; that leaves 84 active pairs.
    EXPECT_EQ(fromList.size(), 85u);
    EXPECT_EQ(g_PhantomLayer, 19u);
    EXPECT_STREQ(GetLayerLabel(28), "inv");
    EXPECT_STREQ(GetLayerLabel(19), "phantom");
    // Numbers outside 0 to 31 get the same label as layer 28 instead of reading past the table.
    EXPECT_STREQ(GetLayerLabel(32), "inv");
    EXPECT_STREQ(GetLayerLabel(-1), "inv");
}

TEST(PhysicsLayers, ScriptMasksAreTheirLayers)
{
    const std::pair<uint32_t, std::vector<uint32_t>> masks[] = {
        {PLM_ALL_CHARACTERS, {10, 18}},
        {PLM_ALL_HARD_GEOMETRY, {3, 4, 30}},
        {PLM_ALL_LEVEL_GEOMETRY, {3, 4, 13, 16, 26, 30}},
        {PLM_ALL_LEVEL_GEOMETRY_AND_CREATURES, {1, 2, 3, 4, 9, 11, 13, 16, 18, 26, 30}},
        {PLM_ALL_VISIBILITY, {3, 4, 16, 30}},
        {PLM_ALL_VISIBILITY_AND_CREATURES, {1, 2, 3, 4, 9, 16, 18, 30}},
    };
    for (const auto& [mask, layers] : masks)
    {
        // A mask has one bit per layer, so layers 10 and 18 give 0x400 | 0x40000 = 0x40400.
        uint32_t bits = 0;
        for (uint32_t layer : layers)
            bits |= LayerBit(layer);
        EXPECT_EQ(mask, bits) << std::hex << mask;
    }
}

TEST(PhysicsLayers, WordOperations)
{
    struct Case
    {
        const char* what;
        uint32_t got;
        uint32_t expected;
    };
    // The layer is in bits 0-4, the sub-system id in 5-9, the id it doesn't collide with in 10-14
    // and the group from 16 up. The setters also clear bit 15: sub-system 7 turns the low half
    // 0x8C25 into 0x0CE5, because bit 15 goes and 7 << 5 = 0xE0 replaces the old id 1.
    // LowestSetBitIndex gives 32 for zero, one past the last index, and LayerBit wraps, so 33 acts
    // as 1.
    const Case cases[] = {
        {"lowest of 0x80000", LowestSetBitIndex(0x80000), 19},
        {"lowest of 0x14", LowestSetBitIndex(0x14), 2},
        {"lowest of 0", LowestSetBitIndex(0), 32},
        {"the water layer", g_PhantomLayer, 19},
        {"bit of 33", LayerBit(33), 2},
        {"layer 8 into 0x10C25", SetFilterLayer(0x10C25, 8), 0x10C28},
        {"layer clears bit 15", SetFilterLayer(0x8001, 2), 0x2},
        {"group 5 into 0x1FFFF", SetFilterSystemGroup(0x1FFFF, 5), 0x57FFF},
        {"layer from bits 0x40", SetFilterLayerFromBits(0x12345, 0x40), 0x12346},
        {"sub-system 7", SetFilterSubSystemId(0xABCD8C25, 7), 0xABCD0CE5},
        {"don't-collide-with 3", SetFilterDontCollideWith(0xABCD8C25, 3), 0xABCD0C25},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
    static_assert(g_PhantomLayer == 19, "the water layer is a compile-time constant");
}

TEST(PhysicsFilter, MatrixPairsAndTheDeadBodySwitch)
{
    SPhysicsFixture f;
    f.Physics().Init();
    CPhysicsCollisionFilter& filter = *f.Physics().GetFilter();
    // The filter has to match the table for all 32 by 32 layers, except for 1 against 8 in either
    // order: the table lists that pair, but it stays off while the switch is off.
    for (uint32_t a = 0; a < 32; ++a)
        for (uint32_t b = 0; b < 32; ++b)
            EXPECT_EQ(filter.IsCollisionEnabledLayers(a, b), TableCollides(a, b) && !(a == 8 && b == 1) && !(a == 1 && b == 8))
                << a << " " << b;
    {
        // The variable's callback re-applies the current world's matrix.
        CPhysicsWorld::SetCurrent(&f.Physics());
        // The destructor at the end of this block fires the same callback, so the world must stay
        // current until the check after the block is done.
        SDeadBodies on(true);
        EXPECT_TRUE(filter.IsCollisionEnabledLayers(8, 1));
        EXPECT_TRUE(filter.IsCollisionEnabledLayers(1, 8));
    }
    EXPECT_FALSE(filter.IsCollisionEnabledLayers(8, 1)) << "switching back off restores the 84 pairs";
    CPhysicsWorld::SetCurrent(nullptr);
}

TEST(PhysicsFilter, RealBodiesFallThroughOrStopByTheirWords)
{
    struct Case
    {
        const char* what;
        uint32_t floorWord;
        uint32_t boxWord;
        bool stops;
    };
    const uint32_t group7 = 7u << 16;
    // In the last two cases both bodies share group 7, and there the ids decide instead of the
    // layers. The floor names id 3, which is the box's id, so they pass through each other
    // although layers 3 and 5 collide; one side naming the other is enough. When the floor names
    // id 1 instead, the box stops although layers 3 and 4 do not collide.
    const Case cases[] = {
        {"level static and dynamic low-res", 3, 5, true},
        {"level static and level dynamic", 3, 4, false},
        {"no-collision layer", 3, 23, false},
        {"system layer collides with all", 23, 0, true},
        {"same group, ids naming each other", group7 | (3u << 10) | (2u << 5) | 3, group7 | (3u << 5) | 5, false},
        {"same group, unrelated ids, layers that do not collide",
         group7 | (1u << 10) | (2u << 5) | 3, group7 | (3u << 5) | 4, true},
    };
    for (const Case& c : cases)
    {
        SPhysicsFixture f;
        f.Physics().Init();
        kit::RigidBody* floor = f.Floor();
        // The floor is already in the world but has no neighbours yet, and the box gets its word
        // before it is added, so no existing contact has to be filtered again.
        floor->SetCollisionFilterInfo(c.floorWord);
        // The box is 0.5 from centre to face, so it starts 0.1 above the floor. After a second it
        // either rests with its centre near 0.5 or has dropped below 0, and the sign of z tells
        // which.
        kit::RigidBody* box = f.Box({0, 0, 0.6f});
        box->SetCollisionFilterInfo(c.boxWord);
        f.Physics().QueueAddEntity(*box);
        f.Physics().FlushDeferred();
        f.Frames(60);
        EXPECT_EQ(box->GetPosition().z > 0.0f, c.stops) << c.what;
    }
}

TEST(PhysicsFilter, RaysHitBodiesWhoseLayerIsInTheirMask)
{
    SPhysicsFixture f;
    f.Physics().Init();
    const kit::Shape* box = f.Hold(kit::BoxShape::Create({0.5f, 0.5f, 0.5f}));
    struct Target
    {
        float x;
        uint32_t word;
    };
    // A ray along x passes bodies at x = 2 (player), 4 (word 0), 6 (level
    // static), 8 (dynamic ragdoll).
    const Target targets[] = {{2, 8}, {4, 0}, {6, 3}, {8, 30}};
    std::vector<kit::RigidBody*> bodies;
    for (const Target& t : targets)
    {
        bodies.push_back(f.Body(box, {t.x, 0, 0}, nullptr, kit::MOTION_FIXED, t.word));
        f.Physics().QueueAddEntity(*bodies.back());
    }
    f.Physics().FlushDeferred();
    std::vector<kit::RayHit> hits;
    f.Physics().GetKitWorld()->CastRayAll({{0, 0, 0}, {10, 0, 0}, PLM_ALL_HARD_GEOMETRY}, hits);
    // A set, so the order in which the ray reports its hits doesn't matter.
    std::set<kit::RigidBody*> hit;
    for (const kit::RayHit& h : hits)
        hit.insert(h.body);
    // The mask holds layers 3, 4 and 30. The player's layer 8 is not among them, but the body with
    // word 0 is hit even though the mask lacks bit 0, because layer 0 collides with everything.
    EXPECT_EQ(hit, (std::set<kit::RigidBody*>{bodies[1], bodies[2], bodies[3]}));
    // Groups play no part in rays.
    bodies[0]->SetCollisionFilterInfo(SetFilterSystemGroup(8, 3));
    kit::RayHit closest;
    ASSERT_TRUE(f.Physics().GetKitWorld()->CastRay({{0, 0, 0}, {10, 0, 0}, LayerBit(8)}, closest));
    // The word 0 body at x = 4 would be hit by this ray too. Had group 3 hidden the player's body
    // at x = 2, that one would be the closest instead.
    EXPECT_EQ(closest.body, bodies[0]);
}

TEST(PhysicsFilter, SetBodyFilterWordRenumbersListChildrenAndReFilters)
{
    SPhysicsFixture f;
    f.Physics().Init();
    CPhysicsCollisionFilter& filter = *f.Physics().GetFilter();
    f.Floor();
    const kit::Shape* cube = f.Hold(kit::BoxShape::Create({0.5f, 0.5f, 0.5f}));
    // The children start in group 0 with layers 9 and 4, unlike the body's own layer 5, so the
    // check at the end can tell which fields a change of the body's word rewrites.
    const kit::ListShape::Child children[] = {{cube, (2u << 10) | (1u << 5) | 9}, {cube, (1u << 5) | 4}};
    kit::RigidBody* body = f.Body(f.Hold(kit::ListShape::Create(children, 2)), {0, 0, 0.6f}, nullptr,
                                  kit::MOTION_DYNAMIC, 5);
    f.Physics().QueueAddEntity(*body);
    f.Physics().FlushDeferred();
    f.Frames(30);
    EXPECT_GT(body->GetPosition().z, 0.0f);

    EXPECT_FALSE(filter.SetBodyFilterWord(*body, 5, false)) << "the same word changes nothing";
    // Layer 4 does not collide with the floor: only removals, either mode.
    for (const bool onlyRemoves : {true, false})
    {
        // Each pass starts from rest just above the floor on layer 5, since the body has fallen
        // through by the end of the pass before. The 30 frames that follow let it settle, so there
        // is a contact to drop.
        body->SetPositionAndRotation({0, 0, 0.6f}, kit::Quaternion());
        body->SetLinearVelocity({0, 0, 0});
        // In the second pass this goes from layer 4 back to 5 and adds the collision with the
        // floor, so it can't be passed as a change that only removes.
        filter.SetBodyFilterWord(*body, 5, false);
        f.Frames(30);
        EXPECT_TRUE(filter.SetBodyFilterWord(*body, SetFilterSystemGroup(4, 9), onlyRemoves));
        f.Frames(30);
        EXPECT_LT(body->GetPosition().z, -0.5f) << onlyRemoves;
    }
    const auto& list = static_cast<const kit::ListShape&>(body->GetShape());
    // The children take over group 9 and layer 4 from the body but keep their own sub-system ids
    // and the ids they ignore, so the relations inside the list survive.
    EXPECT_EQ(list.GetChildFilterWord(0), (9u << 16) | (2u << 10) | (1u << 5) | 4);
    EXPECT_EQ(list.GetChildFilterWord(1), (9u << 16) | (1u << 5) | 4);
}

TEST(PhysicsFilter, MergeAndRebaseSubSystems)
{
    SPhysicsFixture f;
    f.Physics().Init();
    CPhysicsCollisionFilter& filter = *f.Physics().GetFilter();
    // The arguments are not in bit order: the ignored id comes before the layer here but sits
    // above the sub-system id in the word.
    const auto word = [](uint32_t group, uint32_t sub, uint32_t ignore, uint32_t layer) {
        return (group << 16) | (ignore << 10) | (sub << 5) | layer;
    };
    kit::RigidBody* a[2] = {f.Box({0, 0, 10}), f.Box({0, 2, 10})};
    a[0]->SetCollisionFilterInfo(word(4, 1, 0, 1));
    a[1]->SetCollisionFilterInfo(word(4, 2, 1, 1));
    kit::RigidBody* b[2] = {f.Box({0, 4, 10}), f.Box({0, 6, 10})};
    b[0]->SetCollisionFilterInfo(word(6, 1, 0, 2));
    b[1]->SetCollisionFilterInfo(word(6, 2, 1, 2));
    EXPECT_TRUE(filter.MergeSubSystems(a, 2, b, 2));
    // The highest id in a is 2, so both id fields in b move up by 3: ids 1 and 2 become 4 and 5,
    // ignored ids 0 and 1 become 3 and 4. No body gets id 3, so the first box still ignores
    // nobody. The group becomes a's 4 and the layers stay.
    EXPECT_EQ(b[0]->GetCollisionFilterInfo(), word(4, 4, 3, 2));
    EXPECT_EQ(b[1]->GetCollisionFilterInfo(), word(4, 5, 4, 2));

    filter.RebaseSubSystems(b, 2);
    // Rebasing takes the 3 off again, so the ids start at 1, but the bodies stay in group 4 and
    // don't return to 6.
    EXPECT_EQ(b[0]->GetCollisionFilterInfo(), word(4, 1, 0, 2));
    EXPECT_EQ(b[1]->GetCollisionFilterInfo(), word(4, 2, 1, 2));

    // Ids that would pass 31 change no word at all.
    CRecordingMessageSink sink;
    // With 30 as the highest id the shift would be 31 and b's ids would become 32 and 33, too
    // large for five bits. The merge is refused as a whole and reported once, not once per body.
    a[1]->SetCollisionFilterInfo(word(4, 30, 1, 1));
    EXPECT_FALSE(filter.MergeSubSystems(a, 2, b, 2));
    EXPECT_EQ(b[0]->GetCollisionFilterInfo(), word(4, 1, 0, 2));
    EXPECT_EQ(b[1]->GetCollisionFilterInfo(), word(4, 2, 1, 2));
    EXPECT_EQ(sink.lines.size(), 1u);
}
