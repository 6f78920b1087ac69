/*
 * Feeds raw motion and cursor positions to CMouseInput through a scripted mouse device and checks
 * the events pushed to a fake host, as well as the device's relative and visible state. A captured
 * mouse reports motion, while a free one reports a position scaled from the window's client area
 * to the back buffer. The later tests cover when a capture change reaches the cursor, including
 * one made on another thread, and how CInputBindings drives the mouse. The installed device and
 * the two console variables are process-wide, so the fixtures put them back after each test.
 */
#include "console/definitions/SystemVars.h"
#include "input/InputBindings.h"
#include "input/MouseInput.h"
#include "platform/win/MouseApi.h"
#include "platform/win/ScriptedBackend.h"
#include "platform/win/ScriptedMouse.h"
#include "platform/win/WinApi.h"
#include "InputFakes.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

class Mouse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The device that was installed before is kept, because TearDown has to reinstall it
        // before this fixture's own device is destroyed.
        previous = win::InstallMouseDevice(&device);
        SInputServices services;
        services.host = &host;
        mouse.SetServices(services);
        s_mouse_invert.SetInt(0);
        s_mouse_smooth.SetInt(0);
    }
    void TearDown() override
    {
        win::InstallMouseDevice(previous);
        s_mouse_invert.SetInt(0);
        s_mouse_smooth.SetInt(0);
    }
    // Wanting the capture and being captured are separate states, and relative motion needs both
    // set here.
    void Captured()
    {
        mouse.SetWantCapture(true);
        mouse.SetCaptured(true, false);
    }
    // Returns the first event of this one motion as {type, a, b, c}, or an empty vector when no
    // event was pushed. The clear keeps an earlier event from being taken for the answer.
    std::vector<int32_t> Motion(int32_t dx, int32_t dy)
    {
        host.events.clear();
        mouse.OnMouseInput(win::StoreRawMouseMotion(dx, dy));
        return host.events.empty() ? std::vector<int32_t>() : host.events[0];
    }

    win::ScriptedMouse device;
    win::MouseDevice* previous = nullptr;
    FakeHost host;
    CMouseInput mouse;
};

// The expected values are the mean of the current and the previous motion: 10 after nothing gives
// 5, and the following 0 still gives 5. For -3 the mean is -1.5, which becomes -1; rounding down
// would give -2.
TEST_F(Mouse, SmoothingRoundsTowardZero)
{
    Captured();
    s_mouse_smooth.SetInt(1);
    EXPECT_EQ(Motion(10, 0), (std::vector<int32_t>{3, 5, 0, 0}));
    EXPECT_EQ(Motion(0, 0), (std::vector<int32_t>{3, 5, 0, 0}));
    Motion(0, 0);
    EXPECT_EQ(Motion(-3, 0), (std::vector<int32_t>{3, -1, 0, 0}));
    EXPECT_EQ(Motion(0, 0), (std::vector<int32_t>{3, -1, 0, 0}));
}

TEST_F(Mouse, InvertNegatesVerticalMotion)
{
    Captured();
    s_mouse_invert.SetInt(1);
    EXPECT_EQ(Motion(2, 7), (std::vector<int32_t>{3, 2, -7, 0}));
    // Without smoothing, a zero motion pushes no event at all.
    EXPECT_TRUE(Motion(0, 0).empty());
}

TEST_F(Mouse, FreeCursorClampsToEdgesAndReportsTheCorner)
{
    // Wanting the capture without calling SetCaptured leaves the cursor free, so the next input is
    // read as a position.
    mouse.SetWantCapture(true);
    mouse.Update();
    device.cursor = {0, 0};
    host.events.clear();
    mouse.OnMouseInput(0);
    // The top-left corner is a position, not "no motion".
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.events[0], (std::vector<int32_t>{3, 0, 0, 0}));
}

