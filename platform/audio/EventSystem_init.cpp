/*
 * Builds, configures, starts and tears down the event system, and supplies stdio file hooks for
 * when the caller gives none. The public calls mostly pass a name, a lambda and their arguments to
 * Run, and the lambda checks its input before it changes any member. Setters for output, speaker
 * mode, buffer and format only store values, which init later hands to the mixer and the output,
 * so they are refused once init has succeeded. Teardown runs in a fixed order: output, loader
 * thread, projects, then event slot pages.
 */
#include "platform/audio/EventSystemRun.h"

#include "platform/audio/NullOutput.h"

#include <cstdio>
#include <cstring>

namespace audio
{
namespace
{
    // Shared by all systems in the process; atomic because two threads may create systems at the
    // same time.
    std::atomic<uint32_t> g_nextSerial{0};

    // Finds the size by seeking to the end and then back, so the handle starts at byte 0. The size
    // and handle are written only on success.
    RESULT DefaultOpen(const char* name, int, uint32_t* filesize, void** handle, void**)
    {
        if (!name)
            return ERR_FILE_NOTFOUND;
        std::FILE* file = std::fopen(name, "rb");
        if (!file)
            return ERR_FILE_NOTFOUND;
        long size = -1;
        if (std::fseek(file, 0, SEEK_END) == 0)
            size = std::ftell(file);
        if (size < 0 || size > long(0xFFFFFFFFu) || std::fseek(file, 0, SEEK_SET) != 0)
        {
            // The caller gets no handle on failure, so the file has to be closed here or it would
            // leak.
            std::fclose(file);
            return ERR_FILE_NOTFOUND;
        }
        *filesize = uint32_t(size);
        *handle = file;
        return OK;
    }
    RESULT DefaultClose(void* handle, void*)
    {
        if (!handle)
            return ERR_INVALID_PARAM;
        std::fclose(static_cast<std::FILE*>(handle));
        return OK;
    }
    // A short read still delivers its bytes: asking for 100 with 40 left sets bytesread to 40 and
    // returns ERR_FILE_EOF. A read error also shows up as a short count and gives the same result.
    RESULT DefaultRead(void* handle, void* buffer, uint32_t size, uint32_t* bytesread, void*)
    {
        if (!handle)
            return ERR_INVALID_PARAM;
        if (!bytesread)
            return OK;
        *bytesread = uint32_t(std::fread(buffer, 1, size, static_cast<std::FILE*>(handle)));
        return *bytesread < size ? ERR_FILE_EOF : OK;
    }
    RESULT DefaultSeek(void* handle, uint32_t position, void*)
    {
        if (!handle)
            return ERR_INVALID_PARAM;
        return std::fseek(static_cast<std::FILE*>(handle), long(position), SEEK_SET) == 0 ? OK : ERR_FILE_EOF;
    }
}

// The order open, close, read, seek must match the FileHooks fields, as it does in setFileSystem.
// The constructor starts with this set, and setFileSystem returns to it when no callbacks are
// given.
FileHooks DefaultFileHooks()
{
    return {DefaultOpen, DefaultClose, DefaultRead, DefaultSeek};
}

// On ERR_MEMORY the caller's pointer is left as it was. On success the caller owns the system and
// ends it with release, not with delete on its own.
RESULT EventSystem_Create(SystemSetup setup, EventSystem** system)
{
    if (!system)
        return ERR_INVALID_PARAM;
    try
    {
        *system = new EventSystemLocal(std::move(setup), CurrentMemoryHooks());
    }
    catch (const std::bad_alloc&)
    {
        return ERR_MEMORY;
    }
    return OK;
}

// Every container draws from the one resource passed in, so that resource must outlive the
// project.
ProjectRuntime::ProjectRuntime(std::pmr::memory_resource* memory)
    : fileName(memory), name(memory), data(memory), banks(memory), samples(memory), categoryMap(memory),
      templates(memory), groups(memory), topGroups(memory), eventByPath(memory), groupByPath(memory)
{
}

// The serial lies between 1 and kHandleSerialMask and is never 0: counter value 0 gives 1, and a
// counter value equal to the mask wraps round to 1 again. The containers keep a pointer to
// m_memory, which must therefore outlive them.
EventSystemLocal::EventSystemLocal(SystemSetup setup, const MemoryHooks& hooks)
    : m_memory(hooks), m_serial(g_nextSerial.fetch_add(1) % kHandleSerialMask + 1), m_logging(setup.callLog),
      m_output(std::move(setup.output)), m_files(DefaultFileHooks()), m_categories(&m_memory),
      m_masterChildren(&m_memory), m_freeSlots(&m_memory), m_playing(&m_memory)
{
    if (!m_output)
        m_output = std::make_unique<NullOutput>();
    CategoryNode master;
    // The name is built on m_memory like the container that will hold it. Being pushed first, the
    // master category takes index 0.
    master.name = std::pmr::string("master", &m_memory);
    m_categories.push_back(std::move(master));
}

EventSystemLocal::~EventSystemLocal()
{
    // First: a device thread mixing from this object stops here.
    if (m_opened)
        m_output->Close();
    {
        // Setting the flag under the lock means that a waiter testing it under the same lock
        // cannot miss the wake-up between its test and its sleep. The lock is dropped before the
        // join, since a loader waiting for it could otherwise never finish.
        std::lock_guard<std::mutex> hold(m_lock);
        m_loaderStop = true;
    }
    m_loadWake.notify_all();
    // The loader is started only by a successful init, so a system that was never initialized has
    // nothing to join.
    if (m_loader.joinable())
        m_loader.join();
    // The output is closed and the loader has ended by now, so projects can be released without
    // holding the lock.
    for (uint32_t i = 0; i < kMaxProjects; ++i)
        if (m_projects[i].project)
            ReleaseProject(i);
    // Pages hold raw storage with kPageSize constructed slots, so each slot is destroyed by hand
    // before the page goes back with the same count. This has to happen in the destructor body,
    // while m_memory still exists. Null entries are pages that were never allocated.
    std::pmr::polymorphic_allocator<EventSlot> slots(&m_memory);
    for (std::atomic<EventSlot*>& page : m_pages)
    {
        EventSlot* first = page.load();
        if (!first)
            continue;
        for (uint32_t i = 0; i < kPageSize; ++i)
            std::destroy_at(first + i);
        slots.deallocate(first, kPageSize);
    }
}

// A failure returns before m_initialized is set, so the caller can correct the settings and call
// again. Once it succeeds, further calls get ERR_INITIALIZED. The maxchannels value becomes the
// limit on voices that PrepareBlock mixes per block.
RESULT EventSystemLocal::init(int maxchannels, uint32_t flags, void* extradriverdata, uint32_t eventflags)
{
    RESULT result = Run(
        "EventSystem::init",
        [&]() -> RESULT {
            if (m_initialized)
                return ERR_INITIALIZED;
            if (maxchannels <= 0)
                return ERR_INVALID_PARAM;
            if (m_outputType == OUTPUTTYPE_DEVICE)
            {
                if (m_output->GetNumDrivers() <= 0)
                    return ERR_OUTPUT_CREATEBUFFER;
                SPEAKERMODE mode = m_speakerMode;
                // Without an explicit setSpeakerMode, the mode of driver 0 is used. If that driver
                // can't be queried, the current m_speakerMode stays in force.
                if (!m_speakerModeSet)
                {
                    OutputDevice device;
                    if (m_output->GetDriver(0, device))
                        mode = device.speakerMode;
                }
                // The mixer is ready before a device thread can pull from it.
                m_mixer.Configure(LayoutOf(mode), m_sampleRate, m_dspBufferLength);
                RESULT opened = m_output->Open(0, mode, m_sampleRate, m_dspBufferLength, this);
                if (opened != OK)
                    return opened;
                // Stored only after Open succeeded, so a failed attempt doesn't change what
                // getSpeakerMode reports.
                m_speakerMode = mode;
                m_opened = true;
                // Tells RunBlocks whether it has to mix and write the audio itself or only move
                // time on.
                m_mixing = m_output->Mixing();
            }
            else
                m_noSoundLast = m_steadyClock.Now();
            m_maxChannels = maxchannels;
            m_initFlags = flags;
            m_initialized = true;
            // Started last, when the settings above are in place.
            m_loader = std::thread([this] { LoaderMain(); });
            return OK;
        },
        maxchannels, flags, eventflags);
    // Without the lock: a device thread holds its own lock while it takes
    // ours. init succeeds once, so this runs once.
    if (result == OK && m_opened)
        m_output->Start();
    return result;
}

// Doesn't go through Run, because the object and its lock are gone after the delete. The pointer
// must not be used again.
RESULT EventSystemLocal::release()
{
    delete this;
    return OK;
}

// The result is this same object under another interface, so it has no lifetime of its own and
// ends with release.
RESULT EventSystemLocal::getSystemObject(System** system)
{
    return Run(
        "EventSystem::getSystemObject",
        [&]() -> RESULT {
            if (!system)
                return ERR_INVALID_PARAM;
            *system = this;
            return OK;
        });
}

RESULT EventSystemLocal::getVersion(uint32_t* version)
{
    return Run("getVersion", [&]() -> RESULT {
        if (!version)
            return ERR_INVALID_PARAM;
        *version = VERSION;
        return OK;
    });
}

RESULT EventSystemLocal::getNumDrivers(int* count)
{
    return Run("getNumDrivers", [&]() -> RESULT {
        if (!count)
            return ERR_INVALID_PARAM;
        *count = m_output->GetNumDrivers();
        // The text for the log is built only when logging is on, which spares the string work
        // otherwise.
        if (m_logging)
            m_logOutput = std::to_string(*count);
        return OK;
    });
}

RESULT EventSystemLocal::getDriverInfo(int id, char* name, int namelen)
{
    return Run(
        "getDriverInfo",
        [&]() -> RESULT {
            OutputDevice device;
            // Checking namelen first guarantees that namelen - 1 below can't go negative and turn
            // into a huge size_t.
            if (!name || namelen <= 0 || !m_output->GetDriver(id, device))
                return ERR_INVALID_PARAM;
            // A long name is cut to leave room for the terminator: "Speakers" with namelen 5
            // copies 4 bytes and yields "Spea".
            size_t n = std::min(device.name.size(), size_t(namelen - 1));
            std::memcpy(name, device.name.data(), n);
            name[n] = '\0';
            return OK;
        },
        id, namelen);
}

RESULT EventSystemLocal::getDriverCaps(int id, uint32_t* caps, int* minfrequency, int* maxfrequency,
                                       SPEAKERMODE* controlpanelspeakermode)
{
    return Run(
        "getDriverCaps",
        [&]() -> RESULT {
            OutputDevice device;
            if (!m_output->GetDriver(id, device))
                return ERR_INVALID_PARAM;
            // Each result is optional and skipped when null. The two frequencies are fixed rather
            // than read from the device, and equal the limits that setSoftwareFormat accepts.
            if (caps)
                *caps = device.caps;
            if (minfrequency)
                *minfrequency = 8000;
            if (maxfrequency)
                *maxfrequency = 192000;
            if (controlpanelspeakermode)
                *controlpanelspeakermode = device.speakerMode;
            if (m_logging)
                m_logOutput = std::to_string(device.caps) + ", " + std::to_string(int(device.speakerMode));
            return OK;
        },
        id);
}

// init branches on this value to open a device or to start the silent clock, so it can't change
// afterwards.
RESULT EventSystemLocal::setOutput(OUTPUTTYPE output)
{
    return Run(
        "setOutput",
        [&]() -> RESULT {
            if (m_initialized)
                return ERR_INITIALIZED;
            if (output != OUTPUTTYPE_DEVICE && output != OUTPUTTYPE_NOSOUND)
                return ERR_INVALID_PARAM;
            m_outputType = output;
            return OK;
        },
        int(output));
}

RESULT EventSystemLocal::getOutput(OUTPUTTYPE* output)
{
    return Run("getOutput", [&]() -> RESULT {
        if (!output)
            return ERR_INVALID_PARAM;
        *output = m_outputType;
        return OK;
    });
}

RESULT EventSystemLocal::setSpeakerMode(SPEAKERMODE mode)
{
    return Run(
        "setSpeakerMode",
        [&]() -> RESULT {
            if (m_initialized)
                return ERR_INITIALIZED;
            // A channel count of 0 marks a mode that can't be used.
            if (SpeakerModeChannels(mode) == 0)
                return ERR_INVALID_PARAM;
            m_speakerMode = mode;
            // Makes init keep this mode instead of taking the one driver 0 reports.
            m_speakerModeSet = true;
            return OK;
        },
        int(mode));
}

RESULT EventSystemLocal::getSpeakerMode(SPEAKERMODE* mode)
{
    return Run("getSpeakerMode", [&]() -> RESULT {
        if (!mode)
            return ERR_INVALID_PARAM;
        *mode = m_speakerMode;
        return OK;
    });
}

RESULT EventSystemLocal::setSoftwareChannels(int count)
{
    return Run(
        "setSoftwareChannels",
        [&]() -> RESULT {
            if (m_initialized)
                return ERR_INITIALIZED;
            // Zero is accepted here, unlike maxchannels in init, which must be above 0.
            if (count < 0 || count > 4096)
                return ERR_INVALID_PARAM;
            m_softwareChannels = count;
            return OK;
        },
        count);
}

// init passes the length to both the mixer and the output, which must agree on it, so it is fixed
// from then on.
RESULT EventSystemLocal::setDSPBufferSize(uint32_t bufferlength, int numbuffers)
{
    return Run(
        "setDSPBufferSize",
        [&]() -> RESULT {
            if (m_initialized)
                return ERR_INITIALIZED;
            if (bufferlength < 64 || bufferlength > 16384 || numbuffers < 2 || numbuffers > 32)
                return ERR_INVALID_PARAM;
            m_dspBufferLength = bufferlength;
            m_dspBufferCount = numbuffers;
            return OK;
        },
        bufferlength, numbuffers);
}

// Either pointer may be null; the call still returns OK.
RESULT EventSystemLocal::getDSPBufferSize(uint32_t* bufferlength, int* numbuffers)
{
    return Run("getDSPBufferSize", [&]() -> RESULT {
        if (bufferlength)
            *bufferlength = m_dspBufferLength;
        if (numbuffers)
            *numbuffers = m_dspBufferCount;
        return OK;
    });
}

RESULT EventSystemLocal::setSoftwareFormat(int samplerate, SOUND_FORMAT format, int numoutputchannels,
                                           int maxinputchannels, DSP_RESAMPLER resamplemethod)
{
    return Run(
        "setSoftwareFormat",
        [&]() -> RESULT {
            if (m_initialized)
                return ERR_INITIALIZED;
            // All five values are tested before the first is stored, so a refused call leaves the
            // old format whole. Zero is allowed for both channel counts.
            if (samplerate < 8000 || samplerate > 192000 || SoundFormatBytes(format) == 0 || numoutputchannels < 0 ||
                numoutputchannels > SPEAKER_COUNT || maxinputchannels < 0 ||
                maxinputchannels > MAX_INPUT_CHANNELS || resamplemethod < DSP_RESAMPLER_NOINTERP ||
                resamplemethod > DSP_RESAMPLER_SPLINE)
                return ERR_INVALID_PARAM;
            m_sampleRate = samplerate;
            m_softwareFormat = format;
            m_outputChannels = numoutputchannels;
            m_maxInputChannels = maxinputchannels;
            m_resampler = resamplemethod;
            return OK;
        },
        samplerate, int(format), numoutputchannels, maxinputchannels, int(resamplemethod));
}

RESULT EventSystemLocal::getSoftwareFormat(int* samplerate, SOUND_FORMAT* format, int* numoutputchannels,
                                           int* maxinputchannels, DSP_RESAMPLER* resamplemethod)
{
    return Run("getSoftwareFormat", [&]() -> RESULT {
        if (samplerate)
            *samplerate = m_sampleRate;
        if (format)
            *format = m_softwareFormat;
        if (numoutputchannels)
            *numoutputchannels = m_outputChannels;
        if (maxinputchannels)
            *maxinputchannels = m_maxInputChannels;
        if (resamplemethod)
            *resamplemethod = m_resampler;
        return OK;
    });
}

RESULT EventSystemLocal::setAdvancedSettings(const ADVANCEDSETTINGS* settings)
{
    // The arguments after the lambda are evaluated even when settings is null, so each one needs
    // its own null test.
    return Run(
        "setAdvancedSettings",
        [&]() -> RESULT {
            // The size must match exactly, which turns away callers built against a different
            // layout of the structure.
            if (!settings || settings->cbsize != int32_t(sizeof(ADVANCEDSETTINGS)))
                return ERR_INVALID_PARAM;
            m_advanced = *settings;
            return OK;
        },
        settings ? settings->cbsize : 0, settings ? settings->maxMPEGcodecs : 0,
        settings ? settings->maxADPCMcodecs : 0, settings ? settings->maxVORBIScodecs : 0,
        settings ? settings->eventqueuesize : 0);
}

RESULT EventSystemLocal::getAdvancedSettings(ADVANCEDSETTINGS* settings)
{
    return Run("getAdvancedSettings", [&]() -> RESULT {
        if (!settings)
            return ERR_INVALID_PARAM;
        *settings = m_advanced;
        // Filled in here so that the result can be handed straight back to setAdvancedSettings,
        // even if nothing was set before.
        settings->cbsize = int32_t(sizeof(ADVANCEDSETTINGS));
        return OK;
    });
}

RESULT EventSystemLocal::setFileSystem(FILE_OPENCALLBACK useropen, FILE_CLOSECALLBACK userclose,
                                       FILE_READCALLBACK userread, FILE_SEEKCALLBACK userseek,
                                       FILE_ASYNCREADCALLBACK userasyncread,
                                       FILE_ASYNCCANCELCALLBACK userasynccancel, int blockalign)
{
    return Run(
        "setFileSystem",
        [&]() -> RESULT {
            // The four callbacks come as a set, because a handle from one open function means
            // nothing to another set's read. None restores the defaults, four installs them, and
            // open plus read alone counts 2 and is refused. Asynchronous callbacks are refused in
            // either case.
            int given = (useropen != nullptr) + (userclose != nullptr) + (userread != nullptr) + (userseek != nullptr);
            if ((given != 0 && given != 4) || userasyncread || userasynccancel)
                return ERR_INVALID_PARAM;
            m_files = given ? FileHooks{useropen, userclose, userread, userseek} : DefaultFileHooks();
            m_blockAlign = blockalign;
            return OK;
        },
        useropen != nullptr, blockalign);
}

// Negative counts are treated as 0.
void EventSystemLocal::setLoadHold(int updates)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_loadHold = updates < 0 ? 0 : updates;
}

