#pragma once
// Runs the game program in this process on the scripted window back-end and
// walks a table of scenario steps: each step waits until its condition holds
// after a frame, then acts (pushes window messages). The run is headless
// (SDL's dummy drivers, the null GPU), on a fixed 20 ms frame, with a user
// folder of its own; a run that misses a step within its frame budget is
// ended and the missed step named.
//
// CTest runs each case in a process of its own; several runs in one process
// also work, each with its own home and single-instance lock.

#include "platform/win/ScanCodes.h"
#include "platform/win/ScriptedBackend.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinConstants.h"
#include "program/ProgramRun.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

struct SScenarioStep
{
    // What the step shows, for a failure's message.
    const char* what;
    // Checked after every frame until it holds.
    std::function<bool(SProgramFrame&)> until;
    // Then run once (may be empty).
    std::function<void(SProgramFrame&, win::ScriptedBackend&)> then;
};

struct SScenarioResult
{
    int status = -1;
    // Steps whose condition held, in order.
    size_t stepsDone = 0;
    long frames = 0;
    // Every 2D text drawn during the run, once each, in first-drawn order.
    std::vector<std::u32string> textsSeen;
};

class CProgramScenario
{
public:
    CProgramScenario()
    {
        // Each scenario of a process has its own home and single-instance
        // lock: a process keeps every lock it took until it ends.
        static int scenarios = 0;
        const std::string name = "corv-lib-" + std::to_string(getpid()) + "-" + std::to_string(++scenarios);
        m_home = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(m_home);
        std::filesystem::create_directories(m_home);
        setenv("HOME", m_home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_home / ".config").c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        m_switches = {{"CORV_NO_DIALOGS", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_INSTANCE_LOCK", name}};
    }
    ~CProgramScenario()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_home, ignored);
    }

    const std::filesystem::path& Home() const { return m_home; }
    void SetSwitch(const std::string& name, const std::string& value) { m_switches[name] = value; }
    // Gives the run a program folder of its own below the home, with links
    // to the built program's archives, whose data folder links every entry
    // of the built program's and takes what the test writes below the
    // returned folder (a "mods" folder, say).
    std::filesystem::path OwnDataFolder();
    // Writes a profile of that name (lower case) with the script data of a
    // fresh player and makes it the one the run activates.
    void MakeActiveProfile(const std::string& name);

    // Runs the program with a command file of these lines (none: no file)
    // through the steps; frameBudget bounds the whole run.
    SScenarioResult Run(const std::string& commands, const std::vector<SScenarioStep>& steps, long frameBudget);

private:
    std::filesystem::path m_home;
    // Empty: the built program's folder.
    std::filesystem::path m_programFolder;
    std::map<std::string, std::string> m_switches;
};

// A key message's lParam: repeat count 1 and the scan code; a release also
// carries the previous-state and transition bits.
inline win::LPARAM KeyParam(uint8_t scanCode, bool down)
{
    const win::LPARAM param = 1 | (win::LPARAM(scanCode) << 16);
    return down ? param : param | (win::LPARAM(1) << 30) | (win::LPARAM(1) << 31);
}

// Presses a key on the program's window now and releases it after the next
// frame (menus and the loading screen act on the release, or on a press seen
// for a frame).
void StrokeKey(SProgramFrame& frame, win::ScriptedBackend& window, int virtualKey, uint8_t scanCode);
// A step's action that strokes the key.
inline std::function<void(SProgramFrame&, win::ScriptedBackend&)> KeyStroke(int virtualKey, uint8_t scanCode)
{
    return [=](SProgramFrame& f, win::ScriptedBackend& w) { StrokeKey(f, w, virtualKey, scanCode); };
}
// A step's condition that holds after `frames` more frames (a dialog's
// blend-in, a page's opening).
inline std::function<bool(SProgramFrame&)> AfterFrames(int frames)
{
    return [left = frames](SProgramFrame&) mutable { return --left <= 0; };
}
// Posts a close request (the window's close button) to the program's window.
void PostClose(SProgramFrame& frame, win::ScriptedBackend& window);
// The open page's name ("" with none).
std::string TopMenu(SProgramFrame& frame);
int32_t LoadingState(SProgramFrame& frame);
// The caption of the top window's focused button, trimmed, as Narrow
// gives it ("" when the focus is on no button).
std::string FocusedButton();
// A step's condition that holds after `frames` more frames once the focused
// button is the one of that caption.
std::function<bool(SProgramFrame&)> FocusAfterFrames(const std::string& caption, int frames = 10);
// A text holding the ASCII text `part` was drawn this frame.
bool DrewText(const SProgramFrame& frame, const std::string& part);
// The text with every character above 0x7F as '?'.
std::string Narrow(const std::u32string& text);
// Every text the run drew, one quoted line each (a failure's message).
std::string TextsSeen(const SScenarioResult& result);
// The first step the run missed and the texts it drew (a failure's message).
std::string MissedStep(const SScenarioResult& result, const std::vector<SScenarioStep>& steps);
