#pragma once

// The text description of one sound project (README.md has the format), as
// the parser leaves it: every statement checked for its own values, names
// not yet resolved against each other (SoundBankBuild.h does that).

#include "platform/audio/AudioConstants.h"
#include "platform/audio/SoundProjectData.h"
#include "tools/soundbank/SampleGenerators.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace soundbank
{

// Where a statement stands: the description's file name and its line (1 up).
struct SourcePlace
{
    std::string file;
    int line = 0;
};

struct DescriptionError
{
    SourcePlace place;
    std::string message;

    // "file:line: message" ("file: message" without a line).
    std::string Text() const;
};

// Sample formats in a bank: name in the description, layer format.
#define SOUNDBANK_SAMPLE_FORMATS(X)               \
    X("pcm16", audio::SOUND_FORMAT_PCM16)         \
    X("float32", audio::SOUND_FORMAT_PCMFLOAT)    \
    X("vorbis", audio::SOUND_FORMAT_VORBIS)

struct DescribedCategory
{
    std::string name;
    std::string parent = "master";
    float volume = 1.0f;
    SourcePlace place;
};

struct DescribedPreset
{
    std::string name;
    audio::REVERB_PROPERTIES properties = audio::REVERB_PRESET_OFF;
    SourcePlace place;
};

struct DescribedProperty
{
    std::string name;
    audio::USERPROPERTY_TYPE type = audio::USERPROPERTY_INT;
    std::string text;   // USERPROPERTY_STRING, byte for byte
    float number = 0.0f; // USERPROPERTY_INT (a whole number) or USERPROPERTY_FLOAT
    SourcePlace place;
};

struct DescribedGroup
{
    std::string path; // below the project: "gui/sfx"
    std::vector<DescribedProperty> properties;
    SourcePlace place;
};

struct DescribedBank
{
    std::string name; // the file is name + ".fsb", beside the project's
    SourcePlace place;
};

struct DescribedSample
{
    std::string name;
    uint32_t bank = 0; // index in SoundDescription::banks
    std::string file;  // a WAV or Ogg Vorbis file, relative to the description's folder
    std::optional<GeneratorSettings> generator;
    uint32_t channels = 0; // generated samples; 0: one (tones: one per frequency)
    uint32_t rate = 0;     // generated samples; 0: 48000
    std::optional<audio::SOUND_FORMAT> format; // unset: vorbis for an Ogg file, pcm16 otherwise
    std::optional<float> quality;              // Vorbis samples the tool encodes; unset: 0.3
    bool loop = false;                         // a loop region set (else the whole sample)
    double loopStartMs = 0.0;
    double loopEndMs = 0.0;
    struct Sync
    {
        std::string name;
        double ms = 0.0;
    };
    std::vector<Sync> syncs;
    SourcePlace place;
};

struct DescribedParameter
{
    std::string name;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float initial = 0.0f;
    std::vector<audio::CurvePoint> volumeCurve;
    std::vector<audio::CurvePoint> pitchCurve;
    SourcePlace place;
};

struct DescribedEvent
{
    std::string path; // below the project: "gui/sfx/select" (group path, then the event's name)
    std::string category; // empty: "master"
    SourcePlace categoryPlace;
    std::vector<std::string> sounds; // sample names, played in turn
    SourcePlace soundPlace;
    // Values set by name, in the order of the layer's event property list.
    std::optional<float> properties[audio::EVENT_PROPERTY_COUNT];
    std::vector<DescribedProperty> userProperties;
    std::vector<DescribedParameter> parameters;
    SourcePlace place;
};

struct SoundDescription
{
    std::string file;   // as named in messages
    std::string folder; // where its sample files are found ("" : the current folder)
    std::string project;
    SourcePlace projectPlace;
    std::vector<DescribedBank> banks;
    std::vector<DescribedCategory> categories;
    std::vector<DescribedPreset> presets;
    std::vector<DescribedGroup> groups;
    std::vector<DescribedSample> samples;
    std::vector<DescribedEvent> events;
};

// Parses text (the contents of file). Errors go to errors (every line that
// is wrong, in order); the result is true when there was none. Touches no
// file: sample files are read when the project is built.
bool ParseSoundDescription(std::string_view text, const std::string& file, SoundDescription& out,
                           std::vector<DescriptionError>& errors);

// Reads and parses a description file; its folder becomes the folder of its
// sample files.
bool LoadSoundDescription(const std::string& path, SoundDescription& out, std::vector<DescriptionError>& errors);

// The description's name of an event property ("max_distance"), in the
// layer's list; null for a property that has none.
const char* EventPropertyKeyword(audio::EVENT_PROPERTY property);

} // namespace soundbank
