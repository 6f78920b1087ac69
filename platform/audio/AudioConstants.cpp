/*
 * Expands the header's lists into lookup tables and switches, so a new row there reaches these
 * functions without edits here. Two rows with one value in a switched list fail to compile as
 * duplicate cases.
 */
#include "platform/audio/AudioConstants.h"

namespace audio
{

const char* ErrorString(RESULT result)
{
    switch (result)
    {
#define AUDIO_RESULT_CASE(name, value, text) \
    case name:                               \
        return text;
        AUDIO_RESULTS(AUDIO_RESULT_CASE)
#undef AUDIO_RESULT_CASE
    }
    // Reached by numbers cast to RESULT that have no row in the list.
    return "unknown result";
}

// Rows follow the list's order, so a _SLOT value indexes this table directly.
const EventPropertyInfo kEventProperties[EVENT_PROPERTY_COUNT] = {
#define AUDIO_PROPERTY_ROW(name, index, type, instance, def, lo, hi) {index, type, instance, def, lo, hi, #name},
    AUDIO_EVENT_PROPERTIES(AUDIO_PROPERTY_ROW)
#undef AUDIO_PROPERTY_ROW
};

int32_t EventPropertySlotOf(int32_t index)
{
    // Property numbers have gaps, hence the search: number 12 is in slot 2.
    for (int32_t slot = 0; slot < EVENT_PROPERTY_COUNT; ++slot)
        if (kEventProperties[slot].index == index)
            return slot;
    return -1;
}

int32_t SpeakerModeChannels(int32_t mode)
{
    // The mode is not the channel count: mode 3 has 4 channels.
    switch (mode)
    {
#define AUDIO_SPEAKERMODE_CHANNELS(name, value, channels, text) \
    case value:                                                 \
        return channels;
        AUDIO_SPEAKER_MODES(AUDIO_SPEAKERMODE_CHANNELS)
#undef AUDIO_SPEAKERMODE_CHANNELS
    }
    return 0;
}

const char* SpeakerModeName(int32_t mode)
{
    switch (mode)
    {
#define AUDIO_SPEAKERMODE_TEXT(name, value, channels, text) \
    case value:                                             \
        return text;
        AUDIO_SPEAKER_MODES(AUDIO_SPEAKERMODE_TEXT)
#undef AUDIO_SPEAKERMODE_TEXT
    }
    return nullptr;
}

int32_t SoundFormatBytes(int32_t format)
{
    switch (format)
    {
#define AUDIO_FORMAT_BYTES(name, value, bytes) \
    case value:                                \
        return bytes;
        AUDIO_SOUND_FORMATS(AUDIO_FORMAT_BYTES)
#undef AUDIO_FORMAT_BYTES
    }
    // Listed formats may also give 0, as SOUND_FORMAT_VORBIS does.
    return 0;
}

} // namespace audio
