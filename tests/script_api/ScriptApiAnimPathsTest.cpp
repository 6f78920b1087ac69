// CAnimPathManager's natives from scripts over a small world: each reaches
// its path mover with its arguments, unknown handles answer neutrally, a
// callback may delete paths during the frame's update, controllers that go
// are forgotten, and bad tables and numbers are refused with a warning.
#include "ScriptApiFixture.h"

#include <functional>
#include <string>
#include <vector>

#include "core/curves/CurvesManager.h"
#include "core/curves/ICurveTextFormat.h"
#include "script/api/ScriptApiState.h"
#include "support/RecordingMessageSink.h"
#include "support/ScriptObjectsById.h"
#include "support/WorldFakes.h"
#include "world/AnimPath.h"
#include "world/AnimPathManager.h"
#include "world/AnimationEventsCursor.h"

namespace
{
// Reads every text as a speed curve from (0, 0) to (1, 0.5): the path's
// parameter runs at half its progress.
class CHalfSpeedFormat : public ICurveTextFormat
{
public:
    bool LoadFromXMLText(ICurve& curve, const String&) const override
    {
        auto* speed = dynamic_cast<CCurve2D*>(&curve);
        if (speed == nullptr)
            return false;
        // With x as time, the keys map progress to path parameter: progress 0.5 gives 0.25 and
        // progress 1.0 gives 0.5, so a path with this curve gets no further than its middle.
        speed->SetUseXAsTime(true);
        speed->AddPlainKey(Vec2(0.0f, 0.0f), false, -1.0f);
        speed->AddPlainKey(Vec2(1.0f, 0.5f), false, -1.0f);
        return true;
    }
};

// Builds a world of its own over the script API, because the speed curves need a curves manager
// with the fake format and the stock services do not bring that one. Tests act through script
// statements and then check the result twice over: in the C++ path objects and in the script
// tables that the poses are written to.
class ScriptApiAnimPathsTest : public ScriptApiTest
{
protected:
    // The base set-up comes first because Run needs its script system. The curves manager must be
    // in the services before the world is constructed from them.
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        SWorldServices services = fixture.Services();
        services.curves = &curves;
        world = std::make_unique<CWorld>(fixture.jobs, fixture.system, services);
        // The lambda looks the pointer up at each call instead of keeping a copy, so the API
        // follows whatever the world member holds at that moment.
        m_api.SetWorld([this] { return world.get(); });
        // The owner records its events; objects 1 and 2 are known to the
        // scripts with templates and private values, as GetById answers them.
        Run(kScriptObjectsById);
        // V1's orientation (Z = 1, W = 0) is a half turn about Z and V0's is the identity, so a
        // pose halfway along must show a quarter turn. The positions differ in X alone, which
        // makes an expected X simply ten times the path parameter. NaN and Inf are made by
        // division and serve the refusal tests.
        Run(R"(
            ::log <- []
            ::owner <- {
                qm_Template = { Position = { X = 0, Y = 0, Z = 0 }, Orientation = { X = 0, Y = 0, Z = 0, W = 1 } }
                FireEvent = function(name) { ::log.append(name) }
                Deactivate = function() { ::log.append("Deactivate") }
            }
            ::V0 <- { Position = { X = 0, Y = 0, Z = 0 }, Orientation = { X = 0, Y = 0, Z = 0, W = 1 } }
            ::V1 <- { Position = { X = 10, Y = 0, Z = 0 }, Orientation = { X = 0, Y = 0, Z = 1, W = 0 } }
            // A straight path from (0, 0, 0) to (10, 0, 0) over the seconds.
            function Straight(seconds) {
                return ::CAnimPathManager.CreateFromTemplate(::owner, 77, { Duration = seconds, Verts = [::V0, ::V1] })
            }
            ::NaN <- 0.0 / 0.0
            ::Inf <- 1.0 / 0.0
        )");
    }
    // The order matters. The API loses its world first, then the base tears the scripts down while
    // the world object still exists, and the world goes last. Resetting the world earlier would
    // destroy it while script objects tied to it may still be alive.
    void TearDown() override
    {
        m_api.SetWorld(nullptr);
        ScriptApiTest::TearDown();
        world.reset();
    }
    CAnimPathManager& Paths() { return world->GetAnimPaths(); }
    // The duration is pasted into the script as text, so it must be a valid script number. Each
    // call also points ::h at the new path, so after two calls the older path can be reached
    // through its returned handle but no longer through ::h.
    int32_t MakeStraight(const char* seconds = "2.0")
    {
        const int32_t handle = int32_t(Eval(std::string("Straight(") + seconds + ")").ToInteger());
        Run("::h <- " + std::to_string(handle));
        return handle;
    }
    float Float(const std::string& expression) { return Eval(expression).ToFloat(); }
    // Joins the recorded events with single spaces and then empties the script's log, so each call
    // returns what was recorded since the previous one. An empty result means that no event came
    // in between.
    std::string Log()
    {
        std::string text;
        for (int64_t i = 0; i < Eval("::log.len()").ToInteger(); ++i)
            text += (text.empty() ? "" : " ") + std::string(Eval("::log[" + std::to_string(i) + "]").ToString());
        Run("::log.clear()");
        return text;
    }
    // Returns a reference to the live counters, so each use sees the current numbers and not a
    // snapshot.
    const CScriptApiState::SAnimPathCounts& Counts() { return m_api.GetState().animPathCounts; }

