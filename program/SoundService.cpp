/*
 * Owns at most one sound engine and forwards the application's sound calls to it; without an
 * engine a call does nothing or gives a neutral answer. Create builds the engine, initialises it
 * under its lock and falls back to the null output when that fails. Destroy takes the audio
 * volumes and the held instances out of the engine into two lists, and MakeEngine offers these to
 * the next one. The call counters live in the service rather than the engine, so they run on
 * across a restart, and Report prints them beside the engine's own state.
 */
#include "program/SoundService.h"

#include "media/AudioVolume.h"
#include "media/SoundCallbacks.h"
#include "media/SoundInstance.h"
#include "platform/audio/NullOutput.h"
#include "platform/audio/SdlOutput.h"
#include "program/ProgramReport.h"

#include <algorithm>
#include <cstdio>

using namespace audio;

// The returned handle is dropped, so the console cannot stop or time a sound it has started.
void CConsoleSoundAdapter::PlayAndForget(const String& event) { m_sound.PlayAndForget(event.GetText()); }

CSoundService::CSoundService(ISoundClock* clock, ISoundEntities* entities, ISoundRays* rays, ISoundFoliage* foliage)
    : m_clock(clock), m_entities(entities), m_rays(rays), m_foliage(foliage)
{
}

CSoundService::~CSoundService()
{
    // Runs while the members still exist, because Destroy writes to both held lists. After an
    // earlier Destroy it finds no engine and returns.
    Destroy();
}

// Builds an engine and offers it the held lists, but leaves Init to Create, which needs the
// engine's lock around it. The output is passed as a factory, so filling the setup opens no
// device.
std::unique_ptr<CSoundEngine> CSoundService::MakeEngine(bool nullOutput)
{
    SSoundEngineSetup setup;
    if (nullOutput)
        setup.makeOutput = [] { return std::make_unique<NullOutput>(); };
    else
        setup.makeOutput = [] { return CreatePlaybackOutput(); };
    setup.clock = m_clock;
    setup.entities = m_entities;
    setup.video = m_video;
    setup.rays = m_rays;
    setup.foliage = m_foliage;
    auto engine = std::make_unique<CSoundEngine>(std::move(setup));
    engine->AdoptInstances(m_held);
    engine->AdoptAudioVolumes(m_heldVolumes);
    return engine;
}

void CSoundService::Create()
{
    if (m_engine)
        return;
    // SDL2 when it has a device; else, or when that device will not open,
    // the null output, so the engine runs silently with its time moving.
    m_engine = MakeEngine(false);
    // The service's own Lock would do the same here, but the lock belongs to the engine, so it can
    // only be taken once m_engine is set.
    m_engine->Lock();
    const bool started = m_engine->Init();
    m_engine->Unlock();
    if (!started)
    {
        // The failed engine has already adopted the held lists, so they are taken back before the
        // second MakeEngine offers them again; otherwise they would go down with it. The
        // assignment deletes the failed engine only after its replacement is built, which is why
        // it is shut down first.
        m_heldVolumes = m_engine->TakeAudioVolumes();
        m_engine->Shutdown();
        m_held = m_engine->TakeHeldInstances();
        m_engine = MakeEngine(true);
        m_engine->Lock();
        m_engine->Init();
        m_engine->Unlock();
    }
    // The engine now has both lists, so the service forgets its plain pointers; kept longer, they
    // could outlive what they point to. Clearing deletes no instance or volume.
    m_held.clear();
    m_heldVolumes.clear();
    // Counts a successful pass through Create once, even when the fallback built two engines. A
    // call that finds an engine returns earlier and does not count.
    ++m_creations;
}

void CSoundService::Destroy()
{
    if (!m_engine)
        return;
    // Volumes are taken before Shutdown and instances after it, when only those still held by
    // others are left. Both must happen before the reset deletes the engine.
    m_heldVolumes = m_engine->TakeAudioVolumes();
    m_engine->Shutdown();
    m_held = m_engine->TakeHeldInstances();
    m_engine.reset();
}

void CSoundService::SetPauseState(int state)
{
    if (m_engine)
        m_engine->SetPauseState(state);
}

