// The static mesh's body sync, automatic deletion and dissolve.
#include "EntityRig.h"

#include "console/definitions/GameVars.h"
#include "console/definitions/RendererVars.h"
#include "core/SortedById.h"
#include "entities/SceneEntityKinds.h"
#include "world/WorldAgent.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Counts the expiry reports instead of keeping a flag, so a test can tell one report at the end of
// the countdown from one in each later frame.
class CExpiringController : public IPhysicsSystemController
{
public:
    int expired = 0;
    void SetEntityExpired() override { ++expired; }
};

// Answers with an id-sorted table that the test fills itself. A mesh is tied to a controller
// through its agent id: a controller inserted under 7 is the one a mesh given SetAgent(7) reports
// to. The table holds plain pointers and owns nothing.
class CControllerAgents : public CFakeAgentsManager
{
public:
    TIdSortedArray<IPhysicsSystemController*> controllers;
    TIdSortedArray<IPhysicsSystemController*>* GetPhysicsSystemControllers() override { return &controllers; }
};

// Reads parameter slot 1 of chunk 0, where the mesh writes its dissolve state. In the tests below
// x falls from 1 to 0 as the mesh fades, while y rises to 1.
Vec4 Dissolve(const CEntityStaticMesh& mesh) { return mesh.GetChunkParams(0).params[1].value; }

// Frames of 50 ms of game time, each with the mesh's post-physics step.
void Step(CEntityRig& rig, CEntityStaticMesh& mesh, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        // The clock must advance before the mesh's step, because the countdown is measured in game
        // time. Nothing else of the frame is run here.
        rig.fixture.AdvanceClock(0.05, false);
        mesh.PostPhysicsTick();
    }
}
} // namespace

TEST(StaticMeshAutoDelete, CountsDownDissolvesAlongTheFadeAndTellsTheController)
{
    // Declared before the rig, so that the world, which is handed a pointer to this manager, is
    // destroyed first.
    CControllerAgents agents;
    CExpiringController controller;
    agents.controllers.Insert(7, &controller);
    CEntityRig rig(&agents);
    CEntityStaticMesh* mesh = rig.Mesh("*");
    mesh->SetAgent(7);
    // One second of waiting, then four of fading: the remaining time covers both and starts at 5.
    mesh->StartDissolving(1.0f, 4.0f);
    EXPECT_EQ(mesh->GetRemainingTime(), 5.0f);
    EXPECT_TRUE(mesh->WantsPostPhysicsTick());
    mesh->StartDissolving(9.0f, 9.0f);
    EXPECT_EQ(mesh->GetRemainingTime(), 5.0f) << "a second start is ignored";

    // 19 frames make 0.95 s, just inside the wait, and the next two make 1.05 s, just past it.
    // Keeping a frame away from exactly 1 s stops rounding of the summed steps from deciding the
    // result.
    Step(rig, *mesh, 19);
    EXPECT_EQ(mesh->GetShaderVariant(), 0) << "waiting";
    EXPECT_EQ(Dissolve(*mesh).x, 1.0f);
    Step(rig, *mesh, 2);
    EXPECT_EQ(mesh->GetShaderVariant(), 1) << "the fade began";
    // Sets a competing value in the middle of the fade. The next automatic step has to overwrite
    // it, or x would not be 0.5 below.
    mesh->ManualDissolve(0.9f);
    // Now 60 frames, or 3 s, have passed: 1 s of waiting and 2 of the 4 s of fading, so t = 0.5
    // and 2 s remain.
    Step(rig, *mesh, 39);
    EXPECT_NEAR(mesh->GetRemainingTime(), 2.0f, 1e-3f);
    EXPECT_NEAR(Dissolve(*mesh).x, 0.5f, 1e-3f) << "t = 0.5; the manual dissolve did not win";
    // The y ramp is stretched a little so that it starts just under 0 and ends at 1. At t = 0.5 it
    // gives 0.5019608 - 0.0039216 = 0.4980392.
    EXPECT_NEAR(Dissolve(*mesh).y, 0.5f * 1.0039216f - 0.0039216f, 1e-3f);
    EXPECT_EQ(controller.expired, 0);
    // 101 frames make 5.05 s, at least one step more than the countdown needs. The remaining time
    // must stop at 0 instead of going negative.
    Step(rig, *mesh, 41);
    EXPECT_EQ(mesh->GetRemainingTime(), 0.0f);
    EXPECT_EQ(controller.expired, 1);
    EXPECT_NEAR(Dissolve(*mesh).x, 0.0f, 1e-6f);
    EXPECT_NEAR(Dissolve(*mesh).y, 1.0f, 1e-6f);
    EXPECT_EQ(mesh->GetDissolveFlags() & CEntityStaticMesh::AUTO_DELETING, CEntityStaticMesh::AUTO_DELETING)
        << "never cleared";
    // The geometry's shared draw records are untouched by the dissolve.
    EXPECT_EQ(mesh->GetGeometry()->GetDrawRecords()[0].passes[0].renderList, 9);
    mesh->DetachFromWorld(*rig.world);
    rig.world->RemoveEntity(*mesh);
}

