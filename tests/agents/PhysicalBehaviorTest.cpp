// The physical props in the map-object grid: registered only with an
// entity, exactly once however often attached, gone with the behaviour;
// position checks staggered on an injected clock and a seeded generator;
// the ragdoll kind's bounds.
#include "AgentsFakes.h"

#include "agents/PhysicalBehavior.h"
#include "agents/RagdollMoveBehavior.h"
#include "core/Random.h"
#include "world/World.h"

#include <gtest/gtest.h>

namespace
{
// A body's entity: its centre of mass is what the test sets.
class CBodyEntity final : public CEntity
{
public:
    // The fixture creates bodies with new and attaches them to the world before a test uses them.
    // GetCenterOfMass returns the stored field, so writing centre later moves the body without
    // running any physics.
    explicit CBodyEntity(CWorld& world) : CEntity(world, TYPE_MESH | TYPE_STATICMESH) {}
    Vec3 GetCenterOfMass() override { return centre; }
    Vec3 centre{0.0f, 0.0f, 0.0f};
};

class PhysicalBehavior : public testing::Test, public CAgentsFixture
{
protected:
    PhysicalBehavior()
    {
        // The factory has to know both makers before a test creates a prop, because Prop reaches
        // the real behaviour through the type number alone.
        manager.GetFactory().SetMaker(PHYSICAL, [](CMoveAgent& agent, int32_t type) -> std::unique_ptr<CMovementBehavior> {
            return std::make_unique<CPhysicalBehavior>(agent, type);
        });
        manager.GetFactory().SetMaker(RAGDOLL, [](CMoveAgent& agent, int32_t type) -> std::unique_ptr<CMovementBehavior> {
            return std::make_unique<CRagdollMoveBehavior>(agent, type);
        });
        // Cells of 16 over 0..64 x 0..64.
        Grid().SetUp(AABB{Vec3(0, 0, -10), Vec3(64, 64, 10)});
        // The first check time comes from a random draw, so every test starts the generator from
        // the same seed and gets the same stagger on each run.
        GetGlobalRandom().Seed(7);
    }
    CMapObjectGrid& Grid() { return *manager.GetMapObjectGrid(); }
    CBodyEntity& Body(const Vec3& centre)
    {
        auto* entity = new CBodyEntity(*world);
        world->AttachEntity(*entity);
        entity->centre = centre;
        return *entity;
    }
    CMoveAgent& Prop(uint32_t id, int32_t type = PHYSICAL)
    {
        CMoveAgent& agent = Make(id, type, SFakeBehaviorSetup());
        return agent;
    }
    // The cast is unchecked: the agent must have been made with PHYSICAL or RAGDOLL, whose makers
    // above build this class or the ragdoll class the last test views through it.
    static CPhysicalBehavior& Physical(CMoveAgent& agent) { return *static_cast<CPhysicalBehavior*>(agent.GetBehavior()); }
    // How many times the object is listed over all cells.
    uint32_t Entries(const CEntityMapObject& object)
    {
        // An object whose box spans several cells is listed in each of them and counts once per
        // cell. The bodies here are placed so that the box stays inside a single cell and the
        // expected count is 1.
        uint32_t n = 0;
        for (uint32_t j = 0; j < Grid().GetCellCountY(); ++j)
            for (uint32_t i = 0; i < Grid().GetCellCountX(); ++i)
                for (CEntityMapObject* listed : Grid().GetCell(i, j))
                    n += listed == &object ? 1u : 0u;
        return n;
    }
    uint32_t AllEntries()
    {
        // Counts listings of whatever object, so a stale entry left by something other than the
        // prop under test shows up as well.
        uint32_t n = 0;
        for (uint32_t j = 0; j < Grid().GetCellCountY(); ++j)
            for (uint32_t i = 0; i < Grid().GetCellCountX(); ++i)
                n += Grid().GetCell(i, j).Count();
        return n;
    }
};
} // namespace