    // Members are destroyed in reverse order: the world first, then the services fixture, then the
    // curves manager and last the format it points to. Moving the world above the others would
    // leave it with services that are already gone.
    CHalfSpeedFormat speedFormat;
    CCurvesManager curves{&speedFormat};
    CWorldFixture fixture;
    std::unique_ptr<CWorld> world;
};
} // namespace

TEST_F(ScriptApiAnimPathsTest, CreateFromTemplateReadsTheSettingsAndCountsThePath)
{
    // Every numeric setting differs from the others, so a value stored in the wrong place shows up
    // in the checks below.
    const int32_t handle = int32_t(Eval("CAnimPathManager.CreateFromTemplate(::owner, 41, { Duration = 3.0, "
                                        "TimeTarget = 0.5, TimeProgress = 0.25, Loop = true, UseVelocity = true, "
                                        "EnablePathStartEvents = true, Verts = [::V0, ::V1] })")
                                       .ToInteger());
    const CAnimPath* path = Paths().FindAnimPath(handle);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->GetReceiverId(), 41);
    EXPECT_FLOAT_EQ(path->GetDuration(), 3.0f);
    EXPECT_FLOAT_EQ(path->GetTarget(), 0.5f);
    EXPECT_FLOAT_EQ(path->GetProgress(), 0.25f);
    // The whole flag word is compared, not single bits, so a flag set without its key in the table
    // would fail here too.
    EXPECT_EQ(path->GetFlags(), uint32_t(CAnimPath::FLAG_LOOP | CAnimPath::FLAG_USE_VELOCITY |
                                         CAnimPath::FLAG_PATH_START_EVENTS));
    EXPECT_EQ(Counts().made, 1u);
    // Handles grow and are not reused.
    const int32_t next = MakeStraight();
    EXPECT_EQ(next, handle + 1);
    // ::h names the second path here, since MakeStraight has just moved it. If the first handle
    // were 1, the second would be 2, and after 2 is deleted the next path must get 3 rather than 2
    // again.
    Run("CAnimPathManager.Delete(::h)");
    EXPECT_EQ(MakeStraight(), next + 1);
    EXPECT_EQ(Counts().deleted, 1u);
}