TEST(StaticMeshAutoDelete, DefaultsDrawFromTheSeededSequence)
{
    CEntityRig rig;
    CEntityStaticMesh* mesh = rig.Mesh("*");
    rig.fixture.random.Seed(1);
    // Zero for both times asks for the defaults: the fade comes from the console variable and the
    // delay is drawn at random. The checks accept 30 s give or take 3, so they do not depend on
    // which number the seed yields first.
    mesh->StartDissolving(0.0f, 0.0f);
    EXPECT_EQ(mesh->GetFadeTime(), r_dissolve_time.GetFloat());
    const float delay = mesh->GetRemainingTime() - mesh->GetFadeTime();
    EXPECT_GE(delay, 27.0f);
    EXPECT_LE(delay, 33.0f);

    CEntityStaticMesh* now = rig.Mesh("*");
    // Seeding again puts the world's generator at the same point as the copy below, so the first
    // number the mesh draws is the one the test computes.
    rig.fixture.random.Seed(1);
    CCrtRandom copy;
    copy.Seed(1);
    // r runs from 0 to 1, so the expected delay lies between 2 s (draw 0) and 5 s (draw 32767),
    // with the fade time added on top.
    const float r = float(copy.Next()) / 32767.0f;
    now->ScheduleAutoDelete(true);
    EXPECT_NEAR(now->GetRemainingTime(), 2.0f + 3.0f * r + r_dissolve_time.GetFloat(), 1e-4f);

    CEntityStaticMesh* later = rig.Mesh("*");
    // With false no countdown starts: the remaining time stays at -1 and the mesh only joins the
    // candidates. The count of 1 also shows that the two meshes already counting down are not in
    // this list.
    later->ScheduleAutoDelete(false);
    EXPECT_EQ(later->GetRemainingTime(), -1.0f);
    EXPECT_EQ(rig.world->GetAutoDeleteCandidates(false).Count(), 1u);
    later->DetachFromWorld(*rig.world);
    EXPECT_EQ(rig.world->GetAutoDeleteCandidates(false).Count(), 0u) << "detaching leaves the candidates";
    // The third mesh was detached above to check the candidates, so only the other two are
    // detached here, while all three are removed.
    for (CEntityStaticMesh* m : {mesh, now})
        m->DetachFromWorld(*rig.world);
    for (CEntityStaticMesh* m : {mesh, now, later})
        rig.world->RemoveEntity(*m);
}

TEST(StaticMeshAutoDelete, ManualDissolveOnAndOff)
{
    CEntityRig rig;
    CEntityStaticMesh* mesh = rig.Mesh("*");
    mesh->ManualDissolve(0.5f);
    EXPECT_EQ(mesh->GetShaderVariant(), 1);
    // The same ramp as in the automatic fade, with the amount in place of t: 0.5 * 1.0039216 -
    // 0.0039216.
    EXPECT_NEAR(Dissolve(*mesh).y, 0.4980392f, 1e-6f);
    EXPECT_EQ(Dissolve(*mesh).x, 0.5f);
    // Zero means off, not a very small dissolve. The ramp would give y = -0.0039216 here, but the
    // mesh goes back to variant 0 and to a y of exactly 0.
    mesh->ManualDissolve(0.0f);
    EXPECT_EQ(mesh->GetShaderVariant(), 0);
    EXPECT_EQ(Dissolve(*mesh), Vec4(1, 0, 1, 1));
    mesh->DetachFromWorld(*rig.world);
    rig.world->RemoveEntity(*mesh);
}