TEST_F(PhysicalBehavior, WithAnEntityItIsFiledUnderTheBodysPositionWithAStaggeredFirstCheck)
{
    environment.gameTime = 10.0f;
    CMoveAgent& agent = Prop(1);
    CBodyEntity& body = Body(Vec3(20, 5, 1));
    // The entity is taken over before the agent enters the world, so registration can happen while
    // entering. The next test covers the opposite order.
    agent.ControlEntity(&body);
    agent.AddToWorld(*world);
    CPhysicalBehavior& physical = Physical(agent);
    EXPECT_TRUE(physical.IsInGrid());
    EXPECT_EQ(Entries(physical), 1u);
    EXPECT_EQ(physical.cellRange.minX, 1u); // x 19.5 .. 20.5: cell 1
    EXPECT_EQ(agent.GetPosition(), Vec3(20, 5, 1));
    // The first check falls somewhere in the half second after the current game time: at 10.0 that
    // is from 10.0 up to, but not including, 10.5.
    EXPECT_GE(physical.GetNextCheckTime(), 10.0f);
    EXPECT_LT(physical.GetNextCheckTime(), 10.5f);

    // The same seed staggers the same way.
    const float first = physical.GetNextCheckTime();
    // Reseeding puts the generator back where it stood before the first draw, and the game time is
    // still 10, so entering again must give exactly the same time.
    GetGlobalRandom().Seed(7);
    agent.RemoveFromWorld(*world);
    EXPECT_EQ(AllEntries(), 0u);
    agent.AddToWorld(*world);
    EXPECT_EQ(physical.GetNextCheckTime(), first);
}

TEST_F(PhysicalBehavior, WithoutAnEntityItStaysOutUntilOneIsControlledInTheWorld)
{
    CMoveAgent& agent = Prop(2);
    agent.AddToWorld(*world);
    CPhysicalBehavior& physical = Physical(agent);
    EXPECT_FALSE(physical.IsInGrid());
    EXPECT_EQ(AllEntries(), 0u);
    physical.PostPhysicsUpdate(); // nothing to check, nothing moves
    EXPECT_EQ(agent.GetPosition(), Vec3(0, 0, 0));

    CBodyEntity& body = Body(Vec3(40, 40, 0));
    agent.ControlEntity(&body);
    EXPECT_TRUE(physical.IsInGrid());
    EXPECT_EQ(Entries(physical), 1u);
    // Letting go of the entity takes the prop out of the grid although the agent itself stays in
    // the world.
    agent.ControlEntity(nullptr);
    EXPECT_FALSE(physical.IsInGrid());
    EXPECT_EQ(AllEntries(), 0u);
}

TEST_F(PhysicalBehavior, AttachingAgainKeepsOneEntryAndTheBehaviourLeavesTheGridWhenDestroyed)
{
    // The two bodies stand in different cells, so the test can tell a moved entry from a stale
    // one: 4.5 / 16 gives column 0 and 49.5 / 16 gives column 3.
    CMoveAgent& agent = Prop(3);
    CBodyEntity& first = Body(Vec3(5, 5, 0));
    CBodyEntity& second = Body(Vec3(50, 50, 0));
    agent.ControlEntity(&first);
    agent.AddToWorld(*world);
    agent.ControlEntity(&second); // attaches again
    agent.ControlEntity(&second);
    CPhysicalBehavior& physical = Physical(agent);
    EXPECT_EQ(Entries(physical), 1u);
    // Checked over all objects too, since an entry left behind in the first body's cell must not
    // remain.
    EXPECT_EQ(AllEntries(), 1u);
    EXPECT_EQ(physical.cellRange.minX, 3u);
    agent.ChangeId(4); // detach and attach: still one
    EXPECT_EQ(AllEntries(), 1u);

    // Destroyed without leaving the world first: the grid keeps nothing.
    world->RemoveAgent(&agent);
    // The agent made last is the one destroyed. Its behaviour has to take itself out of the grid
    // here, or the cell would keep a pointer to freed memory.
    agents.back().reset();
    EXPECT_EQ(AllEntries(), 0u);
}

