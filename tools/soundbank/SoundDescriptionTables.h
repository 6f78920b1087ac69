#pragma once

// The description's words for the layer's values (private to the tool):
// event properties by name with their choices, the reverb record's fields
// with their ranges, user property types, sample formats, and the limits of
// numbers the parser takes. Each is one list checked against the layer's at
// compile time.

#include "platform/audio/AudioConstants.h"

#include <string>

namespace soundbank
{

constexpr double kMinRate = 8000.0;
constexpr double kMaxRate = 192000.0;
constexpr double kMaxSeconds = 3600.0;
constexpr double kMinFrequency = 1.0;
constexpr double kMaxFrequency = 96000.0;
constexpr size_t kMaxParameters = 16;

struct Choice
{
    const char* word;
    float value;
};

struct EventKeyword
{
    audio::EVENT_PROPERTY property;
    const char* word;
    const Choice* choices; // null: a number (whole for the layer's int properties)
    size_t choiceCount;
    int32_t slot; // in the layer's event property list
};

// The keyword's event property; null for a word that names none.
const EventKeyword* FindEventKeyword(const std::string& keyword);
bool ChoiceOf(const EventKeyword& keyword, const std::string& word, double& value);
// "2d or 3d".
std::string ChoiceList(const EventKeyword& keyword);

struct ReverbField
{
    const char* word; // the field's name
    char kind; // 'i' int, 'u' unsigned, 'f' float, as the record's field
    double minimum;
    double maximum;
    size_t offset;
};

// A field of the reverb record by its name ("DecayTime"); null for none.
const ReverbField* FindReverbField(const std::string& name);
void SetReverbField(audio::REVERB_PROPERTIES& record, const ReverbField& field, double value);

bool UserPropertyTypeOf(const std::string& word, audio::USERPROPERTY_TYPE& type);
bool SampleFormatOf(const std::string& word, audio::SOUND_FORMAT& format);

} // namespace soundbank
