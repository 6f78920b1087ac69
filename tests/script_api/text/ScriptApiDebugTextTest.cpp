// Debug's texts through the font manager: "generic" at scale 1 into list
// 41, in 2D at the point given and in 3D at the projected point; nothing for
// a point behind the camera.
#include "resources/ResourceFixture.h"

#include <memory>
#include <vector>

#include "resources/FontManager.h"
#include "script/ScriptSystem.h"
#include "script/api/ScriptApi.h"
#include "script/api/ScriptApiState.h"
#include "support/FakeFont.h"
#include "support/TextDrawFakes.h"

namespace
{
// Runs script source through a real script system and checks what the font manager hands to a
// recording target. SetUp lays a fake font and texture into the fixture's files, builds the
// manager on them, and gives the script state a pointer to it, so the text calls in the script end
// up as records in the target. The test reads those records back after each call: layer, first
// vertex and count.
class ScriptApiDebugTextTest : public ResourceFixture
{
protected:
    void SetUp() override
    {
        ResourceFixture::SetUp();
        WriteBytes("data/fonts_unicode/generic.fnt", FakeFontImage(10));
        WriteFile("data/textures/fake_font_0.dds", "dds");
        system->BuildTextureIndex();
        manager = std::make_unique<CFontManager>(fonts);
        manager->SetDrawTarget(&target);
        camera.stereoShiftPerDepth = 0.0f;
        manager->SetCamera(&camera);
        scripts = std::make_unique<CScriptSystem>();
        scripts->AddRegistration(api.GetRegistration());
        ASSERT_TRUE(scripts->Start());
        // The state gets a plain pointer, so the manager must outlive the script calls; it has to
        // be set before the first text is printed.
        api.GetState().GetRender().fonts = manager.get();
    }
    void TearDown() override
    {
        // Scripts go before the manager they draw through, and the manager before the font
        // resources it was built on.
        scripts.reset();
        manager->Shutdown();
        manager.reset();
        fonts.Clear();
        ResourceFixture::TearDown();
    }

    CResourceManager<CFontRes> fonts{String("generic")};
    std::unique_ptr<CFontManager> manager;
    CRecordingTextTarget target;
    CFixedTextCamera camera;
    CScriptApi api;
    std::unique_ptr<CScriptSystem> scripts;
};

TEST_F(ScriptApiDebugTextTest, TextsIn2DAnd3DAndBehindTheCamera)
{
    ASSERT_TRUE(scripts->RunString("::Debug.PrintText2D(\"A\", 5, 6, 0xFFFFFFFF)"));
    ASSERT_EQ(target.records.size(), 1u);
    EXPECT_EQ(target.records[0].layer, 41);
    EXPECT_EQ(target.records[0].vertices[0].x, 5.0f);
    EXPECT_EQ(target.records[0].vertices[0].y, 6.0f);
    ASSERT_TRUE(scripts->RunString("::Debug.PrintText3D(\"A\", 1, 2, 3, 0xFFFFFFFF)"));
    ASSERT_EQ(target.records.size(), 2u);
    EXPECT_EQ(target.records[1].layer, 41);
    // World point 1, 2, 3 lands at 10, 20, the fixed camera's projection, so the script's own x
    // and y are not used as screen coordinates.
    EXPECT_EQ(target.records[1].vertices[0].x, 10.0f);
    EXPECT_EQ(target.records[1].vertices[0].y, 20.0f);
    ASSERT_TRUE(scripts->RunString("::Debug.PrintText3D(\"A\", 1, 2, -3, 0xFFFFFFFF)"));
    // The script call still succeeds at depth -3; only the record is missing.
    EXPECT_EQ(target.records.size(), 2u);
    EXPECT_EQ(api.GetState().GetRenderCounts().texts2D, 2u);
}
}
