// The SDL back-end under SDL's dummy driver: pushed SDL events come out of the
// queue as message records of the window.
#include "platform/win/SdlBackend.h"
#include "platform/win/ScanCodes.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinApi.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using namespace win;

namespace
{

std::vector<MSG> g_dispatched;

LRESULT SdlWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg;
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    g_dispatched.push_back(msg);
    if (message == WM_CLOSE)
        return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

TEST(SdlBackendSmoke, PushedEventsBecomeRecords)
{
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    {
        SdlBackend backend;
        ASSERT_TRUE(backend.Init()) << SDL_GetError();
        EXPECT_TRUE(backend.IsHeadless());
        InstallBackend(&backend);

        WNDCLASSA wc;
        wc.lpfnWndProc = SdlWindowProcedure;
        wc.lpszClassName = "Smoke Class";
        ASSERT_NE(RegisterClassA(&wc), 0);
        HWND window = CreateWindowExA(0, "Smoke Class", "Corvane", WS_CAPTION | WS_SYSMENU, 0, 0, 640, 480, nullptr,
                                      nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOW);
        RECT client;
        ASSERT_TRUE(GetClientRect(window, &client));
        EXPECT_EQ(client.right, 640);
        EXPECT_EQ(client.bottom, 480);

        // Drop whatever the window's creation queued.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
        }

        uint32_t id = SDL_GetWindowID(static_cast<SDL_Window*>(window->native));
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = id;
        e.key.state = SDL_PRESSED;
        e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
        e.key.keysym.sym = SDLK_ESCAPE;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        SDL_Event t{};
        t.type = SDL_TEXTINPUT;
        t.text.windowID = id;
        std::strcpy(t.text.text, "\xC3\xBC");
        ASSERT_EQ(SDL_PushEvent(&t), 1);
        SDL_Event w{};
        w.type = SDL_MOUSEWHEEL;
        w.wheel.windowID = id;
        w.wheel.y = -1;
        ASSERT_EQ(SDL_PushEvent(&w), 1);
        SDL_Event c{};
        c.type = SDL_WINDOWEVENT;
        c.window.windowID = id;
        c.window.event = SDL_WINDOWEVENT_CLOSE;
        ASSERT_EQ(SDL_PushEvent(&c), 1);
        SDL_Event q{};
        q.type = SDL_QUIT;
        ASSERT_EQ(SDL_PushEvent(&q), 1);

        std::vector<MSG> records;
        g_dispatched.clear();
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            records.push_back(msg);
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        std::vector<UINT> messages;
        for (const MSG& r : records)
            messages.push_back(r.message);
        std::vector<UINT> expected = {WM_KEYDOWN, WM_CHAR, WM_CHAR, WM_MOUSEWHEEL, WM_CLOSE, WM_QUIT};
        ASSERT_EQ(messages, expected);
        EXPECT_EQ(records[0].hwnd, window);
        EXPECT_EQ(records[0].wParam, WPARAM(VK_ESCAPE));
        EXPECT_EQ((records[0].lParam >> 16) & 0xFF, SCAN_ESCAPE);
        EXPECT_EQ(records[1].wParam, 27u);
        EXPECT_EQ(records[2].wParam, 0xFCu);
        EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(records[3].wParam), -WHEEL_DELTA);
        EXPECT_EQ(records[5].hwnd, nullptr);
        // Everything but the quit record reached the procedure.
        EXPECT_EQ(g_dispatched.size(), 5u);

        // Pushed events leave SDL's own key state alone.
        EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);

        // The dummy driver has no cursors and shows no boxes.
        uint32_t pixels[4] = {};
        EXPECT_EQ(CreateCursorFromPixels(2, 2, 0, 0, pixels), nullptr);
        for (int id : {IDC_SIZENS, IDC_SIZEWE, IDC_SIZENWSE, IDC_SIZENESW})
            EXPECT_EQ(LoadCursorA(nullptr, id), nullptr) << id;
        // The program's start-up thread loads the sizing cursors; SDL's
        // state for that thread goes with it (the leak check of the
        // sanitizer build sees it otherwise).
        std::thread loader([] { EXPECT_EQ(LoadCursorA(nullptr, IDC_SIZENS), nullptr); });
        loader.join();
        EXPECT_EQ(MessageBoxA(window, "Do you want to set english language?", "Corvane - Safe Mode",
                              MB_TOPMOST | MB_ICONQUESTION | MB_YESNO),
                  IDNO);

        EXPECT_TRUE(SetClipboardText(u"z\u00FC"));
        std::u16string text;
        if (GetClipboardText(text))
        {
            EXPECT_EQ(text, u"z\u00FC");
        }

        EXPECT_TRUE(DestroyWindow(window));
        EXPECT_EQ(g_dispatched.back().message, WM_DESTROY);
        InstallBackend(nullptr);
    }
}

TEST(SdlBackendSmoke, DragIsOneSizeMoveLoop)
{
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    SdlBackend backend;
    ASSERT_TRUE(backend.Init()) << SDL_GetError();
    InstallBackend(&backend);
    WNDCLASSA wc;
    wc.lpfnWndProc = SdlWindowProcedure;
    wc.lpszClassName = "Drag Class";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND window = CreateWindowExA(0, "Drag Class", "Corvane", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
    }
    uint32_t id = SDL_GetWindowID(static_cast<SDL_Window*>(window->native));
    auto push = [&](SDL_WindowEventID what, int a, int b) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = id;
        e.window.event = uint8_t(what);
        e.window.data1 = a;
        e.window.data2 = b;
        SDL_PushEvent(&e);
    };
    std::vector<UINT> messages;
    auto take = [&] {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            messages.push_back(msg.message);
    };
    push(SDL_WINDOWEVENT_MOVED, 10, 10);
    push(SDL_WINDOWEVENT_RESIZED, 700, 500);
    take();
    push(SDL_WINDOWEVENT_MOVED, 20, 10);
    take();
    EXPECT_EQ(messages, (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_MOVE, WM_SIZE, WM_MOVE}));
    // A pump after the idle time closes the loop.
    SDL_Delay(SdlEventTranslator::SizeMoveIdleMs + 20);
    take();
    EXPECT_EQ(messages.back(), WM_EXITSIZEMOVE);
    EXPECT_EQ(messages.size(), 5u);
    DestroyWindow(window);
    InstallBackend(nullptr);
}

// The system's request to end the program (here SIGTERM, as `kill` and
// `timeout` send it) comes out of the queue once as the end of the session,
// not as SDL's quit event, and the process goes on to end in order. ctest
// runs each test in a process of its own, so the signal stays in this one.
TEST(SdlBackendSmoke, ATerminationSignalEndsTheSessionOnce)
{
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    SdlBackend backend;
    ASSERT_TRUE(backend.Init()) << SDL_GetError();
    InstallBackend(&backend);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
    }
    ASSERT_EQ(std::raise(SIGTERM), 0);
    std::vector<MSG> records;
    for (int pump = 0; pump < 3; ++pump)
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            records.push_back(msg);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, WM_ENDSESSION);
    EXPECT_EQ(records[0].hwnd, nullptr);
    EXPECT_EQ(records[0].wParam, WPARAM(TRUE));
    InstallBackend(nullptr);
}
