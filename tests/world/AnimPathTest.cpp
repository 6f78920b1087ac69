// Path movers: curves from vertices, the frame step forward, backward and
// looping, seek against advance, velocity paths with and without physics
// time, the handle registry and callbacks that delete paths mid-update.
#include "WorldTestFixture.h"

#include "support/ScriptObjectsById.h"
#include "support/ScriptRecorder.h"
#include "world/AnimPath.h"
#include "world/AnimPathManager.h"
#include "world/AnimationEvents.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace
{
// Drives path movers described by script tables through the world's path manager. Straight makes a
// path with a recording script owner and receiver id 77; a test then adds controlled objects,
// naming a script object and optionally an entity or a controller, and either activates the path
// and steps it with UpdateAnimPaths or jumps with SetProgress. Results are read back from entity
// transforms, a fake body, the script objects' positions and the calls the owner received. The
// fake controller stands for a physics system whose entities a path moves together.
class CTestController : public IPhysicsSystemController
{
public:
    std::vector<CEntity*> entities;
    uint32_t GetEntityCount() override { return uint32_t(entities.size()); }
    CEntity* GetEntity(uint32_t index) override { return index < entities.size() ? entities[index] : nullptr; }
    // The value returned is the entity's id, with 0 for no match. Only "lid" is known, and it
    // means the first entity, hence the check for an empty list.
    uint32_t GetEntityWorldIndexByName(const String& name) override
    {
        return std::string(name.GetText()) == "lid" && !entities.empty() ? entities[0]->GetId() : 0;
    }
};

class AnimPathTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        recorder.RecordObject("owner", {"FireEvent", "Deactivate"});
        // Objects 1 and 2 are known to the scripts, with templates and
        // private values; 3 is not.
        recorder.Run(kScriptObjectsById);
        // Fetched after RecordObject, which makes the recording table available under this name.
        owner = CScriptObject::GetRootTable().GetValue("owner");
    }
    CAnimPathManager& Paths() { return world->GetAnimPaths(); }
    // The value passes through a root table slot that the next call overwrites.
    CScriptObject Eval(const std::string& expression)
    {
        recorder.Run("::__value <- (" + expression + ");");
        return CScriptObject::GetRootTable().GetValue("__value");
    }
    // A straight path from (0, 0, 0) to (10, 0, 0) plus the extra settings.
    int32_t Straight(const std::string& extra = "", const std::string& duration = "2.0")
    {
        // The extra text is pasted straight after the Verts array, so callers begin it with a
        // comma. The 77 is the events receiver id, which also serves as the tag left on controlled
        // objects.
        return Paths().CreateFromTemplate(owner, 77, Eval("{ Duration = " + duration + ", Verts = [" + kVert0 + ", " +
                                                         kVert1 + "] " + extra + " }"));
    }
    // Returns what was recorded since the log was last cleared, as the function name and its first
    // argument only, and clears the log.
    std::vector<std::string> OwnerCalls()
    {
        std::vector<std::string> calls;
        for (const SRecordedCall& call : recorder.Calls())
            calls.push_back(call.function + (call.arguments.empty() ? "" : " " + call.arguments[0]));
        recorder.ClearCalls();
        return calls;
    }
    // Reads the position the scripts see, which the path writes separately from the entity's
    // transform.
    Vec3 ObjectPosition(int id)
    {
        return CScriptObject::GetRootTable().GetValue("objects").GetValue(CScriptKey(id)).GetValue("qm_Template").GetValue(
            "Position").GetVector();
    }

    const std::string kVert0 = "{ Position = { X = 0, Y = 0, Z = 0 }, Orientation = { X = 0, Y = 0, Z = 0, W = 1 } }";
    // Z = 1 with W = 0 is a half turn about the z axis.
    const std::string kVert1 = "{ Position = { X = 10, Y = 0, Z = 0 }, Orientation = { X = 0, Y = 0, Z = 1, W = 0 } }";
    CScriptRecorder recorder;
    CScriptObject owner;
};
} // namespace

