#pragma once

#include "core/String.h"

// The console's view of the event bus. The bus lives above the console, so
// the application shell connects it: an adapter listener of the shell holds
// the console's subscriptions, forwards each delivered event to
// CConsole::OnEvent and posts the console's delayed events. The default
// subscribes to nothing and drops posts. Main thread.
class IConsoleEvents
{
public:
    virtual ~IConsoleEvents() = default;
    // Adds the console to the event's subscribers (once per event).
    virtual void Subscribe(const String& event) {}
    // Removes the console from every event.
    virtual void UnsubscribeAll() {}
    // Delivers the event to its subscribers after delay seconds.
    virtual void PostDelayed(float delay, const String& event) {}
};
