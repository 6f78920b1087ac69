// The window procedure: message sequences in, input records and calls out.
#include "KeyInput.h"
#include "SystemFixture.h"

#include "app/JobManager.h"
#include "app/ScanCodeKeyTable.h"
#include "app/SystemJobHooks.h"
#include "platform/win/ScanCodes.h"
#include "platform/win/VirtualKeys.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace win;
using app_test::Key;
using app_test::Scan;

namespace
{

// One window message with its parameters, posted exactly as it stands in a row.
struct Message
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

} // namespace

// Posts each row's messages to a new window and compares the input records that come out. Repeated
// key-downs collapse into one press, and a release counts only after a press, whereas a mouse
// button's release is passed on regardless. One wheel message gives a press and a release at once.
// Wheel positions are screen coordinates: (300, 300) lies inside the client area, (20, 20) lies
// left of and above it.
TEST(WindowProcTable, MessagesBecomeRingRecords)
{
    struct Row
    {
        const char* name;
        // Runs before the messages are posted, for rows that need a changed environment.
        std::function<void(SystemWorld&)> before;
        std::vector<Message> messages;
        // The complete expected output in order; an empty list means the messages leave no input
        // behind.
        std::vector<SSystemEvent> records;
    };
    auto nothing = [](SystemWorld&) {};
    // The window's client area is at (100, 50), 1024 x 768, on the screen.
    const Row rows[] = {
        {"held key: one press, one release", nothing,
         {{WM_KEYDOWN, 'A', Scan(SCAN_A)}, {WM_KEYDOWN, 'A', Scan(SCAN_A)}, {WM_KEYDOWN, 'A', Scan(SCAN_A)},
          {WM_KEYUP, 'A', Scan(SCAN_A)}},
         {Key('a', 1, 'A'), Key('a', 0, 'A')}},
        {"release without press: nothing", nothing, {{WM_KEYUP, 'B', Scan(SCAN_B)}}, {}},
        {"system keys count like keys", nothing,
         {{WM_SYSKEYDOWN, VK_MENU, Scan(SCAN_ALT)}, {WM_SYSKEYUP, VK_MENU, Scan(SCAN_ALT)}},
         {Key(136, 1, VK_MENU), Key(136, 0, VK_MENU)}},
        {"scan code beyond the table: key code 0", nothing,
         {{WM_KEYDOWN, VK_HANGUL, Scan(SCAN_HANGUL)}, {WM_KEYUP, VK_HANGUL, Scan(SCAN_HANGUL)}},
         {Key(0, 1, VK_HANGUL), Key(0, 0, VK_HANGUL)}},
        {"keypad 8 with num lock", nothing, {{WM_KEYDOWN, VK_NUMPAD8, Scan(SCAN_UP)}}, {Key(180, 1, VK_NUMPAD8)}},
        {"keypad 0 with num lock", nothing, {{WM_KEYDOWN, VK_NUMPAD0, Scan(SCAN_INSERT)}}, {Key(172, 1, VK_NUMPAD0)}},
        {"keypad 8 without num lock is the arrow", nothing, {{WM_KEYDOWN, VK_UP, Scan(SCAN_UP)}}, {Key(132, 1, VK_UP)}},
        {"extended arrow shares the code", nothing, {{WM_KEYDOWN, VK_DOWN, Scan(SCAN_DOWN, true)}},
         {Key(133, 1, VK_DOWN)}},
        {"F12", nothing, {{WM_KEYDOWN, VK_F12, Scan(SCAN_F12)}}, {Key(160, 1, VK_F12)}},
        {"character", nothing, {{WM_CHAR, 0xE9, 1}}, {SSystemEvent{ESET_CHAR, 0xE9, 0, 0}}},
        {"buttons", nothing,
         {{WM_LBUTTONDOWN, MK_LBUTTON, 0}, {WM_LBUTTONUP, 0, 0}, {WM_RBUTTONDOWN, MK_RBUTTON, 0},
          {WM_MBUTTONUP, 0, 0}},
         {Key(164, 1, VK_LBUTTON), Key(164, 0, VK_LBUTTON), Key(166, 1, VK_RBUTTON), Key(167, 0, VK_MBUTTON)}},
        {"swapped buttons exchange the virtual keys",
         [](SystemWorld& t) {
             // The setting is changed and the window is told about it, as the system would do. Key
             // codes 164 and 166 stay with the physical buttons; only the virtual keys trade
             // places.
             t.backend.SetButtonsSwapped(true);
             t.Post(WM_WININICHANGE, SPI_SETMOUSEBUTTONSWAP);
         },
         {{WM_LBUTTONDOWN, 0, 0}, {WM_RBUTTONDOWN, 0, 0}},
         {Key(164, 1, VK_RBUTTON), Key(166, 1, VK_LBUTTON)}},
        {"both extra buttons, the second while the first is held", nothing,
         {{WM_XBUTTONDOWN, MAKEWPARAM(int(MK_XBUTTON1), XBUTTON1), 0},
          {WM_XBUTTONDOWN, MAKEWPARAM(int(MK_XBUTTON1 | MK_XBUTTON2), XBUTTON2), 0},
          {WM_XBUTTONUP, MAKEWPARAM(int(MK_XBUTTON1), XBUTTON2), 0}},
         {Key(168, 1, VK_XBUTTON1), Key(169, 1, VK_XBUTTON2), Key(169, 0, VK_XBUTTON2)}},
        {"wheel over our window", nothing, {{WM_MOUSEWHEEL, MAKEWPARAM(0, -120), MAKELPARAM(300, 300)}},
         {Key(170, 1, 0), Key(170, 0, 0)}},
        {"wheel delta 0 counts as up", nothing, {{WM_MOUSEWHEEL, MAKEWPARAM(0, 0), MAKELPARAM(300, 300)}},
         {Key(171, 1, 0), Key(171, 0, 0)}},
        {"wheel over another window: nothing", nothing, {{WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(20, 20)}}, {}},
        {"system commands are swallowed", nothing,
         {{WM_SYSCOMMAND, SC_KEYMENU, 0}, {WM_SYSCOMMAND, SC_SCREENSAVE, 0}, {WM_SYSCOMMAND, SC_MONITORPOWER, 2}},
         {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A new world for each row, so that a key left down in one row, such as F12, is not still
        // held in the next.
        SystemWorld world;
        row.before(world);
        for (const Message& m : row.messages)
            world.Post(m.message, m.wParam, m.lParam);
        EXPECT_EQ(world.Drain(), row.records);
    }
}

// The scan code selects the table entry, and the virtual key then tells a keypad digit from the
// navigation key on the same scan code. Keypad digits start at 172, so digit 5 gives 172 + 5 =
// 177, while the same key without num lock gives 148.
TEST(KeyCodeFromScanCode, TableEdges)
{
    EXPECT_EQ(KeyCodeFromScanCode(Scan(SCAN_ESCAPE), VK_ESCAPE), 27);
    EXPECT_EQ(KeyCodeFromScanCode(Scan(SCAN_0), '0'), '0');
    EXPECT_EQ(KeyCodeFromScanCode(Scan(SCAN_CONTROL, true), VK_CONTROL), 137);
    EXPECT_EQ(KeyCodeFromScanCode(Scan(SCAN_SPACE), VK_SPACE), ' ');
    EXPECT_EQ(KeyCodeFromScanCode(Scan(SCAN_F1), VK_F1), 149);
    EXPECT_EQ(KeyCodeFromScanCode(Scan(SCAN_F10), VK_F10), 158);
    EXPECT_EQ(KeyCodeFromScanCode(Scan(SCAN_KP_5), VK_CLEAR), 148);
    EXPECT_EQ(KeyCodeFromScanCode(Scan(SCAN_KP_5), VK_NUMPAD5), 177);
    EXPECT_EQ(KeyCodeFromScanCode(Scan(SCAN_SCROLLLOCK), VK_SCROLL), 0);
    // 0x7F and 0x80 lie on either side of the table's end; both must give 0, the first as an entry
    // without a key.
    EXPECT_EQ(KeyCodeFromScanCode(Scan(0x7F), 0), 0);
    EXPECT_EQ(KeyCodeFromScanCode(Scan(0x80), VK_NUMPAD1), 0) << "beyond the table even for a keypad digit";
}

class WindowProcReactions : public SystemFixture
{
protected:
    // Posted messages take effect only when they are pumped, so tests can queue several and change
    // variables before they are handled. Messages sent with SendMessageA need no pump.
    void Pump() { system.PumpMessages(); }
};

TEST_F(WindowProcReactions, CreateAndDestroyTrackTheWindow)
{
    EXPECT_EQ(system.GetWindow(), window);
    // Destroying the window calls the window procedure at once, so the handle is already cleared
    // without a pump.
    DestroyWindow(window);
    EXPECT_EQ(system.GetWindow(), nullptr);
    EXPECT_EQ(services.log, (std::vector<std::string>{"error window cleared"}));
}

// Between entering and leaving the size-move loop, moves and sizes are not written to the
// variables. Leaving it writes the final position and size once and restarts the video once,
// however many steps the drag had.
TEST_F(WindowProcReactions, SizeMoveLoopWritesBackOnce)
{
    Post(WM_ENTERSIZEMOVE);
    Post(WM_MOVE, 0, MAKELPARAM(10, 10));
    Post(WM_SIZE, SIZE_RESTORED, MAKELPARAM(900, 700));
    Post(WM_MOVE, 0, MAKELPARAM(12, 10));
    Post(WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600));
    Pump();
    EXPECT_TRUE(services.log.empty()) << "nothing is written back during the loop";
    // The rectangle agrees with the last move and size posted: 812 - 12 = 800 wide and 610 - 10 =
    // 600 high.
    backend.SetWindowRect(window, RECT{12, 10, 812, 610});
    Post(WM_EXITSIZEMOVE);
    Pump();
    std::vector<std::string> expected = {"set r_win_pos_x 12", "set r_win_pos_y 10", "window rect",
                                         "set r_win_width 800", "set r_win_height 600", "exec vid_restart"};
    EXPECT_EQ(services.log, expected);
}

TEST_F(WindowProcReactions, SizeAndMoveOutsideTheLoopAndFullScreen)
{
    services.vars["r_win_fixed_size"] = 1;
    // Activates the window first and clears the log, so the activation's own calls do not appear
    // in the expected list.
    system.OnActivate(true, false);
    services.log.clear();
    Post(WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(1024, 768));
    Post(WM_MOVE, 0, MAKELPARAM(100, 50));
    Post(WM_SIZE, SIZE_MINIMIZED, 0);
    Pump();
    // Outside the loop each size or move is written back as it arrives. The minimise message
    // carries a size of 0, which must not reach the width and height variables.
    std::vector<std::string> expected = {"set r_win_width 1024", "set r_win_height 768", "display mode",
                                         "exec vid_restart", "set r_win_pos_x 100", "set r_win_pos_y 50",
                                         "capture on", "window rect"};
    EXPECT_EQ(services.log, expected);
    EXPECT_TRUE(system.IsMinimised());

    services.log.clear();
    // In full screen the size and position belong to the display mode, so neither is written to
    // the windowed variables.
    services.vars["r_fullscreen"] = 1;
    Post(WM_SIZE, SIZE_RESTORED, MAKELPARAM(1024, 768));
    Post(WM_MOVE, 0, 0);
    Pump();
    EXPECT_EQ(services.log, (std::vector<std::string>{"window rect"}));
    EXPECT_FALSE(system.IsMinimised()) << "a resize clears minimised in every case";
}

TEST_F(WindowProcReactions, LosingFocusInFullScreenMinimises)
{
    services.vars["r_fullscreen"] = 1;
    Post(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0));
    Pump();
    EXPECT_TRUE(system.IsFocused());
    Post(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0));
    Pump();
    EXPECT_FALSE(system.IsFocused());
    EXPECT_TRUE(system.IsMinimised());
    // 6 is SW_MINIMIZE, the ShowWindow command for minimising.
    EXPECT_EQ(backend.Log(), (std::vector<std::string>{"ShowWindow Corvane 6"}));
    EXPECT_EQ(services.log, (std::vector<std::string>{"capture on", "capture off"}));
}

