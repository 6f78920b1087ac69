#include "program/SoundService.h"

#include "media/SoundCallbacks.h"
#include "platform/audio/AudioMemory.h"
#include "core/Matrix44.h"
#include "platform/audio/NullOutput.h"
#include "platform/audio/SdlOutput.h"
#include "program/ProgramReport.h"

#include <algorithm>

using namespace audio;

CSoundService::~CSoundService()
{
    Destroy();
}

namespace
{
    // The layer on an output, initialised as the engine starts it: the
    // device's own speaker mode, and stereo when the device refuses that.
    EventSystem* StartLayer(std::unique_ptr<IOutput> output)
    {
        // The layer's memory comes from the engine allocator; systems made
        // later by anything else get the C library's again.
        Memory_Initialize(nullptr, 0, SoundMemoryAlloc, SoundMemoryRealloc, SoundMemoryFree, MEMORY_ALL);
        EventSystem* events = nullptr;
        SystemSetup setup;
        setup.output = std::move(output);
        RESULT created = EventSystem_Create(std::move(setup), &events);
        Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, MEMORY_ALL);
        if (created != OK)
            return nullptr;
        System* system = nullptr;
        events->getSystemObject(&system);
        const uint32_t flags = INIT_3D_RIGHTHANDED | INIT_VOL0_BECOMES_VIRTUAL | INIT_OCCLUSION_LOWPASS;
        RESULT started =
            system->setFileSystem(SoundFileOpen, SoundFileClose, SoundFileRead, SoundFileSeek, nullptr, nullptr, -1);
        if (started == OK)
            started = events->init(64, flags, nullptr, EVENT_INIT_NORMAL);
        if (started == ERR_OUTPUT_CREATEBUFFER && system->setSpeakerMode(SPEAKERMODE_STEREO) == OK)
            started = events->init(64, flags, nullptr, EVENT_INIT_NORMAL);
        if (started != OK)
        {
            events->release();
            return nullptr;
        }
        return events;
    }
}

void CSoundService::Create()
{
    if (m_events)
        return;
    // SDL2 when it has a device; else, or when that device will not open,
    // the null output, so the engine runs silently with its time moving.
    m_events = StartLayer(CreatePlaybackOutput());
    if (!m_events)
        m_events = StartLayer(std::make_unique<NullOutput>());
    if (m_events)
        ++m_creations;
}

void CSoundService::Destroy()
{
    if (!m_events)
        return;
    m_events->release();
    m_events = nullptr;
    m_loaded.clear();
}

void CSoundService::LoadSoundBank(const char* name, int)
{
    if (!m_events || !name)
        return;
    EventProject project;
    if (m_events->load(name, nullptr, &project) == OK &&
        std::find(m_loaded.begin(), m_loaded.end(), name) == m_loaded.end())
        m_loaded.push_back(name);
}

void CSoundService::ForcedTick()
{
    if (m_events)
        m_events->update();
}

void CSoundService::Update(float, const Quaternion& listenerRotation, const Vec3& listenerPosition)
{
    if (!m_events)
        return;
    const Matrix44 basis = QuaternionToMatrix(listenerRotation);
    const Vec3 forward = -basis.GetRow(2);
    const Vec3 up = basis.GetRow(1);
    const VECTOR position{listenerPosition.x, listenerPosition.y, listenerPosition.z};
    const VECTOR front{forward.x, forward.y, forward.z};
    const VECTOR top{up.x, up.y, up.z};
    m_events->set3DListenerAttributes(0, &position, nullptr, &front, &top);
    m_events->update();
    ++m_frameUpdates;
}

void CSoundService::Report(CReportWriter& out)
{
    if (!m_events)
    {
        out.Line("sound: not running");
        return;
    }
    EventSystem::Report report = m_events->getReport();
    out.Line("sound: output %s, device \"%s\", speaker mode %s, projects %d with %d events, live events %d, "
             "clock %.3f s, blocks mixed %llu, peak %.3f",
             report.output.c_str(), report.device.c_str(), report.speakerMode.c_str(), report.projects, report.events,
             report.liveEvents, report.clock, static_cast<unsigned long long>(report.blocksMixed), report.peak);
    std::string loaded;
    for (const std::string& name : m_loaded)
        loaded += (loaded.empty() ? "" : ", ") + name;
    out.Line("sound: projects loaded: %s", loaded.empty() ? "none" : loaded.c_str());
    SSoundMemoryCounts memory = GetSoundMemoryCounts();
    out.Line("sound: layer memory %lld bytes in %lld blocks, creations %d", static_cast<long long>(memory.bytes),
             static_cast<long long>(memory.blocks), m_creations);
    out.Line("sound: frame updates %u", m_frameUpdates.load());
}
