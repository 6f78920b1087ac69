/*
 * Forwards the console's requests to the system object and keeps no state between calls; the time
 * step is read from the system's frame clock.
 */
#include "program/ConsoleApplicationAdapter.h"

#include "app/System.h"

int32_t CConsoleApplicationAdapter::GetStartupState()
{
    return m_system.GetStartupState();
}

float CConsoleApplicationAdapter::GetRealTimeStep()
{
    return m_system.GetClock().GetRealDelta();
}

void CConsoleApplicationAdapter::RequestQuit(bool force)
{
    m_system.RequestQuit(force);
}

void CConsoleApplicationAdapter::SetTimeMultiplier(float multiplier)
{
    m_system.SetTimeMultiplier(multiplier);
}
