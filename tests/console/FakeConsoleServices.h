#pragma once

// Recording fakes of every service of the console window and the system
// commands, gathered in one record; each fake answers from fields a test
// sets and logs its calls into one shared ConsoleCallLog.

#include "ConsoleCallLog.h"
#include "RecordingDrawer.h"

#include "console/CConsoleServices.h"

#include <cstring>
#include <set>
#include <string>

class FakeConsoleApplication : public IConsoleApplication
{
public:
    explicit FakeConsoleApplication(ConsoleCallLog& log) : m_log(log) {}
    int32_t state = STARTUP_FRONT_END;
    float timeStep = 0.0f;
    // Empty: the program's own version.
    std::string version;
    int32_t GetStartupState() override { return state; }
    float GetRealTimeStep() override { return timeStep; }
    void RequestQuit(bool ask) override { m_log.Add(std::string("RequestQuit(") + (ask ? "true" : "false") + ")"); }
    void SetTimeMultiplier(float multiplier) override
    {
        char text[64];
        std::snprintf(text, sizeof(text), "SetTimeMultiplier(%g)", multiplier);
        m_log.Add(text);
    }
    char* GetVersionString(char* buffer, size_t size) override
    {
        if (version.empty())
            return IConsoleApplication::GetVersionString(buffer, size);
        std::snprintf(buffer, size, "%s", version.c_str());
        return buffer;
    }

private:
    ConsoleCallLog& m_log;
};

class FakeConsoleRenderer : public IConsoleRenderer
{
public:
    explicit FakeConsoleRenderer(ConsoleCallLog& log) : m_log(log) {}
    uint32_t width = 1000;
    uint32_t height = 800;
    uint32_t GetViewportWidth() override { return width; }
    uint32_t GetViewportHeight() override { return height; }
    void RequestRestart(int32_t kind) override { m_log.Add("RequestRestart(" + std::to_string(kind) + ")"); }
    void RequestUnstreamTextures() override { m_log.Add("RequestUnstreamTextures()"); }

private:
    ConsoleCallLog& m_log;
};

class FakeConsoleSound : public IConsoleSound
{
public:
    explicit FakeConsoleSound(ConsoleCallLog& log) : m_log(log) {}
    void PlayAndForget(const String& event) override { m_log.Add(std::string("Play(") + event.GetText() + ")"); }

private:
    ConsoleCallLog& m_log;
};

class FakeConsoleInput : public IConsoleInput
{
public:
    explicit FakeConsoleInput(ConsoleCallLog& log) : m_log(log) {}
    std::set<int32_t> held;
    std::u16string clipboard;
    bool IsKeyDown(int32_t key) override { return held.count(key) != 0; }
    void SetMouseCaptured(bool captured) override
    {
        m_log.Add(std::string("SetMouseCaptured(") + (captured ? "true" : "false") + ")");
    }
    UniString GetClipboardText() override { return UniString(clipboard.c_str()); }

private:
    ConsoleCallLog& m_log;
};

class FakeConsoleEvents : public IConsoleEvents
{
public:
    explicit FakeConsoleEvents(ConsoleCallLog& log) : m_log(log) {}
    void Subscribe(const String& event) override { m_log.Add(std::string("Subscribe(") + event.GetText() + ")"); }
    void UnsubscribeAll() override { m_log.Add("UnsubscribeAll()"); }
    void PostDelayed(float delay, const String& event) override
    {
        char text[128];
        std::snprintf(text, sizeof(text), "PostDelayed(%g,%s)", delay, event.GetText());
        m_log.Add(text);
    }

private:
    ConsoleCallLog& m_log;
};

