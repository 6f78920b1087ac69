/*
 * Starts and shuts down the audio layer and keeps track of the sound instances, banks, audio
 * volumes and combat music that use it. Init configures the layer step by step and raises m_ready
 * only once every required step has succeeded; loading banks and event groups depends on that
 * flag. Instances are held as plain pointers in several lists, from which UnregisterInstance
 * removes them. Bank release and shutdown go through DropInstances, which deletes or unbinds them.
 * The Take and Adopt methods detach surviving objects from one engine and attach them to another.
 */
#include "media/SoundEngine.h"

#include "console/definitions/SystemVars.h"
#include "media/AudioVolume.h"
#include "media/CombatMusicPlayer.h"
#include "media/SoundCallbacks.h"
#include "media/SoundInstance.h"
#include "platform/audio/AudioMemory.h"
#include "platform/audio/NullOutput.h"

#include <algorithm>
#include <cstring>

using namespace audio;

namespace
{
// Defaults for services that the setup leaves null, so the engine's service pointers are always
// set. They are shared by all engines.
ISoundClock g_noClock;
ISoundEntities g_noEntities;
ISoundFrontEnd g_noFrontEnd;
IVideoSoundClock g_noVideo;
ISoundRays g_noRays;
ISoundFoliage g_noFoliage;

constexpr uint32_t kMinimumVersion = 279600;
// ReloadBanks passes over this bank and leaves it loaded.
const char* const kMusicBank = "data/sound/music.fev";

// Removes the first match only and keeps the order of the rest. An item that is not in the list is
// ignored, so callers need not check.
template <typename T>
void EraseOne(std::vector<T*>& list, T* item)
{
    auto found = std::find(list.begin(), list.end(), item);
    if (found == list.end())
        return;
    // The last element is dropped directly; others shift the rest down.
    list.erase(found);
}
} // namespace

// The pointers are taken from m_setup, since the parameter has been moved from. Members initialise
// in declaration order, so m_setup must be declared ahead of them.
CSoundEngine::CSoundEngine(SSoundEngineSetup setup)
    : m_setup(std::move(setup)), m_clock(m_setup.clock ? m_setup.clock : &g_noClock),
      m_entities(m_setup.entities ? m_setup.entities : &g_noEntities),
      m_frontEnd(m_setup.frontEnd ? m_setup.frontEnd : &g_noFrontEnd),
      m_video(m_setup.video ? m_setup.video : &g_noVideo), m_rays(m_setup.rays ? m_setup.rays : &g_noRays),
      m_foliage(m_setup.foliage ? m_setup.foliage : &g_noFoliage)
{
}

CSoundEngine::~CSoundEngine()
{
    // Shutdown leaves instances with outside owners in the list. The two Take calls then clear
    // their engine pointers, and those of the audio volumes, so that none points at a destroyed
    // engine. The returned lists are dropped; the objects stay with their owners.
    Shutdown();
    TakeHeldInstances();
    TakeAudioVolumes();
}

// ---- Life