TEST_F(ScriptApiAnimPathsTest, EachNativeReachesItsPathMover)
{
    const int32_t handle = MakeStraight();
    // The pointer is held across all the rows below. That works because none of them deletes the
    // path; the Delete comes at the end, after the last use of the pointer.
    CAnimPath* path = Paths().FindAnimPath(handle);
    ASSERT_NE(path, nullptr);
    struct SCase
    {
        const char* statement;
        std::function<bool(const CAnimPath&)> holds;
    };
    // The rows run in order on one path and build on each other, so they can't be reordered
    // freely. Objects 1 and 2 are added, 1 is removed so that 2 is left, and then the list is
    // cleared. CreatePath with Loop gives three position nodes for two vertices, one more than was
    // listed. Deactivate has an effect to show only because Activate ran just before it.
    const std::vector<SCase> cases = {
        {"CAnimPathManager.SetDuration(::h, 4.0)", [](const CAnimPath& p) { return p.GetDuration() == 4.0f; }},
        {"CAnimPathManager.SetTime(::h, 0.25)", [](const CAnimPath& p) { return p.GetProgress() == 0.25f; }},
        {"CAnimPathManager.SetTarget(::h, 0.75)", [](const CAnimPath& p) { return p.GetTarget() == 0.75f; }},
        {"CAnimPathManager.AddControlledObject(::h, 1, 0, null, null)",
         [](const CAnimPath& p) { return p.GetControlledObjects().Count() == 1 && p.GetControlledObjects()[0].objectId == 1; }},
        // The unused last argument may be left out.
        {"CAnimPathManager.AddControlledObject(::h, 2, 0, null)",
         [](const CAnimPath& p) { return p.GetControlledObjects().Count() == 2; }},
        {"CAnimPathManager.RemoveControlledObject(::h, 1)",
         [](const CAnimPath& p) { return p.GetControlledObjects().Count() == 1 && p.GetControlledObjects()[0].objectId == 2; }},
        {"CAnimPathManager.ClearControlledObjects(::h)", [](const CAnimPath& p) { return p.GetControlledObjects().Empty(); }},
        {"CAnimPathManager.CreatePath(::h, { Loop = true, Verts = [::V1, ::V0] })",
         [](const CAnimPath& p) { return p.GetPositionCurve()->GetNodes().Count() == 3 && (p.GetFlags() & CAnimPath::FLAG_LOOP); }},
        {"CAnimPathManager.CreateSpeed(::h, { Speed = \"<curve/>\" })", [](const CAnimPath& p) { return bool(p.GetSpeedCurve()); }},
        {"CAnimPathManager.CreateSpeed(::h, { Speed = \"\" })", [](const CAnimPath& p) { return !p.GetSpeedCurve(); }},
        {"CAnimPathManager.Activate(::h)", [](const CAnimPath& p) { return p.IsActive(); }},
        {"CAnimPathManager.Deactivate(::h)", [](const CAnimPath& p) { return !p.IsActive(); }},
    };
    for (const SCase& c : cases)
    {
        Run(c.statement);
        EXPECT_TRUE(c.holds(*path)) << c.statement;
    }
    // The path's own active state was checked above; this checks that the manager's count of
    // active paths went back down with it.
    EXPECT_EQ(Paths().GetActiveCount(), 0u);

    // The getters answer the path's values.
    Run("CAnimPathManager.CreatePath(::h, { Verts = [::V0, ::V1] })");
    // The duration, time and target still come from the first three rows above: building new
    // curves with CreatePath must leave them alone.
    EXPECT_FLOAT_EQ(Float("CAnimPathManager.GetDuration(::h)"), 4.0f);
    EXPECT_FLOAT_EQ(Float("CAnimPathManager.GetTime(::h)"), 0.25f);
    EXPECT_FLOAT_EQ(Float("CAnimPathManager.GetTarget(::h)"), 0.75f);
    EXPECT_FLOAT_EQ(Float("CAnimPathManager.GetLastVertPosition(::h).X"), 10.0f);
    // The point nearest to (2.5, 3, 0) on the line from x = 0 to x = 10 is (2.5, 0, 0). The answer
    // is its share of the path, 2.5 / 10 = 0.25, and the sideways distance of 3 does not enter it.
    EXPECT_NEAR(Float("CAnimPathManager.GetDeltaFromNearestPoint3D(::h, 2.5, 3.0, 0.0)"), 0.25f, 1e-2f);

    // SetProgress poses the controlled objects; the current pose reaches the
    // tables given.
    Run("CAnimPathManager.AddControlledObject(::h, 1, 0, null, null)");
    Run("CAnimPathManager.SetProgress(::h, 0.5, false, false)");
    EXPECT_FLOAT_EQ(Float("CAnimPathManager.GetTime(::h)"), 0.5f);
    // There is no speed curve on the path at this point, so progress 0.5 is also parameter 0.5 and
    // gives X = 5.
    EXPECT_NEAR(Float("::objects[1].qm_Template.Position.X"), 5.0f, 1e-2f);
    Run("::p <- { X = 0, Y = 0, Z = 0 }; ::q <- { X = 0, Y = 0, Z = 0, W = 1 };"
        "CAnimPathManager.GetCurrentPositionAndOrientation(::h, ::p, ::q)");
    EXPECT_NEAR(Float("::p.X"), 5.0f, 1e-2f);
    // Halfway between no turn and a half turn about Z is 90 degrees, whose quaternion has Z = sin
    // 45° and W = cos 45°, both about 0.7071.
    EXPECT_NEAR(Float("::q.Z"), 0.7071f, 1e-2f);
    EXPECT_NEAR(Float("::q.W"), 0.7071f, 1e-2f);
    // With the speed curve the parameter runs at half the progress.
    Run("CAnimPathManager.CreateSpeed(::h, { Speed = \"<curve/>\" });"
        "CAnimPathManager.SetProgress(::h, 1.0, true, false);"
        "CAnimPathManager.GetCurrentPositionAndOrientation(::h, ::p, ::q)");
    // Full progress goes through the curve's last key to parameter 0.5, so X is 5. Without the
    // curve it would be 10.
    EXPECT_NEAR(Float("::p.X"), 5.0f, 0.1f);

    Run("CAnimPathManager.Delete(::h)");
    EXPECT_EQ(Paths().FindAnimPath(handle), nullptr);

    // Selecting a mesh (on a path of its own: its poses then go to that
    // mesh alone).
    const int32_t selecting = MakeStraight();
    Run("CAnimPathManager.UseSelectedMesh(::h, \"lid\")");
    // Tests this one bit alone, so other flags on the path do not matter here.
    EXPECT_NE(Paths().FindAnimPath(selecting)->GetFlags() & CAnimPath::FLAG_USE_SELECTED_MESH, 0u);
}

