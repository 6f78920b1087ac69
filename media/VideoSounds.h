#pragma once

// The video player's sounds on the sound engine of the moment: the engine is
// asked for through a function, as the program makes a new engine on a sound
// restart. No engine: no sound (id 0), and the movie runs on its own clock.

#include "media/VideoMovieParameters.h"

#include <functional>

class CSoundEngine;

class CSoundEngineVideoSounds final : public IVideoSounds
{
public:
    // engine: answers the current engine or null; any thread.
    explicit CSoundEngineVideoSounds(std::function<CSoundEngine*()> engine) : m_engine(std::move(engine)) {}

    uint32_t PlayVideoSound(const char* name, const Vec3& position, int32_t slot) override;
    void StopVideoSound(uint32_t id) override;
    void PauseVideoSound(uint32_t id) override;
    void ResumeVideoSound(uint32_t id) override;

private:
    std::function<CSoundEngine*()> m_engine;
};
