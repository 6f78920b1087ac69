/*
 * Holds the storage of the seven keyword groups and the calls that build and release them
 * together. Six groups come straight from their list macros. The file names have a third column,
 * so their rows are expanded here into two parallel arrays, texts and track flags, both in the
 * order of EAnimatixFileName.
 */
#include "animatix/AnimatixKeywords.h"

namespace
{
#define CORV_ANIMATIX_FILE_NAME_TEXT(id, text, track) text,
#define CORV_ANIMATIX_FILE_NAME_TRACK(id, text, track) track,
constexpr const char* kFileNames[] = {CORV_ANIMATIX_FILE_NAMES(CORV_ANIMATIX_FILE_NAME_TEXT)};
constexpr bool kTrackIds[] = {CORV_ANIMATIX_FILE_NAMES(CORV_ANIMATIX_FILE_NAME_TRACK)};
#undef CORV_ANIMATIX_FILE_NAME_TRACK
#undef CORV_ANIMATIX_FILE_NAME_TEXT
} // namespace

CORV_DEFINE_CONSTANT_GROUP(AnimatixTextMarkers, EAnimatixTextMarker, UniString, char16_t, CORV_ANIMATIX_TEXT_MARKERS)
CORV_DEFINE_CONSTANT_GROUP(AnimatixPropertyNames, EAnimatixPropertyName, String, char, CORV_ANIMATIX_PROPERTY_NAMES)
CORV_DEFINE_CONSTANT_GROUP(AnimatixValueWords, EAnimatixValueWord, String, char, CORV_ANIMATIX_VALUE_WORDS)
CORV_DEFINE_CONSTANT_GROUP(AnimatixMouseEvents, EAnimatixMouseEvents, String, char, CORV_ANIMATIX_MOUSE_EVENTS)
constinit TConstantGroup<EAnimatixFileName, String, char> AnimatixFileNames(kFileNames);
CORV_DEFINE_CONSTANT_GROUP(AnimatixEventNames, EAnimatixEventName, String, char, CORV_ANIMATIX_EVENT_NAMES)
CORV_DEFINE_CONSTANT_GROUP(AnimatixAtlasKinds, EAnimatixAtlasKind, String, char, CORV_ANIMATIX_ATLAS_KINDS)

bool IsAnimatixTrackId(EAnimatixFileName name)
{
    // name must be a real row, since Count would index one past the array. Position gives true,
    // UvMask false.
    return kTrackIds[uint32_t(name)];
}

void BuildAnimatixKeywords()
{
    AnimatixTextMarkers.Build();
    AnimatixPropertyNames.Build();
    AnimatixValueWords.Build();
    AnimatixMouseEvents.Build();
    AnimatixFileNames.Build();
    AnimatixEventNames.Build();
    AnimatixAtlasKinds.Build();
}

void ReleaseAnimatixKeywords()
{
    AnimatixAtlasKinds.Release();
    AnimatixEventNames.Release();
    AnimatixFileNames.Release();
    AnimatixMouseEvents.Release();
    AnimatixValueWords.Release();
    AnimatixPropertyNames.Release();
    AnimatixTextMarkers.Release();
}
