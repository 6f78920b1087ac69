#pragma once
// CSoundInstance: one playable event of the sound layer, owned by game code
// or a script (or, with autoRelease, by the engine): it binds to an event by
// its path, keeps the event's 3D position, orientation and volume, follows an
// entity, applies pitch, doppler and cone settings, fades, and carries the
// event's "#duck" rules. Every instance is in its engine's list from
// construction to destruction.
//
// Every operation that touches the layer first checks that the event is
// usable (bound, its state readable and without the error bit); otherwise it
// does nothing to the layer and reports false or 0.
//
// Threads: as the engine's (one caller at a time); no lock of its own.

#include "core/Quaternion.h"
#include "core/Vec3.h"
#include "media/SoundDucking.h"
#include "platform/audio/AudioHandles.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CSoundEngine;

// The cone and rolloff settings of an instance (the script class of that name).
struct CSoundInstanceProperties
{
    int64_t nMode = -1;
    float fInsideCone = -1.0f;
    float fOutsideCone = -1.0f;
    float fConeVolume = -1.0f;
    float fRolloffRange = -1.0f;
};

// The categories an instance reacts to; SC_OTHER for every other.
enum ESoundCategory : uint8_t
{
    SC_OTHER,
    SC_HITS,
    SC_PLAYER,
    SC_FOOTSTEP,
    SC_GUI,
    SC_EXPLOSION,
    SC_MUSIC,
    SC_AMBIENT,
    SC_WEAPON,
    SC_GUIVO,
    SC_CUTSCENE,
};
ESoundCategory SoundCategoryOf(const std::string& name);

class CSoundInstance
{
public:
    // Registers with the engine (which must outlive it, or hand it over to
    // the next engine).
    explicit CSoundInstance(CSoundEngine& engine);
    // ReleaseEvent, the entity released, out of every engine list.
    ~CSoundInstance();
    CSoundInstance(const CSoundInstance&) = delete;
    CSoundInstance& operator=(const CSoundInstance&) = delete;

    // Instances are allocated under the "sound" memory tag.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // ---- Binding

    // Binds to the event of that path. False with "s_null_sound", without
    // the layer, for an unknown event, for a "hits" or "player" event within
    // 0.065 s of game time of the last start of the same event, or when no
    // playable event can be had; the caller deletes such an instance.
    bool Init(const std::string& name, bool async = false, bool noDucking = false);
    bool AcquireEvent();
    // Stops and forgets the event, releases the entity, drops the rules,
    // leaves the update list. The next Play binds again.
    void ReleaseEvent();
    // Follows entity (a world index; 0 none), which belongs to the instance
    // from then on.
    void SetEntity(int32_t entity);

    // ---- Playing

    bool Play();
    bool PlayAtPos(float position, bool resume, bool asFraction);
    bool Stop();
    bool StopImmediately();
    bool Pause(bool paused);
    bool IsPaused();
    bool IsPlaying(bool strict);
    bool IsPlaying_LastFrame() const { return !stopRequested && playingLastFrame; }
    void Activate();
    void Deactivate(bool force);

    // ---- 3D and mix

    void SetPosition(const Vec3& position);
    void SetOrientation(const Quaternion& orientation);
    void SetVolume(float volume);
    float GetVolume() const { return volume; }
    void SetVolumeInTime(float target, float seconds);
    void SetPitch(float pitch);
    bool SetParam(const char* name, float value);
    bool GetSoundProperties(CSoundInstanceProperties& out);
    bool SetSoundProperties(const CSoundInstanceProperties& in);
    void SetOccludable(float weight) { occlusionWeight = weight; }

    // ---- Position and markers

    bool SetPlaybackPosition(float fraction);
    bool SetPlaybackPositionInSeconds(float seconds);
    float GetPlaybackPosition();
    float GetMarker(int index);
    bool IsOneShot();
    bool FreeEventData(bool wait);
    bool IsFinishedDucking() const;
    // The event handle's value; the id of the engine's by-id operations.
    uint64_t GetId() const { return event.value; }
    // A number no other instance of the process had (from 1): how holders
    // that may outlive the instance (script wrappers) find it again, or
    // learn that it is gone, without keeping its address.
    uint64_t GetSerial() const { return m_serial; }

    // ---- Engine-driven

    void Tick(float dt);
    void UpdateDoppler(float dt, const Vec3& listener);
    bool UpdateAsyncSeek();
    void UpdateDucking(float dt);
    void SetDuckingDepth(float factor);
    void ApplyCutsceneSpeakerLevels(float volume, float musicLevel);
    // The occlusion step: two rays through the engine's ray query every 0.1
    // to 0.15 s of game time set a target the level follows by step (0: the
    // call from Play). Beyond 1.2 x the rolloff range the level drops to 0
    // and no ray is cast.
    void UpdateOcclusion(float step);
    // The layer's direct and reverb occlusion from the level and the weight.
    void ApplyOcclusion();
    // True when the event is bound, its state readable and without error.
    bool IsUsable() const;
    CSoundEngine* GetEngine() const { return m_engine; }

    // ---- Fields (the engine reads and sets them)

    Vec3 position;
    Vec3 previousPosition;
    Quaternion orientation = Quaternion::Identity();
    std::vector<std::unique_ptr<CSoundDucking>> duckings;
    audio::Event event;
    std::string eventName;
    std::string category;
    ESoundCategory categoryKind = SC_OTHER;
    float volume = 1.0f;
    float pitch = 0.0f;
    float lastPlayTime = -1.0f;
    float occlusionWeight = 0.0f;
    float occlusion = 0.0f;
    float nextOcclusionTest = -1.0f;
    float occlusionTarget = -1.0f;
    int32_t entity = 0;
    float dopplerPitch = 0.0f;
    float dopplerScale = 1.0f;
    bool autoRelease = false;
    bool managed = false;
    bool resumeAfterStart = false;
    bool seekAsFraction = true;
    bool async = false;
    bool playPending = false;
    bool seekPending = false;
    bool seekIssued = false;
    bool farExplosion = false;
    bool stopped = true;
    bool stopRequested = false;
    bool playingLastFrame = false;
    bool noDucking = false;
    // The engine made it for itself (fire-and-forget, pause-state and video
    // sounds): a bank release or a shutdown destroys it.
    bool engineOwned = false;
    float pendingSeekPosition = -1.0f;
    float fadeTarget = 0.0f;
    float fadeRate = 0.0f;
    float listenerDistance = -1.0f;
    int32_t maxPlaybacks = 0;
    CSoundInstanceProperties properties;
    uint32_t mode = 0;

private:
    friend class CSoundEngine;

    void Update3DPosition();
    void Update3DOrientation();
    void ApplyPitch();
    void ReleaseEntity();
    // The layer's stop alone; false when not usable or refused.
    bool StopEvent(bool immediate);
    // Stop and StopImmediately: stopped, pending starts and seeks dropped.
    bool StopWith(bool immediate);
    // The length in ms of the first channel's sound; 99999 when none.
    uint32_t FindLength(audio::ChannelGroup group);
    bool SetRolloffRange(float range);
    // The sounding check of the "#duck" rules.
    bool IsSounding();
    void StepDuckings(float dt, bool countDown);

    CSoundEngine* m_engine;
    uint64_t m_serial;
};
