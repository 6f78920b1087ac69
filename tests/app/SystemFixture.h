/*
 * Puts a CSystem with one open window between a scripted back-end and a single object that plays
 * all its services. A test queues window messages with Post, then Drain pops input records until
 * none is left. Effects on the services are read from services.log, while keys, characters and
 * mouse moves passed on as input are kept as records in services.delivered. The back-end and
 * g_System are global, so only one SystemWorld may be alive at a time.
 */
#pragma once
// An application object on the scripted window back-end, with recording fakes
// for every neighbouring service: calls land in one log, in order, as text.

#include "app/System.h"
#include "platform/win/ScriptedBackend.h"
#include "platform/win/WinApi.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

class RecordingServices : public IConsoleService,
                          public ISoundService,
                          public IRendererService,
                          public IErrorService,
                          public IInputBindingsService,
                          public IMouseInputService,
                          public IGamepadService,
                          public IConsoleScripts,
                          public IConsoleMenus,
                          public IConsoleSaveSystem
{
public:
    std::vector<std::string> log;
    std::map<std::string, int> vars;
    std::vector<SSystemEvent> delivered;
    // From here on the fields are answers for the getters below; a test sets them first, and the
    // fakes never change them.
    bool soundExists = false;
    int soundPauseState = 0;
    bool creditsPlaying = false;
    bool fullScreen = false;
    float cursorX = 100.0f;
    float cursorY = 100.0f;
    bool playerActive = false;
    bool hasArea = false;
    std::string topMenu;
    int loadingState = 0;
    bool saving = false;

    // Each pointer refers to this same object, so it must outlive whatever uses the record.
    SSystemServices Record()
    {
        SSystemServices s;
        s.console = this;
        s.sound = this;
        s.renderer = this;
        s.errors = this;
        s.inputBindings = this;
        s.mouse = this;
        s.gamepad = this;
        s.scripts = this;
        s.menus = this;
        s.saves = this;
        return s;
    }

    int GetVarInt(const char* name) override
    {
        // An unset variable reads as 0 and is not added to the map by the lookup; reads are not
        // logged.
        auto it = vars.find(name);
        return it == vars.end() ? 0 : it->second;
    }
    void SetVarInt(const char* name, int value) override
    {
        vars[name] = value;
        log.push_back(std::string("set ") + name + " " + std::to_string(value));
    }
    void ExecuteLine(const char* line) override { log.push_back(std::string("exec ") + line); }

    bool Exists() override { return soundExists; }
    int GetPauseState() override { return soundPauseState; }
    void SetMusicPaused(bool pause, bool gui) override
    {
        // For example, (true, true) logs "pause music+gui" and (false, false) logs "resume music".
        log.push_back(std::string(pause ? "pause" : "resume") + " music" + (gui ? "+gui" : ""));
    }
    void SetGuiPaused(bool pause) override { log.push_back(std::string(pause ? "pause" : "resume") + " gui"); }
    bool IsEventPlaying(const char* name) override { return creditsPlaying && std::string(name) == "music/music/credits"; }

    bool IsFullScreen() override { return fullScreen; }
    void RequestSwapChainReset() override { log.push_back("swap chain reset"); }
    void UpdateDisplayMode() override { log.push_back("display mode"); }

    void SetErrorWindow(win::HWND window) override { log.push_back(window ? "error window set" : "error window cleared"); }

    void OnKey(int keyCode, bool down, int virtualKey) override
    {
        delivered.push_back(SSystemEvent{ESET_KEY, keyCode, down ? 1 : 0, virtualKey});
    }
    void OnChar(int character) override { delivered.push_back(SSystemEvent{ESET_CHAR, character, 0, 0}); }
    // The casts drop the fraction, so a move to 10.9, 20.2 is recorded as 10, 20.
    void OnMouseMove(float x, float y) override { delivered.push_back(SSystemEvent{ESET_MOUSE, int(x), int(y), 0}); }
    void GetCursorPosition(float& x, float& y) override
    {
        x = cursorX;
        y = cursorY;
    }
    String GetKeyName(int keyCode) override { return keyCode == 'a' ? String("a") : String(); }

    void OnMouseInput(win::LPARAM raw) override { log.push_back("mouse input " + std::to_string(raw)); }
    void Update() override { log.push_back("mouse update"); }
    void SetWantCapture(bool capture) override { log.push_back(std::string("capture ") + (capture ? "on" : "off")); }
    void UpdateWindowRect() override { log.push_back("window rect"); }

    void Update(bool force) override { log.push_back(std::string("pad update") + (force ? " forced" : "")); }
    // The sound service's Update records nothing.
    using ISoundService::Update;

    bool IsPlayerActive() override { return playerActive; }
    bool HasArea() override { return hasArea; }

    String GetTopMenu() override { return String(topMenu.c_str()); }
    int GetLoadingState() override { return loadingState; }
    void ShowMenu(const String& page, int32_t) override { log.push_back(std::string("show menu ") + page.GetText()); }

    bool IsSaving() override { return saving; }
    void RequestSave(int kind, bool immediate) override
    {
        // Kind 2 logs "save 2 now" when immediate and "save 2" otherwise.
        log.push_back("save " + std::to_string(kind) + (immediate ? " now" : ""));
    }
};

