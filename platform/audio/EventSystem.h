#pragma once

// The sound layer's two faces, shaped after the event system and the
// low-level system the engine was written for (README.md has the design):
//
//   EventSystem  projects, groups, categories, events, reverb presets, the
//                listener and the update
//   System       output, drivers, formats, file hooks, channels and sounds
//
// One object implements both; getSystemObject hands out its low-level face,
// which lives as long as the event system. Objects are typed handles
// (AudioHandles.h) checked by every call. Every call returns a RESULT and
// changes nothing when it fails; out-parameters are written only on OK,
// except where a call says otherwise. Null out-pointers are ERR_INVALID_PARAM.
//
// Threads: any thread may call; one lock of the layer serialises the calls,
// the loading thread and the mixer's preparing of each block (the mixing
// itself runs on the output's thread without it). getState on an event takes no lock (while
// the call log is off). No call waits for another thread except
// freeEventData with waituntilready and release.

#include "platform/audio/AudioConstants.h"
#include "platform/audio/AudioHandles.h"
#include "platform/audio/Output.h"

#include <memory>
#include <string>

namespace audio
{

class System;
class CallLog;

class EventSystem
{
public:
    // ---- Life

    // Opens the output's device 0 in the speaker mode set last (the device's
    // own by default) and starts the loading thread. ERR_OUTPUT_CREATEBUFFER
    // when the device refuses the mode (the call can be made again after
    // setSpeakerMode); ERR_INITIALIZED the second time. With the output set
    // to OUTPUTTYPE_NOSOUND no device is opened and time is the steady clock.
    virtual RESULT init(int maxchannels, uint32_t flags, void* extradriverdata, uint32_t eventflags) = 0;
    // Stops every event, joins the loading thread, frees everything and
    // deletes the object: no call may follow. Handles of it stay harmless
    // values for any other system.
    virtual RESULT release() = 0;
    // Takes the time the output played since the last update and moves every
    // event on by it (mixing it on the capture output; on SDL2 the audio
    // thread moved them as it mixed): positions, fades, ends of one-shots;
    // makes finished loads visible (after the held updates of setLoadHold).
    virtual RESULT update() = 0;
    virtual RESULT getSystemObject(System** system) = 0;
    virtual RESULT getVersion(uint32_t* version) = 0;

    // ---- Projects

    // Loads a project file by name through the file hooks, with the banks it
    // lists (their tables; sample data loads with event data). A project
    // already loaded from that name is handed out again. Damage refuses the
    // file whole: ERR_FORMAT (one line naming file and reason goes to the
    // message sink), ERR_FILE_NOTFOUND for a missing project or bank file,
    // ERR_ERROR when another loaded project has the same name. Nothing of a
    // refused file stays registered. info must be null.
    virtual RESULT load(const char* name, const void* info, EventProject* project) = 0;
    // A loaded project by its own name (the first component of its paths).
    virtual RESULT getProject(const char* name, EventProject* project) = 0;
    // Stops and invalidates every event of the project, frees its data and
    // forgets it; its handles (events, groups, sounds) turn invalid.
    virtual RESULT release(EventProject project) = 0;
    virtual RESULT getInfo(EventProject project, int* index, std::string* name) = 0;
    // A group by its full path ("project/group/subgroup"). cacheevents is
    // accepted and changes nothing.
    virtual RESULT getGroup(EventProject project, const char* name, bool cacheevents, EventGroup* group) = 0;
    // Groups at the top of the project, in file order.
    virtual RESULT getGroupByIndex(EventProject project, int index, bool cacheevents, EventGroup* group) = 0;
    virtual RESULT getNumGroups(EventProject project, int* count) = 0;
    virtual RESULT getNumEvents(EventProject project, int* count) = 0;
    // An event by its index in the project (file order), as getEvent.
    virtual RESULT getEventByProjectIndex(EventProject project, int index, uint32_t mode, Event* event) = 0;

    // ---- Groups

    virtual RESULT getInfo(EventGroup group, int* index, std::string* name) = 0;
    // The group above; a null handle (OK) for a group at the top.
    virtual RESULT getParentGroup(EventGroup group, EventGroup* parent) = 0;
    // User properties in file order (texts kept byte for byte).
    virtual RESULT getNumProperties(EventGroup group, int* count) = 0;
    // ERR_INVALID_PARAM past the last index or for a property of another type.
    virtual RESULT getPropertyByIndex(EventGroup group, int index, int* value) = 0;
    virtual RESULT getPropertyByIndex(EventGroup group, int index, float* value) = 0;
    virtual RESULT getPropertyByIndex(EventGroup group, int index, std::string* value) = 0;
    // Loads the sample data of every event of the group and its subgroups:
    // mode EVENT_DEFAULT on the calling thread (the first failure's result),
    // EVENT_NONBLOCKING on the loading thread (OK at once).
    virtual RESULT loadEventData(EventGroup group, EVENT_RESOURCE resource, uint32_t mode) = 0;
    // Stops at once and invalidates the instances of event's template (of
    // every event of the group and its subgroups for a null event) and frees
    // their sample data. With waituntilready it first waits for their loads
    // in progress; without, those loads are dropped when they end.
    virtual RESULT freeEventData(EventGroup group, Event event, bool waituntilready) = 0;