void CSoundService::SetGameMode(bool paused)
{
    if (!m_engine)
        return;
    m_engine->SetGameMode(paused);
    // Counted after the engine check, so calls without an engine leave no trace. A pause, a resume
    // and another pause give 2 in [1] and 1 in [0].
    ++m_gameModeCalls[paused ? 1 : 0];
}

void CSoundService::SetMusicPaused(bool pause, bool gui)
{
    if (!m_engine)
        return;
    m_engine->SetMusicPaused(pause, gui);
    ++m_musicPauseCalls[pause ? 1 : 0];
}

void CSoundService::SetGuiPaused(bool pause)
{
    if (!m_engine)
        return;
    m_engine->SetGuiPaused(pause);
    ++m_guiPauseCalls[pause ? 1 : 0];
}

bool CSoundService::IsEventPlaying(const char* eventName)
{
    return m_engine && eventName && m_engine->HasSoundByName(eventName);
}

void* CSoundService::PlayAndForget(const char* eventName)
{
    CSoundInstance* instance = m_engine && eventName ? m_engine->PlayAndForget(eventName) : nullptr;
    // The id travels as the pointer's value: id 5 comes back as address 5, and the by-event calls
    // below cast it back to 5. Null therefore stands for no event.
    return instance ? reinterpret_cast<void*>(uintptr_t(instance->GetId())) : nullptr;
}

void CSoundService::LoadSoundBank(const char* name, int flags)
{
    if (m_engine && name)
        m_engine->LoadSoundBank(name, flags != 0);
}

void CSoundService::ForcedTick()
{
    if (m_engine)
        m_engine->ForcedTick();
}

void CSoundService::Update(float realDelta, const Quaternion& listenerRotation, const Vec3& listenerPosition)
{
    if (!m_engine)
        return;
    m_engine->Update(realDelta, listenerRotation, listenerPosition);
    // Counts only the world's per-frame updates; ForcedTick leaves it alone, so the two can be
    // told apart in the report.
    ++m_frameUpdates;
}

float CSoundService::GetEventTime(void* event)
{
    // Without an engine the answer is negative, which cannot be mistaken for an event at 0
    // seconds.
    return m_engine ? m_engine->GetEventTime(reinterpret_cast<uintptr_t>(event)) : -1.0f;
}

void CSoundService::ResetEventTime(void* event)
{
    if (m_engine)
        m_engine->ResetEventTime(reinterpret_cast<uintptr_t>(event));
}

void CSoundService::StopEvent(void* event)
{
    // Goes to the event system directly, so that is checked as well as the engine.
    if (m_engine && m_engine->GetEventSystem())
        m_engine->GetEventSystem()->stop(Event(reinterpret_cast<uintptr_t>(event)), false);
}

// A Lock and its Unlock must meet the same engine. With a Create between them, Lock would do
// nothing and Unlock would release a lock that was not taken.
void CSoundService::Lock()
{
    if (m_engine)
        m_engine->Lock();
}

void CSoundService::Unlock()
{
    if (m_engine)
        m_engine->Unlock();
}

