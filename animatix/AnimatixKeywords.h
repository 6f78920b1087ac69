/*
 * Keeps the words of the 2D animation in list macros, where each row pairs a C++ identifier with
 * its text. A list applies whatever macro it is given as X to its rows, so the declarations here
 * and the definitions in AnimatixKeywords.cpp are made from the same rows and cannot drift apart.
 * The file names carry a third column and are therefore expanded by hand, with the enumerator's
 * value serving as the index into the text and flag arrays. BuildAnimatixKeywords fills the groups
 * before they are used through their objects, and ReleaseAnimatixKeywords undoes it.
 */
#pragma once

// The 2D animation's vocabulary, each group one list built by the program's
// start-up list (globals/) right after the Animatix manager, in this order,
// and released in reverse order at exit:
// - AnimatixTextMarkers (wide): the localisation-key start, the printf
//   argument places, the optional-part brackets and the tags of the text
//   layout;
// - AnimatixPropertyNames: what CAnimatix.SetProperty can set;
// - AnimatixValueWords: the value words of the placing, anchor, random-pool
//   and keep-aspect attributes;
// - AnimatixMouseEvents: "mouse_events", which nothing reads;
// - AnimatixFileNames: the names of an object file's attributes and track
//   ids (the third column: the name is a track id); "special" is read by
//   nothing, "timeline_reversedp" and the "chromatc_" pair are the files'
//   own spellings;
// - AnimatixEventNames: the object events reported to the scripts;
// - AnimatixAtlasKinds: the two atlas description kinds.
// Readers that run without the list build their own interned String of the
// same text (GetText); the bodies are one. See core/ConstantGroup.h.

#include "core/ConstantGroupList.h"
#include "core/String.h"
#include "core/UniString.h"

#include <cstdint>

// The texts are u"" literals because this group is declared with UniString and char16_t; a plain
// literal would not fit. TagEnd is also the last character of the four tags, so a plain search for
// it stops inside them too: in "<BTN>A</BTN>" the first hit is at index 4. The backslashes join
// the rows into one logical line, so a // comment placed between them would swallow all the rows
// after it; the last row has no backslash and ends the list.
#define CORV_ANIMATIX_TEXT_MARKERS(X) \
    X(Loc, u"LOC:")             \
    X(Arg1, u"%1")              \
    X(Arg2, u"%2")              \
    X(Arg3, u"%3")              \
    X(OptionalOpen, u"%[[")     \
    X(OptionalClose, u"]]%")    \
    X(TagEnd, u">")             \
    X(ButtonOpen, u"<BTN>")     \
    X(ButtonClose, u"</BTN>")   \
    X(ItalicOpen, u"<I>")       \
    X(ItalicClose, u"</I>")

// The first column is the name used in C++, the second the spelling that is compared. Renaming an
// identifier touches code alone, while changing a text changes which property name is recognised.
// Width and height are two separate names, so setting both takes two properties.
#define CORV_ANIMATIX_PROPERTY_NAMES(X) \
    X(Texture, "texture")   \
    X(SizeX, "size_x")      \
    X(SizeY, "size_y")

// One list serves several attributes, so a word being in it does not mean that a given attribute
// accepts it. The last four identifiers differ from their texts: KeepX stands for "x" and
// KeepXMask for "x_mask", which keeps one-letter enumerators out of the code. "middle" and
// "center" are separate entries and do not replace one another.
#define CORV_ANIMATIX_VALUE_WORDS(X) \
    X(Top, "top")             \
    X(Middle, "middle")       \
    X(Bottom, "bottom")       \
    X(Left, "left")           \
    X(Center, "center")       \
    X(Right, "right")         \
    X(Sequence, "sequence")   \
    X(KeepX, "x")                 \
    X(KeepY, "y")                 \
    X(KeepXMask, "x_mask")        \
    X(KeepYMask, "y_mask")

