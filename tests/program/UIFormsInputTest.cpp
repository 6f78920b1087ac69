// The application object's input ring reaches the UI's windows through the
// forms manager seated in the input services: keys and characters go to
// the active window's content; a press outside an active modal window
// reaches its observer.
#include "app/System.h"
#include "input/GamepadInput.h"
#include "input/InputBindings.h"
#include "input/MouseInput.h"
#include "platform/win/ScriptedBackend.h"
#include "platform/win/WinApi.h"
#include "program/InputShellServices.h"
#include "program/SystemInputHost.h"
#include "program/UIService.h"
#include "ui/UIContainer.h"
#include "ui/UIWindowObserver.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The test wires the application object, the input devices and the UI service by hand, pushes
// records into the ring and lets ProcessInputEvents deliver them. This container, as the content
// of the active window, records what arrives, and an observer counts the notices about the window.
class CRecordingContent : public CUIContainer
{
public:
    bool OnKey(int32_t key, bool down) override
    {
        // The sign holds the direction, so one list keeps presses and releases in order: 'a' down
        // is 97, 'a' up is -97.
        keys.push_back(down ? key : -key);
        return true;
    }
    bool OnChar(int32_t character) override
    {
        chars.push_back(character);
        return true;
    }
    std::vector<int32_t> keys;
    std::vector<int32_t> chars;
};

class CDeactivationCounter : public CUIWindowObserver
{
public:
    void OnWindowDeactivated(const Ptr<CUIWindow>&) override { ++told; }
    int told = 0;
};

TEST(ProgramUIFormsInput, RingRecordsReachTheActiveWindowAndTheModalObserver)
{
    win::ScriptedBackend backend;
    // The previous back-end is kept to be put back at the end. The inner block makes everything
    // built on the scripted one go while it is still installed.
    win::WinBackend* before = win::InstallBackend(&backend);
    {
        CSystem system;
        CSystemInputHost host(system);
        CInputBindings bindings;
        CMouseInput mouse;
        CGamepadInput pad;
        CUIInputAdapter uiInput(bindings, mouse, pad);
        SUIServices uiServices;
        uiServices.input = &uiInput;
        CUIService ui(uiServices, SUIDrawing());
        ui.Init();
        ui.SetEnabled(true);
        SInputServices services;
        services.host = &host;
        services.forms = &ui.GetFormsInput();
        bindings.SetServices(services);
        mouse.SetServices(services);
        pad.SetServices(services);
        // The bindings and the pad refer to each other, so they are connected only once both
        // exist.
        bindings.SetDevices(&mouse, &pad);
        pad.SetDevices(&bindings, &mouse, nullptr);
        bindings.RegisterKeysAndActions();
        CInputShellServices shell(bindings, mouse, pad);
        SSystemServices systemServices;
        shell.Fill(systemServices);
        system.SetServices(systemServices);

        Ptr<CRecordingContent> content(new CRecordingContent());
        // The window gets its own Ptr to the content, while the test keeps one to read the lists
        // afterwards.
        Ptr<CUIWindow> window(new CUIWindow(Ptr<CUIContainer>(content.Get()), UniString("W")));
        window->Show(true, true);
        window->Activate(true, true);
        ASSERT_TRUE(ui.GetForms().HasActiveWindow());

        backend.SetKeyDown('A', true);
        system.PushInputEvent(ESET_KEY, 'a', 1, 'A');
        system.PushInputEvent(ESET_CHAR, 'a', 0, 0);
        system.ProcessInputEvents();
        EXPECT_EQ(content->keys, std::vector<int32_t>{'a'});
        EXPECT_EQ(content->chars, std::vector<int32_t>{'a'});
        // One key record and one character record make two.
        EXPECT_EQ(ui.GetForms().GetKeysRouted(), 2u);

        // A modal window stays active through a press outside it; its
        // observer hears of it.
        CDeactivationCounter observer;
        window->SetObserver(&observer);
        window->SetModal(true);
        // The test sets no pointer position; it moves the window away instead, so that the press
        // falls outside.
        window->SetPosition(Vec2(500, 500));
        system.PushInputEvent(ESET_KEY, 164, 1, 0);
        system.ProcessInputEvents();
        EXPECT_EQ(observer.told, 1);
        EXPECT_EQ(ui.GetForms().GetActiveWindow(), window);
        // The observer is declared after the window and so is destroyed before it; detaching it
        // leaves the window no pointer to a dead object.
        window->SetObserver(nullptr);
        ui.Clear();
    }
    // The scripted back-end is a local of this test, so it must not stay installed after the
    // return.
    win::InstallBackend(before);
}
} // namespace
