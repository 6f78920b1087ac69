#include "animatix/AnimatixKeywords.h"

namespace
{
#define CORV_ANIMATIX_NAME_TEXT(id, text) text,
#define CORV_ANIMATIX_FILE_NAME_TEXT(id, text, track) text,
#define CORV_ANIMATIX_FILE_NAME_TRACK(id, text, track) track,
constexpr const char16_t* kTextMarkers[] = {CORV_ANIMATIX_TEXT_MARKERS(CORV_ANIMATIX_NAME_TEXT)};
constexpr const char* kPropertyNames[] = {CORV_ANIMATIX_PROPERTY_NAMES(CORV_ANIMATIX_NAME_TEXT)};
constexpr const char* kValueWords[] = {CORV_ANIMATIX_VALUE_WORDS(CORV_ANIMATIX_NAME_TEXT)};
constexpr const char* kMouseEvents[] = {CORV_ANIMATIX_MOUSE_EVENTS(CORV_ANIMATIX_NAME_TEXT)};
constexpr const char* kFileNames[] = {CORV_ANIMATIX_FILE_NAMES(CORV_ANIMATIX_FILE_NAME_TEXT)};
constexpr bool kTrackIds[] = {CORV_ANIMATIX_FILE_NAMES(CORV_ANIMATIX_FILE_NAME_TRACK)};
constexpr const char* kEventNames[] = {CORV_ANIMATIX_EVENT_NAMES(CORV_ANIMATIX_NAME_TEXT)};
constexpr const char* kAtlasKinds[] = {CORV_ANIMATIX_ATLAS_KINDS(CORV_ANIMATIX_NAME_TEXT)};
#undef CORV_ANIMATIX_FILE_NAME_TRACK
#undef CORV_ANIMATIX_FILE_NAME_TEXT
#undef CORV_ANIMATIX_NAME_TEXT
} // namespace

constinit TConstantGroup<EAnimatixTextMarker, UniString, char16_t> AnimatixTextMarkers(kTextMarkers);
constinit TConstantGroup<EAnimatixPropertyName, String, char> AnimatixPropertyNames(kPropertyNames);
constinit TConstantGroup<EAnimatixValueWord, String, char> AnimatixValueWords(kValueWords);
constinit TConstantGroup<EAnimatixMouseEvents, String, char> AnimatixMouseEvents(kMouseEvents);
constinit TConstantGroup<EAnimatixFileName, String, char> AnimatixFileNames(kFileNames);
constinit TConstantGroup<EAnimatixEventName, String, char> AnimatixEventNames(kEventNames);
constinit TConstantGroup<EAnimatixAtlasKind, String, char> AnimatixAtlasKinds(kAtlasKinds);

bool IsAnimatixTrackId(EAnimatixFileName name)
{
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
