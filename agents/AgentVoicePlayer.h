#pragma once
// CAgentVoicePlayer: an agent's voice. It turns a line name into the sound
// event of the agent's sound set, plays it at the agent or following its
// entity, keeps what it started on five channels (0: the scripts' lines)
// and lets lines interrupt one another by priority and lock.
//
// What "plays" on a channel is how many of its handles the sound engine
// still reports playing. Handles that finished are dropped whenever the
// channel takes a new one, so a channel holds at most what it started since
// its last finished line, not a whole level's lines. A sound attached to
// an entity follows a dummy entity parented to it; the dummy is removed
// from its world when its handle is dropped or stopped.
//
// Owned by its agent; environment and random must outlive it. Threads:
// main thread.

#include "core/DynArray.h"
#include "core/String.h"
#include "core/Vec3.h"
#include "world/WorldAgent.h"

#include <cstdint>

class CEntity;
class CMersenneTwister;
class CWorld;
class IAgentsEnvironment;

// VOPriority.
enum EVoicePriority : int32_t
{
    VO_LOW = 0,
    VO_MED = 1,
    VO_HIG = 2,
};

class CAgentVoicePlayer final : public IAgentVoicePlayer
{
public:
    static constexpr int32_t kChannelCount = 5;

    CAgentVoicePlayer(IAgentsEnvironment& environment, CMersenneTwister& random)
        : m_environment(environment), m_random(random)
    {
    }
    // Removes the dummies still held; the sounds play on.
    ~CAgentVoicePlayer() override;
    CAgentVoicePlayer(const CAgentVoicePlayer&) = delete;
    CAgentVoicePlayer& operator=(const CAgentVoicePlayer&) = delete;

    void SetSoundSet(const String& soundSet) { m_soundSet = soundSet; }
    const String& GetSoundSet() const { return m_soundSet; }
    // The line's event name: the second path element becomes the sound set
    // (a/b/c -> a/SET/c); unchanged without a sound set, for "VO/..." and
    // for names of fewer than three elements.
    String GetSoundName(const String& name) const;
    // A script line on channel 0; the event id, or 0 when refused or
    // unknown. startOffset above 0: seconds into the event.
    uint64_t Play(const String& name, CEntity* entity, uint32_t agentId, const Vec3& position, bool attach, bool lock,
                  int32_t priority, float startOffset);
    // Stops every sound of the channel (fade-out) and empties it; -1: all.
    void Stop(int32_t channel) override;
    void PlayFromAnimationEvent(const SAnimationEventSound& sound, CEntity* entity, uint32_t agentId,
                                const Vec3& position) override;

    // How many sounds of the channel still play (0 for a bad channel).
    uint32_t CountPlaying(int32_t channel) const;
    uint32_t GetHandleCount(int32_t channel) const;
    bool IsLocked() const { return m_lock; }

private:
    struct SHandle
    {
        uint64_t id;
        // The dummy the sound follows (its world id); 0 for none.
        uint32_t dummy;
        CWorld* world;
    };

    String SubstituteSet(const String& name) const;
    // A dummy entity parented to entity at attachment (entity itself when
    // it has none); null without an entity.
    CEntity* MakeDummy(CEntity* entity, const String& attachment);
    void Append(int32_t channel, const SHandle& handle);
    void Release(const SHandle& handle);

    IAgentsEnvironment& m_environment;
    CMersenneTwister& m_random;
    String m_soundSet;
    bool m_lock = false;
    TDynArray<SHandle> m_channels[kChannelCount];
};