namespace
{
// A body whose state the test sets through plain fields. It starts out fixed, at rest and inside
// the physics world. Direct placements are counted in placed; the driven moves checked below are
// counted apart, in the base's moves.
class CPlacedBody : public CFakeBody
{
public:
    bool dynamic = false;
    bool keyframed = false;
    bool inWorld = true;
    bool atRest = true;
    int placed = 0;
    Vec3 at;
    bool IsDynamic() const override { return dynamic; }
    bool IsFixedBody() const override { return !dynamic; }
    // Pinned is wider than fixed: a dynamic body that is keyframed is pinned but not fixed, which
    // is the case the animation test needs.
    bool IsPinnedBody() const override { return !dynamic || keyframed; }
    bool IsInPhysicsWorld() const override { return inWorld; }
    bool IsAtRest() const override { return atRest; }
    // The answer is constant, whatever SetWorldTransform was given, so a node found at (5, 6, 7)
    // can only have taken its position from the body.
    void GetWorldTransform(Vec3& position, Quaternion& rotation) const override { position = Vec3(5, 6, 7); }
    void SetWorldTransform(const Vec3& position, const Quaternion&) override
    {
        ++placed;
        at = position;
    }
};

// Compares addresses, so it tells whether this very entity waits in the queue. The queue keeps its
// entries until ClearListUpdateQueues, which the tests call between checks.
bool QueuedForSync(const CWorld& world, const CEntity& entity)
{
    const CWorld::TEntityList& queue = world.GetPhysicsSyncQueue();
    return std::find(queue.begin(), queue.end(), &entity) != queue.end();
}
} // namespace