TEST_F(ScriptApiAnimPathsTest, TheEventsReceiverIdReachesTheCursor)
{
    const int32_t handle = int32_t(Eval("CAnimPathManager.CreateFromTemplate(::owner, 5, { Duration = 1.0, "
                                        "Verts = [::V0, ::V1], AnimEvents = [ { time = 0.5, id = 1 } ] })")
                                       .ToInteger());
    const CAnimPath* path = Paths().FindAnimPath(handle);
    ASSERT_NE(path, nullptr);
    ASSERT_NE(path->GetEventsCursor(), nullptr);
    EXPECT_EQ(path->GetEventsCursor()->GetAgentId(), 5u);
    // This path was not made by MakeStraight, so ::h is not set and the handle has to be written
    // into the statement. The change must reach the cursor the path already has: its id goes from
    // 5 to 9 without the path being made again.
    Run("CAnimPathManager.SetEventsReceiverId(" + std::to_string(handle) + ", 9)");
    EXPECT_EQ(path->GetEventsCursor()->GetAgentId(), 9u);
}

TEST_F(ScriptApiAnimPathsTest, AHandleThatNamesNoPathAnswersNeutrally)
{
    const int32_t handle = MakeStraight();
    struct SCase
    {
        const char* expression;
        float answer;
    };
    // Duration, time and target answer -1, which a script can tell from a real value such as 0.
    // The distance query and the last vertex answer zeros instead, so a script can't tell those
    // from a real result at the start of a path.
    const SCase getters[] = {
        {"CAnimPathManager.GetDuration(999)", -1.0f},
        {"CAnimPathManager.GetTime(999)", -1.0f},
        {"CAnimPathManager.GetTarget(999)", -1.0f},
        {"CAnimPathManager.GetDeltaFromNearestPoint3D(999, 1.0, 2.0, 3.0)", 0.0f},
        {"CAnimPathManager.GetLastVertPosition(999).X", 0.0f},
        {"CAnimPathManager.GetLastVertPosition(-1).Z", 0.0f},
    };
    for (const SCase& c : getters)
        EXPECT_FLOAT_EQ(Float(c.expression), c.answer) << c.expression;
    // An empty error text means the call raised no script error. This matters for scripts that
    // keep a handle longer than its path lives: a late call must not abort them.
    for (const char* statement :
         {"CAnimPathManager.Delete(999)", "CAnimPathManager.Activate(999)", "CAnimPathManager.Deactivate(999)",
          "CAnimPathManager.CreatePath(999, { Verts = [::V0, ::V1] })", "CAnimPathManager.CreateSpeed(999, {})",
          "CAnimPathManager.ClearControlledObjects(999)", "CAnimPathManager.AddControlledObject(999, 1, 0, null, null)",
          "CAnimPathManager.RemoveControlledObject(999, 1)", "CAnimPathManager.SetProgress(999, 0.5, true, true)",
          "CAnimPathManager.GetCurrentPositionAndOrientation(999, {}, {})", "CAnimPathManager.SetDuration(999, 1.0)",
          "CAnimPathManager.SetTime(999, 1.0)", "CAnimPathManager.SetTarget(999, 1.0)",
          "CAnimPathManager.UseSelectedMesh(999, \"lid\")", "CAnimPathManager.SetEventsReceiverId(999, 3)"})
        EXPECT_EQ(ErrorOf(statement), "") << statement;
    // The real path is untouched, and nothing was counted.
    EXPECT_FLOAT_EQ(Paths().GetDuration(handle), 2.0f);
    EXPECT_EQ(Paths().GetActiveCount(), 0u);
    // Delete(999) removed nothing and so is not counted, and an unknown handle is not a refusal
    // either. That counter is for bad values.
    EXPECT_EQ(Counts().deleted, 0u);
    EXPECT_EQ(Counts().refused, 0u);

    // Without a world every call is like an unknown handle.
    m_api.SetWorld(nullptr);
    // The world and its path still exist; the API just can't get at them. So ::h names a living
    // path and yet answers -1 like an unknown handle, and creating a path gives -1 as well.
    EXPECT_EQ(Eval("Straight(1.0)").ToInteger(), -1);
    EXPECT_FLOAT_EQ(Float("CAnimPathManager.GetDuration(::h)"), -1.0f);
    EXPECT_EQ(ErrorOf("CAnimPathManager.Activate(::h)"), "");
}