class FakeConsoleScripts : public IConsoleScripts
{
public:
    explicit FakeConsoleScripts(ConsoleCallLog& log) : m_log(log) {}
    bool briefingPaused = false;
    bool allowUpgrades = true;
    bool hasArea = true;
    int32_t missionPDASize = 1;
    bool compiles = true;
    bool IsBriefingPaused() override { return briefingPaused; }
    bool AllowUpgrades() override { return allowUpgrades; }
    bool HasArea() override { return hasArea; }
    int32_t GetMissionPDASize() override { return missionPDASize; }
    void SetDifficulty(int32_t difficulty) override { m_log.Add("SetDifficulty(" + std::to_string(difficulty) + ")"); }
    bool AddGlobalEvent(float delay, const String& text, const String& sourceName) override
    {
        char head[64];
        std::snprintf(head, sizeof(head), "AddGlobalEvent(%g,", delay);
        m_log.Add(std::string(head) + text.GetText() + "," + sourceName.GetText() + ")");
        return compiles;
    }
    void LoadMap(const String& name) override { m_log.Add(std::string("LoadMap(") + name.GetText() + ")"); }
    void ExternalSetParams(const TDynArray<String>& params) override
    {
        std::string call = "ExternalSetParams(";
        for (uint32_t i = 0; i < params.Count(); ++i)
            call += (i ? "," : "") + std::string(params[i].GetText());
        m_log.Add(call + ")");
    }
    void RunScriptFile(const String& path) override { m_log.Add(std::string("RunScriptFile(") + path.GetText() + ")"); }

private:
    ConsoleCallLog& m_log;
};

class FakeConsoleMenus : public IConsoleMenus
{
public:
    explicit FakeConsoleMenus(ConsoleCallLog& log) : m_log(log) {}
    int32_t stackSize = 0;
    std::string topMenu;
    int32_t loadingState = 0;
    std::string pendingPage;
    bool survival = false;
    int32_t difficulty = 1;
    bool menuSaveActive = false;
    bool benchmark = false;
    void ShowMenu(const String& page, int32_t argument) override
    {
        m_log.Add(std::string("ShowMenu(") + page.GetText() + "," + std::to_string(argument) + ")");
    }
    int32_t GetMenuStackSize() override { return stackSize; }
    String GetTopMenu() override { return String(topMenu.c_str()); }
    int32_t GetLoadingState() override { return loadingState; }
    String GetPendingPage() override { return String(pendingPage.c_str()); }
    bool IsSurvivalGame() override { return survival; }
    int32_t QueryPlaythroughDifficulty() override { return difficulty; }
    void ShowLoadingScreen() override { m_log.Add("ShowLoadingScreen()"); }
    void ShowIngameStats() override { m_log.Add("ShowIngameStats()"); }
    bool IsMenuSaveActive() override { return menuSaveActive; }
    void ClearScriptMenus() override { m_log.Add("ClearScriptMenus()"); }
    bool IsBenchmark() override { return benchmark; }
    void SetBenchmark() override
    {
        benchmark = true;
        m_log.Add("SetBenchmark()");
    }

private:
    ConsoleCallLog& m_log;
};

class FakeConsoleSaveSystem : public IConsoleSaveSystem
{
public:
    explicit FakeConsoleSaveSystem(ConsoleCallLog& log) : m_log(log) {}
    bool saving = false;
    bool hasSaves = true;
    bool IsSaving() override { return saving; }
    void Load(const String& saveName, bool flag) override
    {
        m_log.Add(std::string("Load(") + saveName.GetText() + "," + (flag ? "true" : "false") + ")");
    }
    bool HasSaves() override { return hasSaves; }
    void LoadNewestSave() override { m_log.Add("LoadNewestSave()"); }

private:
    ConsoleCallLog& m_log;
};

// Every fake, wired into services.
struct FakeConsoleServices
{
    ConsoleCallLog log;
    RecordingDrawer drawer;
    FakeConsoleApplication application{log};
    FakeConsoleRenderer renderer{log};
    FakeConsoleSound sound{log};
    FakeConsoleInput input{log};
    FakeConsoleEvents events{log};
    FakeConsoleScripts scripts{log};
    FakeConsoleMenus menus{log};
    FakeConsoleSaveSystem saveSystem{log};
    CConsoleServices services;

    FakeConsoleServices()
    {
        services.application = &application;
        services.renderer = &renderer;
        services.drawer = &drawer;
        services.sound = &sound;
        services.input = &input;
        services.events = &events;
        services.scripts = &scripts;
        services.menus = &menus;
        services.saveSystem = &saveSystem;
    }
    FakeConsoleServices(const FakeConsoleServices&) = delete;
    FakeConsoleServices& operator=(const FakeConsoleServices&) = delete;
};
