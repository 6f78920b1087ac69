/*
 * Builds a whole event system around a test and takes it down again. The constructor installs
 * m_files as the program's file system, sets the memory hooks, then creates the event system on a
 * null or capture output driven by m_clock. Load, Play and Step then carry a test from files in
 * m_files to a started event and on through time, while State, ChannelOf and Position turn failed
 * queries into fixed values a test can compare.
 */
#include "support/audio/AudioTestSystem.h"

#include "filesystem/FileSystem.h"
#include "media/SoundCallbacks.h"
#include "platform/audio/AudioMemory.h"
#include "platform/audio/NullOutput.h"

using namespace audio;

AudioTestSystem::AudioTestSystem(AudioTestSetup setup)
    : m_files(std::make_unique<CFileSystem>(setup.root.empty() ? CFileSystem::GetCurrentFolder()
                                                                : String(setup.root.c_str())))
{
    // Kept so that the destructor can put it back; several systems alive at once would have to be
    // destroyed in reverse order.
    m_previousFiles = GetFileSystem();
    SetFileSystem(m_files.get());
    Memory_Initialize(nullptr, 0, SoundMemoryAlloc, SoundMemoryRealloc, SoundMemoryFree, MEMORY_ALL);
    SystemSetup systemSetup;
    if (setup.capture)
    {
        auto capture = std::make_unique<CaptureOutput>(m_clock, setup.devices);
        // Taken before the move below gives ownership away, so m_capture only observes the output.
        m_capture = capture.get();
        systemSetup.output = std::move(capture);
    }
    else
        systemSetup.output = std::make_unique<NullOutput>(m_clock, setup.devices);
    systemSetup.callLog = setup.callLog;
    EventSystem_Create(std::move(systemSetup), &m_events);
    // The system keeps the hooks it was made with; later systems get the
    // library's own again.
    Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, MEMORY_ALL);
    m_events->getSystemObject(&m_system);
    m_system->setFileSystem(SoundFileOpen, SoundFileClose, SoundFileRead, SoundFileSeek, nullptr, nullptr, -1);
    if (setup.init)
    {
        if (setup.speakerMode != SPEAKERMODE(0))
            m_system->setSpeakerMode(setup.speakerMode);
        m_events->init(setup.maxChannels, setup.initFlags, nullptr, EVENT_INIT_NORMAL);
    }
}

AudioTestSystem::~AudioTestSystem()
{
    // Release comes first, while m_files is still installed and the clock still exists; members
    // are destroyed only after this body. Restoring the old file system then keeps the global
    // pointer from outliving m_files.
    if (m_events)
        m_events->release();
    SetFileSystem(m_previousFiles);
}

EventProject AudioTestSystem::Load(const SoundProjectBuilder& builder)
{
    std::string file = builder.Register(*m_files);
    EventProject project;
    if (m_events->load(file.c_str(), nullptr, &project) != OK)
        return EventProject();
    return project;
}

void AudioTestSystem::Step(double seconds)
{
    // The clock moves first so that the update already sees the new time.
    m_clock.Advance(seconds);
    m_events->update();
}

Event AudioTestSystem::Play(const char* path)
{
    Event event;
    // A failed getEvent skips start, so start never gets an unfilled handle.
    if (m_events->getEvent(path, EVENT_DEFAULT, &event) != OK || m_events->start(event) != OK)
        return Event();
    return event;
}

uint32_t AudioTestSystem::State(Event event)
{
    uint32_t state = 0;
    if (m_events->getState(event, &state) != OK)
        return 0xFFFFFFFFu;
    return state;
}

Channel AudioTestSystem::ChannelOf(Event event)
{
    ChannelGroup group;
    Channel channel;
    // Index 0 is the group's first channel; others the event may have are not looked at.
    if (m_events->getChannelGroup(event, &group) != OK || m_system->getChannel(group, 0, &channel) != OK)
        return Channel();
    return channel;
}

uint32_t AudioTestSystem::Position(Event event, TIMEUNIT unit)
{
    uint32_t position = 0;
    if (m_system->getPosition(ChannelOf(event), &position, unit) != OK)
        return 0xFFFFFFFFu;
    return position;
}