TEST_F(ScriptApiAnimPathsTest, ACallbackMayDeletePathsDuringTheUpdate)
{
    // The owner's completion deletes all three paths, its own among them.
    Run("::handles <- [Straight(0.5), Straight(0.5), Straight(0.5)];"
        "foreach (h in ::handles) CAnimPathManager.Activate(h);"
        "::owner.FireEvent = function(name) {"
        "    ::log.append(name);"
        "    foreach (h in ::handles) CAnimPathManager.Delete(h);"
        "}");
    // Object 1 starts at -1, a place not on the path, so the 10 found at the end can only come
    // from a pose.
    Run("::objects[1].qm_Template.Position.X = -1.0;"
        "foreach (h in ::handles) CAnimPathManager.AddControlledObject(h, 1, 0, null, null)");
    // One step of 1.0 is longer than the 0.5 that each path lasts, so all three are due to
    // complete in the same update. The first completion then deletes the paths that the update has
    // yet to reach.
    Paths().UpdateAnimPaths(1.0f);
    // One path completed; the others were deleted before their turn.
    EXPECT_EQ(Log(), "OnPathCompleted Deactivate");
    EXPECT_EQ(Paths().GetPathCount(), 0u);
    EXPECT_EQ(Paths().GetActiveCount(), 0u);
    // Each path counts once, although the deletions happened in the middle of the update.
    EXPECT_EQ(Counts().deleted, 3u);
    EXPECT_NEAR(Float("::objects[1].qm_Template.Position.X"), 10.0f, 1e-3f);
    // The deleted handles name nothing.
    EXPECT_FLOAT_EQ(Float("CAnimPathManager.GetTime(::handles[0])"), -1.0f);
    // The log was emptied by the read above, so this second update shows that no deleted path
    // still sends events.
    Paths().UpdateAnimPaths(1.0f);
    EXPECT_EQ(Log(), "");
}