void CSoundService::Report(CReportWriter& out)
{
    // Everything below uses the engine and its event system without asking again, so both are
    // required here.
    if (!m_engine || !m_engine->GetEventSystem())
    {
        out.Line("sound: not running");
        return;
    }
    EventSystem::Report report = m_engine->GetEventSystem()->getReport();
    out.Line("sound: output %s, device \"%s\", speaker mode %s, projects %d with %d events, live events %d, "
             "clock %.3f s, blocks mixed %llu, peak %.3f",
             report.output.c_str(), report.device.c_str(), report.speakerMode.c_str(), report.projects, report.events,
             report.liveEvents, report.clock, static_cast<unsigned long long>(report.blocksMixed), report.peak);
    std::string banks;
    for (const std::string& name : m_engine->GetBankNames())
        banks += (banks.empty() ? "" : ", ") + name;
    out.Line("sound: projects loaded: %s", banks.empty() ? "none" : banks.c_str());
    std::string audible;
    for (const auto& [category, count] : m_engine->GetAudibleCounts())
        audible += (audible.empty() ? "" : ", ") + category + " " + std::to_string(count);
    out.Line("sound: engine banks %d, instances %zu, updates %u, audible %s", m_engine->GetBankCount(),
             m_engine->GetInstances().size(), m_engine->GetUpdateCount(), audible.empty() ? "none" : audible.c_str());
    SSoundMemoryCounts memory = GetSoundMemoryCounts();
    out.Line("sound: layer memory %lld bytes in %lld blocks, creations %d", static_cast<long long>(memory.bytes),
             static_cast<long long>(memory.blocks), m_creations);
    // An atomic cannot be copied into a variable argument list, so its value is loaded explicitly.
    out.Line("sound: frame updates %u", m_frameUpdates.load());
    std::string duck;
    char number[64];
    for (const auto& [category, factor] : m_engine->GetDuckFactors())
    {
        std::snprintf(number, sizeof(number), " %.2f", double(factor));
        duck += (duck.empty() ? "" : ", ") + category + number;
    }
    out.Line("sound: state %d, categories %s, master volume %.2f, music level %.2f, duck factors %s",
             m_engine->GetPauseState(), m_engine->AreCategoriesPaused() ? "paused" : "running",
             double(m_engine->GetAppliedMasterVolume()), double(m_engine->GetAppliedMusicLevel()),
             duck.empty() ? "none" : duck.c_str());
    std::string volumes;
    for (const auto& entry : m_engine->GetDuckFactors())
    {
        audio::EventCategory category;
        float volume = 0.0f;
        // Takes its names from the duck factors; a category the event system cannot find or read
        // is left out, so this list can be shorter than theirs.
        if (m_engine->GetEventSystem()->getCategory(entry.first.c_str(), &category) != audio::OK ||
            m_engine->GetEventSystem()->getVolume(category, &volume) != audio::OK)
            continue;
        std::snprintf(number, sizeof(number), " %.2f", double(volume));
        volumes += (volumes.empty() ? "" : ", ") + entry.first + number;
    }
    out.Line("sound: category volumes %s", volumes.empty() ? "none" : volumes.c_str());
    const audio::REVERB_PROPERTIES& reverb = m_engine->GetCurrentReverb();
    out.Line("sound: reverb \"%s\", room %d (override %d), blend %s, audio volumes %zu (listener inside %zu)",
             m_engine->GetCurrentReverbName().c_str(), reverb.Room, m_engine->GetRoomOverride(),
             m_engine->GetReverbBlendWeight() < 0.0f ? "done" : "running", m_engine->GetAudioVolumes().size(),
             size_t(std::count_if(m_engine->GetAudioVolumes().begin(), m_engine->GetAudioVolumes().end(),
                                  [](const CAudioVolume* volume) { return volume->IsListenerInside(); })));
    std::string occlusion;
    for (const CSoundInstance* instance : m_engine->GetInstances())
        if (instance->occlusionWeight > 0.0f)
        {
            // The text " 0.250 (target 1.000)" takes 21 of the buffer's 64 characters; snprintf
            // would cut a longer one.
            std::snprintf(number, sizeof(number), " %.3f (target %.3f)", double(instance->occlusion),
                          double(instance->occlusionTarget));
            occlusion += (occlusion.empty() ? "" : ", ") + instance->eventName + number;
        }
    out.Line("sound: occlusion %s", occlusion.empty() ? "none" : occlusion.c_str());
    std::string playing;
    for (CSoundInstance* instance : m_engine->GetInstances())
        if (instance->IsPlaying(true))
            playing += (playing.empty() ? "" : ", ") + instance->eventName +
                       (m_engine->IsAudible(*instance) ? " audible" : " silent");
    out.Line("sound: events playing: %s", playing.empty() ? "none" : playing.c_str());
    out.Line("sound: pauses: game paused %u, resumed %u; focus: music paused %u, resumed %u, gui paused %u, "
             "resumed %u",
             m_gameModeCalls[1], m_gameModeCalls[0], m_musicPauseCalls[1], m_musicPauseCalls[0], m_guiPauseCalls[1],
             m_guiPauseCalls[0]);

}