    // ---- Categories: one tree under "master", merged from every project by
    // name. A category's volume is its own times its parents'; pausing one
    // pauses everything below it.

    // By name; "master" is found only this way.
    virtual RESULT getCategory(const char* name, EventCategory* category) = 0;
    // The children of "master", in the order they were first loaded.
    virtual RESULT getNumCategories(int* count) = 0;
    virtual RESULT getCategoryByIndex(int index, EventCategory* category) = 0;
    virtual RESULT getInfo(EventCategory category, int* index, std::string* name) = 0;
    virtual RESULT getVolume(EventCategory category, float* volume) = 0;
    // Volumes outside 0 to 1 are clamped.
    virtual RESULT setVolume(EventCategory category, float volume) = 0;
    virtual RESULT getPaused(EventCategory category, bool* paused) = 0;
    virtual RESULT setPaused(EventCategory category, bool paused) = 0;

    // ---- Events

    // An event of a loaded project by its full path. EVENT_DEFAULT loads its
    // sample data on this thread; EVENT_NONBLOCKING on the loading thread (the
    // event reports EVENT_STATE_LOADING until an update finds the load done);
    // data that fails to load gives an event in EVENT_STATE_ERROR.
    // EVENT_INFOONLY gives an info-only event: no instance, it answers
    // queries and cannot start. An instance comes from the template's
    // instances: a new one while fewer than its maximum playbacks exist, else
    // the one freed longest ago, else one taken by the template's steal rule
    // (oldest, quietest), else ERR_EVENT_FAILED (rule "none"). An instance
    // handed out again has a new handle and its settings and user data reset.
    virtual RESULT getEvent(const char* name, uint32_t mode, Event* event) = 0;
    // Creates the event's channel at once (PLAYING and CHANNELSACTIVE), also
    // when it was paused first, which holds it at its start. Restarts a
    // playing event. ERR_NOT_READY while loading, ERR_ERROR for an info-only
    // or failed event.
    virtual RESULT start(Event event) = 0;
    // Immediately, or through the event's fade-out (it stays PLAYING until
    // the fade ends). OK for an event that is not playing.
    virtual RESULT stop(Event event, bool immediate) = 0;
    virtual RESULT setPaused(Event event, bool paused) = 0;
    virtual RESULT getPaused(Event event, bool* paused) = 0;
    virtual RESULT setVolume(Event event, float volume) = 0;
    virtual RESULT getVolume(Event event, float* volume) = 0;
    // Raw units, added to the template's pitch (one unit is one octave).
    virtual RESULT setPitch(Event event, float pitch, PITCHUNITS units) = 0;
    virtual RESULT getPitch(Event event, float* pitch, PITCHUNITS units) = 0;
    // Null pointers keep what was set.
    virtual RESULT set3DAttributes(Event event, const VECTOR* position, const VECTOR* velocity,
                                   const VECTOR* orientation) = 0;
    virtual RESULT get3DAttributes(Event event, VECTOR* position, VECTOR* velocity, VECTOR* orientation) = 0;
    // Direct and reverb occlusion, each clamped to 0 to 1.
    virtual RESULT set3DOcclusion(Event event, float direct, float reverb) = 0;
    virtual RESULT get3DOcclusion(Event event, float* direct, float* reverb) = 0;
    // EVENT_STATE bits. Lock-free; safe beside any other call.
    virtual RESULT getState(Event event, uint32_t* state) = 0;
    // index: the event's index in its project; name: its own name (not the
    // path). Any of the three may be null.
    virtual RESULT getInfo(Event event, int* index, std::string* name, EVENT_INFO* info) = 0;
    // A property by number: the template's value, or with thisInstance the
    // instance's. EVENTPROPERTY_3D_MAXDISTANCE written on an instance is a
    // scale of the template's (1 until written) and reads back as that
    // scale. A cone outside angle below the inside angle, or an inside angle
    // above the outside angle, is refused (ERR_INVALID_PARAM), as are writes
    // to the template, writes of properties an instance may not change,
    // unknown numbers and the wrong value type.
    virtual RESULT getPropertyByIndex(Event event, int property, int* value, bool thisInstance) = 0;
    virtual RESULT getPropertyByIndex(Event event, int property, float* value, bool thisInstance) = 0;
    virtual RESULT setPropertyByIndex(Event event, int property, int value, bool thisInstance) = 0;
    virtual RESULT setPropertyByIndex(Event event, int property, float value, bool thisInstance) = 0;
    // A user property by name: ERR_NOT_FOUND when the event has none of that
    // name, ERR_INVALID_PARAM when it has another type.
    virtual RESULT getProperty(Event event, const char* name, int* value) = 0;
    virtual RESULT getProperty(Event event, const char* name, float* value) = 0;
    virtual RESULT getProperty(Event event, const char* name, std::string* value) = 0;
    virtual RESULT getParameter(Event event, const char* name, EventParameter* parameter) = 0;
    virtual RESULT getCategory(Event event, EventCategory* category) = 0;
    virtual RESULT getParentGroup(Event event, EventGroup* group) = 0;
    // The instance's channel group (no channel while it does not play).
    virtual RESULT getChannelGroup(Event event, ChannelGroup* group) = 0;
    virtual RESULT setReverbProperties(Event event, const REVERB_CHANNELPROPERTIES* properties) = 0;
    virtual RESULT getReverbProperties(Event event, REVERB_CHANNELPROPERTIES* properties) = 0;
    // A value kept for the caller, never followed; reset when the instance is
    // handed out again.
    virtual RESULT setUserData(Event event, void* userdata) = 0;
    virtual RESULT getUserData(Event event, void** userdata) = 0;