TEST_F(ScriptApiAnimPathsTest, AControllerThatGoesIsForgotten)
{
    const int32_t handle = MakeStraight();
    // The list becomes object 1 without a controller, then two records of object 2 that share ::c.
    // The second of these is an exact repeat and is kept as a record of its own, so forgetting the
    // controller has to remove more than one entry.
    Run("::c <- CPhysicsSystemController(5);"
        "CAnimPathManager.AddControlledObject(::h, 1, 0, null, null);"
        "CAnimPathManager.AddControlledObject(::h, 2, 0, ::c, null);"
        "CAnimPathManager.AddControlledObject(::h, 2, 0, ::c, null)");
    const CAnimPath* path = Paths().FindAnimPath(handle);
    ASSERT_EQ(path->GetControlledObjects().Count(), 3u);
    EXPECT_NE(path->GetControlledObjects()[1].controller, nullptr);
    // The script lets the controller go: the records of it go with it.
    Run("::c = null");
    // The records are gone as soon as the statement has run, without waiting for an update.
    // Otherwise the path would hold a pointer to a destroyed controller until its next pose.
    ASSERT_EQ(path->GetControlledObjects().Count(), 1u);
    EXPECT_EQ(path->GetControlledObjects()[0].objectId, 1u);
    Run("CAnimPathManager.Activate(::h)");
    // Half a second of a two-second path is a quarter of the way, so X is 2.5. The update also
    // walks the list after the two removals.
    Paths().UpdateAnimPaths(0.5f);
    EXPECT_NEAR(Float("::objects[1].qm_Template.Position.X"), 2.5f, 1e-2f);
}

TEST_F(ScriptApiAnimPathsTest, ScriptsThatGrowTheControlledListWhileItIsPosedAreSafe)
{
    MakeStraight();
    // The first GetById of the pose adds forty objects to the list being
    // walked (its storage moves); they are posed in the same walk.
    Run("::grown <- false; ::plainGetById <- ::GetById;"
        "::GetById <- function(id) {"
        "    if (!::grown) {"
        "        ::grown = true;"
        "        for (local i = 0; i < 40; ++i) CAnimPathManager.AddControlledObject(::h, 2, 0, null, null)"
        "    }"
        "    return ::plainGetById(id)"
        "}");
    // The list holds one record when the pose starts. Looking up object 1 then adds forty more
    // from inside the walk, so the pose must not keep a reference or an end position from before
    // the script call.
    Run("CAnimPathManager.AddControlledObject(::h, 1, 0, null, null)");
    Run("CAnimPathManager.SetProgress(::h, 0.5, false, false)");
    EXPECT_NEAR(Float("::objects[1].qm_Template.Position.X"), 5.0f, 1e-2f);
    EXPECT_NEAR(Float("::objects[2].qm_Template.Position.X"), 5.0f, 1e-2f);
    // The count is 1 + 40 = 41. The ::grown flag is set before the adding loop, so later lookups,
    // including the forty for object 2, add nothing more.
    EXPECT_EQ(Paths().FindAnimPath(int32_t(Eval("::h").ToInteger()))->GetControlledObjects().Count(), 41u);
}