bool CSoundEngine::Init()
{
    // A step that fails after the event system exists leaves m_events set, so Shutdown has to run
    // before Init can be tried again.
    if (m_events)
        return false;
    // 1. The layer's memory from the engine allocator; the system keeps the
    // hooks it was made with, so they are put back at once.
    Memory_Initialize(nullptr, 0, SoundMemoryAlloc, SoundMemoryRealloc, SoundMemoryFree, MEMORY_ALL);
    SystemSetup systemSetup;
    systemSetup.output = m_setup.makeOutput ? m_setup.makeOutput() : std::make_unique<NullOutput>();
    systemSetup.callLog = m_setup.callLog;
    EventSystem* events = nullptr;
    const RESULT created = EventSystem_Create(std::move(systemSetup), &events);
    Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, MEMORY_ALL);
    if (created != OK)
        return false;
    m_events = events;
    if (m_events->getSystemObject(&m_system) != OK)
        return false;
    uint32_t version = 0;
    if (m_system->getVersion(&version) != OK || version <= kMinimumVersion)
        return false;
    // 2. No driver: no sound.
    int drivers = 0;
    if (m_system->getNumDrivers(&drivers) != OK)
        return false;
    if (drivers == 0)
    {
        // Init still reports failure here, and with m_ready false no bank will load.
        m_system->setOutput(OUTPUTTYPE_NOSOUND);
        return false;
    }
    // 3. The device output and driver 0's speaker mode.
    if (m_system->setOutput(OUTPUTTYPE_DEVICE) != OK)
        return false;
    uint32_t caps = 0;
    SPEAKERMODE driverMode = SPEAKERMODE_STEREO;
    if (m_system->getDriverCaps(0, &caps, nullptr, nullptr, &driverMode) != OK)
        return false;
    // The driver's mode is recorded only while the member holds 10; a mode recorded earlier is
    // kept. The forced modes below do not change it.
    if (m_driverSpeakerMode == SPEAKERMODE(10))
        m_driverSpeakerMode = driverMode;
    // 4. Forced modes; mono wins.
    SPEAKERMODE mode = driverMode;
    if (s_sound_forcestereo.GetInt() != 0)
        mode = SPEAKERMODE_STEREO;
    if (s_sound_forcemono.GetInt() != 0)
        mode = SPEAKERMODE_MONO;
    if (m_system->setSpeakerMode(mode) != OK)
        return false;
    // 5. Channels and, for an emulated device, a larger DSP buffer.
    if (m_system->setSoftwareChannels(384) != OK)
        return false;
    // The buffer call is made only when the emulation flag is set; its failure then ends Init.
    if ((caps & CAPS_HARDWARE_EMULATED) != 0 && m_system->setDSPBufferSize(1024, 10) != OK)
        return false;
    // 6. The software format; float samples for a SigmaTel driver.
    char name[256] = {};
    if (m_system->getDriverInfo(0, name, int(sizeof(name))) != OK)
        return false;
    const bool sigmaTel = std::strstr(name, "SigmaTel") != nullptr;
    if (m_system->setSoftwareFormat(48000, sigmaTel ? SOUND_FORMAT_PCMFLOAT : SOUND_FORMAT_PCM16, 0,
                                    sigmaTel ? 0 : 8, DSP_RESAMPLER_LINEAR) != OK)
        return false;
    // 7. Start; a device that cannot open in the mode gets stereo once more.
    const uint32_t flags = INIT_3D_RIGHTHANDED | INIT_OCCLUSION_LOWPASS | INIT_VOL0_BECOMES_VIRTUAL;
    RESULT started = m_events->init(64, flags, nullptr, EVENT_INIT_NORMAL);
    // Only this error earns a second try. Any other error, or a failure of the second try, ends
    // Init.
    if (started == ERR_OUTPUT_CREATEBUFFER)
    {
        if (m_system->setSpeakerMode(SPEAKERMODE_STEREO) != OK)
            return false;
        started = m_events->init(64, flags, nullptr, EVENT_INIT_NORMAL);
    }
    if (started != OK)
        return false;
    // 8. Advanced settings.
    ADVANCEDSETTINGS advanced;
    // The layer expects the structure's own size here, to know which layout it was given.
    advanced.cbsize = int32_t(sizeof(ADVANCEDSETTINGS));
    advanced.maxMPEGcodecs = 34;
    advanced.maxADPCMcodecs = 48;
    advanced.maxVORBIScodecs = 16;
    advanced.eventqueuesize = 4096;
    m_system->setAdvancedSettings(&advanced);
    // 9. Every file through the engine's file system.
    if (m_system->setFileSystem(SoundFileOpen, SoundFileClose, SoundFileRead, SoundFileSeek, nullptr, nullptr, -1) !=
        OK)
        return false;
    // LoadSoundBank and the event group calls refuse while this is false, so it is raised before
    // the first project is loaded.
    m_ready = true;
    // 10. The global project (its result does not matter).
    LoadGlobalProject();
    m_combatMusic = std::make_unique<CCombatMusicPlayer>(*this);
    return true;
}

// Walks a copy of the list, because deleting an instance may take it out of m_instances during the
// loop.
void CSoundEngine::DropInstances(const std::function<bool(CSoundInstance&)>& match)
{
    const std::vector<CSoundInstance*> copy = m_instances;
    for (CSoundInstance* instance : copy)
    {
        if (!match(*instance))
            continue;
        // Instances that release themselves or belong to the engine are deleted. Others only lose
        // their event, so the pointers their owners hold stay valid.
        if (instance->autoRelease || instance->engineOwned)
            delete instance;
        else
            instance->ReleaseEvent();
    }
}

