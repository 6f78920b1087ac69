#pragma once

#include "ConsoleCallLog.h"

#include "console/IConsoleScripts.h"

#include <cstdio>
#include <string>

// Recording fake: answers from fields a test sets, logs its calls.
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
