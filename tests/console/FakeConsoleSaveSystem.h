/*
 * Answers save queries from two flags and logs load requests, which load nothing and change
 * neither flag.
 */
#pragma once

#include "ConsoleCallLog.h"

#include "console/IConsoleSaveSystem.h"

#include <string>

// Recording fake: answers from fields a test sets, logs its calls.
class FakeConsoleSaveSystem : public IConsoleSaveSystem
{
public:
    explicit FakeConsoleSaveSystem(ConsoleCallLog& log) : m_log(log) {}
    bool saving = false;
    bool hasSaves = true;
    bool IsSaving() override { return saving; }
    void Load(const String& saveName, bool flag) override
    {
        // A name of slot with the flag set is logged as Load(slot,true).
        m_log.Add(std::string("Load(") + saveName.GetText() + "," + (flag ? "true" : "false") + ")");
    }
    bool HasSaves() override { return hasSaves; }
    void LoadNewestSave() override { m_log.Add("LoadNewestSave()"); }

private:
    ConsoleCallLog& m_log;
};