// One application object with its window on a fresh scripted back-end; the
// back-end and g_System are installed for the object's life.
class SystemWorld
{
public:
    // The order matters: the back-end must be in place before the window calls, and g_System
    // before the window exists, because a plain WindowProc is given no object to work on.
    SystemWorld()
    {
        win::InstallBackend(&backend);
        system.SetServices(services.Record());
        g_System = &system;
        win::WNDCLASSA wc;
        wc.lpfnWndProc = WindowProc;
        wc.lpszClassName = "Zub Class";
        win::RegisterClassA(&wc);
        system.InitEntry(nullptr, "");
        window = win::CreateWindowExA(0, "Zub Class", "Corvane", win::WS_OVERLAPPEDWINDOW, 100, 50, 1024, 768,
                                      nullptr, nullptr, nullptr, nullptr);
        // A constructor cannot use ASSERT_NE, which returns from the function, so a failure here
        // is reported and set-up goes on.
        EXPECT_NE(window, nullptr);
        win::ShowWindow(window, win::SW_SHOW);
        // Drops what start-up logged, so a test sees only the calls it causes itself.
        services.log.clear();
        backend.ClearLog();
    }

    // This body runs before the members are destroyed, so neither global is left pointing at a
    // dead object.
    ~SystemWorld()
    {
        g_System = nullptr;
        win::InstallBackend(nullptr);
    }

    // The globals and the service record hold addresses of this object's members; a copy would not
    // be the installed one, yet its destructor would clear the globals.
    SystemWorld(const SystemWorld&) = delete;
    SystemWorld& operator=(const SystemWorld&) = delete;

    // Queues one message for the game window.
    void Post(win::UINT message, win::WPARAM wParam = 0, win::LPARAM lParam = 0)
    {
        backend.Push(window, message, wParam, lParam);
    }

    // Every record in the ring, pumping the queued messages as it goes.
    std::vector<SSystemEvent> Drain()
    {
        std::vector<SSystemEvent> records;
        for (SSystemEvent e = system.PopInputEvent(); e.type != ESET_NONE; e = system.PopInputEvent())
            records.push_back(e);
        return records;
    }

    // Members are destroyed in reverse order, so system goes before the services and back-end it
    // was set up with.
    win::ScriptedBackend backend;
    RecordingServices services;
    CSystem system;
    win::HWND window = nullptr;
};

// GoogleTest builds a new fixture for each test, so no log, variable or queued message carries
// over.
class SystemFixture : public testing::Test, public SystemWorld
{
};

// Lets EXPECT_EQ compare whole vectors of records, field by field.
inline bool operator==(const SSystemEvent& x, const SSystemEvent& y)
{
    return x.type == y.type && x.a == y.a && x.b == y.b && x.c == y.c;
}

// Used by GoogleTest to print records when a comparison fails; the type appears as its number.
inline std::ostream& operator<<(std::ostream& out, const SSystemEvent& e)
{
    return out << "{" << int(e.type) << ", " << e.a << ", " << e.b << ", " << e.c << "}";
}
