// The window calls through the scripted back-end.
#include "platform/win/ScriptedBackend.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinApi.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace win;

namespace
{

// Messages that reached the procedure, in order of arrival. The tests share it, so SetUp empties
// it, and a test clears it again before a step whose messages it wants to count alone.
std::vector<MSG> g_seen;
// Makes the procedure answer WM_CREATE with -1. SetUp resets it, so a refusal in one test doesn't
// carry over into the next.
bool g_refuseCreate = false;

// Records the message before answering it, so a creation that is then refused still shows in
// g_seen. Apart from the two cases handled here, the answer is left to DefWindowProcA, which the
// close test relies on.
LRESULT ScriptedWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg;
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    g_seen.push_back(msg);
    if (message == WM_GETMINMAXINFO)
    {
        // This minimum is what raises the 320 x 200 window of the creation test to 640 x 480.
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = POINT{640, 480};
        return 0;
    }
    if (message == WM_CREATE && g_refuseCreate)
        return -1;
    return DefWindowProcA(window, message, wParam, lParam);
}

// Gives each test its own back-end with one registered class. The back-end is installed before
// RegisterClassA, which returns 0 without one. TearDown uninstalls it while the member is still
// alive, so no pointer to a dead back-end remains and the test without a back-end finds none.
class ScriptedWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_seen.clear();
        g_refuseCreate = false;
        InstallBackend(&backend);
        WNDCLASSA wc;
        wc.lpfnWndProc = ScriptedWindowProcedure;
        wc.lpszClassName = "Test Class";
        ASSERT_NE(RegisterClassA(&wc), 0);
    }
    void TearDown() override { InstallBackend(nullptr); }

    // Places the window at 10, 20, so the default size covers x from 10 to 1033 and y from 20 to
    // 787. The hit tests below count on these edges.
    HWND Create(int width = 1024, int height = 768)
    {
        return CreateWindowExA(0, "Test Class", "Corvane", WS_OVERLAPPEDWINDOW, 10, 20, width, height, nullptr, nullptr,
                               nullptr, nullptr);
    }

    ScriptedBackend backend;
};

} // namespace

// The limits have to be asked before WM_CREATE, because the window is created at the size they
// allow.
TEST_F(ScriptedWindow, CreationAsksLimitsThenSendsCreate)
{
    HWND window = Create(320, 200);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].message, WM_GETMINMAXINFO);
    EXPECT_EQ(g_seen[1].message, WM_CREATE);
    EXPECT_EQ(g_seen[1].hwnd, window);
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    RECT frame;
    ASSERT_TRUE(GetWindowRect(window, &frame));
    EXPECT_EQ(frame.left, 10);
    EXPECT_EQ(frame.top, 20);
    // 10 + 640: the frame is as wide as the client area, so this back-end adds no borders.
    EXPECT_EQ(frame.right, 650);
    ASSERT_FALSE(backend.Log().empty());
    EXPECT_EQ(backend.Log()[0], "CreateWindow Corvane 10 20 640 480");

    // Unknown classes and a refused WM_CREATE give no window.
    EXPECT_EQ(CreateWindowExA(0, "Nope", "x", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    // The refused second window must not replace the first one as the main window.
    g_refuseCreate = true;
    EXPECT_EQ(Create(), nullptr);
    EXPECT_EQ(backend.MainWindow(), window);
}

// Queues a key press, a character and a quit, then takes them out in that order. GetMessageA
// returns 1 for an ordinary record, 0 for the quit record and -1 once the queue is empty.
TEST_F(ScriptedWindow, QueueIsFirstInFirstOutAndFilters)
{
    HWND window = Create();
    backend.Push(window, WM_KEYDOWN, 'A', 0);
    backend.Push(window, WM_CHAR, 'a', 0);
    PostQuitMessage(3);
    MSG msg;
    // The filter reaches past the key press in front of the character. PM_NOREMOVE leaves both
    // queued, which the next peek shows by finding the key press still first.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_CHAR, WM_CHAR, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_CHAR);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    EXPECT_TRUE(TranslateMessage(&msg));
    // Drops the messages of the window's creation, so the count below is that of the dispatch
    // alone.
    g_seen.clear();
    DispatchMessageA(&msg);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].wParam, WPARAM('A'));
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    // An empty scripted queue never blocks.
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), -1);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

