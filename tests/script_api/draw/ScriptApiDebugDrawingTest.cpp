// Debug's drawing natives through the real primitive drawer on the null
// GPU: each native's records, decoded, match those of the drawer operation
// it stands for (render list, colour, geometry).
#include "render_draw/LineRenderFixture.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/Matrix44.h"
#include "core/Quaternion.h"
#include "script/ScriptCall.h"
#include "script/ScriptSystem.h"
#include "script/api/ScriptApi.h"
#include "script/api/ScriptApiState.h"

namespace
{
// Runs script natives and direct drawer calls against the one drawer of the base fixture, so both
// sides leave their records in the same frame and can be compared there.
class ScriptApiDebugDrawingTest : public LineRenderTest
{
protected:
    void SetUp() override
    {
        LineRenderTest::SetUp();
        scripts = std::make_unique<CScriptSystem>();
        scripts->AddRegistration(api.GetRegistration());
        ASSERT_TRUE(scripts->Start());
        // The natives get a plain pointer to the fixture's drawer, so the base SetUp has to come
        // first and the drawer must stay alive while scripts run.
        api.GetState().GetRender().lines = drawer.get();
    }
    void TearDown() override
    {
        // The script system goes before the base teardown, while the drawer its natives point to
        // still exists.
        scripts.reset();
        LineRenderTest::TearDown();
    }

    CScriptApi api;
    std::unique_ptr<CScriptSystem> scripts;
};

// The translation is set after the rotation matrix is built, so a box centred on the origin turns
// about its own centre and then sits at the position.
Matrix44 Transform(const Vec3& position, const Quaternion& rotation)
{
    Matrix44 m = QuaternionToMatrix(rotation);
    m.SetTranslation(position);
    return m;
}

// One script call paired with the drawer call it must equal; only draws in the given list are
// compared.
struct SDrawCase
{
    const char* script;
    uint32_t list;
    std::function<void(CLineRender&)> direct;
};

TEST_F(ScriptApiDebugDrawingTest, EachNativeDrawsWhatItsDrawerOperationDraws)
{
    const uint32_t red = 0xFFFF0000;
    // A quarter turn: 0.70710677 is both the sine and the cosine of 45 degrees, half the angle.
    // The box scripts pass the same four numbers in the same order.
    const Quaternion turn(0.70710677f, 0.0f, 0.0f, 0.70710677f);
    const std::vector<SDrawCase> cases = {
        {"::Debug.DrawLine2D(10, 20, 30, 40, 0xFFFF0000)", 41,
         [&](CLineRender& d) { d.DrawLine2D(red, Vec2(10, 20), Vec2(30, 40), 41); }},
        // Corners in either order give one rectangle.
        {"::Debug.DrawRect2D(30, 40, 10, 20, 0xFFFF0000)", 41,
         [&](CLineRender& d) { d.DrawRect2D(red, Vec2(10, 20), Vec2(30, 40), 41); }},
        {"::Debug.DrawSphere(1, 2, 3, 0.5, 0xFFFF0000)", 29,
         [&](CLineRender& d) { d.DrawSphere(red, Vec3(1, 2, 3), 0.5f, 2, false, 29); }},
        {"::Debug.DrawCircle(1, 2, 3, 4, 0xFFFF0000)", 19,
         [&](CLineRender& d) { d.DrawCircle(red, Vec3(1, 2, 3), 4.0f, 19); }},
        {"::Debug.DrawCircle2D(100, 50, 8, 0xFFFF0000)", 41,
         [&](CLineRender& d) { d.DrawCircle(red, Vec3(100, 50, 0), 8.0f, 41); }},
        {"::Debug.DrawBox(0xFFFF0000, 1, 2, 3, 0.70710677, 0, 0, 0.70710677, 1, 2, 3)", 29,
         [&](CLineRender& d) {
             // The script's last three numbers are half extents: 1, 2, 3 gives a box of 2 by 4 by
             // 6.
             d.DrawOrientedBox3D(red, AABB(Vec3(-1, -2, -3), Vec3(1, 2, 3)), Transform(Vec3(1, 2, 3), turn), 29);
         }},
        {"::Debug.DrawFilledBox(0xFFFF0000, 1, 2, 3, 0.70710677, 0, 0, 0.70710677, 1, 2, 3)", 19,
         [&](CLineRender& d) {
             d.FillOrientedBox3D(red, AABB(Vec3(-1, -2, -3), Vec3(1, 2, 3)), Transform(Vec3(1, 2, 3), turn), 19);
         }},
    };
    for (const SDrawCase& c : cases)
    {
        // The records each side adds to the frame.
        const size_t before = Draws().size();
        ASSERT_TRUE(scripts->RunString(c.script)) << c.script;
        const auto afterScript = Draws();
        c.direct(*drawer);
        const auto afterDrawer = Draws();
        // Draws() accumulates, so the sizes serve as slice bounds. With 4 records before, 6 after
        // the script and 8 after the drawer, the script owns 4 and 5, the drawer 6 and 7.
        const auto fromScript = gpu_test::CDrawRecordReader::InList(
            std::vector<gpu_test::SDecodedDraw>(afterScript.begin() + before, afterScript.end()), c.list);
        const auto fromDrawer = gpu_test::CDrawRecordReader::InList(
            std::vector<gpu_test::SDecodedDraw>(afterDrawer.begin() + afterScript.size(), afterDrawer.end()), c.list);
        // Without this check, two empty lists would match and the case would pass with nothing
        // drawn.
        ASSERT_FALSE(fromScript.empty()) << c.script;
        ASSERT_EQ(fromScript.size(), fromDrawer.size()) << c.script;
        for (size_t i = 0; i < fromScript.size(); ++i)
        {
            ASSERT_EQ(fromScript[i].vertices.size(), fromDrawer[i].vertices.size()) << c.script;
            for (size_t v = 0; v < fromScript[i].vertices.size(); ++v)
            {
                const gpu_test::SDecodedVertex& a = fromScript[i].vertices[v];
                const gpu_test::SDecodedVertex& b = fromDrawer[i].vertices[v];
                EXPECT_EQ(a.colour, b.colour) << c.script;
                EXPECT_NEAR(a.x, b.x, 1e-4f) << c.script;
                EXPECT_NEAR(a.y, b.y, 1e-4f) << c.script;
                EXPECT_NEAR(a.z, b.z, 1e-4f) << c.script;
            }
        }
    }
    // Only the script calls count here: list 41 takes the line, rectangle and 2D circle, list 19
    // the circle and filled box, list 29 the sphere and box.
    const SScriptRenderCounts& counts = api.GetState().GetRenderCounts();
    EXPECT_EQ(counts.shapes2D, 3u);
    EXPECT_EQ(counts.shapesTranslucent, 2u);
    EXPECT_EQ(counts.shapesOpaque, 2u);
}

TEST_F(ScriptApiDebugDrawingTest, DrawLineDrawsNothing)
{
    const size_t before = Draws().size();
    ASSERT_TRUE(scripts->RunString("::Debug.DrawLine(0, 0, 0, 1, 1, 1, -1)"));
    // The total over all lists is compared, so a record in any list would fail the test.
    EXPECT_EQ(Draws().size(), before);
}
}
