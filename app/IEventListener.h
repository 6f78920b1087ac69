#pragma once
// A receiver of events from the event bus (CEventManager).

#include "core/String.h"

#include <cstdint>

class IEventListener
{
public:
    // Delivers one event on the thread that dispatches (the main thread).
    // frames: dispatches since the event was posted; seconds: real time since
    // it was posted. The result tells CEventManager::SendNow whether the event
    // was handled; Dispatch ignores it. The base handles nothing.
    virtual bool OnEvent(const String& name, void* parameter, uint32_t frames, float seconds);

    // Leaves every live bus: the listener's subscriptions are removed and the
    // events queued for it (also those gathered by a dispatch in progress) are
    // dropped, so nothing is ever delivered to a destroyed listener. Destroy a
    // listener on the main thread, or while no dispatch runs.
    virtual ~IEventListener();

protected:
    IEventListener() = default;
    IEventListener(const IEventListener&) = default;
    IEventListener& operator=(const IEventListener&) = default;
};