    // Parameters: values are clamped to the parameter's range.
    virtual RESULT setValue(EventParameter parameter, float value) = 0;
    virtual RESULT getValue(EventParameter parameter, float* value) = 0;

    // ---- Reverb and listener

    // A preset of a loaded project by name, and its index in the listing.
    virtual RESULT getReverbPreset(const char* name, REVERB_PROPERTIES* properties, int* index) = 0;
    // The presets of every loaded project, in load and file order;
    // ERR_INVALID_PARAM past the last one.
    virtual RESULT getReverbPresetByIndex(int index, REVERB_PROPERTIES* properties, std::string* name) = 0;
    // The global reverb (REVERB_PRESET_OFF until set).
    virtual RESULT setReverbProperties(const REVERB_PROPERTIES* properties) = 0;
    virtual RESULT getReverbProperties(REVERB_PROPERTIES* properties) = 0;
    // Listener 0 only; null pointers keep what was set.
    virtual RESULT set3DListenerAttributes(int listener, const VECTOR* position, const VECTOR* velocity,
                                           const VECTOR* forward, const VECTOR* up) = 0;
    virtual RESULT get3DListenerAttributes(int listener, VECTOR* position, VECTOR* velocity, VECTOR* forward,
                                           VECTOR* up) = 0;

    // ---- For tests and reports (not part of the shape the engine uses)

    // Finished loads stay LOADING for this many further updates (0: the next
    // update shows them).
    virtual void setLoadHold(int updates) = 0;
    // Blocks until the loading thread has no job queued or running.
    virtual void waitForLoads() = 0;
    // Turns the call log on or off (off: nothing is recorded).
    virtual void setCallLogging(bool on) = 0;
    // The log's lines; the caller must not hold them across other calls of
    // other threads.
    virtual const CallLog& getCallLog() const = 0;
    virtual void clearCallLog() = 0;
    struct Report
    {
        std::string output;      // "null", "capture", "sdl2"; "none" without sound
        std::string device;      // the opened device's name
        std::string speakerMode; // "stereo", "5.1" ...
        int projects = 0;
        int events = 0;          // events of the loaded projects
        int liveEvents = 0;      // playing instances
        double clock = 0.0;      // seconds of output time
        uint64_t blocksMixed = 0;
        float peak = 0.0f;       // the largest output sample so far
        int voicesMixed = 0;     // in the last block mixed
        int voicesVirtual = 0;   // playing but not mixed in it
    };
    virtual Report getReport() = 0;

protected:
    virtual ~EventSystem() = default;
};

class System
{
public:
    virtual RESULT getVersion(uint32_t* version) = 0;
    // The output's devices. ERR_INVALID_PARAM for an id outside them.
    virtual RESULT getNumDrivers(int* count) = 0;
    // name receives at most namelen - 1 bytes and a terminating zero.
    virtual RESULT getDriverInfo(int id, char* name, int namelen) = 0;
    virtual RESULT getDriverCaps(int id, uint32_t* caps, int* minfrequency, int* maxfrequency,
                                 SPEAKERMODE* controlpanelspeakermode) = 0;
    // Before init: OUTPUTTYPE_DEVICE (the output chosen at creation, the
    // default) or OUTPUTTYPE_NOSOUND. Settings below are stored for init and
    // the mixer; after init they answer ERR_INITIALIZED.
    virtual RESULT setOutput(OUTPUTTYPE output) = 0;
    virtual RESULT getOutput(OUTPUTTYPE* output) = 0;
    virtual RESULT setSpeakerMode(SPEAKERMODE mode) = 0;
    virtual RESULT getSpeakerMode(SPEAKERMODE* mode) = 0;
    virtual RESULT setSoftwareChannels(int count) = 0;
    virtual RESULT setDSPBufferSize(uint32_t bufferlength, int numbuffers) = 0;
    virtual RESULT getDSPBufferSize(uint32_t* bufferlength, int* numbuffers) = 0;
    virtual RESULT setSoftwareFormat(int samplerate, SOUND_FORMAT format, int numoutputchannels,
                                     int maxinputchannels, DSP_RESAMPLER resamplemethod) = 0;
    virtual RESULT getSoftwareFormat(int* samplerate, SOUND_FORMAT* format, int* numoutputchannels,
                                     int* maxinputchannels, DSP_RESAMPLER* resamplemethod) = 0;
    // settings->cbsize must be sizeof(ADVANCEDSETTINGS).
    virtual RESULT setAdvancedSettings(const ADVANCEDSETTINGS* settings) = 0;
    virtual RESULT getAdvancedSettings(ADVANCEDSETTINGS* settings) = 0;
    // From now on every file is opened, read, sought and closed through these
    // (all four given, or all four null for the C library); asynchronous
    // reads are not taken (both must be null); blockalign is stored. Files
    // open already keep the hooks they were opened with.
    virtual RESULT setFileSystem(FILE_OPENCALLBACK useropen, FILE_CLOSECALLBACK userclose,
                                 FILE_READCALLBACK userread, FILE_SEEKCALLBACK userseek,
                                 FILE_ASYNCREADCALLBACK userasyncread, FILE_ASYNCCANCELCALLBACK userasynccancel,
                                 int blockalign) = 0;

