/*
 * Derives real and game time from the difference between successive counter readings. Update,
 * ResetGameTime and UpdateWithoutTime each move the stored reading forward, so the time before
 * them is not counted again. RecordFrame and SetFramesPerSecondFromDelta work on the real delta
 * those calls leave behind, so they belong after the frame's update.
 */
#include "app/FrameClock.h"

#include "app/IPerformanceCounter.h"

namespace
{
const IPerformanceCounter SystemCounter;
} // namespace

CFrameClock::CFrameClock(const IPerformanceCounter* counter)
    : m_counter(counter != nullptr ? counter : &SystemCounter)
{
    m_frequency = m_counter->Frequency();
    // The frequency is a divisor in Update, so it must stay positive.
    if (m_frequency <= 0)
        m_frequency = 1;
    m_lastCounter = m_counter->Now();
}

float CFrameClock::AudioSyncFactor(float d)
{
    if (d > 0.024f)
        return d > 0.5f ? 0.5f : 0.8f;
    if (d >= -0.024f)
        return NO_FACTOR;
    return d >= -0.5f ? 1.25f : 2.0f;
}

int64_t CFrameClock::ReadCounter() const
{
    return m_counter->Now();
}

void CFrameClock::Update(bool paused, float factor)
{
    const int64_t now = m_counter->Now();
    // Subtracts as integers before converting, since a large counter value held in a float would
    // lose the small difference. 160000 ticks at 10000000 per second give 0.016.
    m_realDelta = m_fixedStep > 0.0f ? m_fixedStep : float(now - m_lastCounter) / float(m_frequency);
    if (factor > 0.0f)
        m_realDelta *= factor;
    m_lastCounter = now;
    // Must be saved before the new game delta is stored below.
    m_previousGameDelta = GetGameDelta();

    if (paused)
        m_gameDelta.store(0.0f, std::memory_order_relaxed);
    else
    {
        float g = m_realDelta;
        if (m_timeScale != 1.0f)
            g *= m_timeScale;
        // After a 0.5 s stall, game time moves by 0.0667 while real time still gains 0.5.
        if (factor <= 0.0f && g > MAX_GAME_DELTA)
            g = MAX_GAME_DELTA;
        m_gameDelta.store(g, std::memory_order_relaxed);
        m_gameTime.store(GetGameTime() + g, std::memory_order_relaxed);
    }
    m_realTime.store(m_realTime.load(std::memory_order_relaxed) + m_realDelta, std::memory_order_relaxed);
}

void CFrameClock::SetFixedStep(float seconds)
{
    m_fixedStep = seconds > 0.0f ? seconds : 0.0f;
}

void CFrameClock::ResetGameTime()
{
    m_gameTime.store(0.0f, std::memory_order_relaxed);
    m_lastCounter = m_counter->Now();
    m_gameDelta.store(0.0f, std::memory_order_relaxed);
    m_realDelta = 0.0f;
}

void CFrameClock::UpdateWithoutTime()
{
    m_lastCounter = m_counter->Now();
    m_previousGameDelta = GetGameDelta();
    m_gameDelta.store(0.0f, std::memory_order_relaxed);
    m_realDelta = 0.0f;
}

void CFrameClock::SetTimeMultiplier(float multiplier)
{
    m_multiplier = multiplier;
    m_timeScale = m_multiplier * m_bulletTime;
}

void CFrameClock::SetBulletTimeFactor(float factor)
{
    m_bulletTime = factor;
    m_timeScale = m_multiplier * m_bulletTime;
}

void CFrameClock::RecordFrame(uint32_t frame)
{
    m_deltaRing[frame % FPS_FRAMES] = m_realDelta;
    if (m_framesRecorded < FPS_FRAMES)
        ++m_framesRecorded;

    // Entries never written would count as frames of no length and inflate
    // the rate right after start-up: only the recorded ones are walked.
    float sum = 0.0f;
    uint32_t count = 0;
    while (count < m_framesRecorded && sum <= 1.0f)
    {
        // Adding FPS_FRAMES keeps the unsigned subtraction from wrapping: frame 61 with count 3
        // reads slot 58.
        sum += m_deltaRing[(frame % FPS_FRAMES + FPS_FRAMES - count) % FPS_FRAMES];
        ++count;
    }
    m_framesPerSecond = sum > 0.0f ? float(count) / sum : 0.0f;
}

void CFrameClock::SetFramesPerSecondFromDelta()
{
    m_framesPerSecond = m_realDelta > 0.0f ? 1.0f / m_realDelta : 0.0f;
}
