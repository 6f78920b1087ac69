/*
 * Plays the script side of the console's commands: queries answer from fields, and each command
 * logs its call before deciding the result. That order matters, because a call that fails is then
 * in the log too. Clearing functionsExist makes the commands fail together through Answer, while
 * compiles affects AddGlobalEvent alone.
 */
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
    // False makes every call of the system commands fail.
    bool functionsExist = true;
    bool SetDifficulty(int32_t difficulty, SCommandResult& result) override
    {
        m_log.Add("SetDifficulty(" + std::to_string(difficulty) + ")");
        return Answer(result);
    }
    bool AddGlobalEvent(float delay, const String& text, const String& sourceName, SCommandResult& result) override
    {
        // Only the delay goes through the fixed buffer; the text is appended as a string and is
        // not cut.
        char head[64];
        std::snprintf(head, sizeof(head), "AddGlobalEvent(%g,", delay);
        m_log.Add(std::string(head) + text.GetText() + "," + sourceName.GetText() + ")");
        // With compiles false, Answer is skipped and the result's message stays as the caller left
        // it.
        return compiles && Answer(result);
    }
    bool LoadMap(const String& name, SCommandResult& result) override
    {
        m_log.Add(std::string("LoadMap(") + name.GetText() + ")");
        return Answer(result);
    }
    bool ExternalSetParams(const TDynArray<String>& params, SCommandResult& result) override
    {
        // Commas go between parameters only, so an empty list is logged as ExternalSetParams().
        std::string call = "ExternalSetParams(";
        for (uint32_t i = 0; i < params.Count(); ++i)
            call += (i ? "," : "") + std::string(params[i].GetText());
        m_log.Add(call + ")");
        return Answer(result);
    }
    bool RunScriptFile(const String& path, SCommandResult& result) override
    {
        m_log.Add(std::string("RunScriptFile(") + path.GetText() + ")");
        return Answer(result);
    }

private:
    bool Answer(SCommandResult& result)
    {
        // The message is set only on failure; on success the result is left untouched.
        if (!functionsExist)
            result.message = String("no such function");
        return functionsExist;
    }
    ConsoleCallLog& m_log;
};
