/*
 * Translates the words of a description into the layer's values by searching fixed tables for an
 * exact match. Several tables are expanded from shared list macros, so a new entry in such a list
 * appears here without an edit; the event keywords and reverb ranges are written by hand and tied
 * to the layer by compile-time checks. The parser looks a word up, checks the value against the
 * row it gets back, then stores it by the row's slot or byte offset. The tables do not change once
 * built, so row pointers stay valid while the program runs.
 */
#include "tools/soundbank/SoundDescriptionTables.h"

#include "tools/soundbank/SoundDescription.h"

#include <cstddef>
#include <cstring>

namespace soundbank
{
namespace
{
    // The row of a table whose word is word; null for none.
    template <class Row, size_t N>
    const Row* FindWord(const Row (&rows)[N], const std::string& word)
    {
        // N is deduced from the array itself, so the search cannot run past the table. The
        // comparison is case-sensitive, so "Volume" does not find "volume".
        for (const Row& row : rows)
            if (word == row.word)
                return &row;
        return nullptr;
    }

    constexpr Choice kModes[] = {{"2d", float(audio::MODE_2D)}, {"3d", float(audio::MODE_3D)}};
    constexpr Choice kRolloffs[] = {{"inverse", float(audio::ROLLOFF_INVERSE)}, {"linear", float(audio::ROLLOFF_LINEAR)}};
    constexpr Choice kYesNo[] = {{"no", 0.0f}, {"yes", 1.0f}};
    constexpr Choice kStealRules[] = {
#define SOUNDBANK_STEAL_CHOICE(name, value, text) {text, float(value)},
        AUDIO_STEAL_RULES(SOUNDBANK_STEAL_CHOICE)
#undef SOUNDBANK_STEAL_CHOICE
    };

// Expands to two initialisers, the array and its length, so kModes fills choices with its address
// and choiceCount with 2. It needs a real array; a pointer would give a wrong count.
#define SOUNDBANK_CHOICES(list) list, sizeof(list) / sizeof(list[0])
    // In the order of the layer's event property list.
    constexpr EventKeyword kEventKeywords[] = {
        {audio::EVENTPROPERTY_VOLUME, "volume", nullptr, 0, 0},
        {audio::EVENTPROPERTY_PITCH, "pitch", nullptr, 0, 1},
        {audio::EVENTPROPERTY_MAX_PLAYBACKS, "max_playbacks", nullptr, 0, 2},
        {audio::EVENTPROPERTY_MAX_PLAYBACKS_BEHAVIOR, "steal", SOUNDBANK_CHOICES(kStealRules), 3},
        {audio::EVENTPROPERTY_MODE, "mode", SOUNDBANK_CHOICES(kModes), 4},
        {audio::EVENTPROPERTY_3D_ROLLOFF, "rolloff", SOUNDBANK_CHOICES(kRolloffs), 5},
        {audio::EVENTPROPERTY_3D_MINDISTANCE, "min_distance", nullptr, 0, 6},
        {audio::EVENTPROPERTY_3D_MAXDISTANCE, "max_distance", nullptr, 0, 7},
        {audio::EVENTPROPERTY_3D_CONEINSIDEANGLE, "cone_inside", nullptr, 0, 8},
        {audio::EVENTPROPERTY_3D_CONEOUTSIDEANGLE, "cone_outside", nullptr, 0, 9},
        {audio::EVENTPROPERTY_3D_CONEOUTSIDEVOLUME, "cone_outside_volume", nullptr, 0, 10},
        {audio::EVENTPROPERTY_3D_DOPPLERSCALE, "doppler_scale", nullptr, 0, 11},
        {audio::EVENTPROPERTY_FADEIN, "fade_in", nullptr, 0, 12},
        {audio::EVENTPROPERTY_FADEOUT, "fade_out", nullptr, 0, 13},
        {audio::EVENTPROPERTY_ONESHOT, "oneshot", SOUNDBANK_CHOICES(kYesNo), 14},
    };
#undef SOUNDBANK_CHOICES

    // The layer's properties in the order its list macro yields them, there to be compared with
    // kEventKeywords at compile time.
    constexpr audio::EVENT_PROPERTY kLayerOrder[] = {
#define SOUNDBANK_LAYER_PROPERTY(name, index, type, instance, def, lo, hi) audio::name,
        AUDIO_EVENT_PROPERTIES(SOUNDBANK_LAYER_PROPERTY)
#undef SOUNDBANK_LAYER_PROPERTY
    };
    constexpr bool KeywordsFollowTheLayer()
    {
        // A property added to the layer without a keyword here fails on this count and stops the
        // build.
        if (sizeof(kEventKeywords) / sizeof(kEventKeywords[0]) != size_t(audio::EVENT_PROPERTY_COUNT))
            return false;
        // The parser uses slot as an index into both the layer's property table and the event's
        // array of values, so row position, slot and layer order must agree. Exchanging the
        // fade_in and fade_out rows, for example, leaves the wrong property at position 12 and
        // fails.
        for (int32_t slot = 0; slot < audio::EVENT_PROPERTY_COUNT; ++slot)
            if (kEventKeywords[slot].property != kLayerOrder[slot] || kEventKeywords[slot].slot != slot)
                return false;
        return true;
    }
    static_assert(KeywordsFollowTheLayer(), "one keyword per event property, in the layer's order");

