#include "console/CConsole.h"
#include "console/CConsoleServices.h"
#include "input/ConsoleBridge.h"
#include "input/InputBindings.h"
#include "input/MouseInput.h"
#include "InputFakes.h"

#include <gtest/gtest.h>

namespace
{

// The console window opened through the bridge frees the mouse and takes
// the keys it wants; the key routing then leaves them alone.
TEST(ConsoleBridge, RoutingReachesTheConsoleWindowAndTheConsoleReadsKeys)
{
    FakeHost host;
    CInputBindings bindings;
    CMouseInput mouse;
    SInputServices services;
    services.host = &host;
    mouse.SetServices(services);
    CConsoleBridge bridge(nullptr, bindings, mouse);
    services.console = &bridge;
    bindings.SetServices(services);
    bindings.SetDevices(&mouse, nullptr);
    bindings.RegisterKeysAndActions();

    CConsoleServices consoleServices;
    consoleServices.input = &bridge;
    CConsole console(consoleServices);
    bridge.SetConsole(&console);

    mouse.SetCaptured(true, false);
    console.SetOpen(true, true);
    EXPECT_TRUE(bridge.IsOpen());
    bindings.OnKey(KEY_CTRL, true, 0x11);
    EXPECT_TRUE(bridge.IsKeyDown(KEY_CTRL));
    bindings.OnKey(KEY_CTRL, false, 0x11);
    EXPECT_FALSE(bridge.IsKeyDown(KEY_CTRL));
    bridge.SetMouseCaptured(false);
    EXPECT_FALSE(mouse.IsCaptured());
}

} // namespace
