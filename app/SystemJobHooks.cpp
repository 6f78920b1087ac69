/*
 * Forwards a wait's message pumping to the application object, adding nothing.
 */
#include "app/SystemJobHooks.h"

#include "app/System.h"

void CSystemJobHooks::PumpMessages()
{
    m_system.PumpMessages();
}
