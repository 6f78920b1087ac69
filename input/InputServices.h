#pragma once
// What the input objects call in the subsystems around them: one small
// interface each, gathered in SInputServices. The game menu manager, the
// save system and the scripts are reached through the one declaration of
// their interfaces in console/ (IConsoleMenus, IConsoleSaveSystem,
// IConsoleScripts), which the console and the application shell share. The program's start-up fills
// the record with the real services as they land; tests fill it with
// recording fakes. Every default does nothing and gives the neutral answer
// (start-up finished, no pause, no script, console closed, no menu, not
// saving, no world), so the input objects run alone.
//
// Main thread only, like the key routing itself. Objects are not owned; each
// must outlive the record's use.

#include "console/IConsoleMenus.h"
#include "console/IConsoleSaveSystem.h"
#include "console/IConsoleScripts.h"
#include "core/String.h"
#include "core/UniString.h"
#include "core/Vec3.h"

#include <cstdint>
#include <initializer_list>

class CInputBindings;

// The application object: start-up state, pause flags, the input ring and
// the frame clock.
class IInputHost
{
public:
    virtual ~IInputHost() = default;
    virtual int32_t GetStartupState() { return 5; }
    // Sets the start-requested flag of the press-any-key screen.
    virtual void RequestStart() {}
    virtual uint32_t GetPauseFlags() { return 0; }
    virtual bool AreEventsBlocked() { return false; }
    virtual int32_t GetPlayerInactiveFrames() { return 0; }
    virtual void SetPlayerInactiveFrames(int32_t frames) {}
    // Appends a record to the input ring (type 1 key, 3 mouse).
    virtual void PushInputEvent(int32_t type, int32_t a, int32_t b, int32_t c) {}
    // Clears the "reported down" flag of a virtual key (0..255).
    virtual void ClearKeyDown(int32_t virtualKey) {}
    // The user acted this frame (pad input).
    virtual void MarkUserAction() {}
    virtual float GetRealFrameTime() { return 0.0f; }
    virtual float GetRealTime() { return 0.0f; }
    virtual float GetGameTime() { return 0.0f; }
    virtual float GetGameFrameTime() { return 0.0f; }
    // Renderer: full screen and back-buffer size.
    virtual bool IsFullScreen() { return false; }
    virtual void GetBackBufferSize(int32_t& width, int32_t& height)
    {
        width = 0;
        height = 0;
    }
};

// The console window.
class IConsoleWindow
{
public:
    virtual ~IConsoleWindow() = default;
    virtual bool ConsumesKey(int32_t code) { return false; }
    virtual bool OnKey(int32_t code, bool down) { return false; }
    virtual bool OnChar(int32_t ch) { return false; }
    virtual bool OnMouseMove(float x, float y) { return false; }
    virtual bool IsOpen() { return false; }
    // Prints a line in opaque white.
    virtual void Print(const String& text) {}
};

// The UI forms manager.
class IUIForms
{
public:
    virtual ~IUIForms() = default;
    virtual bool WantsKey(int32_t code) { return false; }
    virtual bool OnKey(int32_t code, bool down) { return false; }
    virtual bool OnChar(int32_t ch) { return false; }
    virtual bool OnMouseMove(float x, float y) { return false; }
};

// The 2D-animation menus.
class IAnimatixMenus
{
public:
    virtual ~IAnimatixMenus() = default;
    virtual bool IsKeyCaptured(int32_t code) { return false; }
    virtual bool OnKey(int32_t code, bool down) { return false; }
    virtual bool OnMouseMove(float x, float y) { return false; }
};

// The world: the active camera and the agents.
class IWorldView
{
public:
    virtual ~IWorldView() = default;
    // The active camera's field-of-view multiplier; false without a camera.
    virtual bool GetCameraFovMultiplier(float& multiplier) { return false; }
    // A world point in the active camera's space (row vector times view).
    virtual Vec3 ToCameraSpace(const Vec3& point) { return point; }
    virtual bool AgentExists(int32_t agent) { return false; }
    // The agent's movement behaviour: input step, release, block.
    virtual void AgentInput(int32_t agent, CInputBindings& bindings) {}
    virtual void AgentRelease(int32_t agent) {}
    // Shows the entity the agent controls, when it controls one.
    virtual void AgentShowEntity(int32_t agent) {}
    virtual bool AgentIsCreature(int32_t agent) { return false; }
    virtual void AgentBlock(int32_t agent, bool blocked, bool flag) {}
};

// Texts and the developer and user services the bind handler reaches.
class IInputTexts
{
public:
    virtual ~IInputTexts() = default;
    // The program's translation table (String::Translate).
    virtual UniString Translate(const String& key) { return key.Translate(); }
    virtual void ScanUnusedTextures(const String& resources, const String& textures) {}
    virtual void SetAchievementProgress(int32_t achievement, bool unlocked, int32_t progress) {}
};

// A response curve: y of the curve at x.
class ILookCurve
{
public:
    virtual ~ILookCurve() = default;
    // Loads the curve from its XML text; false leaves it unchanged.
    virtual bool LoadFromText(const String& text) { return false; }
    // Without a loaded curve, the identity.
    virtual float Evaluate(float x) { return x; }
};

struct SInputServices
{
    IInputHost* host = nullptr;
    IConsoleScripts* script = nullptr;
    IConsoleWindow* console = nullptr;
    IUIForms* forms = nullptr;
    IAnimatixMenus* animatix = nullptr;
    IConsoleMenus* menus = nullptr;
    IConsoleSaveSystem* saves = nullptr;
    IWorldView* world = nullptr;
    IInputTexts* texts = nullptr;

    // The record with every null member replaced by the neutral default.
    SInputServices Resolved() const;
};

// Takes a key offered while a key-binding page waits for one.
class ICatchKey
{
public:
    virtual ~ICatchKey() = default;
    // True when the key was taken.
    virtual bool OnKeyCaught(int32_t code, int32_t windowsKey) = 0;
};