    // ---- Channel groups: an event instance's group holds one channel while
    // it plays, and no subgroups.
    virtual RESULT getNumChannels(ChannelGroup group, int* count) = 0;
    virtual RESULT getChannel(ChannelGroup group, int index, Channel* channel) = 0;
    virtual RESULT getNumGroups(ChannelGroup group, int* count) = 0;
    virtual RESULT getGroup(ChannelGroup group, int index, ChannelGroup* subgroup) = 0;

    // ---- Channels: one per playing instance; its handle turns invalid when
    // the instance stops or starts again.
    virtual RESULT getIndex(Channel channel, int* index) = 0;
    // Milliseconds (TIMEUNIT_MS) or frames (TIMEUNIT_PCM) into the sound.
    virtual RESULT getPosition(Channel channel, uint32_t* position, TIMEUNIT unit) = 0;
    // ERR_INVALID_PARAM at or beyond the sound's length.
    virtual RESULT setPosition(Channel channel, uint32_t position, TIMEUNIT unit) = 0;
    virtual RESULT getCurrentSound(Channel channel, Sound* sound) = 0;
    // Routing (2D channels; a 3D channel is panned from its position). A
    // channel starts on its input layout's default routing; setSpeakerMix
    // replaces it with one level per speaker (a mono sound goes to each
    // speaker at its level, others keep their default rows scaled by each
    // speaker's level; all zero is silence).
    virtual RESULT setSpeakerMix(Channel channel, float frontleft, float frontright, float center, float lfe,
                                 float backleft, float backright, float sideleft, float sideright) = 0;
    // The row of one speaker: a level per input channel (up to 8; the rest
    // 0); other rows stay as they were. A speaker the mode lacks is kept and
    // not heard.
    virtual RESULT setSpeakerLevels(Channel channel, SPEAKER speaker, const float* levels, int numlevels) = 0;
    virtual RESULT getSpeakerLevels(Channel channel, SPEAKER speaker, float* levels, int numlevels) = 0;

    // ---- Sounds
    virtual RESULT getLength(Sound sound, uint32_t* length, TIMEUNIT unit) = 0;
    virtual RESULT getNumSyncPoints(Sound sound, int* count) = 0;
    virtual RESULT getSyncPoint(Sound sound, int index, SyncPoint* point) = 0;
    // name may be null; offset in the unit asked (milliseconds rounded down).
    virtual RESULT getSyncPointInfo(Sound sound, SyncPoint point, std::string* name, uint32_t* offset,
                                    TIMEUNIT unit) = 0;

protected:
    virtual ~System() = default;
};

// What an event system is created on.
struct SystemSetup
{
    // Null: a NullOutput on the steady clock with one device.
    std::unique_ptr<IOutput> output;
    // The call log starts on.
    bool callLog = false;
};

// Creates an event system with the memory hooks set last (AudioMemory.h).
RESULT EventSystem_Create(SystemSetup setup, EventSystem** system);

} // namespace audio
