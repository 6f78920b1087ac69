#pragma once
// The frame clock: turns the performance counter into a real delta and a game
// delta each frame.
//
// - Real delta: counter difference / frequency, as f32, times the audio-sync
//   factor when the clock follows a sound.
// - Game delta: 0 while paused (game time stands); otherwise the real delta
//   times the time scale (multiplier x bullet-time factor), clamped to
//   MAX_GAME_DELTA unless an audio-sync factor applies.
// - Real time runs on while paused.
// - Frames per second come from the real deltas of the last 60 frames: newest
//   first, until their sum passes one second or 60 are taken. Only frames
//   actually recorded count, and a zero sum gives 0 (never 0/0).
//
// Threads: updated by one thread at a time (the main thread). The game time,
// the game delta and the real time are read from any thread (a level's
// scripts run on the loading thread while the main thread's loading screen
// updates the clock). The counter is not owned and must outlive the clock.

#include <atomic>
#include <cstdint>

class IPerformanceCounter;

class CFrameClock
{
public:
    static constexpr float MAX_GAME_DELTA = 0.0667f;
    static constexpr uint32_t FPS_FRAMES = 60;
    // No audio-sync factor.
    static constexpr float NO_FACTOR = -1.0f;

    // counter: null means the system's counter. Reads the frequency and the
    // counter now.
    explicit CFrameClock(const IPerformanceCounter* counter = nullptr);

    // The factor for a clock that is d seconds ahead of (d > 0) or behind
    // (d < 0) the synchronising sound: 0.8 beyond 0.024 s ahead (0.5 beyond
    // 0.5 s), 1.25 beyond 0.024 s behind (2 beyond 0.5 s), NO_FACTOR within.
    static float AudioSyncFactor(float d);

    // One clock update; factor > 0 scales the real delta and lifts the clamp.
    void Update(bool paused, float factor);
    // A fixed step: every update takes exactly this real delta, whatever the
    // counter says, so a run is repeatable frame by frame (0: the counter).
    void SetFixedStep(float seconds);
    float GetFixedStep() const { return m_fixedStep; }
    // Game time and both deltas to 0, counting from now (the end of start-up).
    void ResetGameTime();
    // An update that takes no time: both deltas 0, the times stand. A
    // fixed-step run's frames whose number follows the machine's pace (the
    // start-up's own load) pass this way, so what they would animate starts
    // at the same frame on every machine.
    void UpdateWithoutTime();

    // Multiplier and bullet-time factor; the time scale is their product.
    void SetTimeMultiplier(float multiplier);
    void SetBulletTimeFactor(float factor);
    float GetTimeMultiplier() const { return m_multiplier; }
    float GetBulletTimeFactor() const { return m_bulletTime; }
    float GetTimeScale() const { return m_timeScale; }

    float GetGameTime() const { return m_gameTime.load(std::memory_order_relaxed); }
    // Any thread: the event bus stamps posts from the loading threads too.
    float GetRealTime() const { return m_realTime.load(std::memory_order_relaxed); }
    void SetRealTime(float seconds) { m_realTime.store(seconds, std::memory_order_relaxed); }
    float GetGameDelta() const { return m_gameDelta.load(std::memory_order_relaxed); }
    float GetPreviousGameDelta() const { return m_previousGameDelta; }
    float GetRealDelta() const { return m_realDelta; }
    int64_t GetFrequency() const { return m_frequency; }
    int64_t GetLastCounter() const { return m_lastCounter; }
    int64_t ReadCounter() const;

    // Stores this frame's real delta under frame (the frame counter) and
    // recomputes the frames per second.
    void RecordFrame(uint32_t frame);
    // Frames per second of a single frame (the loading frames): 1 / real
    // delta, 0 for a zero delta.
    void SetFramesPerSecondFromDelta();
    float GetFramesPerSecond() const { return m_framesPerSecond; }

private:
    const IPerformanceCounter* m_counter;
    int64_t m_frequency = 1;
    int64_t m_lastCounter = 0;
    // Written by the main thread only, read from any.
    std::atomic<float> m_gameTime{0.0f};
    std::atomic<float> m_realTime{0.0f};
    std::atomic<float> m_gameDelta{0.0f};
    float m_previousGameDelta = 0.0f;
    float m_realDelta = 0.0f;
    float m_fixedStep = 0.0f;
    float m_multiplier = 1.0f;
    float m_bulletTime = 1.0f;
    float m_timeScale = 1.0f;
    float m_deltaRing[FPS_FRAMES] = {};
    uint32_t m_framesRecorded = 0;
    float m_framesPerSecond = 0.0f;
};