void EventSystemLocal::setCallLogging(bool on)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_logging = on;
}

void EventSystemLocal::clearCallLog()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_log.Clear();
}

// Holds the lock so that projects, live events and clock belong to the same moment. The mixer
// statistics are relaxed atomics, since Render passes them to Mix outside this lock, so they may
// come from different blocks.
EventSystem::Report EventSystemLocal::getReport()
{
    std::lock_guard<std::mutex> hold(m_lock);
    Report report;
    report.output = m_outputType == OUTPUTTYPE_NOSOUND ? "none" : m_output->GetName();
    for (const ProjectSlot& slot : m_projects)
        if (slot.project)
        {
            ++report.projects;
            report.events += int(slot.project->data.events.size());
        }
    report.liveEvents = int(m_playing.size());
    report.clock = m_clock;
    report.device = m_opened ? m_output->DeviceName() : std::string();
    report.speakerMode = SpeakerModeName(m_speakerMode);
    report.blocksMixed = m_stats.blocks.load(std::memory_order_relaxed);
    report.peak = m_stats.peak.load(std::memory_order_relaxed);
    report.voicesMixed = m_stats.voicesMixed.load(std::memory_order_relaxed);
    report.voicesVirtual = m_stats.voicesVirtual.load(std::memory_order_relaxed);
    return report;
}

} // namespace audio
