// The console window and the system commands wired to an application object
// and an event bus as the program does it: start-up reaches the real console
// through the console service, "quit" reaches the application object, the
// history outlives a console through its variable and bus events reach the
// console.
#include "ServiceFakes.h"

#include "program/ConsoleWiring.h"
#include "app/EventManager.h"
#include "app/System.h"
#include "console/CCommands.h"
#include "console/CConsole.h"
#include "console/SystemCommands.h"
#include "console/definitions/DebugVars.h"
#include "console/definitions/SystemVars.h"
#include "platform/win/ScriptedBackend.h"
#include "platform/win/WinApi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A 1024 x 768 viewport with a font of 16-pixel lines and 8-pixel characters:
// 768 * 0.5 / 16 = 24 visible lines of ((1014 / 8) / 10 - 1) * 10 = 110.
struct ViewportRenderer : IConsoleRenderer
{
    // With the 16-pixel lines below, the height decides the console's 24 lines and the width its
    // 110 characters; changing either number changes what the event test at the end expects.
    uint32_t GetViewportWidth() override { return 1024; }
    uint32_t GetViewportHeight() override { return 768; }
};

struct FontDrawer : IConsoleDrawer
{
    float GetLineHeight(const String&) override { return 16.0f; }
    float GetCharHeight(const String&) override { return 8.0f; }
};

// Every written line of the console's ring, oldest slot first.
std::vector<std::string> WrittenLines(const CConsole& console)
{
    // Slots that were not written give null and are skipped, so the result can be shorter than
    // kLineCount. The texts are copied, so later console output does not change them.
    std::vector<std::string> lines;
    for (int32_t i = 0; i < CConsole::kLineCount; ++i)
        if (const char* text = console.GetLineText(i))
            lines.push_back(text);
    return lines;
}

// Compares whole lines: a line that merely contains the text does not count.
bool HasLine(const CConsole& console, const std::string& line)
{
    for (const std::string& written : WrittenLines(console))
        if (written == line)
            return true;
    return false;
}

} // namespace

// Wires a real console to a real application object and event bus, with recorded fakes for the
// other services. Time comes from two hand-driven sources: the counter for the application's clock
// and eventTime for the bus. Members are destroyed in reverse order, so the wiring goes before the
// application and the bus it was given.
class ConsoleWiring : public testing::Test
{
protected:
    ConsoleWiring()
        : events([this] { return eventTime; })
        , system(&counter)
        , wiring(system, events)
        , m_savedHistory(s_console_commands_history.GetString())
        , m_savedAutoStart(d_auto_start_menu.GetString())
    {
        win::InstallBackend(&backend);
        // The fakes fill the services first; then the console entry is replaced by the wiring's
        // own service, so start-up calls reach the real console.
        SSystemServices services = fakes.Record();
        services.console = &wiring.GetService();
        wiring.GetConsoleServices().renderer = &renderer;
        wiring.GetConsoleServices().drawer = &drawer;
        system.SetServices(services);
        system.SetEventManager(&events);
        system.InitEntry(nullptr, "");
        // The old value is already saved by the initialiser list. Emptying it here keeps commands
        // left by earlier tests out of the history that Init loads.
        s_console_commands_history.SetString(String(""));
    }

    // The variables and the backend outlive the fixture, so they are put back for the next test.
    // Some tests have already torn the wiring down, so Teardown must bear a second call.
    ~ConsoleWiring() override
    {
        wiring.Teardown();
        s_console_commands_history.SetString(m_savedHistory);
        d_auto_start_menu.SetString(m_savedAutoStart);
        win::InstallBackend(nullptr);
    }

    // Frames until the start-up state is reached; false after 200 frames.
    bool FramesUntilState(int32_t state)
    {
        // The state is checked before each frame, so a state already reached costs no tick. 200
        // frames of 0.1 s allow 20 s of start-up.
        for (int i = 0; i < 200 && system.GetStartupState() != state; ++i)
        {
            // Both time sources move by the same step before the tick, so delayed events fall due
            // in step with the application's frames.
            counter.Advance(0.1);
            eventTime += 0.1f;
            system.Tick();
        }
        return system.GetStartupState() == state;
    }

    // Lets real time pass and delivers what fell due.
    void DispatchAfter(float seconds)
    {
        // Only the bus's time moves; the application's counter stands still and no frame is
        // ticked.
        eventTime += seconds;
        events.Dispatch();
    }

