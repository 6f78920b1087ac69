// The per-frame transform update and notification in job batches.
#include "WorldTestFixture.h"

#include <random>

namespace
{
// Checks how transform work is cut into jobs and who hears about the result. The tests follow one
// cycle: local poses are set, Update() recomputes the dirty nodes and fills the changed list, and
// a notify call empties that list while raising the entities' counters. Nodes touched between
// those two calls, or during the prepare batch, are the special cases. The last test runs the same
// cycle on worker threads and compares the matrices with a second manager that recomputes node by
// node.
struct SBatchCase
{
    uint32_t entries;
    uint32_t jobs;
};
} // namespace

// The expected count is the number of dirty roots divided by ten and rounded up, but at least one:
// 11 roots give 2 jobs, 25 give 3, and an empty update still counts as 1.
TEST_F(WorldTest, UpdateJobsTakeTenRootsEach)
{
    const SBatchCase cases[] = {{0, 1}, {10, 1}, {11, 2}, {25, 3}};
    std::vector<uint32_t> nodes;
    for (const SBatchCase& c : cases)
    {
        while (nodes.size() < c.entries)
            nodes.push_back(Transforms().CreateNode(nullptr));
        // Nodes carry over from case to case, and the older ones get the position they already
        // have. The 11-entry case reaches 2 jobs only if setting an unchanged position still marks
        // a node dirty; otherwise one new root would give 1 job.
        for (uint32_t i = 0; i < c.entries; ++i)
            Transforms().SetLocalPosition(nodes[i], Vec3(float(i), 0, 0));
        const int16_t stamp = Transforms().GetUpdateStamp();
        Transforms().Update();
        EXPECT_EQ(Transforms().GetLastJobCount(TJK_UPDATE), c.jobs) << c.entries;
        EXPECT_EQ(Transforms().GetUpdateStamp(), int16_t(stamp + 1));
        for (uint32_t i = 0; i < c.entries; ++i)
        {
            ASSERT_FALSE(Transforms().IsDirty(nodes[i]));
            ASSERT_EQ(Transforms().GetWorldPosition(nodes[i]), Vec3(float(i), 0, 0));
        }
    }
}

TEST_F(WorldTest, NotificationJobsTakeFiftyEntriesEach)
{
    const SBatchCase cases[] = {{0, 1}, {50, 1}, {51, 2}};
    for (const SBatchCase& c : cases)
    {
        std::vector<CTestEntity*> entities;
        for (uint32_t i = 0; i < c.entries; ++i)
        {
            entities.push_back(NewEntity());
            entities.back()->SetLocalPosition(Vec3(float(i), 0, 0));
        }
        Transforms().Update();
        EXPECT_EQ(Transforms().GetChangedList().Count(), c.entries);
        // The scene's counter runs on across the cases, so it is compared as a difference: one
        // flush per notification, whether the list is empty or split over two jobs.
        const int flushes = fixture.scene->flushes;
        Transforms().NotifyChanged();
        EXPECT_EQ(Transforms().GetLastJobCount(TJK_TICK_PREPARE), c.jobs) << c.entries;
        EXPECT_EQ(Transforms().GetLastJobCount(TJK_TICK), c.jobs) << c.entries;
        EXPECT_EQ(fixture.scene->flushes, flushes + 1);
        EXPECT_TRUE(Transforms().GetChangedList().Empty());
        for (CTestEntity* e : entities)
        {
            EXPECT_EQ(e->changed.load(), 1);
            EXPECT_EQ(e->prepared.load(), 1);
            EXPECT_EQ(e->ticked.load(), 1);
            e->DetachFromWorld(*world);
            world->RemoveEntity(*e);
        }
        world->DeletePendingObjects();
    }
}

