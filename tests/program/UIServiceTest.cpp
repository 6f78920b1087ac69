// The program's UI service in the application object: the frame drains the
// elements queued for deferred destruction, except while a save is being
// written; start-up builds the default skin from the colour variables; the
// record's adapters read the program's input and clocks; a new safe region
// re-places the windows and shutdown closes them.
#include "SystemFixture.h"

#include "app/EventManager.h"
#include "filesystem/FileSystem.h"
#include "program/ProgramPictures.h"
#include "program/RendererService.h"
#include "program/UIService.h"
#include "render/Renderer.h"
#include "render/SceneRenderParams.h"
#include "render/draw/LineRender.h"
#include "support/GpuFixtures.h"
#include "ui/UIContainer.h"
#include "ui/UIGeometry.h"
#include "ui/UIItem.h"
#include "ui/UIWindow.h"
#include "ui/UIWindowSkin.h"

namespace
{
class CCountedItem : public CUIItem
{
public:
    explicit CCountedItem(int& destroyed) : m_destroyed(destroyed) {}
    ~CCountedItem() override { ++m_destroyed; }
    bool IsFocusable() override { return false; }

private:
    int& m_destroyed;
};

class ProgramUIService : public SystemFixture
{
protected:
    ProgramUIService()
        : events([this] { return eventTime; })
        , ui(Record(), SUIDrawing())
    {
        SSystemServices record = services.Record();
        record.ui = &ui;
        system.SetServices(record);
        system.SetEventManager(&events);
        system.SetStartupState(5);
    }
    ~ProgramUIService() override { system.SetEventManager(nullptr); }

    void Frame()
    {
        eventTime += 0.016f;
        system.Tick();
    }

    SUIServices Record()
    {
        SUIServices record;
        record.cursors = &cursors;
        return record;
    }

    // No arrow bitmaps were read: the UI falls back to the standard arrow.
    CFileSystem files{String("corv_no_pictures")};
    CProgramPictures pictures{files, system};
    CUICursorsAdapter cursors{pictures, system};
    float eventTime = 0.0f;
    CEventManager events;
    CUIService ui;
};
} // namespace

TEST_F(ProgramUIService, AQueuedElementGoesWithinAFrameButStaysWhileSaving)
{
    int destroyed = 0;
    CUIItem::DestroyDeferred(Ptr<CUIItem>(new CCountedItem(destroyed)));
    services.saving = true;
    Frame();
    Frame();
    EXPECT_EQ(destroyed, 0) << "kept while the save is written";
    EXPECT_EQ(ui.GetForms().GetDeferredCount(), 1u);
    services.saving = false;
    Frame();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(ui.GetForms().GetDestroyedDeferredCount(), 1u);
}

TEST_F(ProgramUIService, StartUpMakesTheDefaultSkinAndTheUIsCursors)
{
    ui.Init();
    ASSERT_TRUE(ui.GetForms().GetDefaultSkin());
    EXPECT_EQ(ui.GetForms().GetDefaultSkin()->GetColor(String("Focus")), 0xFF700000u);
    EXPECT_EQ(CUIFormsManager::GetCurrent(), &ui.GetForms());
    ui.UpdateDefaultCursor();
    // The four sizing cursors once, then the arrow: no bitmap, so the
    // standard one, which becomes the application's and the system's.
    EXPECT_EQ(backend.Log(), (std::vector<std::string>{"LoadCursor IDC_SIZENS", "LoadCursor IDC_SIZEWE",
                                                       "LoadCursor IDC_SIZENWSE", "LoadCursor IDC_SIZENESW",
                                                       "LoadCursor IDC_ARROW", "SetCursor"}));
    EXPECT_EQ(ui.GetForms().GetArrowIndex(), 0);
    ASSERT_NE(system.GetCurrentCursor(), nullptr);
    EXPECT_EQ(system.GetCurrentCursor(), ui.GetForms().GetCursorHandle(UI_CURSOR_ARROW));
    EXPECT_EQ(win::GetCursor(), system.GetCurrentCursor());
}