TEST_F(PhysicalBehavior, PositionChecksRunTwiceASecondAndMoveTheFiledAgent)
{
    environment.gameTime = 0.0f;
    CMoveAgent& agent = Prop(5);
    CBodyEntity& body = Body(Vec3(5, 5, 0));
    agent.ControlEntity(&body);
    agent.AddToWorld(*world);
    // With this flag the agent is also filed by position, which lets the test compare
    // GetSortedPosition with the new place after a check.
    agent.SetCollisionFlags(agent.GetCollisionFlags() | COLLISION_IS_PICKABLE); // filed
    CPhysicalBehavior& physical = Physical(agent);
    // The first check is staggered, so all later times are taken relative to it and do not depend
    // on the drawn value.
    const float due = physical.GetNextCheckTime();

    body.centre = Vec3(30, 5, 0);
    environment.gameTime = due - 0.01f;
    agent.PostPhysicsUpdate(); // not yet
    EXPECT_EQ(agent.GetPosition(), Vec3(5, 5, 0));
    // The check runs at the due time itself, not only after it. The box then spans 29.5 to 30.5 in
    // x, which is column 1 (29.5 / 16 = 1.84).
    environment.gameTime = due;
    agent.PostPhysicsUpdate();
    EXPECT_EQ(agent.GetPosition(), Vec3(30, 5, 0));
    EXPECT_EQ(physical.cellRange.minX, 1u);
    EXPECT_EQ(Entries(physical), 1u);
    EXPECT_FLOAT_EQ(agent.GetSortedPosition().x, 30.0f);
    // The following check is due half a second later. The stagger applies to the first check and
    // is not drawn again.
    EXPECT_FLOAT_EQ(physical.GetNextCheckTime(), due + 0.5f);

    // The body moves again before the next check: the agent waits for it.
    body.centre = Vec3(60, 5, 0);
    environment.gameTime = due + 0.25f;
    agent.PostPhysicsUpdate();
    EXPECT_EQ(agent.GetPosition(), Vec3(30, 5, 0));
    environment.gameTime = due + 0.5f;
    agent.PostPhysicsUpdate();
    EXPECT_EQ(agent.GetPosition(), Vec3(60, 5, 0));
}

TEST_F(PhysicalBehavior, TheRagdollKindTakesBoneZerosBoundsAndAnEmptyBoxWithoutASkinnedMesh)
{
    CMoveAgent& physicalAgent = Prop(6);
    CMoveAgent& ragdollAgent = Prop(7, RAGDOLL);
    CBodyEntity& a = Body(Vec3(5, 5, 0));
    CBodyEntity& b = Body(Vec3(5, 5, 0));
    physicalAgent.ControlEntity(&a);
    ragdollAgent.ControlEntity(&b);
    physicalAgent.AddToWorld(*world);
    ragdollAgent.AddToWorld(*world);
    CPhysicalBehavior& physical = Physical(physicalAgent);
    CPhysicalBehavior& ragdoll = Physical(ragdollAgent);
    // The physical kind uses a box of half a metre to each side of the centre of mass: 5 - 0.5 =
    // 4.5 in x and y, 0 - 0.5 in z.
    EXPECT_EQ(physical.GetBoundingBox().min, Vec3(4.5f, 4.5f, -0.5f));
    // Being registered and being listed in a cell are separate things: this prop counts as in the
    // grid although its empty box puts it in no cell. Leaving the world must still clear the
    // registration.
    EXPECT_TRUE(ragdoll.IsInGrid());
    EXPECT_GT(ragdoll.box.min.x, ragdoll.box.max.x); // the empty box
    EXPECT_EQ(Entries(physical), 1u);
    EXPECT_EQ(Entries(ragdoll), 0u); // an empty box lies in no cell
    // The position comes from the entity and not from the box, so an empty box does not stop the
    // agent from following its body.
    EXPECT_EQ(ragdollAgent.GetPosition(), Vec3(5, 5, 0));
    ragdollAgent.RemoveFromWorld(*world);
    EXPECT_FALSE(ragdoll.IsInGrid());
}