TEST(StaticMeshPhysics, TheBodyFollowsTheNodeAndMovesIt)
{
    CEntityRig rig;
    CEntityStaticMesh* parent = rig.Mesh("*");
    CEntityStaticMesh* child = rig.Mesh("*");
    // The test keeps these pointers to read the counters after handing the bodies to the meshes,
    // and does not delete them itself.
    auto* parentBody = new CPlacedBody;
    auto* childBody = new CPlacedBody;
    parent->SetPhysicsBody(parentBody);
    child->SetPhysicsBody(childBody);
    child->SetParent(parent);
    child->SetLocalPosition(Vec3(0, 0, 1));
    // Setting up the bodies, the parent link and the local position may already have placed them,
    // so counting starts afresh here.
    parentBody->placed = childBody->placed = 0;

    // The child sits at (0, 0, 1) in its parent's space, so moving the parent to (1, 2, 3) must
    // put the child's body at (1, 2, 4) without any call on the child.
    parent->SetLocalPosition(Vec3(1, 2, 3));
    EXPECT_EQ(parentBody->placed, 1);
    EXPECT_EQ(parentBody->at, Vec3(1, 2, 3));
    EXPECT_EQ(childBody->placed, 1) << "children follow";
    EXPECT_EQ(childBody->at, Vec3(1, 2, 4));
    parent->SetLocalPosition(Vec3(1, 2, 3));
    // A quaternion and its negation describe the same rotation, so a plain comparison of
    // components would see a change here and place the body needlessly.
    parent->SetLocalRotation(Quaternion(-1, 0, 0, 0));
    EXPECT_EQ(parentBody->placed, 1) << "unchanged values (and the negated rotation) leave the body alone";

    parent->OnTransformChanged();
    EXPECT_EQ(parent->GetPreTickFlags(), 0u) << "no parent: no late sync";
    child->OnTransformChanged();
    EXPECT_EQ(child->GetPreTickFlags(), uint32_t(TICK_LATE));
    // The late tick is called by hand in place of the world's frame. It uses up the flag that
    // OnTransformChanged raised, so each further late sync below needs its own OnTransformChanged.
    child->PreTickLate();
    EXPECT_EQ(childBody->placed, 2) << "a fixed body on a parented mesh is teleported";
    EXPECT_EQ(child->GetPreTickFlags(), 0u);
    EXPECT_TRUE(QueuedForSync(*rig.world, *child)) << "and synced after the step";
    rig.world->ClearListUpdateQueues();

    // A dynamic body is driven toward the node only when the physics world
    // steps this frame (the entity's own frame time does not count); it
    // is synced when the move leaves it still.
    childBody->dynamic = true;
    childBody->atRest = false;
    // Gives the entity a frame time of 0.1 s while the simulated time is still 0, to show which of
    // the two the drive depends on.
    rig.fixture.AdvanceClock(0.1, false);
    child->OnTransformChanged();
    child->PreTickLate();
    EXPECT_EQ(childBody->moves, 0) << "no step time";
    rig.fixture.physics.simulatedTime = 1.0f / 60.0f;
    child->OnTransformChanged();
    child->PreTickLate();
    EXPECT_EQ(childBody->moves, 1);
    EXPECT_FALSE(QueuedForSync(*rig.world, *child)) << "moving: the step syncs it";
    // A body at rest would not be reported by the step as moved, so the mesh has to queue itself
    // to be synced.
    childBody->atRest = true;
    child->OnTransformChanged();
    child->PreTickLate();
    EXPECT_TRUE(QueuedForSync(*rig.world, *child));
    rig.world->ClearListUpdateQueues();
    // Not in a physics world yet: placed, not driven.
    childBody->inWorld = false;
    child->OnTransformChanged();
    child->PreTickLate();
    // The two moves are those of the moving and the resting case above. The late tick just run
    // adds a placement instead: one from the parent's move, one from the fixed teleport and this
    // third one.
    EXPECT_EQ(childBody->moves, 2);
    EXPECT_EQ(childBody->placed, 3);
    rig.fixture.physics.simulatedTime = 0.0f;

    // A free dynamic body moves its node after the step.
    parentBody->dynamic = true;
    parent->PostPhysicsTick();
    EXPECT_EQ(parent->GetMass(), 0.0f);
    for (CEntityStaticMesh* m : {child, parent})
    {
        m->DetachFromWorld(*rig.world);
        rig.world->RemoveEntity(*m);
    }
}

namespace
{
// A body with a centre of mass of its own that notes what its contact
// reports are told; the notes outlive it.
class CReportingBody : public CPlacedBody
{
public:
    // Holds a reference, so the vector must still exist when the body is told to end its reports.
    explicit CReportingBody(std::vector<std::string>& notes) : notes(notes) {}
    std::vector<std::string>& notes;
    bool GetWorldCenterOfMass(Vec3& centre) const override
    {
        // The world and local centres are deliberately unrelated. A mesh at (9, 9, 9) that worked
        // out the world centre from the local one would get (9, 9, 9.5), not (1, 1, 2).
        centre = Vec3(1, 1, 2);
        return true;
    }
    bool GetBodyLocalCenterOfMass(Vec3& centre) const override
    {
        centre = Vec3(0, 0, 0.5f);
        return true;
    }
    void FollowOwnerId(int32_t oldId, int32_t newId) override
    {
        notes.push_back("follow " + std::to_string(oldId) + " " + std::to_string(newId));
    }
    void EndContactReports() override { notes.push_back("end"); }
};

// Two separate answers: whether the system animates at all, and whether the skeleton carries one
// given entity. Clearing animating turns both off, and a null carried matches no entity.
class CAnimatingController : public IPhysicsSystemController
{
public:
    bool animating = true;
    const CEntity* carried = nullptr;
    bool IsAnimating() const override { return animating; }
    bool AnimatesEntity(const CEntity& entity) const override { return animating && &entity == carried; }
};
} // namespace