TEST_F(AnimPathTest, CurvesComeFromTheVertices)
{
    const int32_t handle = Straight(", Loop = false");
    CAnimPath* path = Paths().FindAnimPath(handle);
    ASSERT_NE(path, nullptr);
    EXPECT_FLOAT_EQ(Paths().GetDuration(handle), 2.0f);
    Vec3 position;
    Quaternion rotation;
    path->Evaluate(0.0f, position, rotation);
    ExpectNear(position, Vec3(0, 0, 0));
    path->Evaluate(1.0f, position, rotation);
    ExpectNear(position, Vec3(10, 0, 0));
    // A quaternion and its negation are the same rotation, so the sign of z is left open.
    EXPECT_NEAR(std::fabs(rotation.z), 1.0f, 1e-4f);
    path->Evaluate(0.5f, position, rotation);
    ExpectNear(position, Vec3(5, 0, 0), 1e-2f);
    ExpectNear(Paths().GetLastVertPosition(handle), Vec3(10, 0, 0));
    // The point (2.5, 3, 0) is nearest to the path at x = 2.5, and 2.5 of 10 is 0.25; the sideways
    // distance of 3 does not matter.
    EXPECT_NEAR(Paths().GetDeltaFromNearestPoint3D(handle, 2.5f, 3.0f, 0.0f), 0.25f, 1e-2f);

    // A closed loop repeats vertex 0 at its end.
    Paths().CreatePath(handle, Eval("{ Loop = true, Verts = [" + kVert0 + ", " + kVert1 + "] }"));
    // CreatePath rebuilt the curves inside the same path object, so the pointer fetched earlier
    // still serves. Two vertices and the repeated first make three nodes.
    EXPECT_EQ(path->GetPositionCurve()->GetNodes().Count(), 3u);
    ExpectNear(Paths().GetLastVertPosition(handle), Vec3(0, 0, 0));

    // One vertex: empty curves, zero position and identity rotation.
    Paths().CreatePath(handle, Eval("{ Verts = [" + kVert1 + "] }"));
    path->Evaluate(0.3f, position, rotation);
    ExpectNear(position, Vec3());
    EXPECT_EQ(rotation, Quaternion::Identity());
    ExpectNear(Paths().GetLastVertPosition(handle), Vec3());

    // A path of no length: every fraction is nearest, the start answers.
    Paths().CreatePath(handle, Eval("{ Verts = [" + kVert0 + ", " + kVert0 + "] }"));
    EXPECT_EQ(Paths().GetDeltaFromNearestPoint3D(handle, 1.0f, 2.0f, 3.0f), 0.0f);

    // Vertex lists of the wrong kind are no vertices.
    Paths().CreatePath(handle, Eval("{ Verts = \"many\" }"));
    EXPECT_TRUE(path->GetPositionCurve()->IsEmpty());
}

