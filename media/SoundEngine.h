#pragma once
// CSoundEngine: the sound system object. It starts the sound layer, owns the
// loaded event projects ("banks"), keeps the registry of every
// CSoundInstance, updates the listener, the instances, the category ducking
// and the limit of "managed" sounds once a frame, keeps the playback
// positions the frame clock follows, and carries the sounds of playing
// videos for the video player.
//
// An ordinary object: tests make one on an output they choose; the program
// makes the one its application uses. Failures give false, 0 or null and
// the engine goes on; nothing is reported to the user. Without a layer (no
// device, Init failed or not run) every operation does nothing.
//
// Threads: every call comes from one thread at a time (the main thread, the
// "Init" thread while the main thread waits, the loading thread during a
// load, the world tick's sound job while the main thread does other work):
// the lists and maps take no lock. Lock and Unlock do nothing. The engine's
// mutex guards only the video-sound map and the tracked positions, which
// other threads (the video player, the frame clock) reach; the video
// player's sound clock is set under it (lock order: this one, then the
// player's).

#include "core/Mutex.h"
#include "core/Quaternion.h"
#include "core/Vec3.h"
#include "media/SoundDucking.h"
#include "media/SoundLinks.h"
#include "platform/audio/EventSystem.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CSoundInstance;

struct SSoundEngineSetup
{
    // The output of each Init; null makes a null output with one device.
    std::function<std::unique_ptr<audio::IOutput>()> makeOutput;
    // Not owned; null takes the neutral default. Each must outlive the engine.
    ISoundClock* clock = nullptr;
    ISoundEntities* entities = nullptr;
    ISoundFrontEnd* frontEnd = nullptr;
    IVideoSoundClock* video = nullptr;
    // The layer's call log starts on (tests).
    bool callLog = false;
};

// The sound of a playing video as the engine keeps it.
struct SVideoPlayerSound
{
    char eventName[64] = {};
    Vec3 position;
    audio::Event event;
    int32_t slot = 0;
    // 0 running, 1 start requested, 2 stop requested.
    int32_t state = 1;
    // 0 none, 1 pause, 2 resume.
    int32_t pauseRequest = 0;
    // The real time it was started (an entry without a playable sound
    // reports the time since).
    double startedAt = -1.0;
};

class CSoundEngine
{
public:
    explicit CSoundEngine(SSoundEngineSetup setup = {});
    // Shutdown; instances still held by others are left unbound and keep no
    // pointer to this engine.
    ~CSoundEngine();
    CSoundEngine(const CSoundEngine&) = delete;
    CSoundEngine& operator=(const CSoundEngine&) = delete;

    // ---- Life

    // Starts the layer: false (and no sound) without a device or on any
    // failure; what was done stays done.
    bool Init();
    // Destroys the engine's own instances (ended fire-and-forget sounds,
    // pause-state events, video sounds); every other instance is unbound
    // (ReleaseEvent) and stays with its owner and in the list. Rules, banks
    // and the layer go. True.
    bool Shutdown();
    // The surviving instances, handed to the next engine (a restart): they
    // leave this engine, which forgets them.
    std::vector<CSoundInstance*> TakeHeldInstances();
    // A new engine takes instances of the previous one (before Init).
    void AdoptInstances(const std::vector<CSoundInstance*>& instances);
    void Lock() {}
    void Unlock() {}
    bool IsUp() const { return m_ready; }

    // ---- Banks and groups

    // False with "s_null_sound" or without the layer; true at once for a name
    // loaded already (its count stays). preload: every group's sample data,
    // stopping at the first failure (ignored).
    bool LoadSoundBank(const std::string& name, bool preload);
    // Lowers the count; at 0 releases the project: the engine's own instances
    // of the project's events are destroyed, every other one is unbound.
    bool ReleaseSoundBank(const std::string& name);
    // Every instance stopped at once; every bank but the music reloaded with
    // preload.
    void ReloadBanks();
    void ReleaseAllBanks();
    // Event data of one group, or of every group of the project ("").
    bool LoadEventGroup(const std::string& project, const std::string& group);
    bool ReleaseEventGroup(const std::string& project, const std::string& group);

    // ---- Per frame