TEST(StaticMeshPhysics, TheBodyAnswersTheMassQueriesAndItsReportsFollowTheAgentId)
{
    CEntityRig rig;
    std::vector<std::string> notes;
    CEntityStaticMesh* mesh = rig.Mesh("*");
    mesh->SetLocalPosition(Vec3(9, 9, 9));
    // The position is read from the node's world transform, which has to be brought up to date
    // after the local change.
    rig.world->GetTransformManager().UpdateIfDirty(mesh->GetTransformNode());
    EXPECT_EQ(mesh->GetCenterOfMass(), Vec3(9, 9, 9)) << "no body: the position";
    EXPECT_EQ(mesh->GetLocalCenterOfMass(), Vec3(0, 0, 0));
    mesh->SetPhysicsBody(new CReportingBody(notes));
    EXPECT_EQ(mesh->GetCenterOfMass(), Vec3(1, 1, 2)) << "the body's centre, not the transform origin";
    EXPECT_EQ(mesh->GetLocalCenterOfMass(), Vec3(0, 0, 0.5f));

    mesh->SetAgent(7);
    mesh->SetAgent(8);
    // A mesh without an agent has id -1. The body was set before the first SetAgent, so it hears
    // of both changes, in order.
    EXPECT_EQ(notes, (std::vector<std::string>{"follow -1 7", "follow 7 8"}));
    mesh->DetachFromWorld(*rig.world);
    rig.world->RemoveEntity(*mesh);
    // Removing the mesh only queues it. The deletion is forced here because notes is declared
    // after the rig and would be gone by the time the rig's destructor ran.
    rig.world->DeletePendingObjects();
    EXPECT_EQ(notes.back(), "end") << "the reports end before the body goes";
}

TEST(StaticMeshPhysics, AnAnimatedBodyIsLeftToItsSkeleton)
{
    CControllerAgents agents;
    CAnimatingController controller;
    agents.controllers.Insert(7, &controller);
    CEntityRig rig(&agents);
    CEntityStaticMesh* parent = rig.Mesh("*");
    CEntityStaticMesh* child = rig.Mesh("*");
    auto* parentBody = new CPlacedBody;
    auto* childBody = new CPlacedBody;
    parentBody->dynamic = childBody->dynamic = true;
    parent->SetPhysicsBody(parentBody);
    child->SetPhysicsBody(childBody);
    child->SetParent(parent);
    // Both meshes share agent 7 and so the same controller, which lets the test treat them
    // differently through carried alone.
    for (CEntityStaticMesh* m : {parent, child})
        m->SetAgent(7);

    // A carried body on a parented mesh is not driven to its node.
    controller.carried = child;
    child->OnTransformChanged();
    EXPECT_EQ(child->GetPreTickFlags(), 0u);
    controller.carried = nullptr;
    child->OnTransformChanged();
    EXPECT_EQ(child->GetPreTickFlags(), uint32_t(TICK_LATE)) << "a part the skeleton does not carry";

    // A keyframed body of an animating system keeps its node; once the
    // animation ends, or for a body that moves on its own, the node follows.
    parentBody->keyframed = true;
    // The body is dynamic but keyframed and its system is animating, so the node must not take
    // over the body's (5, 6, 7).
    parent->PostPhysicsTick();
    EXPECT_NE(parent->GetPosition(), Vec3(5, 6, 7));
    // The body stays keyframed; only the animation ends, and that alone lets the node follow.
    controller.animating = false;
    parent->PostPhysicsTick();
    EXPECT_EQ(parent->GetPosition(), Vec3(5, 6, 7));
    for (CEntityStaticMesh* m : {child, parent})
    {
        m->DetachFromWorld(*rig.world);
        rig.world->RemoveEntity(*m);
    }
}

