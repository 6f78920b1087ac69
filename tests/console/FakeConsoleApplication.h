/*
 * Takes the application's place under the console: tests set the startup state, time step and
 * version, and read quit and time multiplier requests back from the log.
 */
#pragma once

#include "ConsoleCallLog.h"

#include "console/IConsoleApplication.h"

#include <cstdio>
#include <string>

// Recording fake: answers from fields a test sets, logs its calls.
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
        // With no version set, the interface's own implementation runs, so its result can be
        // tested too; otherwise the text is cut to fit size, terminating zero included.
        if (version.empty())
            return IConsoleApplication::GetVersionString(buffer, size);
        std::snprintf(buffer, size, "%s", version.c_str());
        return buffer;
    }

private:
    ConsoleCallLog& m_log;
};
