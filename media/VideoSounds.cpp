/*
 * Forwards each call to the engine that m_engine answers at that moment, so an id from an earlier
 * engine goes to the current one.
 */
#include "media/VideoSounds.h"

#include "media/SoundEngine.h"

uint32_t CSoundEngineVideoSounds::PlayVideoSound(const char* name, const Vec3& position, int32_t slot)
{
    // The function itself is tested first, because calling an empty std::function throws
    // std::bad_function_call.
    CSoundEngine* engine = m_engine ? m_engine() : nullptr;
    return engine != nullptr ? engine->PlayVideoSound(name, position, slot) : 0;
}

void CSoundEngineVideoSounds::StopVideoSound(uint32_t id)
{
    if (CSoundEngine* engine = m_engine ? m_engine() : nullptr)
        engine->StopVideoSound(id);
}

void CSoundEngineVideoSounds::PauseVideoSound(uint32_t id)
{
    if (CSoundEngine* engine = m_engine ? m_engine() : nullptr)
        engine->PauseVideoSound(id);
}

void CSoundEngineVideoSounds::ResumeVideoSound(uint32_t id)
{
    if (CSoundEngine* engine = m_engine ? m_engine() : nullptr)
        engine->ResumeVideoSound(id);
}