TEST_F(AnimPathTest, UpdatesStepTowardTheTarget)
{
    struct SCase
    {
        const char* what;
        std::string settings;
        std::string duration;
        std::vector<float> progress;   // after each 0.5 s frame
        std::vector<std::string> calls;  // the owner's, in the end
    };
    // With a duration of 2 s, each 0.5 s frame moves the progress by 0.5 / 2 = 0.25. The looping
    // case wraps from 1 to 0 on its fourth frame and does not complete; with no duration the first
    // frame goes straight to the target.
    const SCase cases[] = {
        {"forward", "", "2.0", {0.25f, 0.5f, 0.75f, 1.0f}, {"owner.FireEvent OnPathCompleted", "owner.Deactivate"}},
        {"backward", ", TimeProgress = 1.0, TimeTarget = 0.0", "2.0", {0.75f, 0.5f, 0.25f, 0.0f},
         {"owner.FireEvent OnPathCompleted", "owner.Deactivate"}},
        {"looping", ", Loop = true, RestartOnLoop = true, EnablePathStartEvents = true", "2.0",
         {0.25f, 0.5f, 0.75f, 0.0f}, {"owner.FireEvent OnPathStarted"}},
        {"no duration", "", "0.0", {1.0f}, {"owner.FireEvent OnPathCompleted", "owner.Deactivate"}},
    };
    for (const SCase& c : cases)
    {
        const int32_t handle = Straight(c.settings, c.duration);
        Paths().Activate(handle);
        // Activation itself fires OnPathStarted when start events are enabled. Clearing it here
        // means the one expected in the looping case comes from the wrap.
        recorder.ClearCalls();
        for (size_t frame = 0; frame < c.progress.size(); ++frame)
        {
            Paths().UpdateAnimPaths(0.5f);
            EXPECT_NEAR(Paths().GetTime(handle), c.progress[frame], 1e-5f) << c.what << " frame " << frame;
        }
        EXPECT_EQ(OwnerCalls(), c.calls) << c.what;
        // A zero step changes nothing.
        Paths().UpdateAnimPaths(0.0f);
        EXPECT_TRUE(recorder.Calls().empty());
        // The looping path is still active at this point; left in place, it would go on firing
        // events into later cases.
        Paths().Delete(handle);
    }
}

TEST_F(AnimPathTest, ThePoseReachesTheControlledObjects)
{
    const int32_t handle = Straight();
    CTestEntity* entity = NewEntity();
    CFakeAgent agent(2);
    world->AddAgent(&agent);
    Paths().AddControlledObject(handle, 1, entity->GetId(), nullptr);
    // Without an entity id the pose goes to the agent whose id equals the object's, here agent 2.
    Paths().AddControlledObject(handle, 2, 0, nullptr);
    Paths().AddControlledObject(handle, 3, entity->GetId(), nullptr);  // unknown to the scripts
    // The third argument chooses seeking over advancing, and the fourth restricts the pose to
    // objects carrying this path's tag. With both off, the pose is applied at once to the listed
    // objects, without activation.
    Paths().SetProgress(handle, 0.5f, false, false);
    ExpectNear(Transforms().GetLocalPosition(entity->GetTransformNode()), Vec3(5, 0, 0), 1e-2f);
    ExpectNear(agent.position, Vec3(5, 0, 0), 1e-2f);
    ExpectNear(ObjectPosition(1), Vec3(5, 0, 0), 1e-2f);
    ExpectNear(ObjectPosition(2), Vec3(5, 0, 0), 1e-2f);

    // Deactivating tags the objects; a forced pose then reaches only those
    // this path tagged.
    Paths().Activate(handle);
    Paths().Deactivate(handle);
    // Deactivating empties the list, so the objects must be added again before a path can move
    // them.
    EXPECT_TRUE(Paths().FindAnimPath(handle)->GetControlledObjects().Empty());
    // This path has receiver id 77 like the first one, so it recognises the tag left on object 1
    // as its own.
    const int32_t other = Straight();
    // Replaces the tag on object 2, as if a path with receiver id 12 had controlled it last.
    recorder.Run("::objects[2].SetPrivateVal(\"_animPathControlledRecently\", 12);");
    Paths().AddControlledObject(other, 1, 0, nullptr);
    Paths().AddControlledObject(other, 2, 0, nullptr);
    Paths().SetProgress(other, 0.9f, true, true);
    // Object 1 was tagged 77 (the receiver id), object 2 with 12.
    ExpectNear(ObjectPosition(1), Vec3(9, 0, 0), 1e-2f);
    ExpectNear(ObjectPosition(2), Vec3(5, 0, 0), 1e-2f);
    // The agent is a local variable, so the world must let go of its pointer before the test
    // returns.
    world->RemoveAgent(&agent);
}

