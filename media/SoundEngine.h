#pragma once
// CSoundEngine: the sound system object. It starts the sound layer, owns the
// loaded event projects ("banks"), keeps the registry of every
// CSoundInstance, updates the listener, the instances, the audio volumes,
// the category ducking and volumes, the reverb blend, occlusion, the combat
// music and the limit of "managed" sounds once a frame, switches its sound
// states (pause, level load, cutscene), answers requests by name, category
// and id, keeps the playback positions the frame clock follows, and carries
// the sounds of playing videos for the video player.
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

#include "core/CrtRandom.h"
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

class CAudioVolume;
class CCombatMusicPlayer;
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
    ISoundRays* rays = nullptr;
    ISoundFoliage* foliage = nullptr;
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

    // ---- Category volumes and pause states

    // The sound state (0 running, 1 level load, 2 start-up and menus, 3
    // cutscene video, 4 and 5 paused) and its effects; nothing when equal.
    int GetPauseState() const { return m_soundState; }
    void SetPauseState(int state);
    // The script volume of a category that has one, clamped to 0..1; false
    // (nothing added) for any other. "music", "guiVO" and "musiccombat" keep
    // it without using it.
    bool SetCategoryVolume(const std::string& category, float volume);
    float GetScriptVolume(const std::string& category) const;
    // Pauses or resumes every category but "music" and "gui" (nothing when
    // the flag is already so).
    void PauseAllCategories(bool paused);
    void SetMusicPaused(bool paused, bool alsoGui);
    void SetGuiPaused(bool paused);
    // The paused game's ducking event ("gamepaused", the engine's own) and
    // the categories' pause.
    void SetGameMode(bool paused);
    void SetCombatMusicActive(bool active) { m_combatMusicActive = active; }
    bool IsCombatMusicActive() const { return m_combatMusicActive; }
    float GetAppliedMusicLevel() const { return m_appliedMusicLevel; }
    float GetAppliedMasterVolume() const { return m_appliedMasterVolume; }
    bool AreCategoriesPaused() const { return m_categoriesPaused; }
    // The GetPaused of the scripts.
    bool GetPaused() const { return m_categoriesPaused; }
    const std::map<std::string, float>& GetDuckFactors() const { return m_duckFactors; }
    // The real delta of the last Update (0 before the first).
    float GetLastDelta() const { return m_lastDelta; }

    // ---- Reverb

    // Requests a preset by name ("" blends to the off preset, room -10000);
    // an empty name while another request is pending is ignored.
    void SetReverb(const std::string& preset, int32_t room);
    // The localisation key of the driver's speaker mode; false (text
    // unchanged) without the layer.
    bool GetSpeakerModeName(std::string& out) const;
    // Every preset name in listing order; false without the layer.
    bool ListReverbPresets(std::vector<std::string>& out) const;
    const std::string& GetCurrentReverbName() const { return m_currentPreset; }
    const std::string& GetPendingReverbName() const { return m_pendingPreset; }
    int32_t GetRoomOverride() const { return m_roomOverride; }
    float GetReverbBlendWeight() const { return m_reverbWeight; }
    const audio::REVERB_PROPERTIES& GetCurrentReverb() const { return m_reverbCurrent; }

    // ---- Combat music (each false, or -1, without the player)

    bool InitMusic(const std::string& name);
    bool StartMusic(float seconds);
    bool SetMusicLevel(float stem0, float stem1, float stem2, float stem3, float fadeSeconds);
    int32_t MusicGetPlaybackPosition();
    bool ReleaseMusic();
    CCombatMusicPlayer* GetCombatMusic() const { return m_combatMusic.get(); }

    // ---- Audio volumes (not owned; each removes itself when destroyed)

    void AddAudioVolume(CAudioVolume* volume);
    void RemoveAudioVolume(CAudioVolume* volume);
    const std::vector<CAudioVolume*>& GetAudioVolumes() const { return m_audioVolumes; }
    // The volumes, handed to the next engine (a restart) with the instances.
    std::vector<CAudioVolume*> TakeAudioVolumes();
    void AdoptAudioVolumes(const std::vector<CAudioVolume*>& volumes);

    // ---- Requests by name, category and id

    // A fire-and-forget instance (the engine's own): null when the name
    // cannot be bound, or with failWhenBusy when every playback of the event
    // is taken (nothing made then). The instance lives until its sound ends.
    CSoundInstance* PlayAndForget(const std::string& name, const Vec3* position = nullptr, bool startPaused = false,
                                  bool failWhenBusy = false);
    // The same, started at seconds into the sound.
    CSoundInstance* PlayFromTime(const std::string& name, float seconds, const Vec3* position = nullptr);
    void StopAllSounds(bool immediate);
    void StopAllSoundsInCategory(const std::string& category, bool immediate);
    void StopAllSoundsExceptGUI(bool immediate);
    // The engine's own instances of the name are destroyed, every other is
    // unbound (its owner keeps it). True when any was found.
    bool ReleaseSoundByName(const std::string& name);
    bool StopSoundByName(const std::string& name, bool immediate);
    bool PauseSoundByName(const std::string& name, bool paused);
    // Asks the first instance of the name only.
    bool IsPlayingSoundByName(const std::string& name);
    bool IsPlayingAny_SubStringInSoundName(const std::string& text);
    bool HasSoundByName(const std::string& name) const;
    // By id: the layer's event handle value. A released, reused or made-up
    // id answers false, 0 or nothing; the owning instance is found only
    // through a live handle.
    bool IsPlayingById(uint64_t id);
    float GetSoundPosById(uint64_t id);
    bool SetSoundPosById(uint64_t id, float seconds);
    void StopSoundById(uint64_t id);
    void SetPlayerVelocity(const Vec3& velocity);
    const Vec3& GetPlayerVelocity() const { return m_playerVelocity; }
    // 0: no occluder geometry answers this question.
    float GetOcclusionToListener(const Vec3& point) const { return 0.0f; }
    // "project/group/.../event" of every event of every bank; false when a
    // group's name cannot be read.
    bool ListEvents(std::vector<std::string>& out);
    std::string GetFoliageMaterial() { return m_foliage->GetFirstContactName(); }

    // ---- Occlusion (the instances' step)

    ISoundRays& Rays() const { return *m_rays; }
    // The next 15-bit number of the engine's C-runtime sequence.
    int32_t NextRandom() { return m_random.Next(); }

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

    struct CSoundBank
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
    void DropInstances(const std::function<bool(CSoundInstance&)>& match);

    bool LoadGlobalProject();
    void UpdateMasterVolume();
    void UpdateCategoryVolumes(float dt);
    void ApplyCategoryVolumes();
    // Fills m_categoryTargets from m_duckFactors; valid once every name
    // resolved.
    void ResolveCategoryTargets();
    void UpdateReverbBlend(float dt);
    bool ApplyPendingReverb();
    // Walks the instances of the pause event: refreshes playingLastFrame;
    // true when one is alive.
    bool RefreshPauseEvents(const char* name);
    void DestroyInstancesNamed(const char* name);
    // A new engine-held instance of the pause event, played.
    void StartPauseEvent(const char* name);
    // Every instance of the name, in list order.
    std::vector<CSoundInstance*> InstancesNamed(const std::string& name) const;
    // A fire-and-forget instance of the engine's own, bound to the name and
    // placed, not yet played; null when the name cannot be bound.
    CSoundInstance* NewForgottenInstance(const std::string& name, const Vec3* position, bool startPaused);
    // The instance whose live event is id (null for any other value).
    CSoundInstance* InstanceOfId(uint64_t id) const;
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
    ISoundRays* m_rays;
    ISoundFoliage* m_foliage;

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
    std::map<std::string, CSoundBank> m_banks;
    // Under m_lock.
    std::map<uint64_t, float> m_trackedPositions;
    std::map<uint32_t, SVideoPlayerSound> m_videoSounds;
    uint32_t m_nextVideoSoundId = 1;
    std::vector<CSoundInstance*> m_deferredDeletions;
    std::map<std::string, std::vector<std::unique_ptr<CSoundDucking>>> m_categoryRules;
    std::map<std::string, float> m_duckFactors;
    std::map<std::string, float> m_scriptVolumes;
    // A duck factor's category as each frame sets it, resolved once when the
    // categories load instead of by name every frame. The pointers are into
    // the two maps, whose entries stay put until the categories change; any
    // change to their names clears m_categoryTargetsValid.
    struct SCategoryTarget
    {
        enum EKind : uint8_t
        {
            Scripted,   // duck x its script volume
            Music,      // duck x music volume x combat factor
            Voice       // duck x voice volume
        };
        audio::EventCategory category;
        const float* duck = nullptr;
        const float* scriptVolume = nullptr;
        EKind kind = Scripted;
    };
    std::vector<SCategoryTarget> m_categoryTargets;
    bool m_categoryTargetsValid = false;

    float m_appliedMasterVolume = 1.0f;
    float m_appliedMusicLevel = 1.0f;
    audio::SPEAKERMODE m_driverSpeakerMode = audio::SPEAKERMODE(10);
    int m_soundState = 0;
    bool m_categoriesPaused = false;
    bool m_combatMusicActive = false;
    audio::REVERB_PROPERTIES m_reverbTarget = audio::REVERB_PRESET_OFF;
    audio::REVERB_PROPERTIES m_reverbSource = audio::REVERB_PRESET_OFF;
    audio::REVERB_PROPERTIES m_reverbCurrent = audio::REVERB_PRESET_OFF;
    float m_reverbWeight = 0.0f;
    std::string m_currentPreset;
    std::string m_pendingPreset = "*empty*";
    int32_t m_roomOverride = 0;
    std::unique_ptr<CCombatMusicPlayer> m_combatMusic;
    std::vector<CAudioVolume*> m_audioVolumes;
    CCrtRandom m_random;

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
