#pragma once

// Recording fakes of the game menu manager's services: each notes what it
// is asked to do into one shared log, in call order, beside the script
// stack's own notes, and answers what the test set in its fields.

#include "core/Vec2.h"
#include "menus/GameMenuServices.h"
#include "menus/MenuSkin.h"

#include <cstdlib>
#include <cstring>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

using MenuLog = std::vector<std::string>;

class CFakeMenuApplication : public IGameMenuApplication
{
public:
    explicit CFakeMenuApplication(MenuLog& log) : m_log(log) {}
    uint32_t GetPauseFlags() override { return pauseFlags; }
    void Pause(int32_t reason) override { m_log.push_back("pause " + std::to_string(reason)); }
    void Unpause(int32_t reason) override { m_log.push_back("unpause " + std::to_string(reason)); }
    void RequestQuit(bool ask) override { m_log.push_back(ask ? "quit" : "quit at once"); }
    int32_t GetState() override { return state; }
    bool IsWindowMinimized() override { return minimized; }
    bool IsWindowActive() override { return active; }
    float GetEngineTime() override { return engineTime; }
    float GetRealDelta() override { return realDelta; }
    float GetViewportHeight() override { return viewport.y; }
    float GetViewportWidth() override { return viewport.x; }
    bool ExecuteLine(const String& line) override
    {
        m_log.push_back(std::string("exec ") + line.GetText());
        if (onExecute)
            onExecute(line);
        return executes;
    }

    uint32_t pauseFlags = 0;
    int32_t state = kStateRunning;
    bool minimized = false;
    bool active = true;
    float engineTime = 0.0f;
    float realDelta = 0.0f;
    Vec2 viewport{1280.0f, 720.0f};
    // What ExecuteLine answers.
    bool executes = true;
    // Runs after the line is logged (a command that asks for a page).
    std::function<void(const String& line)> onExecute;

private:
    MenuLog& m_log;
};

class CFakeMenuInput : public IGameMenuInput
{
public:
    explicit CFakeMenuInput(MenuLog& log) : m_log(log) {}
    float GetLastUserActionTime() override { return lastAction; }
    void MarkUserAction(float time) override
    {
        lastAction = time;
        m_log.push_back("user action");
    }
    bool IsMenuBlocked() override { return menuBlocked; }
    // Not logged (every frame sets it): the last value is kept.
    void SetMouseCaptured(bool on) override { captured = on ? 1 : 0; }
    void StopPadVibration() override { m_log.push_back("stop vibration"); }
    bool AnyKeyDown() override { return anyKey; }

    float lastAction = 0.0f;
    // -1 until the manager sets it.
    int32_t captured = -1;
    bool menuBlocked = false;
    bool anyKey = false;

private:
    MenuLog& m_log;
};

class CFakeMenuSaves : public IGameMenuSaves
{
public:
    explicit CFakeMenuSaves(MenuLog& log) : m_log(log) {}
    bool IsSaving() override { return saving; }
    bool HasSaves() override { return hasSaves; }
    bool LoadNewestSave() override
    {
        m_log.push_back("load newest");
        return loads;
    }
    void RequestProfileSave() override { m_log.push_back("profile save"); }
    void SaveConfig() override { m_log.push_back("config save"); }

    // Read by the loading thread too.
    std::atomic<bool> saving{false};
    bool hasSaves = false;
    bool loads = false;

private:
    MenuLog& m_log;
};

class CFakeMenuUsers : public IGameMenuUsers
{
public:
    explicit CFakeMenuUsers(MenuLog& log) : m_log(log) {}
    bool IsOverlayShown() override { return overlay; }
    void SetStatusText(const UniString& text) override { m_log.push_back("status " + std::string(String(text).GetText())); }

    bool overlay = false;

private:
    MenuLog& m_log;
};

class CFakeMenuVideo : public IGameMenuVideo
{
public:
    int32_t CreateInstance(const String& name, int32_t kind, int32_t priority) override { return ++instances; }
    int32_t instances = 0;
};

// Fonts one line as high as the number after their last '_' ("font_24" is
// 24 high; a name without one is 0 high).
class CFakeMenuSkinHost : public IMenuSkinHost
{
public:
    float GetLineHeight(const String& font) override
    {
        const char* text = font.GetText();
        const char* cut = std::strrchr(text, '_');
        return cut ? float(std::atof(cut + 1)) : 0.0f;
    }
};

class CFakeMenuLoading : public IGameMenuLoading
{
public:
    explicit CFakeMenuLoading(MenuLog& log) : m_log(log) {}
    void StartRestartLoading() override { m_log.push_back("restart load"); }

private:
    MenuLog& m_log;
};
