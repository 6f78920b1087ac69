// The world's registry, its ten lists, deferred deletion, destruction and
// the agent list.
#include "WorldTestFixture.h"

#include "core/Random.h"

#include <cstdint>
#include <ctime>
#include <limits>
#include <random>

TEST_F(WorldTest, IdsRiseFromOneAndAreNeverReused)
{
    // An empty world already has a registry size of 1, because slot 0 is taken and stands for no
    // entity. This is why the first id is 1.
    EXPECT_EQ(world->GetRegistrySize(), 1u);
    CTestEntity* first = NewEntity(false);
    CTestEntity* second = NewEntity(false);
    EXPECT_EQ(first->GetId(), 1u);
    EXPECT_EQ(second->GetId(), 2u);
    // Removal clears the id at once but only queues the object for deletion, so the pointer can
    // still be read on the next line.
    world->RemoveEntity(*first);
    EXPECT_EQ(first->GetId(), 0u);
    CTestEntity* third = NewEntity(false);
    // The slot freed by the first entity is not filled again, so an old id of 1 answers null
    // instead of finding a newer entity.
    EXPECT_EQ(third->GetId(), 3u);
    EXPECT_EQ(world->GetEntity(1), nullptr);
    EXPECT_EQ(world->GetEntity(2), second);
    EXPECT_EQ(world->GetEntity(3), third);
}

TEST_F(WorldTest, BadIdsAnswerNull)
{
    NewEntity(false);
    // With one entity registered, 2 is the first id past the end. The largest values do not fit in
    // 32 bits, so the range check has to see the full 64-bit id.
    for (int64_t id : {int64_t(0), int64_t(-1), int64_t(2), int64_t(1000), std::numeric_limits<int64_t>::min(),
                       std::numeric_limits<int64_t>::max(), int64_t(1) << 32})
        EXPECT_EQ(world->GetEntity(id), nullptr) << id;
}

namespace
{
struct SListCase
{
    const char* name;
    // The tick words are bit sets: 1 is main, 2 is job and 4 is late. A postTick of 6 therefore
    // means job and late together.
    uint32_t preTick;
    uint32_t postTick;
    bool postPhysics;
    bool renderable;
    uint32_t renderLayer;
    // This is the complete set of expected lists; a position in any list not named here fails the
    // case.
    std::vector<EWorldList> lists;
};
} // namespace

TEST_F(WorldTest, ListMembershipFollowsTheFlagAnswers)
{
    // Render layer 2 has a list of its own, while layer 1 adds nothing beyond the attached list.
    const SListCase cases[] = {
        {"plain", 0, 0, false, false, 0, {WL_ATTACHED}},
        {"pre main", 1, 0, false, false, 0, {WL_ATTACHED, WL_PRE_TICK_MAIN}},
        {"pre job", 2, 0, false, false, 0, {WL_ATTACHED, WL_PRE_TICK_JOB}},
        {"pre late", 4, 0, false, false, 0, {WL_ATTACHED, WL_PRE_TICK_LATE}},
        {"pre all", 7, 0, false, false, 0, {WL_ATTACHED, WL_PRE_TICK_MAIN, WL_PRE_TICK_JOB, WL_PRE_TICK_LATE}},
        {"post main", 0, 1, false, false, 0, {WL_ATTACHED, WL_POST_TICK_MAIN}},
        {"post job and late", 0, 6, false, false, 0, {WL_ATTACHED, WL_POST_TICK_JOB, WL_POST_TICK_LATE}},
        {"post physics", 0, 0, true, false, 0, {WL_ATTACHED, WL_POST_PHYSICS}},
        {"renderable", 0, 0, false, true, 0, {WL_ATTACHED, WL_RENDERABLES}},
        {"render layer 2", 0, 0, false, false, 2, {WL_ATTACHED, WL_RENDER_LAYER_2}},
        {"render layer 1", 0, 0, false, false, 1, {WL_ATTACHED}},
    };
    for (const SListCase& c : cases)
    {
        // The entity starts detached so that its answers are in place before AttachToWorld reads
        // them to choose the lists.
        CTestEntity* entity = NewEntity(false, TYPE_DUMMY, c.renderable);
        entity->preTickFlags = c.preTick;
        entity->postTickFlags = c.postTick;
        entity->postPhysics = c.postPhysics;
        entity->SetRenderLayer(c.renderLayer);
        entity->AttachToWorld(*world);
        for (uint32_t l = 0; l < WL_COUNT; ++l)
        {
            const EWorldList list = EWorldList(l);
            const bool expected = std::find(c.lists.begin(), c.lists.end(), list) != c.lists.end();
            const int32_t position = entity->GetListPosition(list);
            EXPECT_EQ(position != -1, expected) << c.name << " list " << l;
            if (position != -1)
            {
                // A stored position is useful only if it leads back to the same entity, so it is
                // checked as an index and not just as a number other than -1.
                EXPECT_EQ(world->GetList(list)[uint32_t(position)], entity) << c.name;
            }
        }
        EXPECT_EQ(entity->IsInPreTickList(), c.preTick != 0) << c.name;
        // Detaching takes the entity out of its lists before removal, so the next case starts with
        // empty lists and the final loop can expect all of them empty.
        entity->DetachFromWorld(*world);
        world->RemoveEntity(*entity);
    }
    for (uint32_t l = 0; l < WL_COUNT; ++l)
        EXPECT_TRUE(world->GetList(EWorldList(l)).Empty()) << l;
}

