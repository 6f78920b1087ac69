#pragma once

// The content of our project (".fev") and bank files as flat tables: records
// of fixed size that refer to each other and to the string table by number.
// The reader fills these tables from bytes and checks every reference; the
// writer turns them into bytes; tools and tests fill them in code (the
// Add... helpers keep the references straight). The byte layout is written
// in README.md.
//
// Strings are offsets into one table of zero-terminated texts; offset 0 is
// always the empty text. Within a project, "master" is the root category,
// written as the parent kNoIndex; a category's parent comes before it, and
// so does a group's.

#include "platform/audio/AudioConstants.h"

#include <cstdint>
#include <memory_resource>
#include <string_view>
#include <vector>

namespace audio
{

constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

// The string table of a project or bank.
class SoundStringTable
{
public:
    explicit SoundStringTable(std::pmr::memory_resource* memory);
    // The offset of text, added when not there yet. text must hold no zero byte.
    uint32_t Add(std::string_view text);
    // The text at an offset the reader checked; "" outside the table.
    std::string_view Get(uint32_t offset) const;
    const std::pmr::vector<char>& Bytes() const { return m_bytes; }
    // Takes bytes read from a file; false unless they are non-empty and end
    // with a zero byte (then every offset within reads a terminated text).
    bool Assign(const char* bytes, size_t size);

private:
    std::pmr::vector<char> m_bytes;
};

struct CategoryRecord
{
    uint32_t name;
    uint32_t parent; // index in the project's list, or kNoIndex for "master"
    float volume;
};

struct ReverbPresetRecord
{
    uint32_t name;
    REVERB_PROPERTIES properties;
};

struct GroupRecord
{
    uint32_t name;
    uint32_t parent; // kNoIndex for a group at the top of the project
    uint32_t firstUserProperty;
    uint32_t userPropertyCount;
};

struct UserPropertyRecord
{
    uint32_t name;
    uint32_t type;  // USERPROPERTY_TYPE
    uint32_t value; // int or float bits, or a string offset
};

struct CurvePoint
{
    float x;
    float y;
};

// A parameter of an event with a volume curve (gain by value) and a pitch
// curve (raw pitch units added by value); a curve without points has no
// effect.
struct ParameterRecord
{
    uint32_t name;
    float minimum;
    float maximum;
    float initial;
    uint32_t firstPoint;
    uint32_t volumePointCount;
    uint32_t pitchPointCount; // follow the volume points
};

// A sound: one of its variations plays per start, in turn.
struct SoundRecord
{
    uint32_t firstVariation;
    uint32_t variationCount;
};

struct VariationRecord
{
    uint32_t bank;   // index in the project's bank list
    uint32_t sample; // index in that bank's sample table
};

struct EventRecord
{
    uint32_t name;
    uint32_t group;
    uint32_t category; // index in the project's list, or kNoIndex for "master"
    uint32_t sound;
    uint32_t firstUserProperty;
    uint32_t userPropertyCount;
    uint32_t firstParameter;
    uint32_t parameterCount;
    // In the order of AUDIO_EVENT_PROPERTIES; ints are stored as floats here
    // and as ints in the file.
    float properties[EVENT_PROPERTY_COUNT];
};

struct BankRecord
{
    uint32_t file; // file name, in the project file's folder
};

struct SoundProjectData
{
    explicit SoundProjectData(std::pmr::memory_resource* memory = std::pmr::get_default_resource());

    std::string_view Text(uint32_t offset) const { return strings.Get(offset); }

    // Helpers for code that builds a project; each returns the new index.
    uint32_t AddCategory(std::string_view name, uint32_t parent, float volume);
    uint32_t AddGroup(std::string_view name, uint32_t parent);
    // Appends to the user properties of the last group or event added (the
    // caller sets firstUserProperty/userPropertyCount through these).
    void AddGroupProperty(uint32_t group, std::string_view name, USERPROPERTY_TYPE type, std::string_view text,
                          float number);
    uint32_t AddSound(const std::vector<VariationRecord>& variations);
    // An event with every property at its default.
    uint32_t AddEvent(std::string_view name, uint32_t group, uint32_t category, uint32_t sound);
    void AddEventProperty(uint32_t event, std::string_view name, USERPROPERTY_TYPE type, std::string_view text,
                          float number);
    // Parameters of one event must be added together, after its properties.
    uint32_t AddParameter(uint32_t event, std::string_view name, float minimum, float maximum, float initial,
                          const std::vector<CurvePoint>& volumeCurve, const std::vector<CurvePoint>& pitchCurve);
    uint32_t AddBank(std::string_view file);
    void SetProperty(uint32_t event, EVENT_PROPERTY property, float value);

    SoundStringTable strings;
    uint32_t name = 0; // the project's own name, the first component of its paths
    std::pmr::vector<CategoryRecord> categories;
    std::pmr::vector<ReverbPresetRecord> presets;
    std::pmr::vector<GroupRecord> groups;
    std::pmr::vector<UserPropertyRecord> userProperties;
    std::pmr::vector<ParameterRecord> parameters;
    std::pmr::vector<CurvePoint> curvePoints;
    std::pmr::vector<SoundRecord> sounds;
    std::pmr::vector<VariationRecord> variations;
    std::pmr::vector<EventRecord> events;
    std::pmr::vector<BankRecord> banks;
};

struct SampleRecord
{
    uint32_t name;
    uint32_t format; // SOUND_FORMAT_PCM16, _PCMFLOAT or _VORBIS
    uint32_t channels; // 1 .. MAX_INPUT_CHANNELS
    uint32_t rate;     // frames per second
    uint32_t frames;
    uint32_t loopStart; // loop region in frames; loopEnd 0: the whole sample
    uint32_t loopEnd;
    uint32_t firstSyncPoint;
    uint32_t syncPointCount;
    uint32_t offset; // of the data, from the start of the bank file
    uint32_t size;
};

struct SyncPointRecord
{
    uint32_t name;
    uint32_t frame;
};

// A bank's tables; the sample data stays in the file (the reader does not
// load it), or, for a bank built in code, in data at each sample's offset
// from the start of the data block (the writer places it).
struct SoundBankData
{
    explicit SoundBankData(std::pmr::memory_resource* memory = std::pmr::get_default_resource());

    // Appends a sample whose bytes are appended to data; its offset is
    // relative to data until the writer places it.
    uint32_t AddSample(std::string_view name, SOUND_FORMAT format, uint32_t channels, uint32_t rate,
                       uint32_t frames, const void* bytes, uint32_t size);
    void AddSyncPoint(uint32_t sample, std::string_view name, uint32_t frame);

    SoundStringTable strings;
    std::pmr::vector<SampleRecord> samples;
    std::pmr::vector<SyncPointRecord> syncPoints;
    std::pmr::vector<uint8_t> data;
};

} // namespace audio
