/*
 * Answers the input objects from the application object, which keeps this state; nothing is cached
 * here, so each call sees its current value.
 */
#include "program/SystemInputHost.h"

#include "app/System.h"

int32_t CSystemInputHost::GetStartupState()
{
    return m_system.GetStartupState();
}

uint32_t CSystemInputHost::GetPauseFlags()
{
    return m_system.GetPauseFlags();
}

bool CSystemInputHost::AreEventsBlocked()
{
    return m_system.AreEventsBlocked();
}

int32_t CSystemInputHost::GetPlayerInactiveFrames()
{
    return m_system.GetPlayerInactiveFrames();
}

void CSystemInputHost::SetPlayerInactiveFrames(int32_t frames)
{
    m_system.SetPlayerInactiveFrames(frames);
}

void CSystemInputHost::PushInputEvent(int32_t type, int32_t a, int32_t b, int32_t c)
{
    // The cast checks nothing, so type must already be a number that ESystemEventType defines.
    m_system.PushInputEvent(ESystemEventType(type), a, b, c);
}

void CSystemInputHost::ClearKeyDown(int32_t virtualKey)
{
    m_system.ClearKeyDown(virtualKey);
}

void CSystemInputHost::MarkUserAction()
{
    // A user action is recorded only as a new time.
    m_system.UpdateUserActionTime();
}

float CSystemInputHost::GetRealTime()
{
    return m_system.GetRealTime();
}
