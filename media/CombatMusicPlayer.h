#pragma once
// CCombatMusicPlayer: the combat music, one event whose sound has eight
// channels, four stereo stems (channels 2k and 2k+1 are stem k). It routes
// each stem's left channel to the front-left speaker and its right channel
// to the front-right one at a level of its own, fades each stem towards the
// level the scripts set, and stops the event once every stem is silent.
// The event loads without blocking, starts paused at a chosen position and
// runs once its channel is captured.
//
// The sound engine owns one (made by its Init, deleted by its Shutdown) and
// runs Update once a frame. Layer failures are silent: a failed start or a
// missing channel is tried again next frame. Threads: as the engine's.

#include "platform/audio/AudioHandles.h"

#include <array>
#include <cstdint>
#include <string>

class CSoundEngine;

class CCombatMusicPlayer
{
public:
    enum EFlags : uint32_t
    {
        PAUSE_PENDING = 1,
        RESUME_PENDING = 2,
        START_REQUESTED = 4,
        CAPTURE_PENDING = 8,
    };

    // The engine must outlive the player.
    explicit CCombatMusicPlayer(CSoundEngine& engine) : m_engine(engine) {}
    // Stops the event at once.
    ~CCombatMusicPlayer() { ReleaseMusic(); }
    CCombatMusicPlayer(const CCombatMusicPlayer&) = delete;
    CCombatMusicPlayer& operator=(const CCombatMusicPlayer&) = delete;

    // Fetches the event (without blocking) and holds it paused; false for an
    // empty or unknown name, or when the previous event's group cannot be
    // found (that event, already stopping, stays held). The same name while
    // it loads or plays changes nothing.
    bool InitMusic(const std::string& name);
    // Requests the start at seconds (milliseconds truncated); false while
    // the event's channels are active.
    bool StartMusic(float seconds);
    // Each stem level of 0 or more becomes that stem's target, reached over
    // fadeSeconds for a full swing (at once for 0 or less); a negative level
    // leaves the stem alone. True.
    bool SetMusicLevel(float stem0, float stem1, float stem2, float stem3, float fadeSeconds);
    // The channel's position in milliseconds; -1 while no channel is held.
    int32_t MusicGetPlaybackPosition();
    // Stops the event at once and forgets it (the name stays). True.
    bool ReleaseMusic();
    void Update(float dt);

    const std::string& GetName() const { return m_name; }
    uint32_t GetFlags() const { return m_flags; }
    uint32_t GetStartPosition() const { return m_startPosition; }
    const std::array<float, 8>& GetLevels() const { return m_levels; }
    const std::array<float, 8>& GetTargets() const { return m_targets; }
    audio::Event GetEvent() const { return m_event; }
    audio::Channel GetChannel() const { return m_channel; }

private:
    void ApplyLevels();
    // Event, sound and channel forgotten; flags and start position 0.
    void Forget();

    CSoundEngine& m_engine;
    std::array<float, 8> m_levels{};
    std::array<float, 8> m_targets{};
    std::array<float, 4> m_fadeTimes{1.0f, 1.0f, 1.0f, 1.0f};
    std::string m_name;
    audio::Sound m_sound;
    audio::Event m_event;
    audio::Channel m_channel;
    uint32_t m_flags = 0;
    uint32_t m_startPosition = 0;
};