// Follows a close from the system command to the destroyed window. SC_CLOSE queues WM_CLOSE behind
// the waiting key press instead of sending it at once, and the default answer to WM_CLOSE destroys
// the window.
TEST_F(ScriptedWindow, DefaultCloseDestroysAndDropsQueuedRecords)
{
    HWND window = Create();
    backend.Push(window, WM_KEYDOWN, 'A', 0);
    g_seen.clear();
    SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    MSG msg;
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, WM_CLOSE);
    // Queued after WM_CLOSE was taken out but before it is dispatched, so this record is still
    // waiting when the window dies and must go with it.
    backend.Push(window, WM_CHAR, 'x', 0);
    DispatchMessageA(&msg);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(g_seen.back().message, WM_DESTROY);
    EXPECT_EQ(backend.QueuedMessages(), 0u);
    // The stale handle is refused everywhere.
    RECT rect;
    EXPECT_FALSE(GetClientRect(window, &rect));
    EXPECT_FALSE(ShowWindow(window, SW_SHOW));
    EXPECT_FALSE(DestroyWindow(window));
    EXPECT_FALSE(PostMessageA(window, WM_CHAR, 0, 0));
    // The record still holds WM_CLOSE, now for a dead handle, and dispatching it has to give 0.
    msg.hwnd = window;
    EXPECT_EQ(DispatchMessageA(&msg), 0);
}

TEST_F(ScriptedWindow, ShowMinimiseAndWindowUnderPoint)
{
    HWND window = Create();
    EXPECT_EQ(WindowFromPoint(POINT{20, 30}), nullptr) << "hidden";
    // ShowWindow returns whether the window was visible before: false here for the hidden window,
    // true at the minimise below.
    EXPECT_FALSE(ShowWindow(window, SW_SHOW));
    EXPECT_EQ(WindowFromPoint(POINT{20, 30}), window);
    EXPECT_EQ(WindowFromPoint(POINT{5, 30}), nullptr);
    // 1034 is the first column outside. The left edge counts as inside and the right edge doesn't,
    // so the last hit would be at 1033.
    EXPECT_EQ(WindowFromPoint(POINT{10 + 1024, 30}), nullptr);
    EXPECT_TRUE(ShowWindow(window, SW_MINIMIZE));
    EXPECT_TRUE(IsIconic(window));
    EXPECT_EQ(WindowFromPoint(POINT{20, 30}), nullptr);
    ShowWindow(window, SW_RESTORE);
    EXPECT_FALSE(IsIconic(window));
    // SWP_NOMOVE makes the two zeros count for nothing: the left edge stays at 10 and the right
    // one becomes 10 + 800 = 810.
    EXPECT_TRUE(SetWindowPos(window, nullptr, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER));
    RECT rect;
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.right, 810);
    std::vector<std::string> expected = {"CreateWindow Corvane 10 20 1024 768", "ShowWindow Corvane 5",
                                         "ShowWindow Corvane 6", "ShowWindow Corvane 9",
                                         "SetWindowPos Corvane 10 20 800 600"};
    EXPECT_EQ(backend.Log(), expected);
}

TEST_F(ScriptedWindow, CursorsKeyStateClipboardAndBoxes)
{
    uint32_t pixels[4] = {0xFFFFFFFF, 0, 0, 0xFFFFFFFF};
    HCURSOR cursor = CreateCursorFromPixels(2, 2, 0, 0, pixels);
    ASSERT_NE(cursor, nullptr);
    // SetCursor returns the cursor that was current before the call, so the first call gives null.
    EXPECT_EQ(SetCursor(cursor), nullptr);
    EXPECT_EQ(SetCursor(nullptr), cursor) << "null keeps the current cursor";
    EXPECT_EQ(SetCursor(cursor), cursor);
    EXPECT_EQ(backend.Log().size(), 1u) << "setting the same cursor again changes nothing";
    EXPECT_TRUE(DestroyCursor(cursor));
    EXPECT_EQ(SetCursor(cursor), nullptr) << "a destroyed cursor is refused";
    EXPECT_EQ(CreateCursorFromPixels(0, 2, 0, 0, pixels), nullptr);

    // The system's sizing cursors are logged by name; an unknown id or an
    // instance of our own gives none.
    backend.ClearLog();
    HCURSOR sizing = LoadCursorA(nullptr, IDC_SIZENWSE);
    ASSERT_NE(sizing, nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, 1), nullptr);
    // The back-end's address serves only as an instance that isn't null.
    EXPECT_EQ(LoadCursorA(&backend, IDC_SIZENS), nullptr);
    SetCursor(sizing);
    EXPECT_EQ(GetCursor(), sizing);
    EXPECT_EQ(backend.Log(), (std::vector<std::string>{"LoadCursor IDC_SIZENWSE", "SetCursor"}));
    // Destroying the current cursor also clears it, so GetCursor can't hand out a dead handle.
    EXPECT_TRUE(DestroyCursor(sizing));
    EXPECT_EQ(GetCursor(), nullptr);
    backend.ClearLog();

    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);
    backend.SetKeyDown(VK_SHIFT, true);
    // The high bit says that the key is down now; the other bits are left out of the check.
    EXPECT_NE(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
    EXPECT_EQ(GetAsyncKeyState(-1), 0);
    EXPECT_EQ(GetAsyncKeyState(300), 0);

    std::u16string text;
    EXPECT_FALSE(GetClipboardText(text));
    ASSERT_TRUE(SetClipboardText(u"caf\u00E9"));
    ASSERT_TRUE(GetClipboardText(text));
    EXPECT_EQ(text, u"caf\u00E9");
    // The text goes in as UTF-16 and is logged as UTF-8, so the single unit 0x00E9 becomes the
    // bytes C3 A9.
    EXPECT_EQ(backend.Log().back(), "SetClipboardText caf\xC3\xA9");

    EXPECT_EQ(GetSystemMetrics(SM_SWAPBUTTON), 0);
    backend.SetButtonsSwapped(true);
    EXPECT_EQ(GetSystemMetrics(SM_SWAPBUTTON), 1);

    // Nobody answers a box here: one with only an OK button gives IDOK, and a yes/no question
    // gives IDNO.
    EXPECT_EQ(MessageBoxA(nullptr, "Windows 7 or greater required", "Corvane", MB_ICONERROR), IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "Do you want to set english language?", "Corvane - Safe Mode",
                          MB_TOPMOST | MB_ICONQUESTION | MB_YESNO),
              IDNO);
    // The number is the flags in decimal: 0x40000 + 0x20 + 0x4 = 262180.
    EXPECT_EQ(backend.Log().back(), "MessageBox Corvane - Safe Mode|Do you want to set english language?|262180");
}