    win::ScriptedBackend backend;
    ManualCounter counter;
    FakeServices fakes;
    // Declared before the bus, whose time function reads it.
    float eventTime = 0.0f;
    CEventManager events;
    CSystem system;
    ViewportRenderer renderer;
    FontDrawer drawer;
    CConsoleWiring wiring;

private:
    String m_savedHistory;
    String m_savedAutoStart;
};

TEST_F(ConsoleWiring, SetupMakesTheProgramsConsoleAndTeardownGivesItBack)
{
    EXPECT_EQ(wiring.GetConsole(), nullptr);
    wiring.Setup();
    ASSERT_NE(wiring.GetConsole(), nullptr);
    EXPECT_EQ(GetConsole(), wiring.GetConsole());
    EXPECT_EQ(GetSystemCommandServices(), &wiring.GetConsoleServices());
    EXPECT_NE(CCommands::Global().Find(String("quit")), nullptr);

    wiring.Setup();
    EXPECT_EQ(GetConsole(), wiring.GetConsole()) << "a second set-up keeps the console";

    wiring.Teardown();
    EXPECT_EQ(wiring.GetConsole(), nullptr);
    EXPECT_EQ(GetConsole(), nullptr);
    EXPECT_EQ(GetSystemCommandServices(), nullptr);
    EXPECT_EQ(events.CountListeners(String("consoleCursorBlink")), 0u);

    // The main menu state rules out the refusal for an unfinished start-up, so only the missing
    // services can make "quit" fail.
    system.SetStartupState(CSystem::STARTUP_MAIN_MENU);
    EXPECT_FALSE(CCommands::Global().ExecuteLine(String("quit"), COMMAND_EXECUTE))
        << "the commands stay registered but refuse without services";
    EXPECT_TRUE(system.IsRunning());
}

TEST_F(ConsoleWiring, TeardownLeavesAnotherWiringsConsoleAlone)
{
    wiring.Setup();
    CConsoleWiring other(system, events);
    other.Setup();
    EXPECT_EQ(GetConsole(), other.GetConsole()) << "the newest set-up is the program's";

    // The older wiring goes first. It may clear the global console and services only while they
    // are still its own; otherwise the newer console would be lost.
    wiring.Teardown();
    EXPECT_EQ(GetConsole(), other.GetConsole());
    EXPECT_EQ(GetSystemCommandServices(), &other.GetConsoleServices());
}

// The whole start-up on the real console: its Init loads the history, the
// system commands refuse until the main menu, then "quit" typed into the
// console ends the run and saves the profile; shutdown leaves the bus.
TEST_F(ConsoleWiring, QuitTypedIntoTheConsoleEndsTheRunOnceTheMainMenuIsReached)
{
    // One pair of braces holds one command, newest first: "map level1" becomes entry 0. It must be
    // set before Start, since the console's Init reads it.
    s_console_commands_history.SetString(String("{map level1}{toggle r_fxaa}"));
    d_auto_start_menu.SetString(String("0"));
    wiring.Setup();
    CConsole& console = *wiring.GetConsole();

    system.Start();
    EXPECT_EQ(console.GetHistoryEntry(0), String("map level1")) << "start-up ran the console's Init";
    EXPECT_EQ(console.GetHistoryEntry(1), String("toggle r_fxaa"));
    EXPECT_EQ(events.CountListeners(String("eventViewportResized")), 1u);

    ASSERT_TRUE(FramesUntilState(4));
    EXPECT_FALSE(console.ExecuteText(String("quit"), true));
    EXPECT_TRUE(HasLine(console, "Unknown error")) << "before the main menu every system command refuses";
    EXPECT_TRUE(system.IsRunning());

    system.RequestStart();
    ASSERT_TRUE(FramesUntilState(CSystem::STARTUP_MAIN_MENU));
    // Drops what start-up recorded, so the save found below can only come from "quit".
    fakes.log.Clear();
    EXPECT_TRUE(console.ExecuteText(String("quit"), true));
    EXPECT_FALSE(system.IsRunning());
    EXPECT_TRUE(fakes.log.Has("saves.RequestSave 1")) << "a quit from the main menu saves the profile";
    EXPECT_EQ(console.GetHistoryEntry(0), String("quit"));

    system.Shutdown();
    EXPECT_EQ(events.CountListeners(String("consoleCursorBlink")), 0u);
    EXPECT_EQ(events.CountListeners(String("eventViewportResized")), 0u);
}