TEST_F(WorldTest, AChangedFlagMovesTheEntityBetweenLists)
{
    CTestEntity* entity = NewEntity(false);
    entity->preTickFlags = TICK_JOB;
    entity->AttachToWorld(*world);
    EXPECT_NE(entity->GetListPosition(WL_PRE_TICK_JOB), -1);
    entity->preTickFlags = TICK_MAIN;
    // Changing the flag field moves nothing by itself. This call asks for the flags again, takes
    // the entity out of the job list and puts it in the main one.
    world->UpdatePreTickLists(*entity);
    EXPECT_EQ(entity->GetListPosition(WL_PRE_TICK_JOB), -1);
    EXPECT_EQ(entity->GetListPosition(WL_PRE_TICK_MAIN), 0);
    EXPECT_TRUE(world->GetList(WL_PRE_TICK_JOB).Empty());

    // Queued updates wait in their rows for the world tick.
    world->QueueListUpdate(*entity, LUR_POST_PHYSICS);
    EXPECT_EQ(world->GetListUpdateQueue(LUR_POST_PHYSICS).Count(), 1u);
    EXPECT_TRUE(world->GetListUpdateQueue(LUR_PRE_TICK).Empty());
}

TEST_F(WorldTest, RemovalFromTheMiddleMovesTheLastElement)
{
    CTestEntity* a = NewEntity();
    CTestEntity* b = NewEntity();
    CTestEntity* c = NewEntity();
    // The three entities sit at positions 0, 1 and 2. Taking out b leaves a gap at 1 that c fills,
    // so c's stored position has to change from 2 to 1 as well.
    b->DetachFromWorld(*world);
    const CWorld::TEntityList& attached = world->GetList(WL_ATTACHED);
    ASSERT_EQ(attached.Count(), 2u);
    EXPECT_EQ(attached[0], a);
    EXPECT_EQ(attached[1], c);
    EXPECT_EQ(c->GetListPosition(WL_ATTACHED), 1);
    EXPECT_EQ(b->GetListPosition(WL_ATTACHED), -1);
    EXPECT_EQ(b->GetTransformNode(), CEntity::NO_NODE);
}