// A plain TEST without the fixture, so no back-end is installed. Each call has to return its own
// failure value, and PostQuitMessage, which returns nothing, only has to come back.
TEST(WindowLayer, WithoutBackendEverythingFailsSoftly)
{
    ASSERT_EQ(InstalledBackend(), nullptr);
    WNDCLASSA wc;
    wc.lpfnWndProc = ScriptedWindowProcedure;
    wc.lpszClassName = "x";
    EXPECT_EQ(RegisterClassA(&wc), 0);
    EXPECT_EQ(CreateWindowExA(0, "x", "x", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), -1);
    EXPECT_EQ(WindowFromPoint(POINT{}), nullptr);
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_YESNO), IDNO);
    PostQuitMessage(0);
}

TEST_F(ScriptedWindow, ShellOpenTakesAnEnginePathToItsDiskSpelling)
{
    // A file whose folder and name differ in case from the path asked for.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("Corv_Shell_" + std::to_string(getpid()));
    // The process id in the folder's name keeps test processes running at the same time out of
    // each other's files.
    std::filesystem::create_directories(folder / "Sub");
    std::ofstream(folder / "Sub" / "Notes.TXT") << "x";
    std::string engine = folder.string();
    // Lower-cases the whole path, the temporary folder's own part included, and turns the slashes
    // round. The cast is needed because tolower is undefined for negative char values.
    for (char& c : engine)
        c = c == '/' ? '\\' : char(std::tolower(static_cast<unsigned char>(c)));
    struct SCase
    {
        const char* verb;
        std::string file;
        bool handed;
        std::string opened;
    };
    // The second file doesn't exist: its folder still gets the spelling on disk, while the name
    // stays as asked for. A verb other than "open" and an empty path are refused and leave the log
    // empty.
    const SCase cases[] = {
        {"open", engine + "\\sub\\notes.txt", true, (folder / "Sub" / "Notes.TXT").string()},
        {"open", engine + "\\sub\\new.txt", true, (folder / "Sub" / "new.txt").string()},
        {"edit", engine + "\\sub\\notes.txt", false, ""},
        {"open", "", false, ""},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.file);
        backend.ClearLog();
        // ShellExecuteA reports success as a value above 32, not as a real handle.
        const bool handed = intptr_t(ShellExecuteA(nullptr, test.verb, test.file.c_str(), nullptr, nullptr, 1)) > 32;
        EXPECT_EQ(handed, test.handed);
        EXPECT_EQ(backend.Log(), test.handed ? std::vector<std::string>{"ShellOpen " + test.opened}
                                             : std::vector<std::string>{});
    }
    // A relative path is taken from the current folder.
    backend.ClearLog();
    ShellExecuteA(nullptr, "open", "relative.txt", nullptr, nullptr, 1);
    ASSERT_EQ(backend.Log().size(), 1u);
    EXPECT_EQ(backend.Log()[0], "ShellOpen " + (std::filesystem::current_path() / "relative.txt").string());
    // With an error code remove_all doesn't throw, so a failed clean-up can't fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
