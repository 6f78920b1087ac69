#pragma once
// The application's sound service over the sound engine (media/SoundEngine):
// Create makes the engine on SDL2 (the null output when SDL has no device or
// its device does not open) and runs Init under its guard; Destroy shuts it
// down and keeps the instances others hold for the next engine (a restart is
// a Destroy and a Create); ForcedTick, the world's per-frame Update and
// TickPaused update it; LoadSoundBank loads a project (flags non-zero:
// preload). The by-event operations take the layer's 64-bit event handle in
// the void* (never dereferenced).
//
// An instance held by others must not be freed between a Destroy and the
// next Create (a restart runs nothing between them).
//
// Audio volumes and the instances others hold (the scripts' level sounds
// among them) move to the next engine of a restart; the scripts' world
// object plays them again (its SoundInit).
//
// The console plays its sounds through ConsoleSound(): 2D fire-and-forget
// events.
//
// Threads: as the application calls its sound service (main thread, the
// "Init" thread while the main thread waits, the world tick's sound job).
// GetEventTime and ResetEventTime may come from any thread.

#include "app/SystemServices.h"
#include "console/IConsoleSound.h"
#include "media/SoundEngine.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CAudioVolume;
class CReportWriter;
class CSoundInstance;
class CSoundService;

// The console's sounds through the service.
class CConsoleSoundAdapter : public IConsoleSound
{
public:
    explicit CConsoleSoundAdapter(CSoundService& sound) : m_sound(sound) {}
    void PlayAndForget(const String& event) override;

private:
    CSoundService& m_sound;
};

class CSoundService : public ISoundService
{
public:
    // Links not owned (null: the neutral ones); each must outlive the service.
    explicit CSoundService(ISoundClock* clock = nullptr, ISoundEntities* entities = nullptr,
                           ISoundRays* rays = nullptr, ISoundFoliage* foliage = nullptr);
    ~CSoundService() override;
    CSoundService(const CSoundService&) = delete;
    CSoundService& operator=(const CSoundService&) = delete;

    bool Exists() override { return m_engine != nullptr; }
    // Nothing when the engine exists already.
    void Create() override;
    void Destroy() override;
    int GetPauseState() override { return m_engine ? m_engine->GetPauseState() : 0; }
    // Also the level load's sound states (the front end's load).
    void SetPauseState(int state) override;
    void LoadSoundBank(const char* name, int flags) override;
    void SetGameMode(bool paused) override;
    void SetMusicPaused(bool pause, bool gui) override;
    void SetGuiPaused(bool pause) override;
    // An instance of the name exists.
    bool IsEventPlaying(const char* eventName) override;
    // A 2D fire-and-forget instance; its event handle's value in the
    // pointer (never dereferenced), null when it could not be played.
    void* PlayAndForget(const char* eventName) override;
    void ForcedTick() override;
    void Update(float realDelta, const Quaternion& listenerRotation, const Vec3& listenerPosition) override;
    float GetEventTime(void* event) override;
    void ResetEventTime(void* event) override;
    void StopEvent(void* event) override;
    void Lock() override;
    void Unlock() override;

    IConsoleSound& ConsoleSound() { return m_consoleSound; }

    // The engine; null outside Create and Destroy.
    CSoundEngine* GetEngine() const { return m_engine.get(); }
    // The video player's sound clock for the engines made from now on (not
    // owned; before Create).
    void SetVideoClock(IVideoSoundClock* video) { m_video = video; }
    audio::EventSystem* GetEventSystem() const { return m_engine ? m_engine->GetEventSystem() : nullptr; }
    // "sound: output sdl2, device "...", speaker mode stereo, projects 2 with
    // N events, live events 0, clock 0.123 s, blocks mixed 12, peak 0.000",
    // the banks, the engine's instances, updates and audible counts by
    // category, the memory the layer holds, the sound state with the
    // categories' volumes and duck factors, the reverb, the occludable
    // instances and the events playing; the pause calls of the game (its
    // pause flags) and of the window's focus that reached an engine.
    void Report(CReportWriter& out);

private:
    std::unique_ptr<CSoundEngine> MakeEngine(bool nullOutput);

    ISoundClock* m_clock;
    ISoundEntities* m_entities;
    IVideoSoundClock* m_video = nullptr;
    ISoundRays* m_rays;
    ISoundFoliage* m_foliage;
    CConsoleSoundAdapter m_consoleSound{*this};
    // Audio volumes the last engine left, for the next one.
    std::vector<CAudioVolume*> m_heldVolumes;
    std::unique_ptr<CSoundEngine> m_engine;
    // Instances the last engine left to their owners, for the next one.
    std::vector<CSoundInstance*> m_held;
    int m_creations = 0;
    std::atomic<uint32_t> m_frameUpdates{0};
    // The application's pause calls that reached an engine: [0] resumes,
    // [1] pauses.
    uint32_t m_gameModeCalls[2] = {};
    uint32_t m_musicPauseCalls[2] = {};
    uint32_t m_guiPauseCalls[2] = {};
};
