// The program's primitive drawer under the console: the real console drawn
// through the console drawer, the line drawer and the font manager's text
// target on a renderer over the null GPU, with the fonts and shader
// programs of the built program folder; the records are read back with the
// draw-record decoder.
#include "ServiceFakes.h"

#include "app/EventManager.h"
#include "console/CConsole.h"
#include "program/ConsoleWiring.h"
#include "program/DrawingWiring.h"
#include "program/RendererService.h"
#include "program/ResourceSystemService.h"
#include "render/RendererFixture.h"
#include "resources/ResourceSystem.h"
#include "support/DrawRecordReader.h"

#include <gtest/gtest.h>
#include "support/BuildPaths.h"

namespace
{
using gpu_test::CDrawRecordReader;
using gpu_test::SDecodedDraw;

// Joins the real console, drawer, fonts and resources to a fake service record. Members are built
// in the order they are declared, whatever the initialiser list says, and nearly every one takes a
// reference to an earlier one, so moving a declaration can hand out an object not yet built.
class ProgramDrawing : public ::testing::Test
{
protected:
    ProgramDrawing()
        : renderer(rig.Make()),
          files(String(build_paths::kDataRoot)),
          resources(files, renderer),
          resourceService(resources),
          drawing(renderer, resources.shaders, resourceService.GetFontManager(), resources.textures),
          events([this] { return eventTime; }),
          system(&counter),
          console(system, events)
    {
        resources.shaderCache.Load();
        resources.BuildTextureIndex();
        resourceService.InitFonts();
        // The font manager keeps drawing into this target until it is given another, so the
        // destructor has to take it back.
        resourceService.GetFontManager().SetDrawTarget(&drawing.GetTextTarget());
        drawing.GetService().InitLineRender(102400);
        // The fakes fill a local copy of the record; the real console and drawing replace their
        // entries before SetServices hands it to the system.
        SSystemServices services = fakes.Record();
        services.console = &console.GetService();
        services.drawing = &drawing.GetService();
        console.GetConsoleServices().renderer = &consoleRenderer;
        console.GetConsoleServices().drawer = &drawing.GetConsoleDrawer();
        system.SetServices(services);
        system.SetEventManager(&events);
        system.InitEntry(nullptr, "");
    }
    ~ProgramDrawing() override
    {
        // The console goes first, since it draws through everything below. The font manager then
        // lets go of the text target, because the drawing member is destroyed before the resource
        // service that owns the font manager.
        console.Teardown();
        resourceService.GetFontManager().SetDrawTarget(nullptr);
        drawing.GetService().ShutdownLineRender();
        resourceService.ShutdownFonts();
    }

    CRendererRig rig;
    CRenderer& renderer;
    CFileSystem files;
    CResourceSystem resources;
    CResourceSystemService resourceService;
    CDrawingWiring drawing;
    CConsoleRenderer consoleRenderer{renderer};
    ManualCounter counter;
    FakeServices fakes;
    // Read by the event manager's clock function at each call; nothing here advances it, so events
    // see time 0.
    float eventTime = 0.0f;
    CEventManager events;
    CSystem system;
    CConsoleWiring console;
};
} // namespace

TEST_F(ProgramDrawing, TheOpenConsoleDrawsItsRectanglesAndTextIntoTheConsoleList)
{
    // The console is set up, initialised and given its resources before GetConsole is
    // dereferenced.
    console.Setup();
    console.GetService().Init();
    console.GetService().LoadResources();
    CConsole& window = *console.GetConsole();
    // A full page of lines: the scroll bar is drawn below a full page.
    for (int i = 0; i < 100; ++i)
        window.ExecuteText(String("echo drawn"), true);
    window.SetOpen(true, false);
    // The counter moves before the frame time is updated, so Draw runs in a frame that lasted 0.05
    // rather than none.
    counter.Advance(0.05);
    system.UpdateFrameTime();
    console.GetService().Draw();

    const auto draws = CDrawRecordReader::MainFrame(renderer);
    const auto consoleList = CDrawRecordReader::InList(draws, 44);
    ASSERT_FALSE(consoleList.empty());
    EXPECT_EQ(consoleList.size(), draws.size()) << "everything the console draws is in its list";
    uint32_t filled = 0, outlines = 0, text = 0;
    for (const SDecodedDraw& draw : consoleList)
    {
        EXPECT_EQ(draw.record.geometry, drawing.GetDrawer().GetVertexBuffer());
        EXPECT_EQ(draw.depthStencil, 2);
        // Searching backwards from position 0 can only match at the start, so this asks whether
        // the key begins with "font".
        if (draw.key.rfind("font", 0) == 0)
        {
            ++text;
            EXPECT_EQ(draw.topology, 3u);
            // Text vertices come in sixes, one quad each: a batch of 24 passes, one of 25 would
            // mean a broken quad.
            EXPECT_EQ(draw.vertices.size() % 6, 0u);
            EXPECT_NE(draw.texture, 0) << "a glyph page";
            continue;
        }
        EXPECT_EQ(draw.key.rfind("lineTranslucent//WORLD_SPACE//", 0), 0u) << draw.key;
        // Eight vertices make an outline, two ends for each of four edges; six make a filled
        // rectangle, as two triangles. A draw of another shape adds to neither count.
        if (draw.topology == 2 && draw.vertices.size() == 8)
            ++outlines;
        if (draw.topology == 3 && draw.vertices.size() == 6)
            ++filled;
    }
    EXPECT_GE(filled, 1u) << "the background";
    EXPECT_EQ(outlines, 2u) << "the scroll bar's track and thumb";
    EXPECT_GT(text, 10u) << "the input row and the echoed lines";
    // The background spans the viewport's width.
    const SDecodedDraw& background = consoleList.front();
    // The first draw has to be the background, below all the rest. Its sixth vertex lies on the
    // right edge, so its x equals the output width when the rectangle reaches across.
    EXPECT_EQ(background.topology, 3u);
    EXPECT_EQ(background.vertices[5].x, float(renderer.GetOutputWidth()));
}