TEST_F(ConsoleWiring, SystemCommandsActOnTheApplicationObject)
{
    wiring.Setup();
    system.SetStartupState(CSystem::STARTUP_MAIN_MENU);

    // Runs through the global command table, without the console's text input. The refused 0 below
    // must leave 2.5 in place.
    EXPECT_TRUE(CCommands::Global().ExecuteLine(String("s_time_multiplier 2.5"), COMMAND_EXECUTE));
    EXPECT_FLOAT_EQ(system.GetClock().GetTimeMultiplier(), 2.5f);
    EXPECT_FALSE(CCommands::Global().ExecuteLine(String("s_time_multiplier 0"), COMMAND_EXECUTE));
    EXPECT_FLOAT_EQ(system.GetClock().GetTimeMultiplier(), 2.5f);

    // "quit" forces the end: a running level gets no exit question.
    fakes.scripts.hasArea = true;
    EXPECT_TRUE(CCommands::Global().ExecuteLine(String("quit"), COMMAND_EXECUTE));
    EXPECT_FALSE(fakes.log.Has("menus.ShowMenu exit"));
    EXPECT_FALSE(system.IsRunning());
}

// The console slides by the frame's real time step, which a full stop does
// not stop.
TEST_F(ConsoleWiring, TheConsoleSlidesByTheRealTimeStepAlsoWhilePaused)
{
    wiring.Setup();
    CConsole& console = *wiring.GetConsole();
    // The application is not started here, so the test makes the start-up calls itself.
    wiring.GetService().Init();
    wiring.GetService().LoadResources();

    system.SetPauseFlags(CSystem::PAUSE_FULL_STOP);
    console.SetOpen(true, false);
    const float start = console.GetSlideOffset();
    ASSERT_GT(start, 0.0f);
    // The order matters: the counter moves, UpdateFrameTime turns that into the real step, and
    // Draw slides the console by it.
    counter.Advance(0.05);
    system.UpdateFrameTime();
    wiring.GetService().Draw();
    EXPECT_LT(console.GetSlideOffset(), start);
    EXPECT_NEAR(start - console.GetSlideOffset(), CConsole::kSlideSpeed * system.GetClock().GetRealDelta(), 0.01f);
}

TEST_F(ConsoleWiring, HistorySurvivesARestartOfTheConsoleThroughItsVariable)
{
    wiring.Setup();
    wiring.GetService().Init();
    wiring.GetConsole()->ExecuteText(String("help"), true);
    // The braces in this command are also the history's separators; it must still come back as one
    // entry, not as three pieces.
    wiring.GetConsole()->ExecuteText(String("toggle {a}{b}"), true);
    wiring.GetService().Shutdown();
    wiring.Teardown();
    EXPECT_FALSE(s_console_commands_history.GetString().IsEmpty());

    // Shares only the application and the bus with the first wiring; the commands can reach its
    // new console only through the variable.
    CConsoleWiring restarted(system, events);
    restarted.Setup();
    restarted.GetService().Init();
    ASSERT_NE(restarted.GetConsole(), nullptr);
    EXPECT_EQ(restarted.GetConsole()->GetHistoryEntry(0), String("toggle {a}{b}"));
    EXPECT_EQ(restarted.GetConsole()->GetHistoryEntry(1), String("help"));
    restarted.Teardown();
}

TEST_F(ConsoleWiring, EventsPostedOnTheBusReachTheConsole)
{
    wiring.Setup();
    CConsole& console = *wiring.GetConsole();
    wiring.GetService().Init();
    EXPECT_EQ(console.GetVisibleLines(), 25);

    // Posts the event that makes the console measure itself again: 25 lines until delivery, then
    // 768 * 0.5 / 16 = 24.
    system.SetSafeRegionRatio(0.9f);
    EXPECT_EQ(console.GetVisibleLines(), 25) << "nothing is delivered when posted";
    events.Dispatch();
    EXPECT_EQ(console.GetVisibleLines(), 24);
    EXPECT_EQ(console.GetLineWidth(), 110);

    console.SetOpen(true, false);
    EXPECT_FALSE(console.IsCursorBlinkOn());
    // Bus time since opening: 0.1 s is too early, 0.35 s is past the first blink, and 0.7 s is
    // past the next one, 0.3 s later.
    DispatchAfter(0.1f);
    EXPECT_FALSE(console.IsCursorBlinkOn()) << "the blink waits 0.3 s";
    DispatchAfter(0.25f);
    EXPECT_TRUE(console.IsCursorBlinkOn());
    DispatchAfter(0.35f);
    EXPECT_FALSE(console.IsCursorBlinkOn()) << "each blink posts the next";

    // The last blink has posted another, so an event is still waiting when the console goes;
    // delivering it later must find no listener.
    wiring.Teardown();
    DispatchAfter(1.0f);
    EXPECT_EQ(events.CountListeners(String("consoleCursorBlink")), 0u);
}