// Random attach, detach, flag and remove sequences: every stored position
// indexes its entity, absent ones are -1, and lists hold only live entities.
TEST_F(WorldTest, StoredPositionsStayTrueOverRandomSequences)
{
    // The fixed seed lets a failing sequence be run again.
    std::mt19937 random(1234);
    // This is the test's own record of which entities have not been removed; the world's lists are
    // compared with it.
    std::vector<CTestEntity*> live;
    for (int step = 0; step < 3000; ++step)
    {
        const int op = int(random() % 6);
        // Creating an entity when none is left also keeps the modulo below from dividing by zero.
        if (op == 0 || live.empty())
        {
            live.push_back(NewEntity(random() % 2 == 0, TYPE_DUMMY, random() % 2 == 0));
            continue;
        }
        CTestEntity* entity = live[random() % live.size()];
        switch (op)
        {
        case 1:
            if (entity->IsAttached())
                entity->DetachFromWorld(*world);
            else
                entity->AttachToWorld(*world);
            break;
        case 2:
            // The values 0 to 7 cover all combinations of the three tick bits. The entity may be
            // detached at this point, so the update must also keep the positions right for
            // entities outside the world.
            entity->preTickFlags = random() % 8;
            world->UpdatePreTickLists(*entity);
            break;
        case 3:
            entity->postTickFlags = random() % 8;
            entity->postPhysics = random() % 2 == 0;
            world->UpdatePostTickLists(*entity);
            // The post-physics answer has its own list and its own update call, so both calls are
            // needed after changing the two fields.
            world->UpdatePostPhysicsTickList(*entity);
            break;
        case 4:
            entity->SetRenderLayer(random() % 3);
            world->UpdateVisibleList(*entity);
            break;
        case 5:
            if (entity->IsAttached())
                entity->DetachFromWorld(*world);
            world->RemoveEntity(*entity);
            // The entity leaves the record as soon as it is removed, because its pointer must not
            // be used once the pending deletions have run.
            live.erase(std::find(live.begin(), live.end(), entity));
            // Deletion runs after about one removal in four, so removed entities often wait in the
            // queue while the checks below make sure that no list still holds them.
            if (random() % 4 == 0)
                world->DeletePendingObjects();
            break;
        }
        // The full check walks all lists and all live entities, so it runs on one step in fifty.
        // Steps that create an entity have already left the loop body above.
        if (step % 50 != 0)
            continue;
        for (uint32_t l = 0; l < WL_COUNT; ++l)
        {
            const CWorld::TEntityList& list = world->GetList(EWorldList(l));
            for (uint32_t i = 0; i < list.Count(); ++i)
            {
                // This direction starts from the lists and catches stale positions and leftover
                // entries. The loop after it starts from the entities and catches positions that
                // point at a different entity.
                ASSERT_EQ(list[i]->GetListPosition(EWorldList(l)), int32_t(i)) << "list " << l;
                ASSERT_NE(std::find(live.begin(), live.end(), list[i]), live.end()) << "list " << l;
            }
        }
        for (CTestEntity* e : live)
            for (uint32_t l = 0; l < WL_COUNT; ++l)
            {
                // A detached renderable keeps its old renderables position.
                if (l == WL_RENDERABLES && !e->IsAttached())
                    continue;
                const int32_t position = e->GetListPosition(EWorldList(l));
                if (position != -1)
                {
                    ASSERT_EQ(world->GetList(EWorldList(l))[uint32_t(position)], e);
                }
            }
    }
}

