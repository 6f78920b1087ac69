/*
 * Collects particle deaths and finished emitters under two separate mutexes, so that emitters can
 * report concurrently. Deaths wait in a fixed array until ProcessParticleEvents copies them out
 * and sends them; finished ids stay listed until ClearFinished.
 */
#include "entities/ParticleEmitterEvents.h"

#include "script/ScriptCall.h"
#include "world/AgentEvents.h"

#include <cmath>

void CParticleEmitterEvents::SendDeathToScripts(const SParticleDeathEvent& death)
{
    const float speed = death.velocity.Length();
    // Below the threshold the raw velocity goes out as the direction, which avoids dividing by
    // zero for a particle at rest.
    const Vec3 direction = speed > 1e-7f ? death.velocity / speed : death.velocity;
    CScriptCall call;
    BeginAgentEventById(call, death.agent, EVENT_SINGLE_PARTICLE_DEAD);
    call.PushFloat(speed).PushUInt(0);
    call.PushFloat(death.position.x).PushFloat(death.position.y).PushFloat(death.position.z);
    call.PushInt(-1);
    call.PushFloat(direction.x).PushFloat(direction.y).PushFloat(direction.z);
    // The call is made when `call` goes out of scope.
}

bool CParticleEmitterEvents::QueueDeath(const SParticleDeathEvent& death)
{
    std::lock_guard<std::mutex> lock(m_deathMutex);
    // With 20 deaths waiting, the 21st is counted as dropped and the queued ones stay untouched.
    if (m_deathCount >= kDeathQueueCapacity)
    {
        ++m_dropped;
        return false;
    }
    m_deaths[m_deathCount++] = death;
    return true;
}

uint32_t CParticleEmitterEvents::ProcessParticleEvents(const TDeathSender& send)
{
    // Taken out under the lock and sent without it: a script handler may
    // queue nothing here, but it must not wait on the emitters' lock.
    SParticleDeathEvent deaths[kDeathQueueCapacity];
    uint32_t count;
    {
        std::lock_guard<std::mutex> lock(m_deathMutex);
        count = m_deathCount;
        for (uint32_t i = 0; i < count; ++i)
            deaths[i] = m_deaths[i];
        // Reset under the same lock as the copy, so a death queued while the sends run is kept for
        // the next call.
        m_deathCount = 0;
    }
    for (uint32_t i = 0; i < count; ++i)
        send(deaths[i]);
    m_sent += count;
    return count;
}

void CParticleEmitterEvents::DestroyParticleEvents(uint32_t agent)
{
    std::lock_guard<std::mutex> lock(m_deathMutex);
    uint32_t kept = 0;
    // Compacts in place and keeps the order: removing agent 7 from 7, 4, 7, 9 leaves 4, 9. Deaths
    // that ProcessParticleEvents has already copied out are still sent.
    for (uint32_t i = 0; i < m_deathCount; ++i)
        if (m_deaths[i].agent != agent)
            m_deaths[kept++] = m_deaths[i];
    m_deathCount = kept;
}

uint32_t CParticleEmitterEvents::GetQueuedDeathCount() const
{
    std::lock_guard<std::mutex> lock(m_deathMutex);
    return m_deathCount;
}

uint64_t CParticleEmitterEvents::GetDeathsDropped() const
{
    std::lock_guard<std::mutex> lock(m_deathMutex);
    return m_dropped;
}

void CParticleEmitterEvents::PostFinished(uint32_t agent)
{
    std::lock_guard<std::mutex> lock(m_finishedMutex);
    m_finished.PushBack(agent);
}

void CParticleEmitterEvents::ClearFinished()
{
    std::lock_guard<std::mutex> lock(m_finishedMutex);
    m_finished.Clear();
}

void CParticleEmitterEvents::GetFinished(TDynArray<uint32_t>& agents) const
{
    std::lock_guard<std::mutex> lock(m_finishedMutex);
    // Appends without clearing the caller's array or the list, so a second call gives the same ids
    // again.
    for (uint32_t agent : m_finished)
        agents.PushBack(agent);
}