// A window of the scripted back-end whose client area lies at (100, 50)
// with the size given.
class MouseOverWindow : public Mouse
{
protected:
    // The back-end goes in before the class is registered, since the window calls go to the
    // installed back-end.
    void SetUp() override
    {
        Mouse::SetUp();
        before = win::InstallBackend(&backend);
        win::WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &win::DefWindowProcA;
        windowClass.lpszClassName = "MouseTestWindow";
        win::RegisterClassA(&windowClass);
    }
    void TearDown() override
    {
        // The window is destroyed while the back-end that made it is still installed. A null
        // handle means the test made no window or already destroyed it.
        if (window != nullptr)
            win::DestroyWindow(window);
        win::InstallBackend(before);
        Mouse::TearDown();
    }
    // ASSERT_NE needs a function returning void, so the handle is left in the window member
    // instead of being returned.
    void MakeWindow(int width, int height)
    {
        window = win::CreateWindowExA(0, "MouseTestWindow", "t", 0, 100, 50, width, height, nullptr, nullptr, nullptr,
                                      nullptr);
        ASSERT_NE(window, nullptr);
    }
    // Takes screen coordinates, not client ones: (100, 50) is the client area's top-left corner.
    std::vector<int32_t> FreeCursorAt(int x, int y)
    {
        device.cursor = {x, y};
        host.events.clear();
        mouse.OnMouseInput(0);
        return host.events.empty() ? std::vector<int32_t>() : host.events[0];
    }

    win::ScriptedBackend backend;
    win::WinBackend* before = nullptr;
    win::HWND window = nullptr;
};

