#pragma once

// The sound layer's results, constants and records: what the engine passes
// to and gets from the event system (see README.md). Each set of values is
// one list with its length checked at compile time; the numbers the engine
// spells are fixed, the rest are ours.

#include <cstdint>

namespace audio
{

// ---- Results. Every call returns one; OK is success.
#define AUDIO_RESULTS(X)                                                           \
    X(OK, 0, "no error")                                                           \
    X(ERR_FILE_EOF, 22, "end of file")                                             \
    X(ERR_FILE_NOTFOUND, 23, "file not found")                                     \
    X(ERR_INVALID_PARAM, 37, "invalid parameter")                                  \
    X(ERR_OUTPUT_CREATEBUFFER, 56, "the output cannot open in this speaker mode") \
    X(ERR_ERROR, 100, "error")                                                     \
    X(ERR_INVALID_HANDLE, 101, "invalid handle")                                   \
    X(ERR_FORMAT, 102, "format error")                                             \
    X(ERR_NOT_FOUND, 103, "no object of that name")                                \
    X(ERR_UNINITIALIZED, 104, "the event system is not initialised")               \
    X(ERR_INITIALIZED, 105, "only before the event system is initialised")         \
    X(ERR_NOT_READY, 106, "the event data is not loaded")                          \
    X(ERR_EVENT_FAILED, 107, "every instance of the event is busy")                \
    X(ERR_MEMORY, 108, "out of memory")

enum RESULT : int32_t
{
#define AUDIO_RESULT_ENUM(name, value, text) name = value,
    AUDIO_RESULTS(AUDIO_RESULT_ENUM)
#undef AUDIO_RESULT_ENUM
};

// The text of a result; "unknown result" for any other value.
const char* ErrorString(RESULT result);

// ---- Event properties, read and written by index (getPropertyByIndex).
// Type: 'i' int, 'f' float. Instance: whether an instance may write it
// (setPropertyByIndex with thisInstance). Range: the values a project file may
// hold for its templates.
#define AUDIO_EVENT_PROPERTIES(X)                                                     \
    X(EVENTPROPERTY_VOLUME, 1, 'f', true, 1.0f, 0.0f, 1.0f)                          \
    X(EVENTPROPERTY_PITCH, 3, 'f', true, 0.0f, -4.0f, 4.0f)                          \
    X(EVENTPROPERTY_MAX_PLAYBACKS, 12, 'i', false, 1.0f, 1.0f, 4096.0f)              \
    X(EVENTPROPERTY_MAX_PLAYBACKS_BEHAVIOR, 13, 'i', false, 0.0f, 0.0f, 2.0f)        \
    X(EVENTPROPERTY_MODE, 14, 'i', false, 8.0f, 8.0f, 16.0f)                         \
    X(EVENTPROPERTY_3D_ROLLOFF, 15, 'i', false, 0.0f, 0.0f, 1.0f)                    \
    X(EVENTPROPERTY_3D_MINDISTANCE, 17, 'f', false, 1.0f, 0.0f, 1.0e6f)              \
    X(EVENTPROPERTY_3D_MAXDISTANCE, 18, 'f', true, 100.0f, 0.0f, 1.0e6f)             \
    X(EVENTPROPERTY_3D_CONEINSIDEANGLE, 20, 'f', true, 360.0f, 0.0f, 360.0f)         \
    X(EVENTPROPERTY_3D_CONEOUTSIDEANGLE, 21, 'f', true, 360.0f, 0.0f, 360.0f)        \
    X(EVENTPROPERTY_3D_CONEOUTSIDEVOLUME, 22, 'f', true, 1.0f, 0.0f, 1.0f)           \
    X(EVENTPROPERTY_3D_DOPPLERSCALE, 23, 'f', true, 1.0f, 0.0f, 10.0f)               \
    X(EVENTPROPERTY_FADEIN, 27, 'i', true, 0.0f, 0.0f, 3600000.0f)                   \
    X(EVENTPROPERTY_FADEOUT, 28, 'i', true, 0.0f, 0.0f, 3600000.0f)                  \
    X(EVENTPROPERTY_ONESHOT, 35, 'i', false, 0.0f, 0.0f, 1.0f)

enum EVENT_PROPERTY : int32_t
{
#define AUDIO_PROPERTY_ENUM(name, index, type, instance, def, lo, hi) name = index,
    AUDIO_EVENT_PROPERTIES(AUDIO_PROPERTY_ENUM)
#undef AUDIO_PROPERTY_ENUM
};

// Position of each property in a template's property table (the order of
// the list above, which is also the order in the project file).
enum EventPropertySlot : int32_t
{
#define AUDIO_PROPERTY_SLOT(name, index, type, instance, def, lo, hi) name##_SLOT,
    AUDIO_EVENT_PROPERTIES(AUDIO_PROPERTY_SLOT)
#undef AUDIO_PROPERTY_SLOT
    EVENT_PROPERTY_COUNT
};
static_assert(EVENT_PROPERTY_COUNT == 15, "the event property list has 15 entries");

struct EventPropertyInfo
{
    int32_t index;
    char type;
    bool instanceWritable;
    float defaultValue;
    float minValue;
    float maxValue;
    const char* name;
};
// The table of the list above, in slot order.
extern const EventPropertyInfo kEventProperties[EVENT_PROPERTY_COUNT];
// The slot of a property number; -1 for a number the layer does not know.
int32_t EventPropertySlotOf(int32_t index);

// Values of EVENTPROPERTY_MODE (one of the two).
constexpr int32_t MODE_2D = 0x08;
constexpr int32_t MODE_3D = 0x10;

// Values of EVENTPROPERTY_MAX_PLAYBACKS_BEHAVIOR: what getEvent does when
// every instance of the event plays.
#define AUDIO_STEAL_RULES(X)           \
    X(EVENT_STEAL_OLDEST, 0, "oldest") \
    X(EVENT_STEAL_QUIETEST, 1, "quietest") \
    X(EVENT_STEAL_NONE, 2, "none")
enum EVENT_STEAL_RULE : int32_t
{
#define AUDIO_STEAL_ENUM(name, value, text) name = value,
    AUDIO_STEAL_RULES(AUDIO_STEAL_ENUM)
#undef AUDIO_STEAL_ENUM
};

// Values of EVENTPROPERTY_3D_ROLLOFF.
constexpr int32_t ROLLOFF_INVERSE = 0;
constexpr int32_t ROLLOFF_LINEAR = 1;

// ---- Event state bits (getState).
#define AUDIO_EVENT_STATES(X)          \
    X(EVENT_STATE_READY, 1)            \
    X(EVENT_STATE_LOADING, 2)          \
    X(EVENT_STATE_ERROR, 4)            \
    X(EVENT_STATE_PLAYING, 8)          \
    X(EVENT_STATE_CHANNELSACTIVE, 16)  \
    X(EVENT_STATE_INFOONLY, 32)
enum EVENT_STATE : uint32_t
{
#define AUDIO_STATE_ENUM(name, value) name = value,
    AUDIO_EVENT_STATES(AUDIO_STATE_ENUM)
#undef AUDIO_STATE_ENUM
};

// ---- getEvent modes.
#define AUDIO_EVENT_MODES(X)       \
    X(EVENT_DEFAULT, 0)            \
    X(EVENT_NONBLOCKING, 1)        \
    X(EVENT_INFOONLY, 4)
enum EVENT_MODE : uint32_t
{
#define AUDIO_MODE_ENUM(name, value) name = value,
    AUDIO_EVENT_MODES(AUDIO_MODE_ENUM)
#undef AUDIO_MODE_ENUM
};

// ---- What loadEventData loads; every kind loads the sample data here.
enum EVENT_RESOURCE : int32_t
{
    EVENT_RESOURCE_STREAMS_AND_SAMPLES = 0,
    EVENT_RESOURCE_STREAMS = 1,
    EVENT_RESOURCE_SAMPLES = 2,
};

// ---- Speaker modes: value, output channels, name.
#define AUDIO_SPEAKER_MODES(X)                  \
    X(SPEAKERMODE_MONO, 1, 1, "mono")           \
    X(SPEAKERMODE_STEREO, 2, 2, "stereo")       \
    X(SPEAKERMODE_QUAD, 3, 4, "quad")           \
    X(SPEAKERMODE_SURROUND, 4, 6, "5.0")        \
    X(SPEAKERMODE_5POINT1, 5, 6, "5.1")         \
    X(SPEAKERMODE_7POINT1, 6, 8, "7.1")         \
    X(SPEAKERMODE_MYEARS, 9, 2, "headphones")
enum SPEAKERMODE : int32_t
{
#define AUDIO_SPEAKERMODE_ENUM(name, value, channels, text) name = value,
    AUDIO_SPEAKER_MODES(AUDIO_SPEAKERMODE_ENUM)
#undef AUDIO_SPEAKERMODE_ENUM
};
// Output channels of a speaker mode; 0 for a value the layer does not know.
int32_t SpeakerModeChannels(int32_t mode);
// "stereo", "5.1" ...; null for a value the layer does not know.
const char* SpeakerModeName(int32_t mode);

// ---- Speakers (setSpeakerLevels): output channels in the output's order.
#define AUDIO_SPEAKERS(X)            \
    X(SPEAKER_FRONT_LEFT, 0)         \
    X(SPEAKER_FRONT_RIGHT, 1)        \
    X(SPEAKER_FRONT_CENTER, 2)       \
    X(SPEAKER_LOW_FREQUENCY, 3)      \
    X(SPEAKER_BACK_LEFT, 4)          \
    X(SPEAKER_BACK_RIGHT, 5)         \
    X(SPEAKER_SIDE_LEFT, 6)          \
    X(SPEAKER_SIDE_RIGHT, 7)
enum SPEAKER : int32_t
{
#define AUDIO_SPEAKER_ENUM(name, value) name = value,
    AUDIO_SPEAKERS(AUDIO_SPEAKER_ENUM)
#undef AUDIO_SPEAKER_ENUM
    SPEAKER_COUNT
};
static_assert(SPEAKER_COUNT == 8, "eight speakers");
// A sound has at most this many channels; a channel's levels have one row
// per speaker and one column per input channel.
constexpr int32_t MAX_INPUT_CHANNELS = 8;

// ---- Outputs (setOutput): the output chosen when the system was created, or
// none.
#define AUDIO_OUTPUT_TYPES(X)      \
    X(OUTPUTTYPE_NOSOUND, 2)       \
    X(OUTPUTTYPE_DEVICE, 6)
enum OUTPUTTYPE : int32_t
{
#define AUDIO_OUTPUT_ENUM(name, value) name = value,
    AUDIO_OUTPUT_TYPES(AUDIO_OUTPUT_ENUM)
#undef AUDIO_OUTPUT_ENUM
};

// ---- Initialisation flags (EventSystem::init).
#define AUDIO_INIT_FLAGS(X)                 \
    X(INIT_NORMAL, 0x00)                    \
    X(INIT_3D_RIGHTHANDED, 0x02)            \
    X(INIT_VOL0_BECOMES_VIRTUAL, 0x08)      \
    X(INIT_OCCLUSION_LOWPASS, 0x80)
enum INITFLAGS : uint32_t
{
#define AUDIO_INIT_ENUM(name, value) name = value,
    AUDIO_INIT_FLAGS(AUDIO_INIT_ENUM)
#undef AUDIO_INIT_ENUM
};
constexpr uint32_t EVENT_INIT_NORMAL = 0;

// ---- Driver capabilities (getDriverCaps).
#define AUDIO_CAPS(X)                 \
    X(CAPS_NONE, 0x0)                 \
    X(CAPS_HARDWARE, 0x1)             \
    X(CAPS_HARDWARE_EMULATED, 0x2)
enum CAPS : uint32_t
{
#define AUDIO_CAPS_ENUM(name, value) name = value,
    AUDIO_CAPS(AUDIO_CAPS_ENUM)
#undef AUDIO_CAPS_ENUM
};

// ---- Sample formats: the software format, and the formats of bank samples
// (PCM16, PCMFLOAT and VORBIS, an Ogg Vorbis stream decoded while mixing).
#define AUDIO_SOUND_FORMATS(X)               \
    X(SOUND_FORMAT_NONE, 0, 0)               \
    X(SOUND_FORMAT_PCM8, 1, 1)               \
    X(SOUND_FORMAT_PCM16, 2, 2)              \
    X(SOUND_FORMAT_PCM24, 3, 3)              \
    X(SOUND_FORMAT_PCM32, 4, 4)              \
    X(SOUND_FORMAT_PCMFLOAT, 5, 4)           \
    X(SOUND_FORMAT_VORBIS, 20, 0)
enum SOUND_FORMAT : int32_t
{
#define AUDIO_FORMAT_ENUM(name, value, bytes) name = value,
    AUDIO_SOUND_FORMATS(AUDIO_FORMAT_ENUM)
#undef AUDIO_FORMAT_ENUM
};
// Bytes per sample of a PCM format; 0 for compressed or unknown formats.
int32_t SoundFormatBytes(int32_t format);

// ---- Resampling methods (setSoftwareFormat).
#define AUDIO_RESAMPLERS(X)          \
    X(DSP_RESAMPLER_NOINTERP, 0)     \
    X(DSP_RESAMPLER_LINEAR, 1)       \
    X(DSP_RESAMPLER_CUBIC, 2)        \
    X(DSP_RESAMPLER_SPLINE, 3)
enum DSP_RESAMPLER : int32_t
{
#define AUDIO_RESAMPLER_ENUM(name, value) name = value,
    AUDIO_RESAMPLERS(AUDIO_RESAMPLER_ENUM)
#undef AUDIO_RESAMPLER_ENUM
};

// ---- Time units of positions and lengths.
enum TIMEUNIT : uint32_t
{
    TIMEUNIT_MS = 1,
    TIMEUNIT_PCM = 2,
};

enum PITCHUNITS : int32_t
{
    PITCHUNITS_RAW = 0,
};

// ---- Memory types of the memory hooks.
enum MEMORY_TYPE : uint32_t
{
    MEMORY_NORMAL = 0x0,
    MEMORY_ALL = 0xFFFFFFFF,
};

// ---- Types of user properties (groups and events).
#define AUDIO_USER_PROPERTY_TYPES(X)  \
    X(USERPROPERTY_INT, 0, "int")     \
    X(USERPROPERTY_FLOAT, 1, "float") \
    X(USERPROPERTY_STRING, 2, "text")
enum USERPROPERTY_TYPE : uint32_t
{
#define AUDIO_USERPROP_ENUM(name, value, text) name = value,
    AUDIO_USER_PROPERTY_TYPES(AUDIO_USERPROP_ENUM)
#undef AUDIO_USERPROP_ENUM
};

// The layer's version: 4.44.98 in the number the engine checks.
constexpr uint32_t VERSION = 0x00044498;

// ---- Records.

struct VECTOR
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// The environmental reverb record: type ('i' int, 'u' unsigned, 'f' float)
// and name of each of its 20 fields, in order.
#define AUDIO_REVERB_FIELDS(X) \
    X('i', Instance)           \
    X('i', Environment)        \
    X('f', EnvDiffusion)       \
    X('i', Room)               \
    X('i', RoomHF)             \
    X('i', RoomLF)             \
    X('f', DecayTime)          \
    X('f', DecayHFRatio)       \
    X('f', DecayLFRatio)       \
    X('i', Reflections)        \
    X('f', ReflectionsDelay)   \
    X('i', Reverb)             \
    X('f', ReverbDelay)        \
    X('f', ModulationTime)     \
    X('f', ModulationDepth)    \
    X('f', HFReference)        \
    X('f', LFReference)        \
    X('f', Diffusion)          \
    X('f', Density)            \
    X('u', Flags)

template <char Type> struct ReverbFieldType;
template <> struct ReverbFieldType<'i'> { using type = int32_t; };
template <> struct ReverbFieldType<'u'> { using type = uint32_t; };
template <> struct ReverbFieldType<'f'> { using type = float; };

struct REVERB_PROPERTIES
{
#define AUDIO_REVERB_MEMBER(kind, name) ReverbFieldType<kind>::type name;
    AUDIO_REVERB_FIELDS(AUDIO_REVERB_MEMBER)
#undef AUDIO_REVERB_MEMBER
};
constexpr int32_t REVERB_FIELD_COUNT = 0
#define AUDIO_REVERB_COUNT(type, name) +1
    AUDIO_REVERB_FIELDS(AUDIO_REVERB_COUNT)
#undef AUDIO_REVERB_COUNT
    ;
static_assert(REVERB_FIELD_COUNT == 20 && sizeof(REVERB_PROPERTIES) == 80, "the reverb record has 20 fields");

// The reverb that is off: silent, the record every blend starts from.
constexpr REVERB_PROPERTIES REVERB_PRESET_OFF = {0,    -1,   1.0f, -10000, -10000, 0,     1.0f,  1.0f, 1.0f, -2602,
                                                 0.007f, 200, 0.011f, 0.25f, 0.0f,  5000.0f, 250.0f, 0.0f, 0.0f, 0x33F};

// Bits of REVERB_CHANNELPROPERTIES::Flags: the send goes to reverb instance n
// (bits 0x10 to 0x80; none set keeps the default instance 0).
constexpr uint32_t REVERB_CHANNELFLAGS_INSTANCE0 = 0x10;
constexpr uint32_t REVERB_CHANNELFLAGS_INSTANCE1 = 0x20;
constexpr uint32_t REVERB_CHANNELFLAGS_INSTANCE2 = 0x40;
constexpr uint32_t REVERB_CHANNELFLAGS_INSTANCE3 = 0x80;

// An event's send to the global reverb: direct and room levels in millibels
// (-10000 is silence).
struct REVERB_CHANNELPROPERTIES
{
    int32_t Direct = 0;
    int32_t Room = 0;
    uint32_t Flags = 0;
};

// What getInfo says of an event.
struct EVENT_INFO
{
    // Length of its sound in milliseconds; -1 for a sound that loops.
    int32_t lengthms = 0;
    // The gain the event is heard at (0 when stopped or paused).
    float audibility = 0.0f;
    // Instances of its template playing now.
    int32_t instancesactive = 0;
    // The template's maximum playbacks.
    int32_t maxplaybacks = 0;
};

// The advanced settings: a 128-byte record whose first field is its size.
struct ADVANCEDSETTINGS
{
    int32_t cbsize = 0;
    int32_t maxMPEGcodecs = 0;
    int32_t maxADPCMcodecs = 0;
    int32_t maxXMAcodecs = 0;
    int32_t maxCELTcodecs = 0;
    int32_t maxVORBIScodecs = 0;
    int32_t maxPCMcodecs = 0;
    int32_t eventqueuesize = 0;
    uint8_t reserved[96] = {};
};
static_assert(sizeof(ADVANCEDSETTINGS) == 128, "the advanced settings record is 128 bytes");

// ---- Callbacks.

// Memory hooks: every block the layer keeps comes from them.
using MEMORY_ALLOC_CALLBACK = void* (*)(uint32_t size, MEMORY_TYPE type, const char* source);
using MEMORY_REALLOC_CALLBACK = void* (*)(void* block, uint32_t size, MEMORY_TYPE type, const char* source);
using MEMORY_FREE_CALLBACK = void (*)(void* block, MEMORY_TYPE type, const char* source);

// File hooks: every project and bank is read through them.
using FILE_OPENCALLBACK = RESULT (*)(const char* name, int unicode, uint32_t* filesize, void** handle,
                                     void** userdata);
using FILE_CLOSECALLBACK = RESULT (*)(void* handle, void* userdata);
using FILE_READCALLBACK = RESULT (*)(void* handle, void* buffer, uint32_t sizebytes, uint32_t* bytesread,
                                     void* userdata);
using FILE_SEEKCALLBACK = RESULT (*)(void* handle, uint32_t pos, void* userdata);
// Asynchronous reads; the layer takes none (they must be null).
using FILE_ASYNCREADCALLBACK = RESULT (*)(void* info, void* userdata);
using FILE_ASYNCCANCELCALLBACK = RESULT (*)(void* handle, void* userdata);

} // namespace audio
