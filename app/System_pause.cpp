// Pause flags of the application object and the reactions to their change.
#include "app/System.h"

namespace
{
constexpr uint32_t ReasonBits = 0xFFFFu;
constexpr uint32_t HighBits = 0xFFFF0000u;
// The one reason that brings no pause look.
constexpr uint32_t ReasonWithoutLook = 2u;
} // namespace

// A call that adds no new reason, 0 included, changes nothing and sets off no reactions.
void CSystem::Pause(uint32_t reasons)
{
    reasons &= ReasonBits;
    if ((m_pauseFlags & reasons) == reasons)
        return;
    const uint32_t previous = m_pauseFlags;
    m_pauseFlags |= reasons;
    ApplyPauseChange(previous);
}

void CSystem::Unpause(uint32_t reasons)
{
    reasons &= ReasonBits;
    if ((m_pauseFlags & reasons) == 0)
        return;
    const uint32_t previous = m_pauseFlags;
    m_pauseFlags &= ~reasons;
    ApplyPauseChange(previous);
}

void CSystem::SetPauseReasons(uint32_t reasons)
{
    const uint32_t previous = m_pauseFlags;
    // Only the low 16 bits are replaced, so a debug pause survives.
    m_pauseFlags = (m_pauseFlags & HighBits) | (reasons & ReasonBits);
    ApplyPauseChange(previous);
}

void CSystem::SetDebugPause(bool fullStop)
{
    const uint32_t previous = m_pauseFlags;
    if (fullStop)
    {
        if ((m_pauseFlags & PAUSE_FULL_STOP) != 0)
            return;
        m_pauseFlags |= PAUSE_FULL_STOP;
    }
    else
    {
        // The camera-frame flag is not added to a debug pause already set, while a full stop may
        // be.
        if ((m_pauseFlags & HighBits) != 0)
            return;
        m_pauseFlags |= PAUSE_CAMERA_FRAME;
    }
    ApplyPauseChange(previous);
}

void CSystem::ClearDebugPause()
{
    const uint32_t previous = m_pauseFlags;
    m_pauseFlags &= ReasonBits;
    // Until the scripts are initialised the flags change without reactions, as ApplyPauseChange
    // calls into the scripts.
    if (m_services.scripts->IsInitialised())
        ApplyPauseChange(previous);
}

// Callers change m_pauseFlags first and pass the old value. The pause state and the look are
// compared separately: going from 2 to 3 stays paused but starts the look, going from 0 to 2
// pauses without it.
void CSystem::ApplyPauseChange(uint32_t previousFlags)
{
    const bool wasPaused = previousFlags != 0;
    const bool paused = m_pauseFlags != 0;
    if (wasPaused != paused)
    {
        m_services.sound->SetGameMode(paused);
        m_services.scripts->SetPaused(paused);
    }
    const bool hadLook = (previousFlags & ~ReasonWithoutLook) != 0;
    const bool look = (m_pauseFlags & ~ReasonWithoutLook) != 0;
    if (hadLook != look)
    {
        if (look)
            m_services.renderer->BlendToPauseLook();
        else if (m_services.menus->GetLoadingState() != 2)
            m_services.renderer->RestoreFromPauseLook();
    }
}