TEST_F(WorldTest, SubtreesBelowADirtyRootAreRecomputedWhole)
{
    CTestEntity* root = NewEntity();
    CTestEntity* middle = NewEntity();
    CTestEntity* leaf = NewEntity();
    middle->SetParent(root);
    leaf->SetParent(middle);
    middle->SetLocalPosition(Vec3(0, 2, 0));
    leaf->SetLocalPosition(Vec3(0, 0, 3));
    Transforms().Update();
    // Only the parentless node was a root: one job.
    EXPECT_EQ(Transforms().GetLastJobCount(TJK_UPDATE), 1u);
    Transforms().NotifyChanged();
    // A clean node below a dirty root follows it.
    Transforms().ForceUpdateWithDescendants(root->GetTransformNode());
    // The forced update left all three nodes clean, so this move is what makes the root dirty
    // again.
    Transforms().SetLocalPosition(root->GetTransformNode(), Vec3(1, 0, 0));
    Transforms().UnlinkChild(leaf->GetTransformNode(), middle->GetTransformNode());
    Transforms().LinkChild(leaf->GetTransformNode(), middle->GetTransformNode());
    Transforms().Update();
    // Each level adds one axis, (1, 0, 0) + (0, 2, 0) + (0, 0, 3), so a leaf left with its old
    // matrix would show as (0, 2, 3).
    EXPECT_EQ(leaf->GetWorldPosition(), Vec3(1, 2, 3));
}

TEST_F(WorldTest, APausedNotificationTellsOnlyRenderLayerTwo)
{
    CTestEntity* normal = NewEntity();
    // Created unattached so that the render layer is already set when the entity joins the world.
    CTestEntity* layered = NewEntity(false);
    layered->SetRenderLayer(2);
    layered->AttachToWorld(*world);
    normal->SetLocalPosition(Vec3(1, 0, 0));
    layered->SetLocalPosition(Vec3(2, 0, 0));
    Transforms().Update();
    Transforms().NotifyChangedPaused();
    EXPECT_EQ(normal->changed.load() + normal->prepared.load() + normal->ticked.load(), 0);
    EXPECT_EQ(layered->changed.load(), 1);
    EXPECT_EQ(layered->prepared.load(), 1);
    EXPECT_EQ(layered->ticked.load(), 1);
    // The dropped entry is gone for good.
    EXPECT_TRUE(Transforms().GetChangedList().Empty());
    Transforms().NotifyChanged();
    EXPECT_EQ(normal->changed.load(), 0);
}

TEST_F(WorldTest, OnDemandBeforeTheUpdateIsNotifiedOnce)
{
    CTestEntity* entity = NewEntity();
    // Touches the node before Update() does. Both passes together must leave one list entry, or
    // the entity would be told twice.
    Transforms().ComputeWorldMatrix(entity->GetTransformNode());
    entity->SetLocalPosition(Vec3(1, 0, 0));
    Transforms().Update();
    EXPECT_EQ(Transforms().GetChangedList().Count(), 1u);
    Transforms().NotifyChanged();
    EXPECT_EQ(entity->changed.load(), 1);
}

TEST_F(WorldTest, EntriesAddedDuringThePrepareBatchGetOnlyTheTick)
{
    CTestEntity* skeleton = NewEntity();
    CTestEntity* attached = NewEntity();
    skeleton->SetLocalPosition(Vec3(0, 0, 1));
    attached->SetLocalPosition(Vec3(0, 0, 2));
    Transforms().Update();
    Transforms().NotifyChanged();
    // Only the skeleton moves before this second update, so the attached entity is not on the
    // changed list when the notification starts.
    skeleton->SetLocalPosition(Vec3(1, 0, 0));
    Transforms().Update();
    attached->changed = attached->prepared = attached->ticked = 0;
    // Moved after the scan: only the skeleton's prepare step recomputes it.
    attached->SetLocalPosition(Vec3(0, 5, 0));
    skeleton->onPrepare = [&](uint32_t) { Transforms().ComputeWorldMatrix(attached->GetTransformNode()); };
    // The skeleton's prepare step puts the attached node on the list while the batch is running.
    // The changed and prepare calls miss it, but the tick that follows picks it up.
    Transforms().NotifyChanged();
    EXPECT_EQ(attached->GetWorldPosition(), Vec3(0, 5, 0));
    EXPECT_EQ(attached->changed.load(), 0);
    EXPECT_EQ(attached->prepared.load(), 0);
    EXPECT_EQ(attached->ticked.load(), 1);
}

