// The Animatix panel's script class: Create through the scene entities'
// context and its manager, the members its rows bind, the play methods'
// answers and the deletion that removes the object from the manager.
#include "ScriptApiFixture.h"

#include "entities/EffectContext.h"
#include "entities/EntityAnimatix.h"
#include "entities/EntityRig.h"
#include "entities/ParticleEmitterEvents.h"
#include "script/api/ScriptApiState.h"
#include "support/RecordingAnimatixManager.h"

#include "world/EntityCamera.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
// Drives the panel entity from scripts inside a small test world and reads the results from the
// C++ entity, the recording manager and the camera's projection. Creation needs the world, the
// effect context and the manager behind it, so the fixture wires these up before a script runs.
// The script variable q_A carries the panel between steps, and Panel() turns it back into the
// entity by its id. Plays are answered by the manager, while deletion takes effect in two stages
// through the world.
class ScriptApiAnimatixPanelTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        // "screen" is the one file the manager can read; "missing" is used below for a panel
        // without a playable file.
        manager.files = {"screen"};
        rig.context.SetAnimatixManager(&manager);
        // The world is looked up through this fixture at each call, so the function must be
        // removed in TearDown before the rig is destroyed.
        m_api.SetWorld([this] { return rig.world.get(); });
        m_api.GetState().entityKinds = SScriptEntityKindServices{&rig.context, &effects, &events};
    }
    void TearDown() override
    {
        m_api.SetWorld(nullptr);
        ScriptApiTest::TearDown();
    }
    // The panel the script value q_A names (null for none).
    CEntityAnimatix* Panel()
    {
        // IsNull is asked first, so GetId is not called on a null panel. The cast then gives null
        // for an entity of another kind.
        if (Eval("CEntityAnimatix.IsNull(q_A)").ToBool())
            return nullptr;
        return dynamic_cast<CEntityAnimatix*>(rig.world->GetEntity(Eval("q_A.GetId()").ToInteger()));
    }

    CRecordingAnimatixManager manager;
    CEntityRig rig;
    CEffectContext effects;
    CParticleEmitterEvents events;
};
} // namespace

TEST_F(ScriptApiAnimatixPanelTest, CreateMakesAnAttachedPanelWithItsObject)
{
    Run("q_A <- CEntityAnimatix.Create(\"screen\", \"\", \"\", false, 1)");
    CEntityAnimatix* panel = Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->IsAttached());
    // The last argument of Create is the render layer.
    EXPECT_EQ(panel->GetRenderLayer(), 1u);
    EXPECT_NE(panel->GetObject(), nullptr);
    EXPECT_EQ(manager.calls.front(), "Create screen 4");
    // The state keeps a count for each entity kind, and creating a panel from a script raises the
    // one for Animatix.
    EXPECT_EQ(m_api.GetState().entityKindCounts.Get(EScriptEntityKind::Animatix), 1u);
    EXPECT_TRUE(Eval("CEntityAnimatix.GetById(q_A.GetId()).GetId() == q_A.GetId()").ToBool());
    EXPECT_TRUE(Eval("CEntityAnimatix.IsNull(CEntityAnimatix.GetById(q_A.GetId() + 100))").ToBool());

    // Deleting it leaves the world and drops the object.
    EXPECT_EQ(ErrorOf("CEntityAnimatix.Delete(q_A)"), "");
    // Delete only detaches the panel at once. The entity lives on until DeletePendingObjects, so
    // the pointer may still be read here but not after that call.
    EXPECT_FALSE(panel->IsAttached());
    rig.world->DeletePendingObjects();
    EXPECT_EQ(manager.ObjectCount(), 0u);

    // Without the scene entities' context nothing is made.
    m_api.GetState().entityKinds = SScriptEntityKindServices();
    Run("q_A <- CEntityAnimatix.Create(\"screen\", \"\", \"\", false, 0)");
    EXPECT_EQ(Panel(), nullptr);
}