TEST(SortedById, FindsTheEntryOrTheEnd)
{
    struct SEntry
    {
        int32_t id;
        const char* name;
    };
    TDynArray<SEntry> entries;
    // Pushed in ascending order of id, as the search requires, with a negative id first to show
    // that ids are compared as signed numbers.
    for (const SEntry& e : {SEntry{-3, "a"}, SEntry{0, "b"}, SEntry{4, "c"}, SEntry{9, "d"}})
        entries.PushBack(e);
    EXPECT_STREQ(FindSortedByInt(entries, 4)->name, "c");
    EXPECT_STREQ(FindSortedByInt(entries, -3)->name, "a");
    // 5 falls between 4 and 9. A search that stops at the first id not below 5 lands on 9 and must
    // still answer with the end.
    EXPECT_EQ(FindSortedByInt(entries, 5), entries.end());
    TDynArray<SEntry> none;
    EXPECT_EQ(FindSortedByInt(none, 1), none.end());
}

namespace
{
// A body that notes the impulses and decal queries it is asked.
class CQueriedBody : public CFakeBody
{
public:
    std::vector<std::pair<Vec3, Vec3>> impulses;
    // Starts at a value that no query here passes, so a call that never arrived cannot look like
    // one for chunk 2.
    int32_t decalChunk = -2;
    Vec3 decalCentre;
    Vec3 decalSizes;
    void ApplyImpulseAt(const Vec3& impulse, const Vec3& point) override { impulses.emplace_back(impulse, point); }
    bool CollectDecalTriangles(int32_t chunk, const Vec3& centre, const Vec3[3], const Vec3& sizes,
                               TDynArray<Vec3>& out) const override
    {
        // The query is const in the interface, so the notes are written through a cast. This is
        // well defined because the body itself is not a const object.
        auto* self = const_cast<CQueriedBody*>(this);
        self->decalChunk = chunk;
        self->decalCentre = centre;
        self->decalSizes = sizes;
        out.PushBack(Vec3(1, 2, 3));
        return true;
    }
};
} // namespace

TEST(StaticMeshPhysics, ImpulsesAndDecalQueriesGoToTheBody)
{
    CEntityRig rig;
    CSceneEntityKinds kinds;
    const Vec3 axes[3] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
    TDynArray<Vec3> corners;

    CEntityStaticMesh* bare = rig.Mesh("*");
    // There is nothing to check afterwards: the call only has to return when the mesh has no body
    // to pass the impulse to.
    bare->ApplyImpulse(Vec3(1, 0, 0), Vec3());
    EXPECT_FALSE(kinds.CollectDecalTriangles(*bare, 0, Vec3(), axes, Vec3(1, 1, 1), corners))
        << "no body: no triangles";

    CEntityStaticMesh* mesh = rig.Mesh("*");
    auto* body = new CQueriedBody;
    mesh->SetPhysicsBody(body);
    mesh->ApplyImpulse(Vec3(0, 0, 5), Vec3(1, 1, 1));
    ASSERT_EQ(body->impulses.size(), 1u);
    EXPECT_EQ(body->impulses[0].first, Vec3(0, 0, 5));
    EXPECT_EQ(body->impulses[0].second, Vec3(1, 1, 1));
    EXPECT_TRUE(kinds.CollectDecalTriangles(*mesh, 2, Vec3(4, 5, 6), axes, Vec3(1, 1, 0.5f), corners));
    EXPECT_EQ(body->decalChunk, 2);
    EXPECT_EQ(body->decalCentre, Vec3(4, 5, 6));
    EXPECT_EQ(body->decalSizes, Vec3(1, 1, 0.5f));
    // Both queries were given the same array, so a count of 1 also shows that the mesh without a
    // body added nothing.
    EXPECT_EQ(corners.Count(), 1u);

    CEntityProxy* proxy = static_cast<CEntityProxy*>(kinds.NewProxy(*rig.world, nullptr));
    EXPECT_FALSE(kinds.CollectDecalTriangles(*proxy, 2, Vec3(), axes, Vec3(1, 1, 1), corners))
        << "only static meshes have decal triangles";
    for (CEntityStaticMesh* m : {bare, mesh})
    {
        m->DetachFromWorld(*rig.world);
        rig.world->RemoveEntity(*m);
    }
    // The proxy was never attached by this test, so it is removed without being detached.
    rig.world->RemoveEntity(*proxy);
}
