#pragma once
// The application's sound service until the sound engine exists: the sound
// layer's event system on SDL2 (the null output when SDL has no device or
// its device does not open), reading through the engine's file
// and memory callbacks (media/SoundCallbacks.h). Create makes and
// initialises it, Destroy releases it (a restart is a Destroy and a Create),
// ForcedTick and the world's per-frame Update (the listener at the camera)
// update it, LoadSoundBank loads a project and keeps it until
// Destroy; a project that is not there fails quietly. Main thread and the
// "Init" thread while the main thread waits, as the application calls its
// sound service.

#include "app/SystemServices.h"
#include "platform/audio/EventSystem.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CReportWriter;

class CSoundService : public ISoundService
{
public:
    CSoundService() = default;
    ~CSoundService() override;
    CSoundService(const CSoundService&) = delete;
    CSoundService& operator=(const CSoundService&) = delete;

    bool Exists() override { return m_events != nullptr; }
    // Nothing when the system exists already or the layer refuses to start.
    void Create() override;
    void Destroy() override;
    void LoadSoundBank(const char* name, int flags) override;
    void ForcedTick() override;
    // Places listener 0 at the camera (its forward is -z, its up +y) and
    // updates the layer. The world's sound job calls it beside the main
    // thread; the layer's lock keeps the two apart.
    void Update(float realDelta, const Quaternion& listenerRotation, const Vec3& listenerPosition) override;

    // The layer's system; null outside Create and Destroy.
    audio::EventSystem* GetEventSystem() const { return m_events; }
    // "sound: output sdl2, device "...", speaker mode stereo, projects 1 with
    // 1 events, live events 0, clock 0.123 s, blocks mixed 12, peak 0.000",
    // the projects loaded by name, and the memory the layer holds.
    void Report(CReportWriter& out);

private:
    audio::EventSystem* m_events = nullptr;
    std::vector<std::string> m_loaded;
    int m_creations = 0;
    std::atomic<uint32_t> m_frameUpdates{0};
};
