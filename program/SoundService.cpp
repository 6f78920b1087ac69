#include "program/SoundService.h"

#include "media/SoundCallbacks.h"
#include "media/SoundInstance.h"
#include "platform/audio/NullOutput.h"
#include "platform/audio/SdlOutput.h"
#include "program/ProgramReport.h"

#include <algorithm>

using namespace audio;

CSoundService::CSoundService(ISoundClock* clock, ISoundEntities* entities) : m_clock(clock), m_entities(entities) {}

CSoundService::~CSoundService()
{
    Destroy();
    // The level's sounds are the service's own; the engine is gone, so they
    // only free themselves (the world deletes its entities).
    for (CSoundInstance* instance : m_levelSounds)
        delete instance;
    m_levelSounds.clear();
}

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
    auto engine = std::make_unique<CSoundEngine>(std::move(setup));
    engine->AdoptInstances(m_held);
    return engine;
}

void CSoundService::Create()
{
    if (m_engine)
        return;
    // SDL2 when it has a device; else, or when that device will not open,
    // the null output, so the engine runs silently with its time moving.
    m_engine = MakeEngine(false);
    m_engine->Lock();
    const bool started = m_engine->Init();
    m_engine->Unlock();
    if (!started)
    {
        m_engine->Shutdown();
        m_held = m_engine->TakeHeldInstances();
        m_engine = MakeEngine(true);
        m_engine->Lock();
        m_engine->Init();
        m_engine->Unlock();
    }
    m_held.clear();
    ++m_creations;
    // The level's sounds play on, as the scripts start theirs again.
    for (const std::string& bank : m_levelBanks)
        m_engine->LoadSoundBank(bank, false);
    for (CSoundInstance* instance : m_levelSounds)
        instance->Play();
}

void CSoundService::Destroy()
{
    if (!m_engine)
        return;
    m_engine->Shutdown();
    m_held = m_engine->TakeHeldInstances();
    m_engine.reset();
}

void CSoundService::SetPauseState(int state)
{
    if (m_engine)
        m_engine->SetPauseState(state);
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
    ++m_frameUpdates;
}

float CSoundService::GetEventTime(void* event)
{
    return m_engine ? m_engine->GetEventTime(reinterpret_cast<uintptr_t>(event)) : -1.0f;
}

void CSoundService::ResetEventTime(void* event)
{
    if (m_engine)
        m_engine->ResetEventTime(reinterpret_cast<uintptr_t>(event));
}

void CSoundService::StopEvent(void* event)
{
    if (m_engine && m_engine->GetEventSystem())
        m_engine->GetEventSystem()->stop(Event(reinterpret_cast<uintptr_t>(event)), false);
}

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

void CSoundService::ClearLevelSounds()
{
    for (CSoundInstance* instance : m_levelSounds)
    {
        // Between a Destroy and a Create the next engine must not adopt it.
        m_held.erase(std::remove(m_held.begin(), m_held.end(), instance), m_held.end());
        delete instance;
    }
    m_levelSounds.clear();
}

bool CSoundService::StartLevelSound(const char* bank, const char* eventName, int32_t entity)
{
    if (!m_engine || !bank || !eventName)
        return false;
    m_engine->LoadSoundBank(bank, false);
    if (std::find(m_levelBanks.begin(), m_levelBanks.end(), bank) == m_levelBanks.end())
        m_levelBanks.push_back(bank);
    auto* instance = new CSoundInstance(*m_engine);
    if (!instance->Init(eventName))
    {
        delete instance;
        return false;
    }
    instance->SetEntity(entity);
    m_levelSounds.push_back(instance);
    instance->Play();
    return true;
}

void CSoundService::Report(CReportWriter& out)
{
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
    out.Line("sound: frame updates %u", m_frameUpdates.load());
}