TEST_F(AnimPathTest, SeekingFiresOnlyTheEventsThatMustNotBeSkipped)
{
    const int32_t handle = Straight(", AnimEvents = [ { time = 0.2, id = 1 }, "
                                    "{ time = 0.4, id = 2, ForceOnDeactivation = true } ]");
    CAnimationEvents& events = world->GetAnimationEvents();
    // The first seek only positions the event cursor; the second is the one that passes events.
    Paths().SetProgress(handle, 0.0f, true, false);
    // Progress 0.5 passes both events, at 0.2 and 0.4, but a seek fires only the one marked
    // ForceOnDeactivation.
    Paths().SetProgress(handle, 0.5f, true, false);
    ASSERT_EQ(events.GetFired().Count(), 1u);
    EXPECT_EQ(events.GetFired()[0].event.table.GetInt("id"), 2);
    EXPECT_EQ(events.GetFired()[0].agentId, 77u);
    // Processing empties the queue, so the next count starts from zero.
    events.ProcessEvents(*world);
    Paths().SetProgress(handle, 0.0f, false, false);
    Paths().SetEventsReceiverId(handle, 5);
    // Advancing over the same stretch fires both events, and they carry the receiver id set just
    // before.
    Paths().SetProgress(handle, 0.5f, false, false);
    ASSERT_EQ(events.GetFired().Count(), 2u);
    EXPECT_EQ(events.GetFired()[1].agentId, 5u);
    events.ProcessEvents(*world);
}

TEST_F(AnimPathTest, AVelocityPathDrivesBodiesOnlyWhilePhysicsRuns)
{
    const int32_t handle = Straight(", UseVelocity = true");
    CTestEntity* mesh = NewEntity(true, TYPE_MESH | TYPE_STATICMESH, true);
    CFakeBody body;
    // Having a body is what sets the mesh apart: it is moved through physics, while the plain
    // entity gets the pose directly.
    mesh->SetPhysicsObject(&body);
    CTestEntity* plain = NewEntity();
    CTestController controller;
    controller.entities = {mesh, plain};
    // Given a controller in place of an entity id, the path moves the entities that the controller
    // lists.
    Paths().AddControlledObject(handle, 1, 0, &controller);
    Paths().Activate(handle);
    recorder.ClearCalls();

    // No physics time: the path stands still.
    fixture.physics.simulatedTime = 0.0f;
    Paths().UpdateAnimPaths(0.5f);
    EXPECT_EQ(body.moves, 0);
    ExpectNear(Transforms().GetLocalPosition(plain->GetTransformNode()), Vec3());

    fixture.physics.simulatedTime = 1.0f / 60.0f;
    for (int frame = 0; frame < 3; ++frame)
        Paths().UpdateAnimPaths(0.5f);
    // Moved toward the target up to reaching it; other entities of the
    // system follow the pose directly.
    EXPECT_EQ(body.moves, 3);
    ExpectNear(body.lastPosition, Vec3(10, 0, 0), 1e-2f);
    ExpectNear(Transforms().GetLocalPosition(plain->GetTransformNode()), Vec3(10, 0, 0), 1e-2f);
    // Reaching the end and completing are separate updates: the third frame arrives, and only the
    // following one reports to the owner.
    EXPECT_TRUE(OwnerCalls().empty());
    // Once there, the bodies are stilled and the path completes.
    Paths().UpdateAnimPaths(0.5f);
    EXPECT_EQ(body.moves, 3);
    EXPECT_EQ(body.velocity, Vec3());
    EXPECT_THAT(OwnerCalls(), ElementsAre("owner.FireEvent OnPathCompleted", "owner.Deactivate"));

    // The owner's Deactivate is merely recorded in these tests, so the path has to be deactivated
    // here.
    Paths().Deactivate(handle);
    EXPECT_FLOAT_EQ(body.damping, 0.05f);
}

