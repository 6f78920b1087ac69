/*
 * Supplies the default event handler and the destructor that detaches a listener from the buses.
 */
#include "app/IEventListener.h"

#include "app/EventManager.h"

bool IEventListener::OnEvent(const String& name, void* parameter, uint32_t frames, float seconds)
{
    return false;
}

IEventListener::~IEventListener()
{
    CEventManager::ForgetListenerEverywhere(this);
}