TEST_F(ScriptApiAnimatixPanelTest, MethodsReachTheMembersTheyBind)
{
    using Check = std::function<bool(CEntityAnimatix&)>;
    const struct
    {
        // The text is appended to "q_A.", so a row with two calls has to name q_A again for the
        // second one.
        const char* call;
        // Reads the member back from the entity itself, so a getter bound for scripts plays no
        // part in the result.
        Check check;
    } rows[] = {
        {"SetScale(2.0)", [](CEntityAnimatix& p) { return p.GetScale() == 2.0f; }},
        {"SetAlpha(0.5)", [](CEntityAnimatix& p) { return p.GetAlpha() == 0.5f; }},
        {"SetAlphaNotFaced(0.25)", [](CEntityAnimatix& p) { return p.GetAlphaNotFaced() == 0.25f; }},
        {"SetFaceCamera(2)", [](CEntityAnimatix& p) { return p.GetFaceCamera() == 2; }},
        {"SetCursorMaxDistance(4.0)", [](CEntityAnimatix& p) { return p.GetCursorMaxDistance() == 4.0f; }},
        {"SetCullTest(false)", [](CEntityAnimatix& p) { return !p.GetCullTest(); }},
        {"SetSortGroupDecal()", [](CEntityAnimatix& p) { return p.GetSortGroup() == 22u; }},
        {"SetSortGroupOnTop()", [](CEntityAnimatix& p) { return p.GetSortGroup() == 34u; }},
        {"SetSortGroupWeapon(2)", [](CEntityAnimatix& p) { return p.GetSortGroup() == 31u; }},
        {"SetSortGroupWeapon(1)", [](CEntityAnimatix& p) { return p.GetSortGroup() == 30u; }},
        {"SetSortGroupOnTop(); q_A.SetSortGroupDefault()", [](CEntityAnimatix& p) { return p.GetSortGroup() == 29u; }},
        {"SetAlwaysTick(true)", [](CEntityAnimatix& p) { return p.IsAlwaysTick(); }},
        {"SetHUD(true)", [](CEntityAnimatix& p) { return p.IsHUD(); }},
        // No mesh to draw on: render-on-mesh stays off.
        {"SetRenderOnMesh(true)", [](CEntityAnimatix& p) { return !p.IsRenderOnMesh(); }},
        {"SetPosition(1.0, 2.0, 3.0)", [](CEntityAnimatix& p) { return p.GetPosition() == Vec3(1, 2, 3); }},
    };
    for (const auto& row : rows)
    {
        // Every row gets a new panel, so a value left by one row cannot make the next one pass.
        // This is why the default sort group row first moves the panel on top: 29 then has to come
        // from the reset.
        Run("q_A <- CEntityAnimatix.Create(\"screen\", \"\", \"\", false, 0)");
        CEntityAnimatix* panel = Panel();
        ASSERT_NE(panel, nullptr);
        // An empty error text means the call ran, which tells a method that failed from one that
        // ran without the wanted effect.
        EXPECT_EQ(ErrorOf(std::string("q_A.") + row.call), "") << row.call;
        EXPECT_TRUE(row.check(*panel)) << row.call;
    }
}

