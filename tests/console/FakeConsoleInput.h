/*
 * Answers key and clipboard queries from what a test put in held and clipboard, and logs mouse
 * capture.
 */
#pragma once

#include "ConsoleCallLog.h"

#include "console/IConsoleInput.h"

#include <set>
#include <string>

// Recording fake: answers from fields a test sets, logs its calls.
class FakeConsoleInput : public IConsoleInput
{
public:
    explicit FakeConsoleInput(ConsoleCallLog& log) : m_log(log) {}
    std::set<int32_t> held;
    std::u16string clipboard;
    // Queries are not logged, and a key stays down until the test erases it from held.
    bool IsKeyDown(int32_t key) override { return held.count(key) != 0; }
    void SetMouseCaptured(bool captured) override
    {
        m_log.Add(std::string("SetMouseCaptured(") + (captured ? "true" : "false") + ")");
    }
    UniString GetClipboardText() override { return UniString(clipboard.c_str()); }

private:
    ConsoleCallLog& m_log;
};
