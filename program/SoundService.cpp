#include "program/SoundService.h"

#include "media/SoundCallbacks.h"
#include "platform/audio/AudioMemory.h"
#include "core/Matrix44.h"
#include "program/ProgramReport.h"

#include <algorithm>

using namespace audio;

CSoundService::~CSoundService()
{
    Destroy();
}

void CSoundService::Create()
{
    if (m_events)
        return;
    // The layer's memory comes from the engine allocator; systems made later
    // by anything else get the C library's again.
    Memory_Initialize(nullptr, 0, SoundMemoryAlloc, SoundMemoryRealloc, SoundMemoryFree, MEMORY_ALL);
    EventSystem* events = nullptr;
    RESULT created = EventSystem_Create(SystemSetup(), &events);
    Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, MEMORY_ALL);
    if (created != OK)
        return;
    System* system = nullptr;
    events->getSystemObject(&system);
    if (system->setFileSystem(SoundFileOpen, SoundFileClose, SoundFileRead, SoundFileSeek, nullptr, nullptr, -1) !=
            OK ||
        events->init(64, INIT_3D_RIGHTHANDED | INIT_VOL0_BECOMES_VIRTUAL | INIT_OCCLUSION_LOWPASS, nullptr,
                     EVENT_INIT_NORMAL) != OK)
    {
        events->release();
        return;
    }
    m_events = events;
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
    out.Line("sound: output %s, projects %d, live events %d, clock %.3f s", report.output.c_str(), report.projects,
             report.liveEvents, report.clock);
    SSoundMemoryCounts memory = GetSoundMemoryCounts();
    out.Line("sound: layer memory %lld bytes in %lld blocks, creations %d", static_cast<long long>(memory.bytes),
             static_cast<long long>(memory.blocks), m_creations);
    out.Line("sound: frame updates %u", m_frameUpdates.load());
}