namespace
{
// A container that counts its pre-destroy hook and its destruction.
class CCountedContainer : public CUIContainer
{
public:
    CCountedContainer(int& clears, int& destroyed) : m_clears(clears), m_destroyed(destroyed) {}
    ~CCountedContainer() override { ++m_destroyed; }
    bool Measure() override
    {
        const bool changed = CUIContainer::Measure();
        m_preferredSize = Vec2(200, 100);
        return changed;
    }
    void Detach() override
    {
        ++m_clears;
        CUIContainer::Detach();
    }

private:
    int& m_clears;
    int& m_destroyed;
};

// The UI service on a real bus with the program's renderer adapters: the
// renderer (never started, on the null GPU) keeps the safe region from the
// application's ratio, and the forms manager reads it through the drawer.
class ProgramUIWindows : public SystemFixture
{
protected:
    ProgramUIWindows()
        : rendererHost(system)
        , renderer(device, Services())
        , drawer(renderer, nullptr)
        , rendererService(renderer, scene, rendererHost)
        , ui(Record(), SUIDrawing{&drawer, nullptr, nullptr})
    {
        SSystemServices record = services.Record();
        record.ui = &ui;
        record.renderer = &rendererService;
        system.SetServices(record);
        system.SetEventManager(&events);
        renderer.ReadDisplaySettings(true);
        ui.Init();
    }
    ~ProgramUIWindows() override { system.SetEventManager(nullptr); }

    SRendererServices Services()
    {
        SRendererServices record;
        record.host = &rendererHost;
        return record;
    }
    SUIServices Record()
    {
        SUIServices record;
        record.events = &events;
        return record;
    }
    // Lays the window out as its next draw does.
    static void Place(const Ptr<CUIWindow>& window)
    {
        window->Measure();
        window->Arrange(window->GetSize());
        window->Arrange(window->GetSize());
    }
    static bool Inside(const Ptr<CUIWindow>& window, const Vec4& region)
    {
        const Vec2 at = window->GetPosition(), size = window->GetSize();
        return at.x >= region.x && at.y >= region.y && at.x + size.x <= region.x + region.z &&
               at.y + size.y <= region.y + region.w;
    }

    CEventManager events;
    gpu_test::SNullGpu gpu;
    CRenderDevice device{gpu.device};
    CRendererHost rendererHost;
    CRenderer renderer;
    CLineRender drawer;
    CSceneRenderParams scene;
    CRendererService rendererService;
    CUIService ui;
};
} // namespace

TEST_F(ProgramUIWindows, ANewSafeRegionRePlacesTheWindowsAndShutdownClosesThemOnce)
{
    int clears = 0, destroyed = 0;
    {
        Ptr<CUIWindow> window(new CUIWindow(Ptr<CUIContainer>(new CCountedContainer(clears, destroyed)),
                                            UniString("Placed"), -1, kAlignRight | kAlignBottom));
        window->Show(true, true);
        window->Activate(true, true);
        events.Dispatch();
        Place(window);
        const Vec4 whole = ui.GetForms().GetSafeRegion();
        ASSERT_GT(whole.z, 0.0f);
        EXPECT_TRUE(Inside(window, whole));
        EXPECT_EQ(window->GetPosition().x + window->GetSize().x, whole.z - kUIScreenMargin);

        system.SetSafeRegionRatio(0.5f);
        const Vec4 half = ui.GetForms().GetSafeRegion();
        ASSERT_EQ(half.z, whole.z * 0.5f);
        Place(window);
        EXPECT_FALSE(Inside(window, half)) << "placed once until the event comes";
        events.Dispatch();
        Place(window);
        EXPECT_TRUE(Inside(window, half));
        EXPECT_EQ(window->GetPosition().x + window->GetSize().x, half.x + half.z - kUIScreenMargin);
        EXPECT_EQ(ui.GetForms().GetActiveWindow(), window);

        SSystemServices record = services.Record();
        record.ui = &ui;
        system.SetServices(record);
        system.Shutdown();
        EXPECT_TRUE(window->IsClosed());
        EXPECT_EQ(clears, 1);
        EXPECT_EQ(ui.GetForms().GetWindowCount(), 0u);
        EXPECT_FALSE(ui.GetForms().HasActiveWindow());
    }
    EXPECT_EQ(clears, 1) << "once";
    EXPECT_EQ(destroyed, 1) << "nothing holds the content any more";
}