// Works from the users down to the layer: the music player, which refers to this engine, then the
// instances, the banks and last the event system. The null checks allow a call without a
// successful Init and a repeated call.
bool CSoundEngine::Shutdown()
{
    // The engine's own instances go; every other is unbound and stays with
    // its owner (scripts, audio volumes, the voice player), in the list.
    m_combatMusic.reset();
    DropInstances([](CSoundInstance&) { return true; });
    m_updateList.clear();
    m_duckingInstances.clear();
    m_deferredDeletions.clear();
    m_categoryRules.clear();
    m_categoryTargets.clear();
    m_categoryTargetsValid = false;
    m_duckFactors.clear();
    m_scriptVolumes.clear();
    {
        // The lock is held just for clearing m_videoSounds; the other lists are cleared without
        // it.
        CMutexLock guard(m_lock);
        m_videoSounds.clear();
    }
    // Banks are released through m_events, so this must come before the event system goes.
    ReleaseAllBanks();
    if (m_events)
        m_events->release();
    m_events = nullptr;
    m_system = nullptr;
    m_ready = false;
    return true;
}

// Empties the registry and hands its instances to the caller without deleting them. The working
// lists are cleared too, or this engine would go on using instances it no longer owns up to.
std::vector<CSoundInstance*> CSoundEngine::TakeHeldInstances()
{
    std::vector<CSoundInstance*> held;
    held.swap(m_instances);
    for (CSoundInstance* instance : held)
        instance->m_engine = nullptr;
    m_managed.clear();
    m_updateList.clear();
    m_duckingInstances.clear();
    return held;
}

void CSoundEngine::AdoptInstances(const std::vector<CSoundInstance*>& instances)
{
    for (CSoundInstance* instance : instances)
    {
        // Skipping instances already bound to this engine prevents a second entry in m_instances.
        if (instance->m_engine == this)
            continue;
        instance->m_engine = this;
        m_instances.push_back(instance);
    }
}

// ---- Registry

void CSoundEngine::RegisterInstance(CSoundInstance* instance) { m_instances.push_back(instance); }

// Clears the instance out of every list that may hold its pointer. A new list of instances needs a
// line here too, or it would keep a dangling pointer after a deletion.
void CSoundEngine::UnregisterInstance(CSoundInstance* instance)
{
    EraseOne(m_instances, instance);
    EraseOne(m_updateList, instance);
    EraseOne(m_duckingInstances, instance);
    EraseOne(m_deferredDeletions, instance);
    RemoveManaged(instance);
}

// Keeps one entry per instance, which matters because EraseOne removes only one.
void CSoundEngine::AddToUpdateList(CSoundInstance* instance)
{
    if (std::find(m_updateList.begin(), m_updateList.end(), instance) == m_updateList.end())
        m_updateList.push_back(instance);
}

void CSoundEngine::RemoveFromUpdateList(CSoundInstance* instance) { EraseOne(m_updateList, instance); }

void CSoundEngine::AddDuckingInstance(CSoundInstance* instance)
{
    if (std::find(m_duckingInstances.begin(), m_duckingInstances.end(), instance) == m_duckingInstances.end())
        m_duckingInstances.push_back(instance);
}

void CSoundEngine::RemoveDuckingInstance(CSoundInstance* instance) { EraseOne(m_duckingInstances, instance); }

// Creates the list for a new event name when needed. It does not set the managed flag, without
// which RemoveManaged does nothing.
void CSoundEngine::AddManaged(CSoundInstance* instance) { m_managed[instance->eventName].push_back(instance); }

// The list is found by the instance's current eventName, so the name must not change between
// AddManaged and this call.
void CSoundEngine::RemoveManaged(CSoundInstance* instance)
{
    if (!instance->managed)
        return;
    auto entry = m_managed.find(instance->eventName);
    if (entry == m_managed.end())
        return;
    EraseOne(entry->second, instance);
    // Dropping empty lists keeps the map down to event names that still have instances.
    if (entry->second.empty())
        m_managed.erase(entry);
}

// ---- Banks and groups

bool CSoundEngine::LoadSoundBank(const std::string& name, bool preload)
{
    if (s_null_sound.GetInt() != 0 || !m_ready)
        return false;
    // Loading a bank again answers true but does not raise loadCount: it stays 1, and one
    // ReleaseSoundBank unloads the bank however often it was requested.
    if (m_banks.count(name) != 0)
        return true;
    CSoundBank bank;
    if (m_events->load(name.c_str(), nullptr, &bank.project) != OK)
        return false;
    if (preload)
    {
        // Preloading is best effort: the first group that fails ends the loop, yet the bank is
        // kept and the call succeeds.
        int groups = 0;
        m_events->getNumGroups(bank.project, &groups);
        for (int index = 0; index < groups; ++index)
        {
            EventGroup group;
            if (m_events->getGroupByIndex(bank.project, index, false, &group) != OK ||
                m_events->loadEventData(group, EVENT_RESOURCE_SAMPLES, EVENT_DEFAULT) != OK)
                break;
        }
    }
    bank.loadCount = 1;
    m_banks.emplace(name, bank);
    return true;
}

