#pragma once

#include "ConsoleCallLog.h"

#include "console/IConsoleSound.h"

#include <string>

// Recording fake: answers from fields a test sets, logs its calls.
class FakeConsoleSound : public IConsoleSound
{
public:
    explicit FakeConsoleSound(ConsoleCallLog& log) : m_log(log) {}
    void PlayAndForget(const String& event) override { m_log.Add(std::string("Play(") + event.GetText() + ")"); }

private:
    ConsoleCallLog& m_log;
};