TEST_F(AnimPathTest, HandlesAndTheControlledList)
{
    // An unknown handle is tolerated: the time queries answer -1, the position queries zero, and
    // the calls that would change a path do nothing.
    EXPECT_FLOAT_EQ(Paths().GetTime(42), -1.0f);
    EXPECT_FLOAT_EQ(Paths().GetTarget(42), -1.0f);
    EXPECT_FLOAT_EQ(Paths().GetDuration(42), -1.0f);
    EXPECT_FLOAT_EQ(Paths().GetDeltaFromNearestPoint3D(42, 1, 2, 3), 0.0f);
    ExpectNear(Paths().GetLastVertPosition(42), Vec3());
    Paths().SetProgress(42, 0.5f, false, false);
    Paths().Delete(42);

    const int32_t first = Straight();
    const int32_t second = Straight();
    EXPECT_EQ(second, first + 1);
    Paths().Delete(first);
    EXPECT_EQ(Straight(), second + 1);  // never reused

    // Activating twice lists once and fires once.
    recorder.ClearCalls();
    const int32_t events = Straight(", EnablePathStartEvents = true");
    Paths().Activate(events);
    Paths().Activate(events);
    EXPECT_EQ(Paths().GetActiveCount(), 1u);
    EXPECT_EQ(OwnerCalls().size(), 1u);
    Paths().Deactivate(events);
    // Deactivating twice is harmless to the active count, which stays at 0.
    Paths().Deactivate(events);
    EXPECT_EQ(Paths().GetActiveCount(), 0u);

    // An id listed twice loses its first record only.
    CTestController controller;
    CTestEntity* lid = NewEntity();
    controller.entities = {lid};
    Paths().AddControlledObject(second, 1, 0, nullptr);
    Paths().AddControlledObject(second, 2, 0, nullptr);
    Paths().AddControlledObject(second, 1, 0, &controller);
    Paths().RemoveControlledObject(second, 1);
    // Removing the first record of object 1 leaves object 2 at index 0 and the record with the
    // controller at index 1.
    const auto& records = Paths().FindAnimPath(second)->GetControlledObjects();
    ASSERT_EQ(records.Count(), 2u);
    EXPECT_EQ(records[1].controller, &controller);
    // Selecting a mesh names the controller's entity of that name.
    Paths().UseSelectedMesh(second, String("lid"));
    EXPECT_EQ(records[1].entityIndex, lid->GetId());
    // The record without a controller has nobody to resolve the name, so its index stays 0.
    EXPECT_EQ(records[0].entityIndex, 0u);
}

TEST_F(AnimPathTest, ACallbackMayDeletePathsDuringTheUpdate)
{
    // Durations of 0.5 s against the single 1 s step below mean that each of the three paths would
    // complete in that one update.
    const int32_t first = Straight("", "0.5");
    const int32_t second = Straight("", "0.5");
    const int32_t third = Straight("", "0.5");
    Paths().Activate(first);
    Paths().Activate(second);
    Paths().Activate(third);
    CAnimPath* secondPath = Paths().FindAnimPath(second);
    // Whichever path completes first deletes every path, itself included.
    bool deleted = false;
    recorder.SetCallSink([&](const std::string& name) {
        if (name == "owner.FireEvent" && !deleted)
        {
            // Set before the deletions, so that the sink cannot start them a second time.
            deleted = true;
            Paths().Delete(first);
            Paths().Delete(second);
            Paths().Delete(third);
        }
    });
    Paths().UpdateAnimPaths(1.0f);
    // The sink captures this test's locals by reference and must not outlive them.
    recorder.SetCallSink(nullptr);
    // One completion ran; the others were not updated after the deletion.
    EXPECT_EQ(OwnerCalls().size(), 2u);
    EXPECT_EQ(Paths().GetPathCount(), 0u);
    EXPECT_EQ(Paths().FindAnimPath(second), nullptr);
    (void)secondPath;
}
