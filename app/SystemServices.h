#pragma once
// What the application object calls in the subsystems built above it: one
// small interface per neighbouring subsystem, gathered in SSystemServices.
// The program's start-up fills the record with the real services as they
// land; tests fill it with recording fakes. Every default does nothing and
// gives the neutral answer (no variable set, no sound engine, no area, no
// menu, not saving, the player not active), so the application object runs
// alone.
//
// The services are called on the main thread, from the window procedure and
// the frame. Objects are not owned; each must outlive the record's use.

#include "core/String.h"
#include "platform/win/WinTypes.h"

// Console variables and command lines (console subsystem).
class IConsoleService
{
public:
    virtual ~IConsoleService() = default;
    // Integer value of a variable; 0 for a variable that does not exist.
    virtual int GetVarInt(const char* name) { return 0; }
    // Sets an integer variable through its setter, which leaves read-only
    // variables alone.
    virtual void SetVarInt(const char* name, int value) {}
    // Runs one console line (CCommands::ExecuteLine).
    virtual void ExecuteLine(const char* line) {}
};

// Sound engine (sound and video subsystem). Exists() is false until the
// engine object is created.
class ISoundService
{
public:
    virtual ~ISoundService() = default;
    virtual bool Exists() { return false; }
    // 0 running, other values paused (CSoundEngine's pause state).
    virtual int GetPauseState() { return 0; }
    // Pauses or resumes the "music" category, and "gui" with it when gui is set.
    virtual void SetMusicPaused(bool pause, bool gui) {}
    virtual void SetGuiPaused(bool pause) {}
    virtual bool IsEventPlaying(const char* eventName) { return false; }
};

// Renderer (renderer subsystem).
class IRendererService
{
public:
    virtual ~IRendererService() = default;
    virtual bool IsFullScreen() { return false; }
    // Re-create the full-screen swap chain at the next frame (the window came
    // back to the front).
    virtual void RequestSwapChainReset() {}
    // The display-mode update of a fixed-size window after a resize.
    virtual void UpdateDisplayMode() {}
};

// Error reporting: the game window that error boxes minimise.
class IErrorService
{
public:
    virtual ~IErrorService() = default;
    virtual void SetErrorWindow(win::HWND window) {}
};

// Key routing of the input bindings (input subsystem).
class IInputBindingsService
{
public:
    virtual ~IInputBindingsService() = default;
    virtual void OnKey(int keyCode, bool down, int virtualKey) {}
    virtual void OnChar(int character) {}
    virtual void OnMouseMove(float x, float y) {}
    // Name of an engine key code; empty for codes without one.
    virtual String GetKeyName(int keyCode) { return String(); }
    // The cursor position kept from the last mouse record; (-1, -1) while the
    // mouse is captured.
    virtual void GetCursorPosition(float& x, float& y)
    {
        x = -1.0f;
        y = -1.0f;
    }
};

// Raw mouse input (input subsystem).
class IMouseInputService
{
public:
    virtual ~IMouseInputService() = default;
    // A raw-input packet handle (0: read the cursor instead).
    virtual void OnMouseInput(win::LPARAM rawInput) {}
    virtual void Update() {}
    virtual void SetWantCapture(bool capture) {}
    // Re-reads the window's geometry.
    virtual void UpdateWindowRect() {}
};

// The game pad (input subsystem).
class IGamepadService
{
public:
    virtual ~IGamepadService() = default;
    // force: look for a pad now (a device was plugged in or out).
    virtual void Update(bool force) {}
};

// Script host: the answers of the scripts' root functions.
class IScriptService
{
public:
    virtual ~IScriptService() = default;
    // qm_User.IsPlayerActive() returned true.
    virtual bool IsPlayerActive() { return false; }
    // GetArea() returned a value: a level is running.
    virtual bool HasArea() { return false; }
};

// Game menu manager.
class IMenuService
{
public:
    virtual ~IMenuService() = default;
    // Name of the page on top of the script menu stack; empty when none.
    virtual String GetTopMenu() { return String(); }
    // 0 when no level or save is loading.
    virtual int GetLoadingState() { return 0; }
    virtual void ShowMenu(const String& page) {}
};

// Save system.
class ISaveService
{
public:
    virtual ~ISaveService() = default;
    virtual bool IsSaving() { return false; }
    // kind 1: the profile.
    virtual void RequestSave(int kind, bool immediate) {}
};

// The record. A null member means the default above.
struct SSystemServices
{
    IConsoleService* console = nullptr;
    ISoundService* sound = nullptr;
    IRendererService* renderer = nullptr;
    IErrorService* errors = nullptr;
    IInputBindingsService* inputBindings = nullptr;
    IMouseInputService* mouse = nullptr;
    IGamepadService* gamepad = nullptr;
    IScriptService* scripts = nullptr;
    IMenuService* menus = nullptr;
    ISaveService* saves = nullptr;
};