TEST_F(ScriptApiAnimatixPanelTest, PlayMethodsAnswerAsTheManagerDoes)
{
    Run("q_A <- CEntityAnimatix.Create(\"screen\", \"\", \"\", false, 0)");
    EXPECT_EQ(Eval("q_A.Start()").ToInteger(), 1);
    EXPECT_EQ(Eval("q_A.StartBlended(0.5, true)").ToInteger(), 1);
    EXPECT_TRUE(Eval("q_A.StopBlended(1.0)").ToBool());
    // After a blended stop the panel remembers the id of the play it is blending out, here the 1
    // that StartBlended answered.
    EXPECT_EQ(Panel()->GetBlendOutId(), 1);
    EXPECT_TRUE(Eval("q_A.Stop()").ToBool());
    EXPECT_EQ(manager.calls.back(), "Stop 0");

    // A panel whose file cannot be read plays nothing.
    Run("q_A <- CEntityAnimatix.Create(\"missing\", \"\", \"\", false, 0)");
    // Create still makes a panel for an unreadable file; the failure shows in the starts, which
    // answer -1, and in the stops, which answer false as there is nothing to stop.
    EXPECT_EQ(Eval("q_A.Start()").ToInteger(), -1);
    EXPECT_EQ(Eval("q_A.StartBlended(1.0, false)").ToInteger(), -1);
    EXPECT_FALSE(Eval("q_A.Stop()").ToBool());
    EXPECT_FALSE(Eval("q_A.StopBlended(0.0)").ToBool());
}

// A panel turned away from the camera: its screen rectangle spans its
// canvas, not the canvas's axis-aligned world box (which reaches nearer).
TEST_F(ScriptApiAnimatixPanelTest, TheScreenRectangleSpansTheTiltedCanvas)
{
    rig.world->CreateCamera();
    CEntityCamera* camera = rig.world->GetCamera();
    camera->SetLocalTransform(Vec3(0, 0, 0), Quaternion());
    // The view is updated after the camera is placed, so that the projection read below belongs to
    // this position.
    camera->UpdateView();
    Run("q_A <- CEntityAnimatix.Create(\"screen\", \"\", \"\", false, 1)");
    CEntityAnimatix* panel = Panel();
    ASSERT_NE(panel, nullptr);
    // A quaternion holds half the turn: half is about 0.5236, which gives sin 0.5 and cos 0.866
    // for the y and w parts.
    const float half = 0.5f * 1.0471976f; // 60 degrees about y
    panel->SetLocalTransform(Vec3(0.5f, 0, -3), Quaternion(0, std::sin(half), 0, std::cos(half)));
    // The new transform has to be carried through before the script asks for the rectangle, or the
    // result would rest on the old placement.
    rig.world->GetTransformManager().UpdateIfDirty(panel->GetTransformNode());
    Run("q_R <- CEntity.GetBoundingBox2D(q_A)");

    const Matrix44& viewProjection = camera->GetViewProjection(0, CEntityCamera::EYE_MONO);
    const Matrix44 render = panel->GetRenderMatrix();
    const AABB canvas = panel->GetLocalBounds();
    // The limits start at the opposite screen edges, so a corner inside the screen replaces both.
    float low = 1.0f;
    float high = -1.0f;
    for (int corner = 0; corner < 8; ++corner)
    {
        // Each bit of the index picks max or min on one axis: 5 is binary 101 and gives max x, min
        // y, max z. The eight values cover the whole box.
        const Vec3 local((corner & 1) ? canvas.max.x : canvas.min.x, (corner & 2) ? canvas.max.y : canvas.min.y,
                         (corner & 4) ? canvas.max.z : canvas.min.z);
        const Vec4 clip = viewProjection.TransformPoint4(render.TransformPoint(local));
        // The division by w is done for each corner, since in perspective the corners of a tilted
        // canvas lie at different depths.
        low = std::min(low, clip.x / clip.w);
        high = std::max(high, clip.x / clip.w);
    }
    const float width = float(rig.fixture.renderer.GetRenderWidth());
    ASSERT_GT(width, 0.0f);
    // Maps -1..1 to pixels: with a width of 800, a low of -0.5 gives 800 * 0.5 * 0.5 = 200. Half a
    // pixel of difference is allowed.
    EXPECT_NEAR(Eval("q_R.MinX").ToFloat(), width * 0.5f * (low + 1.0f), 0.5f);
    EXPECT_NEAR(Eval("q_R.MaxX").ToFloat(), width * 0.5f * (high + 1.0f), 0.5f);
}
