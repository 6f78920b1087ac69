#include "ui/UINames.h"

namespace
{
#define CORV_UI_NAME_TEXT(id, text) text,
constexpr const char* kUIEventNames[] = {CORV_UI_EVENT_NAMES(CORV_UI_NAME_TEXT)};
constexpr const char* kControlTypeTags[] = {CORV_CONTROL_TYPE_TAGS(CORV_UI_NAME_TEXT)};
constexpr const char* kSkinColourNames[] = {CORV_SKIN_COLOUR_NAMES(CORV_UI_NAME_TEXT)};
constexpr const char* kSkinStyleNames[] = {CORV_SKIN_STYLE_NAMES(CORV_UI_NAME_TEXT)};
constexpr const char* kSkinSoundNames[] = {CORV_SKIN_SOUND_NAMES(CORV_UI_NAME_TEXT)};
constexpr const char16_t* kGlyphMarkers[] = {CORV_GLYPH_MARKERS(CORV_UI_NAME_TEXT)};
#undef CORV_UI_NAME_TEXT
} // namespace

constinit TConstantGroup<EUIEventName, String, char> UIEventNames(kUIEventNames);
constinit TConstantGroup<EControlTypeTag, String, char> ControlTypeTags(kControlTypeTags);
constinit TConstantGroup<ESkinColourName, String, char> SkinColourNames(kSkinColourNames);
constinit TConstantGroup<ESkinStyleName, String, char> SkinStyleNames(kSkinStyleNames);
constinit TConstantGroup<ESkinSoundName, String, char> SkinSoundNames(kSkinSoundNames);
constinit TConstantGroup<EGlyphMarker, UniString, char16_t> GlyphMarkers(kGlyphMarkers);

void BuildUINames()
{
    ControlTypeTags.Build();
    SkinColourNames.Build();
    SkinStyleNames.Build();
    SkinSoundNames.Build();
    GlyphMarkers.Build();
}

void ReleaseUINames()
{
    GlyphMarkers.Release();
    SkinSoundNames.Release();
    SkinStyleNames.Release();
    SkinColourNames.Release();
    ControlTypeTags.Release();
}