// A list of one row still makes a complete group. It has its own declaration, definition, build
// call and release call, and taking the group out means removing all four along with this list.
#define CORV_ANIMATIX_MOUSE_EVENTS(X) X(MouseEvents, "mouse_events")

// (identifier, text, the name is a track id)
#define CORV_ANIMATIX_FILE_NAMES(X) \
    X(Id, "id", false)                                                                      \
    X(TimelineStart, "timeline_start", false)                                               \
    X(TimelineLength, "timeline_length", false)                                             \
    X(TimelineLoop, "timeline_loop", false)                                                 \
    X(TimelineReversedp, "timeline_reversedp", false)                                       \
    X(TimelineLoopsRepeat, "timeline_loops_repeat", false)                                  \
    X(TimelineLoopStartRandom, "timeline_loop_start_random", false)                         \
    X(TimelineLoopStartRandomEvery, "timeline_loop_start_random_every", false)              \
    X(TimelineLoopStartRandomPos, "timeline_loop_start_random_pos", false)                  \
    X(TimelineKeepFinalVisible, "timeline_keep_final_visible", false)                       \
    X(TimelineVisibleBeforeStart, "timeline_visible_before_start", false)                   \
    X(Visible, "visible", false)                                                            \
    X(RandomChildVisible, "random_child_visible", false)                                    \
    X(Special, "special", false)                                                            \
    X(BaseSizeType, "base_size_type", false)                                                \
    X(BasePositionType, "base_position_type", false)                                        \
    X(BasePositionHorizontal, "base_position_horizontal", false)                            \
    X(BasePositionVertical, "base_position_vertical", false)                                \
    X(BaseSize, "base_size", false)                                                         \
    X(KeepInsideViewport, "keep_inside_viewport", false)                                    \
    X(InsideViewportMargin, "inside_viewport_margin", false)                                \
    X(SizeMargin, "size_margin", false)                                                     \
    X(SizeMarginType, "size_margin_type", false)                                            \
    X(Depth, "depth", false)                                                                \
    X(DepthBorder, "depth_border", false)                                                   \
    X(Atlas, "atlas", false)                                                                \
    X(AtlasLocalised, "atlas_localised", false)                                             \
    X(SpriteBaseMask, "sprite_base_mask", false)                                            \
    X(Sprite, "sprite", false)                                                              \
    X(SpriteKeepAspect, "sprite_keep_aspect", false)                                        \
    X(SpriteRandomPoolType, "sprite_random_pool_type", false)                               \
    X(SpriteRandomPool, "sprite_random_pool", false)                                        \
    X(SpriteRandomRepeat, "sprite_random_repeat", false)                                    \
    X(SpriteRandomDiff, "sprite_random_diff", false)                                        \
    X(SpriteMask, "sprite_mask", false)                                                     \
    X(SpriteRefr, "sprite_refr", false)                                                     \
    X(SpriteNormal, "sprite_normal", false)                                                 \
    X(SpriteRender, "sprite_render", false)                                                 \
    X(SpriteFromParent, "sprite_from_parent", false)                                        \
    X(SpriteUvFromParent, "sprite_uv_from_parent", false)                                   \
    X(SpriteOutlineEnabled, "sprite_outline_enabled", false)                                \
    X(Sound0, "sound0", false)                                                              \
    X(Sound1, "sound1", false)                                                              \
    X(Sound0Delta, "sound0_delta", false)                                                   \
    X(Sound1Delta, "sound1_delta", false)                                                   \
    X(ExternalAnimatix, "external_animatix", false)                                         \
    X(ExternalAnimatixForceStart, "external_animatix_force_start", false)                   \
    X(ExternalAnimatixRandomPool, "external_animatix_random_pool", false)                   \
    X(ExternalAnimatixRandomRepeat, "external_animatix_random_repeat", false)               \
    X(Color0, "color[0]", false)                                                            \
    X(Color1, "color[1]", false)                                                            \
    X(Text, "text", false)                                                                  \
    X(TextFont, "text_font", false)                                                         \
    X(TextFontAutoScale, "text_font_auto_scale", false)                                     \
    X(TextFontAutoScaleType, "text_font_auto_scale_type", false)                            \
    X(TextFontAutoScaleMin, "text_font_auto_scale_min", false)                              \
    X(TextFontAutoScaleMax, "text_font_auto_scale_max", false)                              \
    X(TextMaxLines, "text_max_lines", false)                                                \
    X(TextLinesGapMult, "text_lines_gap_mult", false)                                       \
    X(TextAlign, "text_align", false)                                                       \
    X(TextAutoSplit, "text_auto_split", false)                                              \
    X(TextFromParent, "text_from_parent", false)                                            \
    X(TextBorder, "text_border", false)                                                     \
    X(TextSmallBr, "text_small_br", false)                                                  \
    X(VideoFilename, "video_filename", false)                                               \
    X(AnchorHorizontal, "anchor_horizontal", false)                                         \
    X(AnchorVertical, "anchor_vertical", false)                                             \
    X(ClipToParent, "clip_to_parent", false)                                                \
    X(ClipToViewport, "clip_to_viewport", false)                                            \
    X(FitToParent, "fit_to_parent", false)                                                  \
    X(ClipChildren, "clip_children", false)                                                 \
    X(AlphaAbsolute, "alpha_absolute", false)                                               \
    X(AlphaTestEnabled, "alpha_test_enabled", false)                                        \
    X(IntensityPower, "intensity_power", false)                                             \
    X(ColorFromParent, "color_from_parent", false)                                          \
    X(ScaleTwoDimensions, "scale_two_dimensions", false)                                    \
    X(RefrScale, "refr_scale", false)                                                       \
    X(RefrWeight, "refr_weight", false)                                                     \
    X(SpecularIntensity, "specular_intensity", false)                                       \
    X(SpecularPower, "specular_power", false)                                               \
    X(RotationRelativeToAnchor, "rotation_relative_to_anchor", false)                       \
    X(RotationUseSpeed, "rotation_use_speed", false)                                        \
    X(LinkUvRightBottomToLeftTop, "link_uv_right_bottom_to_left_top", false)                \
    X(LinkUvRightBottomToLeftTopFactor, "link_uv_right_bottom_to_left_top_factor", false)   \
    X(LinkUvRightBottomToSize, "link_uv_right_bottom_to_size", false)                       \
    X(LinkUvRightBottomToSizeFactor, "link_uv_right_bottom_to_size_factor", false)          \
    X(Position, "position", true)                                                           \
    X(Speed, "speed", true)                                                                 \
    X(Rotation, "rotation", true)                                                           \
    X(Scale, "scale", true)                                                                 \
    X(ScaleY, "scale_y", true)                                                              \
    X(Alpha, "alpha", true)                                                                 \
    X(AlphaTestRef, "alpha_test_ref", true)                                                 \
    X(Color, "color", true)                                                                 \
    X(UvLeftTop, "uv_left_top", true)                                                       \
    X(UvRightBottom, "uv_right_bottom", true)                                               \
    X(UvMask, "uv_mask", false)                                                             \
    X(Clipping, "clipping", true)                                                           \
    X(Intensity, "intensity", true)                                                         \
    X(EnablePostprocess, "enable_postprocess", false)                                       \
    X(ChromatcAberrationX, "chromatc_aberration_x", true)                                   \
    X(ChromatcAberrationY, "chromatc_aberration_y", true)                                   \
    X(DistortionHeight, "distortion_height", true)                                          \
    X(DistortionPosition, "distortion_position", true)                                      \
    X(DistortionAmplitude, "distortion_amplitude", false)                                   \
    X(DistortionFrequency, "distortion_frequency", false)                                   \
    X(DistortionAnimationSpeed, "distortion_animation_speed", false)                        \
    X(DesaturationStrength, "desaturation_strength", true)                                  \
    X(DesaturationColor, "desaturation_color", false)

