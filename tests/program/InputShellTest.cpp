#include "app/System.h"
#include "console/CCommands.h"
#include "program/InputShellServices.h"
#include "program/SystemInputHost.h"
#include "platform/win/ScriptedBackend.h"
#include "platform/win/WinApi.h"

#include <gtest/gtest.h>

namespace
{

int g_useRuns = 0;

bool CountUse(int32_t, const TDynArray<String>&, SCommandResult&)
{
    ++g_useRuns;
    return true;
}

// The application object's ring reaches the key routing through the shell
// services, and a key-up lost by the window comes back through the ring.
TEST(InputShell, RingReachesTheBindingsAndLostKeyUpsAreRepaired)
{
    win::ScriptedBackend backend;
    win::WinBackend* before = win::InstallBackend(&backend);
    CSystem system;
    CSystemInputHost host(system);
    CInputBindings bindings;
    CMouseInput mouse;
    CGamepadInput pad;
    SInputServices services;
    services.host = &host;
    bindings.SetServices(services);
    mouse.SetServices(services);
    pad.SetServices(services);
    bindings.SetDevices(&mouse, &pad);
    pad.SetDevices(&bindings, &mouse, nullptr);
    bindings.RegisterKeysAndActions();
    CCommands::Global().Register("count_use", &CountUse, 3);
    bindings.Bind(String("+e"), String("count_use"), true);
    bindings.Bind(String("-e"), String("count_use"), true);

    CInputShellServices shell(bindings, mouse, pad);
    SSystemServices systemServices;
    shell.Fill(systemServices);
    system.SetServices(systemServices);

    g_useRuns = 0;
    backend.SetKeyDown('E', true);
    system.PushInputEvent(ESET_KEY, 'e', 1, 'E');
    system.ProcessInputEvents();
    EXPECT_TRUE(bindings.IsKeyDown('e'));
    EXPECT_EQ(g_useRuns, 1);
    bindings.Update();
    EXPECT_TRUE(bindings.IsKeyDown('e'));

    // The release never arrives; the device reports the key up.
    backend.SetKeyDown('E', false);
    bindings.Update();
    EXPECT_FALSE(bindings.IsKeyDown('e'));
    system.ProcessInputEvents();
    EXPECT_EQ(g_useRuns, 2);
    win::InstallBackend(before);
}

} // namespace
