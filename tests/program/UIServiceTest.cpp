// The program's UI service in the application object: the frame drains the
// elements queued for deferred destruction, except while a save is being
// written; start-up builds the default skin from the colour variables; the
// record's adapters read the program's input and clocks.
#include "SystemFixture.h"

#include "app/EventManager.h"
#include "program/UIService.h"
#include "ui/UIItem.h"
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
        , ui(SUIServices(), SUIDrawing(), &cursor)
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

    struct SCursor : IUIService
    {
        void UpdateDefaultCursor() override { ++updates; }
        int updates = 0;
    } cursor;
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

TEST_F(ProgramUIService, StartUpMakesTheDefaultSkinAndTheCursorIsThePictures)
{
    ui.Init();
    ASSERT_TRUE(ui.GetForms().GetDefaultSkin());
    EXPECT_EQ(ui.GetForms().GetDefaultSkin()->GetColor(String("Focus")), 0xFF700000u);
    ui.UpdateDefaultCursor();
    EXPECT_EQ(cursor.updates, 1);
    EXPECT_EQ(CUIFormsManager::GetCurrent(), &ui.GetForms());
}
