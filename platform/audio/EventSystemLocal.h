#pragma once

// The one object behind EventSystem and System (private to the layer). Its
// parts, one file each: _init (creation, settings, drivers, release),
// _projects (projects, groups, presets), _data (event data and the loading
// thread), _events (instances and their calls), _update (time, gain),
// _channels (channel groups, channels, sounds), _categories (categories,
// listener, reverb) and _log (the call log).
//
// Every public call runs through Run, which takes the lock, runs the body,
// records the call when logging is on and turns a refused allocation into
// ERR_MEMORY. Bodies run with the lock held; the few that read files unlock
// around the reads (through m_held) and look everything up again afterwards.

#include "platform/audio/AudioMemory.h"
#include "platform/audio/CallLog.h"
#include "platform/audio/Clock.h"
#include "platform/audio/EventSystem.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/SampleSource.h"
#include "platform/audio/SoundProjectData.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace audio
{

struct FileHooks
{
    FILE_OPENCALLBACK open = nullptr;
    FILE_CLOSECALLBACK close = nullptr;
    FILE_READCALLBACK read = nullptr;
    FILE_SEEKCALLBACK seek = nullptr;
};
// The C library's file access, the hooks until setFileSystem.
FileHooks DefaultFileHooks();

// One line about a file the layer refused, to the message sink.
void ReportRefusedProject(const std::string& file, const std::string& reason);

// A category of the system's tree; index 0 is "master".
struct CategoryNode
{
    std::pmr::string name;
    uint32_t parent = kNoIndex;
    float volume = 1.0f;
    bool paused = false;
};

enum class DataState : uint8_t
{
    Unloaded,
    Loading,
    Loaded,
    Failed,
};

struct TemplateRuntime
{
    explicit TemplateRuntime(std::pmr::memory_resource* memory) : path(memory), slots(memory) {}
    uint32_t category = 0; // in the system's tree
    std::pmr::string path;
    DataState data = DataState::Unloaded;
    // Raised whenever the data is freed: loads begun before are dropped.
    uint32_t epoch = 0;
    int32_t pendingLoads = 0;
    // A finished load waiting for updates before its instances see it;
    // updates seen so far.
    bool publishPending = false;
    int32_t publishUpdates = 0;
    // The event slots of its instances, at most its maximum playbacks.
    std::pmr::vector<uint32_t> slots;
    uint32_t nextVariation = 0;
};

struct GroupRuntime
{
    explicit GroupRuntime(std::pmr::memory_resource* memory) : path(memory), groups(memory), events(memory) {}
    std::pmr::string path;
    std::pmr::vector<uint32_t> groups; // subgroups
    std::pmr::vector<uint32_t> events;
};

struct BankRuntime
{
    explicit BankRuntime(std::pmr::memory_resource* memory) : path(memory), tables(memory) {}
    std::pmr::string path;
    SoundBankData tables;
    uint32_t firstSample = 0; // in the project's flat sample list
    uint32_t firstSyncPoint = 0;
};

struct SampleRuntime
{
    uint32_t bank = 0;
    uint32_t index = 0; // in its bank
    std::shared_ptr<const SampleData> data;
    // Templates whose loaded data includes this sample.
    int32_t users = 0;
};

struct ProjectRuntime
{
    explicit ProjectRuntime(std::pmr::memory_resource* memory);
    std::pmr::string fileName;
    std::pmr::string name;
    SoundProjectData data;
    std::pmr::vector<BankRuntime> banks;
    std::pmr::vector<SampleRuntime> samples;
    std::pmr::vector<uint32_t> categoryMap; // project category -> system category
    std::pmr::vector<TemplateRuntime> templates;
    std::pmr::vector<GroupRuntime> groups;
    std::pmr::vector<uint32_t> topGroups;
    std::pmr::unordered_map<std::string_view, uint32_t> eventByPath;
    std::pmr::unordered_map<std::string_view, uint32_t> groupByPath;
    uint64_t loadOrder = 0;
};

struct ProjectSlot
{
    uint32_t generation = 1;
    ProjectRuntime* project = nullptr;
};

// One event instance. The handle and state words are read without the lock
// (getState); everything else only under it.
struct EventSlot
{
    std::atomic<uint64_t> handle{0}; // the live handle, 0 while free
    std::atomic<uint32_t> state{0};
    uint32_t generation = 0;
    uint32_t project = 0;
    uint32_t templ = 0;
    uint32_t channelGeneration = 1;
    uint32_t playingPosition = 0; // in m_playing while it plays

    // Settings, reset whenever the slot is handed out.
    float properties[EVENT_PROPERTY_COUNT] = {}; // the instance's own; 3D_MAXDISTANCE is a scale
    float volume = 1.0f;
    float pitch = 0.0f;
    bool paused = false;
    VECTOR position, velocity, orientation;
    float occlusionDirect = 0.0f;
    float occlusionReverb = 0.0f;
    REVERB_CHANNELPROPERTIES reverb;
    void* userData = nullptr;
    float parameters[16] = {};

    // Playback.
    std::shared_ptr<const SampleData> sample;
    uint32_t sampleIndex = 0; // flat, in the project
    double frame = 0.0;
    double fadeInElapsed = 0.0;
    bool stopping = false;
    double fadeOutLeft = 0.0;
    // Its routing: one row per speaker, one level per input channel (the
    // input layout's default from the start; setSpeakerMix and
    // setSpeakerLevels change it). 3D voices are panned instead.
    SpeakerRows routing = {};
    // Reached its end (a one-shot, a stop's fade-out) in a mixed block; the
    // next update ends it.
    bool finished = false;
    uint64_t startStamp = 0; // order of hand-out and start: "oldest"
    uint64_t freedStamp = 0; // when it last stopped playing
};

// A sample to read for a load job.
struct SampleRead
{
    uint32_t flat = 0;
    std::string bankPath;
    uint32_t sample = 0; // index in the bank
    SampleRecord record = {};
    std::shared_ptr<const SampleData> result;
    RESULT status = OK;
};

struct LoadJob
{
    uint32_t project = 0;
    uint32_t projectGeneration = 0;
    uint32_t templ = 0;
    uint32_t epoch = 0;
    FileHooks hooks;
    std::vector<SampleRead> reads;
};

// What a call resolves an event handle to.
struct EventRef
{
    EventSlot* slot = nullptr; // null for an info-only event
    ProjectRuntime* project = nullptr;
    uint32_t projectIndex = 0;
    uint32_t templ = 0;
    const EventRecord& Record() const { return project->data.events[templ]; }
    TemplateRuntime& Template() const { return project->templates[templ]; }
};

class EventSystemLocal final : public EventSystem, public System, private IMixSource
{
public:
    EventSystemLocal(SystemSetup setup, const MemoryHooks& hooks);
    ~EventSystemLocal() override;

    // EventSystem
    RESULT init(int maxchannels, uint32_t flags, void* extradriverdata, uint32_t eventflags) override;
    RESULT release() override;
    RESULT update() override;
    RESULT getSystemObject(System** system) override;
    RESULT getVersion(uint32_t* version) override;
    RESULT load(const char* name, const void* info, EventProject* project) override;
    RESULT getProject(const char* name, EventProject* project) override;
    RESULT release(EventProject project) override;
    RESULT getInfo(EventProject project, int* index, std::string* name) override;
    RESULT getGroup(EventProject project, const char* name, bool cacheevents, EventGroup* group) override;
    RESULT getGroupByIndex(EventProject project, int index, bool cacheevents, EventGroup* group) override;
    RESULT getNumGroups(EventProject project, int* count) override;
    RESULT getNumEvents(EventProject project, int* count) override;
    RESULT getEventByProjectIndex(EventProject project, int index, uint32_t mode, Event* event) override;
    RESULT getInfo(EventGroup group, int* index, std::string* name) override;
    RESULT getParentGroup(EventGroup group, EventGroup* parent) override;
    RESULT getNumProperties(EventGroup group, int* count) override;
    RESULT getPropertyByIndex(EventGroup group, int index, int* value) override;
    RESULT getPropertyByIndex(EventGroup group, int index, float* value) override;
    RESULT getPropertyByIndex(EventGroup group, int index, std::string* value) override;
    RESULT loadEventData(EventGroup group, EVENT_RESOURCE resource, uint32_t mode) override;
    RESULT freeEventData(EventGroup group, Event event, bool waituntilready) override;
    RESULT getCategory(const char* name, EventCategory* category) override;
    RESULT getNumCategories(int* count) override;
    RESULT getCategoryByIndex(int index, EventCategory* category) override;
    RESULT getInfo(EventCategory category, int* index, std::string* name) override;
    RESULT getVolume(EventCategory category, float* volume) override;
    RESULT setVolume(EventCategory category, float volume) override;
    RESULT getPaused(EventCategory category, bool* paused) override;
    RESULT setPaused(EventCategory category, bool paused) override;
    RESULT getEvent(const char* name, uint32_t mode, Event* event) override;
    RESULT start(Event event) override;
    RESULT stop(Event event, bool immediate) override;
    RESULT setPaused(Event event, bool paused) override;
    RESULT getPaused(Event event, bool* paused) override;
    RESULT setVolume(Event event, float volume) override;
    RESULT getVolume(Event event, float* volume) override;
    RESULT setPitch(Event event, float pitch, PITCHUNITS units) override;
    RESULT getPitch(Event event, float* pitch, PITCHUNITS units) override;
    RESULT set3DAttributes(Event event, const VECTOR* position, const VECTOR* velocity,
                           const VECTOR* orientation) override;
    RESULT get3DAttributes(Event event, VECTOR* position, VECTOR* velocity, VECTOR* orientation) override;
    RESULT set3DOcclusion(Event event, float direct, float reverb) override;
    RESULT get3DOcclusion(Event event, float* direct, float* reverb) override;
    RESULT getState(Event event, uint32_t* state) override;
    RESULT getInfo(Event event, int* index, std::string* name, EVENT_INFO* info) override;
    RESULT getPropertyByIndex(Event event, int property, int* value, bool thisInstance) override;
    RESULT getPropertyByIndex(Event event, int property, float* value, bool thisInstance) override;
    RESULT setPropertyByIndex(Event event, int property, int value, bool thisInstance) override;
    RESULT setPropertyByIndex(Event event, int property, float value, bool thisInstance) override;
    RESULT getProperty(Event event, const char* name, int* value) override;
    RESULT getProperty(Event event, const char* name, float* value) override;
    RESULT getProperty(Event event, const char* name, std::string* value) override;
    RESULT getParameter(Event event, const char* name, EventParameter* parameter) override;
    RESULT getCategory(Event event, EventCategory* category) override;
    RESULT getParentGroup(Event event, EventGroup* group) override;
    RESULT getChannelGroup(Event event, ChannelGroup* group) override;
    RESULT setReverbProperties(Event event, const REVERB_CHANNELPROPERTIES* properties) override;
    RESULT getReverbProperties(Event event, REVERB_CHANNELPROPERTIES* properties) override;
    RESULT setUserData(Event event, void* userdata) override;
    RESULT getUserData(Event event, void** userdata) override;
    RESULT setValue(EventParameter parameter, float value) override;
    RESULT getValue(EventParameter parameter, float* value) override;
    RESULT getReverbPreset(const char* name, REVERB_PROPERTIES* properties, int* index) override;
    RESULT getReverbPresetByIndex(int index, REVERB_PROPERTIES* properties, std::string* name) override;
    RESULT setReverbProperties(const REVERB_PROPERTIES* properties) override;
    RESULT getReverbProperties(REVERB_PROPERTIES* properties) override;
    RESULT set3DListenerAttributes(int listener, const VECTOR* position, const VECTOR* velocity,
                                   const VECTOR* forward, const VECTOR* up) override;
    RESULT get3DListenerAttributes(int listener, VECTOR* position, VECTOR* velocity, VECTOR* forward,
                                   VECTOR* up) override;
    void setLoadHold(int updates) override;
    void waitForLoads() override;
    void setCallLogging(bool on) override;
    const CallLog& getCallLog() const override { return m_log; }
    void clearCallLog() override;
    Report getReport() override;

    // System
    RESULT getNumDrivers(int* count) override;
    RESULT getDriverInfo(int id, char* name, int namelen) override;
    RESULT getDriverCaps(int id, uint32_t* caps, int* minfrequency, int* maxfrequency,
                         SPEAKERMODE* controlpanelspeakermode) override;
    RESULT setOutput(OUTPUTTYPE output) override;
    RESULT getOutput(OUTPUTTYPE* output) override;
    RESULT setSpeakerMode(SPEAKERMODE mode) override;
    RESULT getSpeakerMode(SPEAKERMODE* mode) override;
    RESULT setSoftwareChannels(int count) override;
    RESULT setDSPBufferSize(uint32_t bufferlength, int numbuffers) override;
    RESULT getDSPBufferSize(uint32_t* bufferlength, int* numbuffers) override;
    RESULT setSoftwareFormat(int samplerate, SOUND_FORMAT format, int numoutputchannels, int maxinputchannels,
                             DSP_RESAMPLER resamplemethod) override;
    RESULT getSoftwareFormat(int* samplerate, SOUND_FORMAT* format, int* numoutputchannels, int* maxinputchannels,
                             DSP_RESAMPLER* resamplemethod) override;
    RESULT setAdvancedSettings(const ADVANCEDSETTINGS* settings) override;
    RESULT getAdvancedSettings(ADVANCEDSETTINGS* settings) override;
    RESULT setFileSystem(FILE_OPENCALLBACK useropen, FILE_CLOSECALLBACK userclose, FILE_READCALLBACK userread,
                         FILE_SEEKCALLBACK userseek, FILE_ASYNCREADCALLBACK userasyncread,
                         FILE_ASYNCCANCELCALLBACK userasynccancel, int blockalign) override;
    RESULT getNumChannels(ChannelGroup group, int* count) override;
    RESULT getChannel(ChannelGroup group, int index, Channel* channel) override;
    RESULT getNumGroups(ChannelGroup group, int* count) override;
    RESULT getGroup(ChannelGroup group, int index, ChannelGroup* subgroup) override;
    RESULT getIndex(Channel channel, int* index) override;
    RESULT getPosition(Channel channel, uint32_t* position, TIMEUNIT unit) override;
    RESULT setPosition(Channel channel, uint32_t position, TIMEUNIT unit) override;
    RESULT getCurrentSound(Channel channel, Sound* sound) override;
    RESULT setSpeakerMix(Channel channel, float frontleft, float frontright, float center, float lfe,
                         float backleft, float backright, float sideleft, float sideright) override;
    RESULT setSpeakerLevels(Channel channel, SPEAKER speaker, const float* levels, int numlevels) override;
    RESULT getSpeakerLevels(Channel channel, SPEAKER speaker, float* levels, int numlevels) override;
    RESULT getLength(Sound sound, uint32_t* length, TIMEUNIT unit) override;
    RESULT getNumSyncPoints(Sound sound, int* count) override;
    RESULT getSyncPoint(Sound sound, int index, SyncPoint* point) override;
    RESULT getSyncPointInfo(Sound sound, SyncPoint point, std::string* name, uint32_t* offset,
                            TIMEUNIT unit) override;

    // How loud an instance is heard: the one place that computes it (the
    // audibility of getInfo, the quietest steal, and the mixer).
    struct VoiceLevel
    {
        float direct = 0.0f; // the gain heard: what getInfo calls audibility
        float send = 0.0f;   // into the global reverb
        bool positional = false;
        VECTOR offset;       // from the listener to the sound (3D)
    };
    VoiceLevel EvaluateLevel(const EventSlot& slot) const;
    float ComputeGain(const EventSlot& slot) const { return EvaluateLevel(slot).direct; }

private:
    static constexpr uint32_t kPageSize = 256;
    static constexpr uint32_t kMaxPages = 4096; // 1,048,576 slots: 20 bits of a parameter handle's index
    static constexpr uint32_t kMaxProjects = 256;

    // ---- Running a call.
    template <class Body, class... Args>
    RESULT Run(const char* call, Body&& body, const Args&... args);
    template <class... Args>
    void Log(const char* call, RESULT result, const Args&... args);
    // Run for a call on an instance: body(slot, ref) after the handle checks.
    template <class Body, class... Args>
    RESULT OnInstance(const char* call, Event event, Body&& body, const Args&... args);
    std::string m_logOutput; // what the body wants logged as its output
    // Runs work with the lock let go (reading files), then takes it again.
    // Other calls run meanwhile: the caller looks up what it holds anew.
    template <class Work>
    void WithoutLock(Work&& work);
    // Waits on a condition of the loading thread, the lock let go meanwhile.
    template <class Condition>
    void WaitForLoads(Condition&& condition);

    // getState's path for info-only events, bad arguments and logging.
    __attribute__((noinline)) RESULT GetStateLocked(Event event, uint32_t* state);

    // ---- Resolving handles (lock held). Null when invalid.
    EventSlot* SlotAt(uint32_t index) const;
    bool ResolveEvent(Event event, bool allowInfo, EventRef& ref);
    ProjectRuntime* ResolveProject(uint64_t value, uint32_t* slotIndex, uint32_t* localIndex);
    ProjectRuntime* ResolveGroup(EventGroup group, uint32_t* projectIndex, uint32_t* groupIndex);
    EventSlot* ResolveParameter(EventParameter parameter, const ParameterRecord** range);
    CategoryNode* ResolveCategory(EventCategory category, uint32_t* index);
    EventSlot* ResolveChannel(Channel channel, uint32_t* slotIndex);
    EventSlot* ResolveChannelGroup(ChannelGroup group, uint32_t* slotIndex);
    bool ResolveSound(Sound sound, ProjectRuntime** project, uint32_t* projectIndex, uint32_t* flat);
    uint64_t MakeHandle(HandleKind kind, uint32_t generation, uint32_t index) const;

    // ---- Projects (_projects).
    RESULT LoadProject(const char* name, EventProject* project);
    RESULT BuildRuntime(ProjectRuntime& project, const std::string& folder, const FileHooks& hooks,
                        std::string& reason);
    ProjectRuntime* ResolveProjectHandle(EventProject project, uint32_t* slotIndex);
    std::vector<const ProjectRuntime*> ProjectsInLoadOrder() const;
    void ReleaseProject(uint32_t index);
    void MergeCategories(ProjectRuntime& project);
    void CollectTemplates(const ProjectRuntime& project, uint32_t group, std::vector<uint32_t>& out) const;

    // ---- Event data (_data).
    LoadJob MakeLoadJob(uint32_t projectIndex, uint32_t templ);
    static void ReadSamples(LoadJob& job, std::pmr::memory_resource* memory);
    // Applies a finished job; publish: the template's waiting instances see
    // it at once (else after the held updates).
    void FinishLoad(LoadJob& job, bool publish);
    void PublishTemplate(ProjectRuntime& project, TemplateRuntime& templ);
    RESULT LoadBlocking(uint32_t projectIndex, uint32_t templ);
    void QueueLoad(uint32_t projectIndex, uint32_t templ);
    void FreeTemplateData(ProjectRuntime& project, uint32_t templ);
    void PublishLoads();
    void LoaderMain();

    // ---- Instances (_events).
    RESULT HandOut(const char* name, uint32_t projectIndex, uint32_t templ, uint32_t mode, Event* event);
    RESULT TakeSlot(uint32_t projectIndex, uint32_t templ, uint32_t* slotIndex);
    uint32_t NewSlot();
    void ResetSlot(EventSlot& slot, uint32_t slotIndex, uint32_t projectIndex, uint32_t templ);
    void ReleaseSlot(uint32_t slotIndex);
    void StartPlayback(EventSlot& slot, uint32_t slotIndex);
    void EndPlayback(EventSlot& slot, uint32_t slotIndex);
    float TemplateProperty(const EventRef& ref, int32_t slot) const;
    RESULT ReadProperty(Event event, int property, bool thisInstance, char type, float* value);
    RESULT WriteProperty(Event event, int property, bool thisInstance, char type, float value);
    RESULT GroupProperty(EventGroup group, int index, USERPROPERTY_TYPE type, uint32_t* value, std::string* text);
    RESULT ReadUserProperty(Event event, const char* name, USERPROPERTY_TYPE type, uint32_t* value,
                            std::string* text);

    // ---- Time and gain (_update).
    // Output frames for seconds of output time, the remainder kept.
    uint32_t FramesFor(double seconds);
    // Ends the instances a mixed block found finished.
    void EndFinished();

    // ---- Mixing (_mix). One block: every playing instance moved on by
    // frames output frames and, with mixing, the mixer's jobs prepared.
    void PrepareBlock(uint32_t frames, bool mixing);
    // Moves a playing instance on (not while paused); start and step are
    // where it read from and how fast.
    void AdvanceSlot(EventSlot& slot, uint32_t frames, double& start, double& step);
    // Time for an output that mixes in update (or not at all): blocks of at
    // most the DSP buffer length, each prepared, mixed and written.
    void RunBlocks(uint32_t frames);
    // The device thread's pull (IMixSource).
    void Render(float* out, uint32_t frames) override;
    void FillJob(MixJob& job, EventSlot& slot, const VoiceLevel& level, double start, double step);
    bool IsPausedEffectively(const EventSlot& slot) const;
    float CategoryGain(uint32_t category) const;
    bool CategoryPaused(uint32_t category) const;
    float TotalPitch(const EventSlot& slot) const;
    float ParameterCurve(const EventSlot& slot, bool pitchCurve) const;

    // ---- Memory first: every container below allocates from it.
    HookMemoryResource m_memory;
    std::pmr::memory_resource* Memory() { return &m_memory; }

    std::mutex m_lock;
    // The running call's hold of m_lock; calls that let go of the lock
    // restore it when they take it back.
    std::unique_lock<std::mutex>* m_held = nullptr;
    uint32_t m_serial;
    std::atomic<bool> m_logging; // read by getState without the lock
    CallLog m_log;

    // Output and settings.
    std::unique_ptr<IOutput> m_output;
    SteadyClock m_steadyClock;
    bool m_initialized = false;
    bool m_opened = false;
    double m_noSoundLast = 0.0;
    OUTPUTTYPE m_outputType = OUTPUTTYPE_DEVICE;
    SPEAKERMODE m_speakerMode = SPEAKERMODE_STEREO;
    bool m_speakerModeSet = false;
    int m_softwareChannels = 64;
    uint32_t m_dspBufferLength = 1024;
    int m_dspBufferCount = 4;
    int m_sampleRate = 48000;
    SOUND_FORMAT m_softwareFormat = SOUND_FORMAT_PCMFLOAT;
    int m_outputChannels = 0;
    int m_maxInputChannels = 8;
    DSP_RESAMPLER m_resampler = DSP_RESAMPLER_LINEAR;
    ADVANCEDSETTINGS m_advanced;
    int m_maxChannels = 0;
    uint32_t m_initFlags = 0;
    FileHooks m_files;
    int m_blockAlign = 0;
    double m_clock = 0.0;
    uint64_t m_updates = 0;

    // Mixing: where it happens, the mixer, its figures, and the update's
    // buffer for an output that mixes there.
    OutputMixing m_mixing = OutputMixing::None;
    double m_frameCarry = 0.0;
    Mixer m_mixer;
    MixStats m_stats;
    std::vector<float> m_updateBlock;
    // A block's playing instances as PrepareBlock sees them (kept to spare
    // allocations; the mixing thread's, under the lock).
    struct MixCandidate
    {
        uint32_t index;
        bool fresh; // the first block of its channel
        bool ended; // reached its end in an earlier block
        double start;
        double step;
        VoiceLevel before; // at the block's start (fresh only)
        VoiceLevel after;  // at its end
        bool real;         // mixed, not virtual
    };
    std::vector<MixCandidate> m_candidates;
    std::vector<uint32_t> m_ranked;

    // Model.
    std::pmr::vector<CategoryNode> m_categories;
    std::pmr::vector<uint32_t> m_masterChildren;
    ProjectSlot m_projects[kMaxProjects];
    uint64_t m_loadCounter = 0;
    REVERB_PROPERTIES m_reverb = REVERB_PRESET_OFF;
    VECTOR m_listenerPosition, m_listenerVelocity;
    VECTOR m_listenerForward{0.0f, 0.0f, -1.0f};
    VECTOR m_listenerUp{0.0f, 1.0f, 0.0f};

    // Event slots: pages that never move, so getState can read them unlocked.
    std::atomic<EventSlot*> m_pages[kMaxPages] = {};
    std::atomic<uint32_t> m_slotCount{0};
    std::pmr::deque<uint32_t> m_freeSlots;
    std::pmr::vector<uint32_t> m_playing;
    uint64_t m_stamp = 0;

    // Loading.
    std::thread m_loader;
    bool m_loaderStop = false;
    std::condition_variable m_loadWake;
    std::condition_variable m_loadIdle;
    std::deque<LoadJob> m_jobs;
    int m_jobsRunning = 0;
    int m_loadHold = 0;
    std::vector<std::pair<uint32_t, uint32_t>> m_publish; // (project, template) awaiting updates
};

} // namespace audio
