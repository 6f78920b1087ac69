/*
 * Logs subscriptions and delayed events as text instead of delivering them, so a test has to send
 * an event to the console itself.
 */
#pragma once

#include "ConsoleCallLog.h"

#include "console/IConsoleEvents.h"

#include <cstdio>

// Recording fake: answers from fields a test sets, logs its calls.
class FakeConsoleEvents : public IConsoleEvents
{
public:
    explicit FakeConsoleEvents(ConsoleCallLog& log) : m_log(log) {}
    void Subscribe(const String& event) override { m_log.Add(std::string("Subscribe(") + event.GetText() + ")"); }
    void UnsubscribeAll() override { m_log.Add("UnsubscribeAll()"); }
    void PostDelayed(float delay, const String& event) override
    {
        // Holds 127 characters; a longer entry is cut.
        char text[128];
        std::snprintf(text, sizeof(text), "PostDelayed(%g,%s)", delay, event.GetText());
        m_log.Add(text);
    }

private:
    ConsoleCallLog& m_log;
};