TEST_F(MouseOverWindow, TheFreeCursorLandsOnTheBackBufferPixelDrawnUnderIt)
{
    // The picture fills the client area, stretched when the back buffer
    // has another size; the cursor position follows it.
    struct SCase
    {
        const char* name;
        bool fullScreen;
        int clientWidth, clientHeight, bufferWidth, bufferHeight;
        // The cursor is given in screen coordinates, the expected x and y in back-buffer pixels.
        int cursorX, cursorY;
        int32_t x, y;
    };
    // Each result is the cursor less the client origin, scaled by buffer size over client size. In
    // the first row (740 - 100) * 1920 / 1280 = 960 and (410 - 50) * 1080 / 720 = 540. In the last
    // row x stops at 1280, the full width and not 1279, and y stops at 0.
    const SCase cases[] = {
        {"full screen in a larger mode", true, 1280, 720, 1920, 1080, 740, 410, 960, 540},
        {"a window of the back buffer's size", false, 1280, 720, 1280, 720, 740, 410, 640, 360},
        {"a window the desktop made smaller", false, 640, 360, 1280, 720, 420, 230, 640, 360},
        {"beyond the client area: the nearest edge", false, 1280, 720, 1280, 720, 5000, -20, 1280, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeWindow(c.clientWidth, c.clientHeight);
        mouse.SetWindow(window);
        mouse.SetWantCapture(true);
        mouse.Update();
        host.fullScreen = c.fullScreen;
        host.bbWidth = c.bufferWidth;
        host.bbHeight = c.bufferHeight;
        EXPECT_EQ(FreeCursorAt(c.cursorX, c.cursorY), (std::vector<int32_t>{3, c.x, c.y, 0}));
        mouse.SetWantCapture(false);
        // The mouse lets go of the handle before the window is destroyed, and the member is nulled
        // so that TearDown does not destroy it a second time.
        mouse.SetWindow(nullptr);
        win::DestroyWindow(window);
        window = nullptr;
    }
}

TEST_F(MouseOverWindow, AWindowMadeKnownAfterTheCaptureIsReadAtOnce)
{
    // The capture is applied at the first loop turn after activation, which
    // may come before the mouse is told the window; no move follows when
    // the window has already settled its place.
    MakeWindow(1280, 720);
    mouse.SetWantCapture(true);
    mouse.Update();
    mouse.SetWindow(window);
    // The same geometry as a window of the back buffer's size: 740 - 100 = 640 and 410 - 50 = 360.
    EXPECT_EQ(FreeCursorAt(740, 410), (std::vector<int32_t>{3, 640, 360, 0}));
}

TEST_F(Mouse, CaptureAppliesOnceWithoutForceAndAgainWithForce)
{
    mouse.SetWantCapture(true);
    mouse.Update();
    // Drops what Update logged, so the count taken below belongs to SetCaptured alone.
    device.log.clear();
    mouse.SetCaptured(true, false);
    EXPECT_EQ(host.inactive, 1);
    const size_t applied = device.log.size();
    EXPECT_GT(applied, 0u);
    EXPECT_TRUE(device.relative);
    EXPECT_FALSE(device.visible);
    // An applied capture sets the inactive frames to 1. Putting the field back to 0 makes the next
    // application visible, and a repeat without force must leave it at 0.
    host.inactive = 0;
    mouse.SetCaptured(true, false);
    EXPECT_EQ(device.log.size(), applied);
    EXPECT_EQ(host.inactive, 0);
    mouse.SetCaptured(true, true);
    EXPECT_GT(device.log.size(), applied);
    EXPECT_EQ(host.inactive, 1);
    mouse.SetCaptured(false, false);
    EXPECT_FALSE(device.relative);
    EXPECT_TRUE(device.visible);
}

TEST_F(Mouse, ACaptureChangedOnAnotherThreadReachesTheCursorAtTheMainThreadsUpdate)
{
    // A level's load step locks the cursor from the loading thread: the
    // mode changes at once (the key routing reads it), while the cursor,
    // the window and the player's input stay the main thread's.
    mouse.SetWantCapture(true);
    mouse.Update();
    device.log.clear();
    // The join finishes the other thread's change before the checks, so they see a completed call
    // and not a race.
    std::thread([&] { mouse.SetCaptured(true, false); }).join();
    EXPECT_TRUE(mouse.IsCaptured());
    EXPECT_TRUE(device.log.empty());
    EXPECT_EQ(host.inactive, 0);
    mouse.Update();
    EXPECT_TRUE(device.relative);
    EXPECT_FALSE(device.visible);
    EXPECT_EQ(host.inactive, 1);

    // The change reaches the cursor once; a forced one again.
    host.inactive = 0;
    mouse.Update();
    EXPECT_EQ(host.inactive, 0);
    std::thread([&] { mouse.SetCaptured(true, true); }).join();
    mouse.Update();
    EXPECT_EQ(host.inactive, 1);

    // The main thread's own change applies the mode as it stands, and the
    // change that waited has nothing left to do.
    host.inactive = 0;
    std::thread([&] { mouse.SetCaptured(false, false); }).join();
    EXPECT_FALSE(mouse.IsCaptured());
    // The cursor is still relative from before, but the mode was switched off in between, so this
    // unforced call counts as a change and sets the inactive frames again.
    mouse.SetCaptured(true, false);
    EXPECT_TRUE(device.relative);
    EXPECT_EQ(host.inactive, 1);
    host.inactive = 0;
    mouse.Update();
    EXPECT_EQ(host.inactive, 0);
    EXPECT_TRUE(device.relative);
}

TEST_F(Mouse, PadHidesTheFreeCursorUntilKeyOrMouseInput)
{
    CInputBindings bindings;
    SInputServices services;
    services.host = &host;
    bindings.SetServices(services);
    bindings.SetDevices(&mouse, nullptr);
    mouse.SetCursorHidden(true);
    EXPECT_FALSE(device.visible);
    // Key 182 leaves the cursor hidden; the mouse move after it is what shows the cursor.
    bindings.OnKey(182, true, -1);
    EXPECT_FALSE(device.visible);
    bindings.OnMouseMove(5.0f, 5.0f);
    EXPECT_TRUE(device.visible);
    float x = 0.0f, y = 0.0f;
    bindings.GetCursorPosition(x, y);
    EXPECT_EQ(x, 5.0f);
}

TEST_F(Mouse, RightButtonLookStartsAndStops)
{
    CInputBindings bindings;
    SInputServices services;
    services.host = &host;
    bindings.SetServices(services);
    bindings.SetDevices(&mouse, nullptr);
    mouse.SetWantCapture(true);
    bindings.OnKey(KEY_MOUSE_RIGHT, true, 2);
    EXPECT_FALSE(mouse.IsCaptured());
    // Pressing the button only prepares the look; the first move afterwards takes the capture.
    // That move is not part of the look: the total read below is 4, not 1 + 4.
    bindings.OnMouseMove(1.0f, 1.0f);
    EXPECT_TRUE(mouse.IsCaptured());
    bindings.OnMouseMove(4.0f, 2.0f);
    float dx = 0.0f, dy = 0.0f;
    bindings.GetMouseLook(dx, dy);
    EXPECT_EQ(dx, 4.0f);
    bindings.OnKey(KEY_MOUSE_RIGHT, false, 2);
    // The end of the look is checked after a further move, as its start was.
    bindings.OnMouseMove(1.0f, 1.0f);
    EXPECT_FALSE(mouse.IsCaptured());
}

} // namespace
