// What the per-frame update reaches through the manager: random numbers,
// the screen, and the report's counts.
#include "animatix/AnimatixManager.h"

#include "resources/TextureRes.h"

// Supplies random numbers, screen data with fallbacks for absent services, and per-frame counts.
// The counts gather in m_updated and m_gathered under m_countLock, and RollCounts moves them to
// the last-frame values when the frame number changes.
CCrtRandom& CAnimatixManager::GetRandom()
{
    // One generator for each thread, so drawing needs no lock.
    static thread_local CCrtRandom random;
    return random;
}

// Both ends can come up: for 1 to 6, a draw of 32767 scales to just under 6, is cut to 5 and gives
// 6.
int32_t CAnimatixManager::RandomInt(int32_t a, int32_t b)
{
    return a + int32_t(float(GetRandom().Next()) * (1.0f / 32768.0f) * float(b - a + 1));
}

float CAnimatixManager::RandomFloat(float a, float b)
{
    // Dividing by 32767 and not 32768 lets the largest draw reach b.
    return float(GetRandom().Next()) * (1.0f / 32767.0f) * (b - a) + a;
}

SAnimatixScreen CAnimatixManager::GetScreen() const
{
    return m_services.screen ? m_services.screen() : SAnimatixScreen();
}

float CAnimatixManager::GetAspect() const
{
    const SAnimatixScreen screen = GetScreen();
    // Height over width: 1280 by 720 gives 0.5625. A width of 0 gives 1.
    return screen.viewportWidth > 0.0f ? screen.viewportHeight / screen.viewportWidth : 1.0f;
}

bool CAnimatixManager::IsApplicationPaused() const
{
    return m_services.applicationPaused ? m_services.applicationPaused() : false;
}

// Callers hold m_countLock. Getters roll too, so a finished frame's counts show even if nothing
// has been counted since.
void CAnimatixManager::RollCounts()
{
    const uint32_t frame = m_services.frameCounter ? m_services.frameCounter() : 0;
    if (frame == m_countFrame)
        return;
    m_lastUpdated = m_updated;
    m_lastGathered = m_gathered;
    m_updated = m_gathered = 0;
    m_countFrame = frame;
}

void CAnimatixManager::CountObjectsUpdated(uint32_t objects)
{
    CMutexLock lock(m_countLock);
    RollCounts();
    m_updated += objects;
}

void CAnimatixManager::CountItemsGathered(uint32_t items)
{
    CMutexLock lock(m_countLock);
    RollCounts();
    m_gathered += items;
}

uint32_t CAnimatixManager::GetObjectsUpdatedLastFrame()
{
    CMutexLock lock(m_countLock);
    RollCounts();
    return m_lastUpdated;
}

uint32_t CAnimatixManager::GetItemsGatheredLastFrame()
{
    CMutexLock lock(m_countLock);
    RollCounts();
    return m_lastGathered;
}