    // dt real seconds; the listener's world rotation (w, x, y, z) and position.
    void Update(float dt, const Quaternion& listenerRotation, const Vec3& listenerPosition);
    // Update with 0.01 s, the identity rotation and the origin.
    void ForcedTick();
    // The script's forced update: at most once per 0.0166 s of real time.
    void ThrottledForcedTick();

    // ---- Video sounds (any thread)

    // The new id (from 1), 0 for a name of 64 characters or more or while the
    // layer is not up.
    uint32_t PlayVideoSound(const char* name, const Vec3& position, int32_t slot);
    void StopVideoSound(uint32_t id);
    void PauseVideoSound(uint32_t id);
    void ResumeVideoSound(uint32_t id);

    // ---- Tracked positions (any thread): the frame clock's audio sync

    // The playback seconds kept for the event; -1 when none is kept.
    float GetEventTime(uint64_t event);
    // Finds or makes the event's entry with 0.
    void ResetEventTime(uint64_t event);

    // ---- Ducking

    // The category's duck factor becomes min(factor, level); a category
    // without one is ignored.
    void MinDuck(const std::string& category, float level);
    // The script's rule {target, level as given, attack 2, hold 1, release 2}.
    void AddCategoryCategoryDucking(const std::string& trigger, const std::string& target, float level);
    void RemoveCategoryCategoryDucking(const std::string& trigger);
    // The category's duck factor; 1 for one without.
    float GetDuckFactor(const std::string& category) const;

    // ---- For the instances and the other sound operations

    // The largest lastPlayTime of the update list's instances of that event;
    // -1 when none.
    float GetLatestStartTime(const std::string& eventName) const;
    // Depth first through the group and its subgroups in order: true at the
    // first channel accept takes (accept(audio::Channel) -> bool).
    template <typename TAccept>
    bool WalkChannels(audio::ChannelGroup group, TAccept&& accept);
    bool FindFirstChannel(audio::ChannelGroup group, audio::Channel& channel);
    bool GetChannelPosition(audio::ChannelGroup group, uint32_t& milliseconds);
    bool SetChannelPosition(audio::ChannelGroup group, uint32_t milliseconds);
    // The audible check: also refreshes the instance's playingLastFrame.
    bool IsAudible(CSoundInstance& instance);

    // ---- Next issue's state, at its construction values here

    int GetPauseState() const { return m_soundState; }
    void SetPauseState(int state);
    float GetAppliedMusicLevel() const { return m_appliedMusicLevel; }
    bool AreCategoriesPaused() const { return m_categoriesPaused; }
    // The real delta of the last Update (0 before the first).
    float GetLastDelta() const { return m_lastDelta; }

    // ---- Queries for reports and tests

    audio::EventSystem* GetEventSystem() const { return m_events; }
    audio::System* GetSystem() const { return m_system; }
    ISoundClock& Clock() const { return *m_clock; }
    ISoundEntities& Entities() const { return *m_entities; }
    ISoundFrontEnd& FrontEnd() const { return *m_frontEnd; }
    const Vec3& GetListenerPosition() const { return m_listenerPosition; }
    const Vec3& GetPreviousListenerPosition() const { return m_previousListenerPosition; }
    const std::vector<CSoundInstance*>& GetInstances() const { return m_instances; }
    const std::vector<CSoundInstance*>& GetUpdateList() const { return m_updateList; }
    const std::vector<CSoundInstance*>& GetDuckingInstances() const { return m_duckingInstances; }
    const std::map<std::string, int32_t>& GetAudibleCounts() const { return m_audibleCount; }
    // The managed instances of an event name (empty when none).
    std::vector<CSoundInstance*> GetManagedInstances(const std::string& eventName) const;
    int GetBankCount() const { return int(m_banks.size()); }
    std::vector<std::string> GetBankNames() const;
    bool HasBank(const std::string& name) const { return m_banks.count(name) != 0; }
    const std::vector<std::unique_ptr<CSoundDucking>>* GetCategoryRules(const std::string& trigger) const;
    uint32_t GetUpdateCount() const { return m_updates; }
    audio::SPEAKERMODE GetDriverSpeakerMode() const { return m_driverSpeakerMode; }
    // Time the last Update spent in the limiter and in the layer's update.
    double GetLastLimiterSeconds() const { return m_limiterSeconds; }
    double GetLastLayerUpdateSeconds() const { return m_layerUpdateSeconds; }
    size_t GetVideoSoundCount();

private:
    friend class CSoundInstance;