// Sound is paused and resumed with focus only if a sound engine exists, autopause is on, the state
// is 5 and the sound is not already paused. The mouse capture follows focus in every row. While
// the credits play, regaining focus resumes just the GUI sounds, although losing it pauses both
// groups.
TEST_F(WindowProcReactions, SoundFollowsFocusOnlyOnTheMainMenu)
{
    struct Row
    {
        const char* name;
        bool soundExists;
        int autopause;
        int state;
        int pauseState;
        bool credits;
        std::vector<std::string> log;
    };
    const Row rows[] = {
        {"main menu", true, 1, 5, 0, false,
         {"resume music+gui", "capture on", "pause music+gui", "capture off", "resume music+gui", "capture on"}},
        {"credits keep the music paused", true, 1, 5, 0, true,
         {"resume gui", "capture on", "pause music+gui", "capture off", "resume gui", "capture on"}},
        {"no sound engine", false, 1, 5, 0, false, {"capture on", "capture off", "capture on"}},
        {"autopause off", true, 0, 5, 0, false, {"capture on", "capture off", "capture on"}},
        {"press-any-key state", true, 1, 4, 0, false, {"capture on", "capture off", "capture on"}},
        {"sound paused", true, 1, 5, 2, false, {"capture on", "capture off", "capture on"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The fixture's own system may carry focus over from an earlier row, so each row gets a
        // new one; the services are shared and reset through their fields.
        CSystem fresh;
        fresh.SetServices(services.Record());
        services.log.clear();
        services.soundExists = row.soundExists;
        services.vars["g_autopause_enabled"] = row.autopause;
        services.soundPauseState = row.pauseState;
        services.creditsPlaying = row.credits;
        fresh.SetStartupState(row.state);
        // The object starts unfocused: the first activation resumes.
        fresh.OnActivate(true, false);
        // Active but minimised counts as losing focus, so this call pauses the sound and releases
        // the capture.
        fresh.OnActivate(true, true);
        fresh.OnActivate(true, false);
        EXPECT_EQ(services.log, row.log);
    }
}

TEST_F(WindowProcReactions, ReturningToFullScreenResetsTheSwapChainAfterTheFirstActivation)
{
    services.fullScreen = true;
    system.OnActivate(true, false);
    system.OnActivate(false, false);
    system.OnActivate(true, false);
    // The reset appears only after the second activation. The first one is not a return to full
    // screen, so it must not reset the swap chain.
    std::vector<std::string> expected = {"capture on", "capture off", "capture on", "swap chain reset"};
    EXPECT_EQ(services.log, expected);
}

// The variable is read when a message is handled, not when it is posted. With raw input on,
// WM_INPUT is used and plain moves are ignored; with it off, the reverse holds. The last move
// falls inside the size-move loop and is ignored too, which leaves two entries for five mouse
// messages.
TEST_F(WindowProcReactions, RawAndPlainMouseInputFollowTheVariable)
{
    Post(WM_INPUT, 0, 77);
    Post(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    services.vars["s_mouse_raw_input"] = 1;
    Pump();
    services.vars["s_mouse_raw_input"] = 0;
    Post(WM_INPUT, 0, 78);
    Post(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    Post(WM_ENTERSIZEMOVE);
    Post(WM_MOUSEMOVE, 0, MAKELPARAM(6, 6));
    Pump();
    EXPECT_EQ(services.log, (std::vector<std::string>{"mouse input 77", "mouse input 0"}));
}

TEST_F(WindowProcReactions, CloseAsksToQuitAndKeepsTheWindow)
{
    // With a level present, closing opens the exit menu and the program keeps running.
    services.hasArea = true;
    Post(WM_CLOSE);
    Pump();
    EXPECT_TRUE(IsWindow(window)) << "the exit question needs the window";
    EXPECT_TRUE(system.IsRunning());
    EXPECT_EQ(services.log, (std::vector<std::string>{"show menu exit"}));

    services.hasArea = false;
    // Without a level the request is accepted. Only the running flag changes; the window is left
    // for the later shutdown.
    Post(WM_SYSCOMMAND, SC_CLOSE);
    Pump();
    EXPECT_FALSE(system.IsRunning()) << "the close command posts a quit that the pump turns into a request";
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(WindowProcReactions, CursorDeviceAndLimits)
{
    uint32_t pixels[1] = {0xFFFFFFFF};
    HCURSOR cursor = CreateCursorFromPixels(1, 1, 0, 0, pixels);
    // SendMessageA calls the procedure directly, so its return value can be checked as well as its
    // effects.
    EXPECT_EQ(SendMessageA(window, WM_SETCURSOR, 0, 0), 0);
    EXPECT_TRUE(backend.Log().empty()) << "no cursor set while the application has none";
    system.SetCurrentCursor(cursor);
    EXPECT_EQ(SendMessageA(window, WM_SETCURSOR, 0, 0), 0);
    EXPECT_EQ(backend.Log(), (std::vector<std::string>{"SetCursor"}));

    Post(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
    Pump();
    EXPECT_EQ(services.log, (std::vector<std::string>{"pad update forced"}));

    MINMAXINFO limits;
    // The window procedure fills in the smallest size to which the user can drag the window, 640 x
    // 480.
    SendMessageA(window, WM_GETMINMAXINFO, 0, LPARAM(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, 640);
    EXPECT_EQ(limits.ptMinTrackSize.y, 480);
    EXPECT_EQ(SendMessageA(window, WM_SYSCOMMAND, SC_MOVE, 0), 1);
    EXPECT_EQ(SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0), 1);
}

TEST_F(WindowProcReactions, MainLoopSleepsOnlyWhileMinimisedAndEndsWithRunning)
{
    int frames = 0;
    // The third frame clears the running flag from inside the callback. The loop finishes that
    // turn and runs no fourth one, and the mouse is updated once per turn. The quit is forced so
    // that no exit question can keep the loop going.
    system.RunMainLoop([&] {
        if (++frames == 3)
            system.RequestQuit(true);
    });
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(services.log, (std::vector<std::string>{"mouse update", "mouse update", "mouse update"}));
}

TEST(ProgramEntryState, InitEntryStoresWhatTheRendererNeeds)
{
    ScriptedBackend backend;
    InstallBackend(&backend);
    // Set before InitEntry, which picks up the current state itself; later changes arrive as
    // window messages.
    backend.SetButtonsSwapped(true);
    CSystem system;
    EXPECT_FALSE(system.IsRunning());
    int instance = 0;
    const char* line = "-safe -benchmark";
    system.InitEntry(&instance, line);
    EXPECT_TRUE(system.IsRunning());
    EXPECT_EQ(system.GetInstance(), &instance);
    EXPECT_EQ(system.GetCommandLine(), line);
    EXPECT_EQ(system.GetWindowProcedure(), &WindowProc);
    EXPECT_TRUE(system.AreMouseButtonsSwapped());
    // The installed backend is a local object, so the global pointer to it must be cleared before
    // the test returns.
    InstallBackend(nullptr);
}

TEST(ProgramEntryState, WindowProcWithoutApplicationObjectIsTheDefault)
{
    ScriptedBackend backend;
    InstallBackend(&backend);
    // The case under test is a message that arrives while no application object exists; one left
    // over from another test would make the result meaningless.
    ASSERT_EQ(g_System, nullptr);
    WNDCLASSA wc;
    wc.lpfnWndProc = WindowProc;
    wc.lpszClassName = "Bare";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "Bare", "Bare", 0, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(SendMessageA(window, WM_KEYDOWN, 'A', 0), 0);
    // The default handling destroys the window, in contrast to the application's own, which keeps
    // it and asks to quit.
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window)) << "the default close destroys the window";
    InstallBackend(nullptr);
}

namespace
{

// The pad hook, safe to read from a job.
class PadSeen : public IGamepadService
{
public:
    // Atomic because the waiting thread sets it while dispatching messages and the job reads it on
    // a worker thread.
    std::atomic<bool> seen{false};
    void Update(bool force) override { seen = true; }
};

// Runs until the window procedure has seen the device message.
class WaitForPadJob : public IJob
{
public:
    explicit WaitForPadJob(PadSeen& pad) : m_pad(pad) {}
    bool Run() override
    {
        // Limited to 5000 sleeps of about 1 ms, so the job returns after some seconds even if the
        // message never arrives.
        for (int i = 0; i < 5000 && !m_pad.seen; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return m_pad.seen;
    }
    const char* GetName() const override { return "wait for pad"; }
    uint32_t GetColor() const override { return 0; }

private:
    PadSeen& m_pad;
};

} // namespace

// The job can succeed only if the waiting thread keeps dispatching window messages: it polls for
// an effect of a message that is still in the queue. A wait that merely blocked would leave the
// job polling until its limit.
TEST_F(WindowProcReactions, JobWaitPumpsTheWindowMessages)
{
    PadSeen pad;
    SSystemServices record = services.Record();
    // Replaces only the gamepad service in a copy of the recorded set; the other services go on
    // recording as before.
    record.gamepad = &pad;
    system.SetServices(record);
    CSystemJobHooks hooks(system);
    CJobManager jobs(&hooks);
    // A single worker is enough, since the test thread itself does the pumping.
    jobs.StartWorkers(1);
    WaitForPadJob job(pad);
    // Posted but not pumped here, so only the wait below can deliver it.
    Post(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
    jobs.Submit(&job, 2, EJG_RENDER);
    jobs.WaitGroupPumpingMessages(EJG_RENDER);
    EXPECT_EQ(job.GetStatus(), EJS_DONE) << "the job saw the message the wait dispatched";
    // The worker has to end before the job, the hooks and the pad go out of scope.
    jobs.StopThreads();
}