// A new event needs just a row here, because the declaration below and the definition in
// AnimatixKeywords.cpp both expand this list. The left button's events carry no button in their
// text ("mouse_down"), while the right button's do ("mouse_right_down"), so the texts must be
// compared whole and not by a part such as "down".
#define CORV_ANIMATIX_EVENT_NAMES(X) \
    X(KeyDown, "key_down")                  \
    X(KeyUp, "key_up")                      \
    X(MouseMoved, "mouse_moved")            \
    X(MouseDown, "mouse_down")              \
    X(MouseUp, "mouse_up")                  \
    X(MouseRightDown, "mouse_right_down")   \
    X(MouseRightUp, "mouse_right_up")       \
    X(MouseHoverIn, "mouse_hover_in")       \
    X(MouseHoverOut, "mouse_hover_out")     \
    X(ChildFinished, "child_finished")

// The two texts have the same length and differ in their letters alone, so a kind is told by its
// text and not by its size.
#define CORV_ANIMATIX_ATLAS_KINDS(X) \
    X(Tai, "tai")                   \
    X(Hat, "hat")

// The arguments are the group object, its enum, the string class, the character type and the list.
// They have to agree with the matching CORV_DEFINE_CONSTANT_GROUP line in AnimatixKeywords.cpp.
// The string class and the character type go together: UniString with char16_t for the markers,
// String with char for the other groups.
CORV_DECLARE_CONSTANT_GROUP(AnimatixTextMarkers, EAnimatixTextMarker, UniString, char16_t, CORV_ANIMATIX_TEXT_MARKERS)
CORV_DECLARE_CONSTANT_GROUP(AnimatixPropertyNames, EAnimatixPropertyName, String, char, CORV_ANIMATIX_PROPERTY_NAMES)
CORV_DECLARE_CONSTANT_GROUP(AnimatixValueWords, EAnimatixValueWord, String, char, CORV_ANIMATIX_VALUE_WORDS)
CORV_DECLARE_CONSTANT_GROUP(AnimatixMouseEvents, EAnimatixMouseEvents, String, char, CORV_ANIMATIX_MOUSE_EVENTS)
#define CORV_ANIMATIX_FILE_NAME_ENUM(id, text, track) id,
enum class EAnimatixFileName : uint16_t
{
    // The helper macro puts a comma after each identifier, so Count lands behind the last row and
    // equals the number of names. Values start at 0 and follow the rows: Id is 0, TimelineStart 1,
    // TimelineLength 2. Inserting a row shifts the values after it, which is harmless to
    // kFileNames and kTrackIds because they expand the same list. The track ids do not form one
    // unbroken range: UvMask and EnablePostprocess lie among them with false, so ask
    // IsAnimatixTrackId instead of comparing enumerators.
    CORV_ANIMATIX_FILE_NAMES(CORV_ANIMATIX_FILE_NAME_ENUM) Count
};
#undef CORV_ANIMATIX_FILE_NAME_ENUM
// Declared by hand because the enum above is written by hand as well; the object is defined in
// AnimatixKeywords.cpp over the kFileNames array. "color", "color[0]" and "color[1]" are three
// different names in it, and only the first is a track id.
extern TConstantGroup<EAnimatixFileName, String, char> AnimatixFileNames;
// These lists have two columns again, so the common macro can take them.
CORV_DECLARE_CONSTANT_GROUP(AnimatixEventNames, EAnimatixEventName, String, char, CORV_ANIMATIX_EVENT_NAMES)
CORV_DECLARE_CONSTANT_GROUP(AnimatixAtlasKinds, EAnimatixAtlasKind, String, char, CORV_ANIMATIX_ATLAS_KINDS)

extern TConstantGroup<EAnimatixFileName, String, char> AnimatixFileNames;

// Whether the object-file name is the id of an animated track.
bool IsAnimatixTrackId(EAnimatixFileName name);

// Every group above, in build order; nothing for a group already built.
void BuildAnimatixKeywords();
// Every group, in reverse order.
void ReleaseAnimatixKeywords();