TEST_F(ScriptApiAnimPathsTest, BadSettingsTablesAreRefusedWithAWarning)
{
    struct SCase
    {
        const char* settings;
        bool made;
        const char* warning;  // "" for none
    };
    // There are three outcomes: made silently, made with a warning (fewer than two vertices), and
    // refused with a warning. A refusal must leave no half-built path behind, even when the bad
    // value comes late, as with a good first vertex followed by a bad second one.
    const SCase cases[] = {
        // Missing keys read as their defaults.
        {"{}", true, ""},
        {"{ Duration = 1.0 }", true, ""},
        // Too few vertices: a path without curves.
        {"{ Verts = [] }", true, "\"Verts\" lists 0 vertices, a path needs two; no curves"},
        {"{ Verts = [::V0] }", true, "\"Verts\" lists 1 vertices, a path needs two; no curves"},
        // Refused whole.
        {"null", false, "CreateFromTemplate: the settings are not a table; refused"},
        {"\"path\"", false, "the settings are not a table"},
        {"[::V0, ::V1]", false, "the settings are not a table"},
        {"{ Verts = \"many\" }", false, "\"Verts\" is not an array"},
        {"{ Verts = [::V0, 3] }", false, "vertex 1 is not a table"},
        {"{ Verts = [::V0, null] }", false, "vertex 1 is not a table"},
        {"{ Verts = [{ Orientation = ::V0.Orientation }, ::V1] }", false, "vertex 0 has no \"Position\""},
        {"{ Verts = [::V0, { Position = { X = 1, Y = 0, Z = 0 } }] }", false, "vertex 1 has no \"Orientation\""},
        {"{ Verts = [::V0, { Position = { X = ::Inf, Y = 0, Z = 0 }, Orientation = ::V0.Orientation }] }", false,
         "vertex 1 \"Position\".X is not a finite number"},
        {"{ Verts = [::V0, { Position = ::V1.Position, Orientation = { X = 0, Y = 0, Z = 0, W = ::NaN } }] }", false,
         "vertex 1 \"Orientation\".W is not a finite number"},
        {"{ UseVertsT = true, Verts = [::V0, { Position = ::V1.Position, Orientation = ::V1.Orientation, T = ::NaN }] }",
         false, "vertex 1 \"T\" is not a finite number"},
        {"{ Duration = ::NaN, Verts = [::V0, ::V1] }", false, "\"Duration\" is not a finite number"},
        {"{ TimeTarget = ::Inf }", false, "\"TimeTarget\" is not a finite number"},
        {"{ TimeProgress = -::Inf }", false, "\"TimeProgress\" is not a finite number"},
        {"{ Smooth = ::NaN, Verts = [::V0, ::V1] }", false, "\"Smooth\" is not a finite number"},
        {"{ SetTangentOrientationUp = { X = 0, Y = ::NaN, Z = 1 } }", false,
         "\"SetTangentOrientationUp\".Y is not a finite number"},
    };
    uint32_t refused = 0;
    for (const SCase& c : cases)
    {
        // Each row gets a sink of its own, so messages from earlier rows can't satisfy or spoil
        // its check.
        CRecordingMessageSink messages;
        const uint32_t before = Paths().GetPathCount();
        const int64_t handle =
            Eval(std::string("CAnimPathManager.CreateFromTemplate(::owner, 1, ") + c.settings + ")").ToInteger();
        // Sums the expected refusals from the table itself, so a new row needs no number changed.
        // The rows that warn but still make a path do not count; the present table gives 16.
        refused += c.made ? 0 : 1;
        if (c.made)
        {
            EXPECT_GT(handle, 0) << c.settings;
            EXPECT_EQ(Paths().GetPathCount(), before + 1) << c.settings;
        }
        else
        {
            EXPECT_EQ(handle, -1) << c.settings;
            EXPECT_EQ(Paths().GetPathCount(), before) << c.settings;
        }
        // A row without a warning must produce no message of any kind. The other rows must have
        // their text reported exactly once, so a fault that is reported twice fails as well.
        if (c.warning[0] == '\0')
            EXPECT_TRUE(messages.lines.empty()) << c.settings;
        else
            EXPECT_EQ(messages.Count(c.warning), 1u) << c.settings;
    }
    // Compared before the CreatePath and CreateSpeed calls below, so it covers refused creations
    // alone.
    EXPECT_EQ(Counts().refused, refused);

    // CreatePath refuses the same tables and keeps the curves it had.
    const int32_t handle = MakeStraight();
    for (const char* table : {"5", "{ Verts = [::V0, 3] }", "{ Smooth = ::Inf, Verts = [::V0, ::V1] }"})
    {
        CRecordingMessageSink messages;
        Run(std::string("CAnimPathManager.CreatePath(::h, ") + table + ")");
        EXPECT_EQ(messages.Count("CAnimPathManager.CreatePath: "), 1u) << table;
        // X = 10 is the last vertex from MakeStraight. It must survive each bad table, which means
        // the new settings are checked in full before the old curves are replaced.
        EXPECT_FLOAT_EQ(Paths().GetLastVertPosition(handle).x, 10.0f) << table;
    }
    CRecordingMessageSink messages;
    Run("CAnimPathManager.CreateSpeed(::h, 5)");
    EXPECT_EQ(messages.Count("CAnimPathManager.CreateSpeed: the speed table is not a table; refused"), 1u);
}

