#pragma once
// Recording fakes of the input objects' neighbours.

#include "input/InputServices.h"

#include <map>
#include <string>
#include <vector>

class FakeScript : public IConsoleScripts
{
public:
    std::vector<std::string> calls;
    std::map<std::string, bool> answers;
    std::string weaponSlot;
    bool world = true;
    bool hasTarget = false;
    Vec3 target;

    bool HasWorld() override { return world; }
    // Records the call as text such as "Name(true,3,0.500000)": any kind other than Bool or Int is
    // written as a float, and std::to_string gives floats six decimals. The return value is looked
    // up by the bare function name, so the arguments do not affect it and a name absent from
    // answers gives false.
    bool CallUser(const char* function, std::initializer_list<SScriptArg> args) override
    {
        std::string line = std::string(function) + "(";
        bool firstArg = true;
        for (const SScriptArg& a : args)
        {
            if (!firstArg)
                line += ",";
            firstArg = false;
            if (a.kind == SScriptArg::Bool)
                line += a.b ? "true" : "false";
            else if (a.kind == SScriptArg::Int)
                line += std::to_string(a.i);
            else
                line += std::to_string(a.f);
        }
        line += ")";
        calls.push_back(line);
        auto it = answers.find(function);
        return it != answers.end() && it->second;
    }
    String GetWeaponSlot() override { return String(weaponSlot.c_str()); }
    // The position is written even when the result is false, so a caller that ignores the result
    // reads target all the same.
    bool GetAutoAimTarget(Vec3& position) override
    {
        position = target;
        return hasTarget;
    }
};

class FakeHost : public IInputHost
{
public:
    int32_t startup = 5;
    bool startRequested = false;
    uint32_t pause = 0;
    bool blocked = false;
    int32_t inactive = 0;
    std::vector<std::vector<int32_t>> events;
    std::vector<int32_t> clearedKeys;
    float frame = 0.0f;
    float realTime = 0.0f;
    float gameTime = 0.0f;
    float gameFrame = 0.0f;
    bool fullScreen = false;
    int32_t bbWidth = 0;
    int32_t bbHeight = 0;

    int32_t GetStartupState() override { return startup; }
    void RequestStart() override { startRequested = true; }
    uint32_t GetPauseFlags() override { return pause; }
    bool AreEventsBlocked() override { return blocked; }
    int32_t GetPlayerInactiveFrames() override { return inactive; }
    // Writes the field that the getter returns, so a test can set it to 0 and see whether the code
    // under test stored a new count.
    void SetPlayerInactiveFrames(int32_t frames) override { inactive = frames; }
    void PushInputEvent(int32_t type, int32_t a, int32_t b, int32_t c) override { events.push_back({type, a, b, c}); }
    void ClearKeyDown(int32_t vk) override { clearedKeys.push_back(vk); }
    float GetRealFrameTime() override { return frame; }
    float GetRealTime() override { return realTime; }
    float GetGameTime() override { return gameTime; }
    float GetGameFrameTime() override { return gameFrame; }
    bool IsFullScreen() override { return fullScreen; }
    void GetBackBufferSize(int32_t& w, int32_t& h) override
    {
        w = bbWidth;
        h = bbHeight;
    }
};

class FakeConsole : public IConsoleWindow
{
public:
    bool open = false;
    bool consume = false;
    std::vector<std::string> printed;
    std::vector<int32_t> keys;
    bool ConsumesKey(int32_t) override { return consume; }
    // The code is recorded for both values of the flag and whether or not the key is consumed;
    // ConsumesKey leaves no record.
    bool OnKey(int32_t code, bool) override
    {
        keys.push_back(code);
        return consume;
    }
    bool IsOpen() override { return open; }
    void Print(const String& text) override { printed.push_back(text.GetText()); }
};

class FakeMenus : public IConsoleMenus
{
public:
    int32_t stack = 0;
    std::string top;
    int32_t loading = 0;
    int32_t kind = 0;
    int32_t finished = 0;
    int32_t stackQueries = 0;   // GetMenuStackSize calls (each a script call in the program)
    int32_t GetMenuStackSize() override
    {
        ++stackQueries;
        return stack;
    }
    String GetTopMenu() override { return String(top.c_str()); }
    int32_t GetLoadingState() override { return loading; }
    int32_t GetLoadingKind() override { return kind; }
    void FinishLoading() override { ++finished; }
};

class FakeTexts : public IInputTexts
{
public:
    // The key comes back as its own translation, so a test can expect the key in the output.
    UniString Translate(const String& key) override { return UniString(key); }
};