TEST_F(WorldTest, DeletionsThatQueueMoreFinishInOneCall)
{
    std::vector<uint32_t> deaths;
    CTestEntity* first = NewEntity(false);
    CTestEntity* second = NewEntity(false);
    first->deaths = second->deaths = &deaths;
    // The second entity joins the queue while the first is being deleted, so one pass over the
    // entries present at the start would miss it.
    first->onDestroy = [&](CTestEntity&) { world->RemoveEntity(*second); };
    world->RemoveEntity(*first);
    world->DeletePendingObjects();
    // GetId answers 0 after removal, yet the ids expected here are 1 and 2, so what gets recorded
    // is the id each entity had before it was removed.
    EXPECT_EQ(deaths, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(world->GetPendingDeleteCount(), 0u);
}

TEST_F(WorldTest, DestructionDetachesThenDeletesInIdOrder)
{
    std::vector<uint32_t> deaths;
    std::vector<bool> attachedAtDeath;
    auto spy = [&](CTestEntity& e) { attachedAtDeath.push_back(e.IsAttached()); };
    CTestEntity* parent = NewEntity();
    CTestEntity* child = NewEntity();
    // The child hangs under an attached parent, so detaching the parent also detaches the child
    // before destruction comes to the child itself.
    child->SetParent(parent);
    CTestEntity* loose = NewEntity(false);
    CTestEntity* removed = NewEntity(false);
    CTestEntity* fog = NewEntity(true, TYPE_FOG_VOLUME);
    for (CTestEntity* e : {parent, child, loose, removed, fog})
    {
        e->deaths = &deaths;
        e->onDestroy = spy;
    }
    // This entity has id 4 but is already queued, which is why 4 comes before 1 in the expected
    // order.
    world->RemoveEntity(*removed);
    world.reset();
    // The queued one first, then the registry in id order, none attached.
    EXPECT_EQ(deaths, (std::vector<uint32_t>{4, 1, 2, 3, 5}));
    EXPECT_EQ(attachedAtDeath, std::vector<bool>(5, false));
    EXPECT_EQ(fixture.physics.inits, 1);
    EXPECT_EQ(fixture.physics.shutdowns, 1);
}

TEST_F(WorldTest, DestructionDeletesWhatDyingEntitiesRemove)
{
    // An owner that removes what it owns as it dies (a ragdoll's parts)
    // must not leave them queued past the world's end.
    std::vector<uint32_t> deaths;
    std::vector<int> shutdownsAtDeath;
    CTestEntity* owner = NewEntity();
    CTestEntity* owned = NewEntity();
    owner->deaths = owned->deaths = &deaths;
    // The callback needs a plain pointer: unique_ptr::reset clears the pointer before it runs the
    // destructor, so world is already null when the owner dies.
    CWorld* dying = world.get();
    owner->onDestroy = [&](CTestEntity&) { dying->RemoveEntity(*owned); };
    // Reading the shutdown count at the moment of death shows the order of events; after the reset
    // it would be 1 in either order.
    owned->onDestroy = [&](CTestEntity&) { shutdownsAtDeath.push_back(fixture.physics.shutdowns); };
    world.reset();
    // The owned entity is in the registry and is also queued by its owner, yet its id appears
    // once, so it is not deleted twice.
    EXPECT_EQ(deaths, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(shutdownsAtDeath, std::vector<int>{0}) << "bodies go while the physics world is up";
}

TEST_F(WorldTest, FogVolumesAreExactlyTypedAndLeaveOnDetach)
{
    CTestEntity* fog = NewEntity(true, TYPE_FOG_VOLUME);
    // This entity has the fog bit together with the mesh bit. It stays out of the fog list because
    // the type word is compared as a whole, not tested for one bit.
    NewEntity(true, TYPE_FOG_VOLUME | TYPE_MESH);
    ASSERT_EQ(world->GetFogVolumes().Count(), 1u);
    EXPECT_EQ(world->GetFogVolumes()[0], fog);
    fog->DetachFromWorld(*world);
    EXPECT_TRUE(world->GetFogVolumes().Empty());
}

TEST_F(WorldTest, AgentsSortByIdWithEqualIdsInArrivalOrder)
{
    CFakeAgent a(5), b(3), c(5), d(-2), e(3);
    for (CFakeAgent* agent : {&a, &b, &c, &d, &e})
        world->AddAgent(agent);
    // Ids 5, 3, 5, -2, 3 sort to -2, 3, 3, 5, 5. Among equals b stays before e and a before c, as
    // they were added.
    const std::vector<IWorldAgent*> expected = {&d, &b, &e, &a, &c};
    ASSERT_EQ(world->GetAgentCount(), 5u);
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(world->GetAgentAt(i), expected[i]) << i;
    EXPECT_EQ(world->GetAgent(-2), &d);
    // A lookup by a shared id finds the agent that was added first. Once a is removed, the same id
    // finds c.
    EXPECT_EQ(world->GetAgent(5), &a);
    EXPECT_EQ(world->GetAgent(4), nullptr);
    world->RemoveAgent(&a);
    EXPECT_EQ(world->GetAgent(5), &c);
    EXPECT_EQ(world->GetAgentCount(), 4u);
}

TEST_F(WorldTest, MovingAgentsKeepTheirOrder)
{
    // The second argument is the agent's moving flag. AddAgent reads it, so three of the four
    // start on the moving list.
    CFakeAgent a(1, true), b(2, true), c(3, true), d(4, false);
    for (CFakeAgent* agent : {&a, &b, &c, &d})
        world->AddAgent(agent);
    ASSERT_EQ(world->GetMovingAgents().Count(), 3u);
    // Stopping a middle agent shifts the rest; the last one just goes.
    world->SetAgentMoving(&a, false);
    EXPECT_EQ(world->GetMovingAgents()[0], &b);
    EXPECT_EQ(world->GetMovingAgents()[1], &c);
    world->SetAgentMoving(&c, false);
    ASSERT_EQ(world->GetMovingAgents().Count(), 1u);
    // Removing a moving agent takes it off the moving list too.
    world->SetAgentMoving(&d, true);
    // The fake's own flag is set by hand so that it agrees with the list before the removal below.
    d.moving = true;
    world->RemoveAgent(&b);
    ASSERT_EQ(world->GetMovingAgents().Count(), 1u);
    EXPECT_EQ(world->GetMovingAgents()[0], &d);
}

TEST(WorldPublishing, TwoWorldsLiveSideBySide)
{
    CWorldFixture fixture;
    auto first = fixture.MakeWorld();
    auto second = fixture.MakeWorld();
    first->CreateCamera();
    second->CreateCamera();
    new CTestEntity(*first);
    // The taken slot 0, the camera and the new entity make 3. The second world has no extra entity
    // and stays at 2, so the registries are not shared.
    EXPECT_EQ(first->GetRegistrySize(), 3u);
    EXPECT_EQ(second->GetRegistrySize(), 2u);
    first.reset();
    second.reset();
    // Both worlds use the fixture's one physics object, and each shuts it down once.
    EXPECT_EQ(fixture.physics.shutdowns, 2);
}

// A fixed-step run is repeatable: its world seeds the shared generator with
// one seed; a user's world seeds it from the calendar.
TEST(WorldRandomSeed, AFixedStepWorldStartsTheGeneratorFromOneSeed)
{
    const auto firstDrawAfterMaking = [](float fixedStep) {
        CWorldFixture fixture;
        // The fixed step has to be set before the world is made, because making the world is what
        // seeds the generator.
        fixture.system.GetClock().SetFixedStep(fixedStep);
        // Seeding with 7 first puts the generator in a known state, so the first draw can match
        // the expected one only if making the world seeds it again. The world must also draw
        // nothing after seeding, or the draws would be out of step.
        GetGlobalRandom().Seed(7);
        const std::unique_ptr<CWorld> world = fixture.MakeWorld();
        return GetGlobalRandom().RandomU32();
    };
    CMersenneTwister expected;
    expected.Seed(CWorld::kRepeatableSeed);
    EXPECT_EQ(firstDrawAfterMaking(0.02f), expected.RandomU32());
    const std::time_t before = std::time(nullptr);
    const uint32_t user = firstDrawAfterMaking(0.0f);
    bool fromTheCalendar = false;
    // The clock may move to a new second while the world is being made. If before is 100 and the
    // seeding happens at 101, the loop tries both and the second one matches.
    for (std::time_t second = before; second <= std::time(nullptr); ++second)
    {
        CMersenneTwister calendar;
        // The time is cut to its low 32 bits before it is used as a seed, and a match needs the
        // world to do the same.
        calendar.Seed(int32_t(uint32_t(second)));
        fromTheCalendar = fromTheCalendar || calendar.RandomU32() == user;
    }
    EXPECT_TRUE(fromTheCalendar);
}