    struct SBank
    {
        int32_t loadCount = 0;
        audio::EventProject project;
    };

    // Instance registry (the instances' side).
    void RegisterInstance(CSoundInstance* instance);
    void UnregisterInstance(CSoundInstance* instance);
    void AddToUpdateList(CSoundInstance* instance);
    void RemoveFromUpdateList(CSoundInstance* instance);
    void AddDuckingInstance(CSoundInstance* instance);
    void RemoveDuckingInstance(CSoundInstance* instance);
    void AddManaged(CSoundInstance* instance);
    void RemoveManaged(CSoundInstance* instance);

    // Destroys the engine's own instances matching, unbinds the others.
    template <typename TMatch>
    void DropInstances(TMatch match);

    bool LoadGlobalProject();
    void UpdateCategoryVolumes(float dt);
    void CountAudible(CSoundInstance& instance);
    void LimitManagedSounds();
    void RefreshTrackedPositions();
    void UpdateVideoSounds();
    float PlaybackSeconds(audio::Event event);

    SSoundEngineSetup m_setup;
    ISoundClock* m_clock;
    ISoundEntities* m_entities;
    ISoundFrontEnd* m_frontEnd;
    IVideoSoundClock* m_video;

    CMutex m_lock;
    audio::EventSystem* m_events = nullptr;
    audio::System* m_system = nullptr;
    // The layer is initialised (Init went through its start); the video
    // player's threads read it.
    std::atomic<bool> m_ready{false};
    Vec3 m_listenerPosition;
    Vec3 m_previousListenerPosition;
    Vec3 m_playerVelocity;
    std::map<std::string, std::vector<CSoundInstance*>> m_managed;
    std::map<std::string, int32_t> m_audibleCount;
    std::map<std::string, float> m_latestStart;
    std::vector<CSoundInstance*> m_instances;
    std::vector<CSoundInstance*> m_updateList;
    std::vector<CSoundInstance*> m_duckingInstances;
    std::map<std::string, SBank> m_banks;
    // Under m_lock.
    std::map<uint64_t, float> m_trackedPositions;
    std::map<uint32_t, SVideoPlayerSound> m_videoSounds;
    uint32_t m_nextVideoSoundId = 1;
    std::vector<CSoundInstance*> m_deferredDeletions;
    std::map<std::string, std::vector<std::unique_ptr<CSoundDucking>>> m_categoryRules;
    std::map<std::string, float> m_duckFactors;
    std::map<std::string, float> m_scriptVolumes;

    // Next issue's fields at their construction values.
    float m_appliedMasterVolume = 1.0f;
    float m_appliedMusicLevel = 1.0f;
    audio::SPEAKERMODE m_driverSpeakerMode = audio::SPEAKERMODE(10);
    int m_soundState = 0;
    bool m_categoriesPaused = false;
    bool m_combatMusicActive = false;

    double m_lastForcedTick = -1.0;
    uint32_t m_updates = 0;
    float m_lastDelta = 0.0f;
    double m_limiterSeconds = 0.0;
    double m_layerUpdateSeconds = 0.0;
};

template <typename TAccept>
bool CSoundEngine::WalkChannels(audio::ChannelGroup group, TAccept&& accept)
{
    if (!m_system)
        return false;
    int count = 0;
    if (m_system->getNumChannels(group, &count) == audio::OK)
        for (int index = 0; index < count; ++index)
        {
            audio::Channel channel;
            if (m_system->getChannel(group, index, &channel) == audio::OK && accept(channel))
                return true;
        }
    int groups = 0;
    if (m_system->getNumGroups(group, &groups) == audio::OK)
        for (int index = 0; index < groups; ++index)
        {
            audio::ChannelGroup sub;
            if (m_system->getGroup(group, index, &sub) == audio::OK && WalkChannels(sub, accept))
                return true;
        }
    return false;
}