    // The ranges of the reverb record's fields, in its order (the usual
    // environmental reverb ranges; Diffusion and Density in percent).
    constexpr double kReverbRanges[][2] = {
        {0, 3},           // Instance
        {-1, 25},         // Environment
        {0, 1},           // EnvDiffusion
        {-10000, 0},      // Room
        {-10000, 0},      // RoomHF
        {-10000, 0},      // RoomLF
        {0.1, 20},        // DecayTime
        {0.1, 2},         // DecayHFRatio
        {0.1, 2},         // DecayLFRatio
        {-10000, 1000},   // Reflections
        {0, 0.3},         // ReflectionsDelay
        {-10000, 2000},   // Reverb
        {0, 0.1},         // ReverbDelay
        {0.04, 4},        // ModulationTime
        {0, 1},           // ModulationDepth
        {20, 20000},      // HFReference
        {20, 1000},       // LFReference
        {0, 100},         // Diffusion
        {0, 100},         // Density
        {0, 4294967295.0} // Flags
    };
    static_assert(sizeof(kReverbRanges) / sizeof(kReverbRanges[0]) == size_t(audio::REVERB_FIELD_COUNT),
                  "one range per field of the reverb record");

    struct ReverbFields
    {
        ReverbField rows[audio::REVERB_FIELD_COUNT];
        ReverbFields()
        {
            // The running number pairs each field with the range at the same position. The
            // assertion above compares only the counts, so when fields of the record change order
            // their ranges must be moved by hand.
            int32_t i = 0;
// The field's own spelling becomes its keyword, and its offset tells SetReverbField where to
// write.
#define SOUNDBANK_REVERB_FIELD(kind, name)                                                                        \
    rows[i] = {#name, kind, kReverbRanges[i][0], kReverbRanges[i][1], offsetof(audio::REVERB_PROPERTIES, name)}; \
    ++i;
            AUDIO_REVERB_FIELDS(SOUNDBANK_REVERB_FIELD)
#undef SOUNDBANK_REVERB_FIELD
        }
    };

    struct FormatName
    {
        const char* word;
        audio::SOUND_FORMAT format;
    };
    constexpr FormatName kFormats[] = {
#define SOUNDBANK_FORMAT_ROW(word, format) {word, format},
        SOUNDBANK_SAMPLE_FORMATS(SOUNDBANK_FORMAT_ROW)
#undef SOUNDBANK_FORMAT_ROW
    };

    struct TypeName
    {
        const char* word;
        audio::USERPROPERTY_TYPE type;
    };
    constexpr TypeName kTypes[] = {
#define SOUNDBANK_TYPE_ROW(name, value, text) {text, audio::name},
        AUDIO_USER_PROPERTY_TYPES(SOUNDBANK_TYPE_ROW)
#undef SOUNDBANK_TYPE_ROW
    };
}

const EventKeyword* FindEventKeyword(const std::string& keyword)
{
    return FindWord(kEventKeywords, keyword);
}

bool ChoiceOf(const EventKeyword& keyword, const std::string& word, double& value)
{
    // The value is written only on a match. A keyword that takes a number has choiceCount 0, so
    // the loop does not run and the answer is false.
    for (size_t i = 0; i < keyword.choiceCount; ++i)
        if (word == keyword.choices[i].word)
        {
            value = keyword.choices[i].value;
            return true;
        }
    return false;
}

std::string ChoiceList(const EventKeyword& keyword)
{
    std::string list;
    for (size_t i = 0; i < keyword.choiceCount; ++i)
    {
        // The separator goes before each word but the first. With three words, i = 1 adds ", " and
        // i = 2 adds " or ", giving "a, b or c".
        if (i > 0)
            list += i + 1 == keyword.choiceCount ? " or " : ", ";
        list += keyword.choices[i].word;
    }
    return list;
}

const char* EventPropertyKeyword(audio::EVENT_PROPERTY property)
{
    for (const EventKeyword& row : kEventKeywords)
        if (row.property == property)
            return row.word;
    return nullptr;
}

const ReverbField* FindReverbField(const std::string& name)
{
    // Built on the first call and kept, so the returned row outlives the call.
    static const ReverbFields fields;
    return FindWord(fields.rows, name);
}

void SetReverbField(audio::REVERB_PROPERTIES& record, const ReverbField& field, double value)
{
    // The write goes through the byte offset, and memcpy puts four bytes there without needing a
    // typed pointer into the record. The kind must match the field's real type, or the bytes would
    // be read back as another number.
    uint8_t* at = reinterpret_cast<uint8_t*>(&record) + field.offset;
    if (field.kind == 'f')
    {
        const float number = float(value);
        std::memcpy(at, &number, 4);
    }
    else if (field.kind == 'u')
    {
        // The value must already lie in the field's range, as the parser ensures: converting a
        // negative or too large double to an integer is undefined.
        const uint32_t number = uint32_t(value);
        std::memcpy(at, &number, 4);
    }
    else
    {
        const int32_t number = int32_t(value);
        std::memcpy(at, &number, 4);
    }
}

bool UserPropertyTypeOf(const std::string& word, audio::USERPROPERTY_TYPE& type)
{
    // An unknown word leaves type as the caller had it.
    const TypeName* row = FindWord(kTypes, word);
    if (row)
        type = row->type;
    return row != nullptr;
}

bool SampleFormatOf(const std::string& word, audio::SOUND_FORMAT& format)
{
    // As with the types, format is assigned only when the word is found.
    const FormatName* row = FindWord(kFormats, word);
    if (row)
        format = row->format;
    return row != nullptr;
}

} // namespace soundbank
