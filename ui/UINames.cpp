/*
 * Defines the UI's name groups from the lists in the header and brings five of them up and down as
 * a unit. UIEventNames is defined here but neither built nor released by these two functions.
 */
#include "ui/UINames.h"

CORV_DEFINE_CONSTANT_GROUP(UIEventNames, EUIEventName, String, char, CORV_UI_EVENT_NAMES)
CORV_DEFINE_CONSTANT_GROUP(ControlTypeTags, EControlTypeTag, String, char, CORV_CONTROL_TYPE_TAGS)
CORV_DEFINE_CONSTANT_GROUP(SkinColourNames, ESkinColourName, String, char, CORV_SKIN_COLOUR_NAMES)
CORV_DEFINE_CONSTANT_GROUP(SkinStyleNames, ESkinStyleName, String, char, CORV_SKIN_STYLE_NAMES)
CORV_DEFINE_CONSTANT_GROUP(SkinSoundNames, ESkinSoundName, String, char, CORV_SKIN_SOUND_NAMES)
CORV_DEFINE_CONSTANT_GROUP(GlyphMarkers, EGlyphMarker, UniString, char16_t, CORV_GLYPH_MARKERS)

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
    // Mirrors BuildUINames, so a group added at its end is released first here.
    GlyphMarkers.Release();
    SkinSoundNames.Release();
    SkinStyleNames.Release();
    SkinColourNames.Release();
    ControlTypeTags.Release();
}
