#pragma once
// The console's subscriptions on the event bus. The console cannot be a bus
// listener itself (the bus lives above it), so this listener holds its
// subscriptions and hands every delivered event to CConsole::OnEvent.
// Delayed posts are broadcasts, as any listener's are.
//
// Threads: main thread (delivery runs on the dispatching main thread).

#include "app/IEventListener.h"
#include "console/IConsoleEvents.h"

class CConsole;
class CEventManager;

class CConsoleEventsAdapter : public IConsoleEvents, public IEventListener
{
public:
    // bus: not owned, must outlive the adapter's subscriptions (the adapter
    // leaves every bus when destroyed).
    explicit CConsoleEventsAdapter(CEventManager& bus) : m_bus(bus) {}

    // The console that receives the deliveries; null drops them. Not owned;
    // clear it before the console goes.
    void SetConsole(CConsole* console) { m_console = console; }

    void Subscribe(const String& event) override;
    void UnsubscribeAll() override;
    void PostDelayed(float delay, const String& event) override;

    // Forwards to the console; false while there is none.
    bool OnEvent(const String& name, void* parameter, uint32_t frames, float seconds) override;

private:
    CEventManager& m_bus;
    CConsole* m_console = nullptr;
};