// True means the bank is really gone. False covers an unknown bank, a count still above zero and a
// layer error alike.
bool CSoundEngine::ReleaseSoundBank(const std::string& name)
{
    auto found = m_banks.find(name);
    if (found == m_banks.end() || !m_events)
        return false;
    CSoundBank& bank = found->second;
    // An error after this line leaves the bank listed with a count of 0. The next call takes it to
    // -1 and so tries the release again.
    if (--bank.loadCount > 0)
        return false;
    std::string projectName;
    if (m_events->getInfo(bank.project, nullptr, &projectName) != OK)
        return false;
    // The project's events are "<project>/..."; a project whose name only
    // begins alike is not matched.
    const std::string prefix = projectName + "/";
    // Searching from position 0 tests the beginning only: "sfx/" matches "sfx/door/open" but not
    // "sfx_ui/open". The instances have to let go of their events before the project that contains
    // them is released.
    DropInstances([&prefix](CSoundInstance& instance) { return instance.eventName.rfind(prefix, 0) == 0; });
    if (m_events->release(bank.project) != OK)
        return false;
    m_banks.erase(found);
    return true;
}

void CSoundEngine::ReloadBanks()
{
    if (!m_events)
        return;
    // This walks the live list, so StopEvent must not add or remove instances.
    for (CSoundInstance* instance : m_instances)
        if (instance->StopEvent(true))
            instance->stopRequested = true;
    // Names are gathered first, because erasing and loading banks inside the loop over m_banks
    // would invalidate its iterator.
    std::vector<std::string> reload;
    for (auto& [name, bank] : m_banks)
    {
        if (name == kMusicBank)
            continue;
        if (--bank.loadCount <= 0)
            m_events->release(bank.project);
        reload.push_back(name);
    }
    for (const std::string& name : reload)
    {
        m_banks.erase(name);
        // Loads with samples whatever the first load asked for, and starts the count at 1 again. A
        // bank that fails to load stays out of m_banks.
        LoadSoundBank(name, true);
    }
}

// Releases each bank whatever its count. Without an event system only the list is cleared.
void CSoundEngine::ReleaseAllBanks()
{
    for (auto& [name, bank] : m_banks)
    {
        --bank.loadCount;
        if (m_events)
            m_events->release(bank.project);
    }
    m_banks.clear();
}

bool CSoundEngine::LoadEventGroup(const std::string& project, const std::string& group)
{
    if (!m_ready)
        return false;
    EventProject handle;
    if (m_events->getProject(project.c_str(), &handle) != OK)
        return false;
    // An empty group name means every group of the project. The first failure ends the call with
    // false, and groups loaded before it stay loaded.
    if (group.empty())
    {
        int groups = 0;
        if (m_events->getNumGroups(handle, &groups) != OK)
            return false;
        for (int index = 0; index < groups; ++index)
        {
            EventGroup each;
            if (m_events->getGroupByIndex(handle, index, false, &each) != OK ||
                m_events->loadEventData(each, EVENT_RESOURCE_STREAMS_AND_SAMPLES, EVENT_DEFAULT) != OK)
                return false;
        }
        return true;
    }
    EventGroup named;
    // Groups are looked up by a path that includes the project: "sfx" and "doors" give
    // "sfx/doors".
    const std::string path = project + "/" + group;
    return m_events->getGroup(handle, path.c_str(), false, &named) == OK &&
           m_events->loadEventData(named, EVENT_RESOURCE_STREAMS_AND_SAMPLES, EVENT_DEFAULT) == OK;
}

bool CSoundEngine::ReleaseEventGroup(const std::string& project, const std::string& group)
{
    if (!m_ready)
        return false;
    EventProject handle;
    EventGroup named;
    const std::string path = project + "/" + group;
    // The order of the chain matters: each call fills the handle that the next one uses, and the
    // first failure skips the rest.
    return m_events->getProject(project.c_str(), &handle) == OK &&
           m_events->getGroup(handle, path.c_str(), false, &named) == OK &&
           m_events->freeEventData(named, Event(), true) == OK;
}

std::vector<CSoundInstance*> CSoundEngine::GetManagedInstances(const std::string& eventName) const
{
    // The list is returned as a copy, so a caller can delete instances while walking it. An
    // unknown name gives an empty list.
    auto found = m_managed.find(eventName);
    return found == m_managed.end() ? std::vector<CSoundInstance*>() : found->second;
}