// Random forests on real workers, with prepare steps that recompute owned
// nodes below ownerless ones, against a serial recompute of the same poses.
TEST(TransformStress, JobsMatchASerialRecompute)
{
    CWorldFixture fixture;
    fixture.jobs.StartWorkers(4);
    auto world = fixture.MakeWorld();
    CTransformManager& jobs = world->GetTransformManager();
    CFakeVisibilityScene serialScene;
    // Shares the job system but has its own scene. Update() is never called on it; its matrices
    // come from UpdateIfDirty, one node at a time.
    CTransformManager serial(fixture.jobs, serialScene);
    std::mt19937 random(99);
    // Steps of 0.001 from -1 to 1: a remainder of 500 gives 0.5 - 1 = -0.5.
    auto unit = [&] { return float(random() % 2001) / 1000.0f - 1.0f; };

    std::vector<CTestEntity*> entities;
    std::vector<uint32_t> serialNodes;
    for (int i = 0; i < 1500; ++i)
    {
        auto* entity = new CTestEntity(*world);
        entity->AttachToWorld(*world);
        serialNodes.push_back(serial.CreateNode(nullptr));
        if (i > 0 && random() % 4 != 0)
        {
            // The new entity is appended only after this draw, so a parent always has a lower
            // index and no cycle can form. The first entity must stay a root: with an empty list
            // the modulo would divide by zero.
            const size_t parent = random() % entities.size();
            entity->SetParent(entities[parent]);
            serial.SetParent(serialNodes.back(), serialNodes[parent]);
        }
        entities.push_back(entity);
    }
    // Each of the first 100 owns an ownerless attachment with an owned child.
    std::vector<std::pair<uint32_t, CTestEntity*>> attachments;
    for (int i = 0; i < 100; ++i)
    {
        const uint32_t anchor = jobs.CreateNode(nullptr);
        jobs.SetParent(anchor, entities[size_t(i)]->GetTransformNode());
        auto* rider = new CTestEntity(*world);
        rider->AttachToWorld(*world);
        jobs.SetParent(rider->GetTransformNode(), anchor);
        attachments.push_back({anchor, rider});
        // The rider is captured by value because the loop variable ends with each round, while the
        // handler runs in later frames.
        entities[size_t(i)]->onPrepare = [&jobs, rider](uint32_t) {
            jobs.ComputeWorldMatrix(rider->GetTransformNode());
        };
    }

    for (int frame = 0; frame < 40; ++frame)
    {
        for (int moves = 0; moves < 400; ++moves)
        {
            const size_t i = random() % entities.size();
            // C++ leaves the order of the three draws open, so poses may differ between compilers.
            // Both managers receive the same stored values, so the comparison holds either way.
            const Vec3 position(unit() * 10, unit() * 10, unit() * 10);
            const Quaternion rotation = [&] {
                Quaternion q(unit(), unit(), unit(), unit());
                q.Normalise();
                return q;
            }();
            entities[i]->SetLocalTransform(position, rotation);
            serial.SetLocalTransform(serialNodes[i], position, rotation);
        }
        jobs.Update();
        // Moving the anchors after the update leaves them and their riders dirty, which gives the
        // prepare steps real work to do on the workers.
        for (auto& [anchor, rider] : attachments)
            jobs.SetLocalPosition(anchor, Vec3(0, 0, float(frame)));
        jobs.NotifyChanged();
        for (uint32_t node : serialNodes)
            serial.UpdateIfDirty(node);
        for (size_t i = 0; i < entities.size(); ++i)
        {
            const uint32_t node = entities[i]->GetTransformNode();
            ASSERT_FALSE(jobs.IsDirty(node));
            ASSERT_EQ(jobs.GetWorldMatrix(node), serial.GetWorldMatrix(serialNodes[i])) << frame << " " << i;
        }
        for (auto& [anchor, rider] : attachments)
        {
            // A rider whose owner did not move this frame had no prepare step and is still dirty.
            // Its own local pose stays the identity, so its matrix must equal the anchor's.
            jobs.UpdateIfDirty(rider->GetTransformNode());
            ASSERT_EQ(jobs.GetWorldMatrix(rider->GetTransformNode()), jobs.GetWorldMatrix(anchor));
        }
    }
    world.reset();
    fixture.jobs.StopThreads();
}