TEST_F(ScriptApiAnimPathsTest, NumbersThatAreNotFiniteAreRefused)
{
    const int32_t handle = MakeStraight();
    // Sets known values first, so the checks after the loop can tell a refused call from one that
    // stored a default.
    Run("CAnimPathManager.SetTime(::h, 0.25); CAnimPathManager.SetTarget(::h, 0.75)");
    const char* const statements[] = {
        "CAnimPathManager.SetProgress(::h, ::NaN, false, false)",
        "CAnimPathManager.SetProgress(::h, ::Inf, true, true)",
        "CAnimPathManager.SetDuration(::h, ::Inf)",
        "CAnimPathManager.SetTime(::h, ::NaN)",
        "CAnimPathManager.SetTarget(::h, -::Inf)",
    };
    for (const char* statement : statements)
    {
        CRecordingMessageSink messages;
        Run(statement);
        EXPECT_EQ(messages.Count("is not a finite number; refused"), 1u) << statement;
    }
    // The duration of 2.0 is MakeStraight's default. SetProgress was refused as well, so the time
    // is still the 0.25 set above.
    EXPECT_FLOAT_EQ(Paths().GetDuration(handle), 2.0f);
    EXPECT_FLOAT_EQ(Paths().GetTime(handle), 0.25f);
    EXPECT_FLOAT_EQ(Paths().GetTarget(handle), 0.75f);
    CRecordingMessageSink messages;
    // A bad point gets the same 0 as an unknown handle, but here a warning comes with it.
    EXPECT_FLOAT_EQ(Float("CAnimPathManager.GetDeltaFromNearestPoint3D(::h, ::Inf, 0.0, 0.0)"), 0.0f);
    EXPECT_EQ(messages.Count("GetDeltaFromNearestPoint3D: the point is not finite; refused"), 1u);
    // Five statements in the loop and one distance query make six, so a refused query counts just
    // like a refused setter.
    EXPECT_EQ(Counts().refused, 6u);
}