std::vector<std::string> CSoundEngine::GetBankNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : m_banks)
        names.push_back(entry.first);
    return names;
}

// ---- Channels

bool CSoundEngine::FindFirstChannel(ChannelGroup group, Channel& channel)
{
    return WalkChannels(group, [&](Channel each) {
        // Reading the index serves as a probe: a channel for which it fails is turned down, and
        // the output is written only for one that passes.
        int index = 0;
        if (m_system->getIndex(each, &index) != OK)
            return false;
        channel = each;
        return true;
    });
}

bool CSoundEngine::GetChannelPosition(ChannelGroup group, uint32_t& milliseconds)
{
    return WalkChannels(group,
                        [&](Channel each) { return m_system->getPosition(each, &milliseconds, TIMEUNIT_MS) == OK; });
}

bool CSoundEngine::SetChannelPosition(ChannelGroup group, uint32_t milliseconds)
{
    return WalkChannels(group,
                        [&](Channel each) { return m_system->setPosition(each, milliseconds, TIMEUNIT_MS) == OK; });
}

float CSoundEngine::GetLatestStartTime(const std::string& eventName) const
{
    // Stays -1 when no instance of the event is in the update list; instances that are only
    // registered do not count.
    float latest = -1.0f;
    for (const CSoundInstance* instance : m_updateList)
        if (instance->eventName == eventName)
            latest = std::max(latest, instance->lastPlayTime);
    return latest;
}

// Besides answering, this refreshes playingLastFrame on the instance, so it is not a pure query.
bool CSoundEngine::IsAudible(CSoundInstance& instance)
{
    uint32_t state = 0;
    if (!m_events || !instance.event || m_events->getState(instance.event, &state) != OK ||
        (state & EVENT_STATE_ERROR) != 0)
    {
        instance.playingLastFrame = false;
        return false;
    }
    const bool playing = (state & EVENT_STATE_PLAYING) != 0;
    // A pending play counts before the layer reports anything, and an async instance needs only
    // the playing state. Others also need active channels and no stop request: one that is fading
    // after a stop is not audible here, although playingLastFrame below still becomes true.
    const bool audible = instance.playPending || (instance.async && playing) ||
                         (playing && (state & EVENT_STATE_CHANNELSACTIVE) != 0 && !instance.stopRequested);
    instance.playingLastFrame = instance.playPending || playing;
    return audible;
}

// ---- Audio volumes

void CSoundEngine::AddAudioVolume(CAudioVolume* volume) { m_audioVolumes.push_back(volume); }

void CSoundEngine::RemoveAudioVolume(CAudioVolume* volume) { EraseOne(m_audioVolumes, volume); }

// The list is swapped out first, so the loop runs over a local copy whatever SetEngine does. The
// volumes are not deleted.
std::vector<CAudioVolume*> CSoundEngine::TakeAudioVolumes()
{
    std::vector<CAudioVolume*> volumes;
    volumes.swap(m_audioVolumes);
    for (CAudioVolume* volume : volumes)
        volume->SetEngine(nullptr);
    return volumes;
}

void CSoundEngine::AdoptAudioVolumes(const std::vector<CAudioVolume*>& volumes)
{
    for (CAudioVolume* volume : volumes)
    {
        // Unlike AdoptInstances, there is no check for a volume that is already here, so each
        // should be handed over once.
        volume->SetEngine(this);
        m_audioVolumes.push_back(volume);
    }
}

// ---- Combat music

bool CSoundEngine::InitMusic(const std::string& name) { return m_combatMusic && m_combatMusic->InitMusic(name); }

// The music calls pass through to the player, which exists from the end of a successful Init until
// Shutdown. Outside that time they answer false.
bool CSoundEngine::StartMusic(float seconds) { return m_combatMusic && m_combatMusic->StartMusic(seconds); }

bool CSoundEngine::SetMusicLevel(float stem0, float stem1, float stem2, float stem3, float fadeSeconds)
{
    return m_combatMusic && m_combatMusic->SetMusicLevel(stem0, stem1, stem2, stem3, fadeSeconds);
}

int32_t CSoundEngine::MusicGetPlaybackPosition()
{
    // Without a player the position is -1, as 0 could be a real position.
    return m_combatMusic ? m_combatMusic->MusicGetPlaybackPosition() : -1;
}

bool CSoundEngine::ReleaseMusic() { return m_combatMusic && m_combatMusic->ReleaseMusic(); }
