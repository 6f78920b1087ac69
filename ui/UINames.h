#pragma once

// The UI's vocabulary: the names through which UI code addresses control
// kinds, skin colours, skin styles, skin sounds and UI events, and the three
// glyph markers of drawn text. Each group is one list here (identifier,
// text), built by the program's start-up list (globals/) in this order after
// the forms manager's event names: UIEventNames before the forms manager,
// then ControlTypeTags, SkinColourNames, SkinStyleNames, SkinSoundNames and
// GlyphMarkers; released in reverse order at exit.
//
// Readers that run without the list (tests, tools) build their own interned
// String from GetText: interning makes it the member's body, so comparing by
// body holds either way. "sndButtnoClicked" and "sndButtnoHover" are the
// skin files' keys as they are spelled there. See core/ConstantGroup.h.

#include "core/ConstantGroupList.h"
#include "core/String.h"
#include "core/UniString.h"

#include <cstdint>

// Events of the event bus: a button's delayed click, and a skin whose fonts
// were set anew (the forms manager lays the skin's windows out again).
#define CORV_UI_EVENT_NAMES(X)            \
    X(ButtonClicked, "GEventButtonClicked") \
    X(SkinChanged, "GEventSkinChanged")

// CUIControl::GetControlType's tags. "controlProperties" names no class.
#define CORV_CONTROL_TYPE_TAGS(X)                        \
    X(Label, "controlLabel")                             \
    X(LineEdit, "controlLineEdit")                       \
    X(TextArea, "controlTextArea")                       \
    X(CheckBox, "controlCheckBox")                       \
    X(Slider, "controlSlider")                           \
    X(ListBox, "controlListBox")                         \
    X(ComboBox, "controlComboBox")                       \
    X(Button, "controlButton")                           \
    X(Color, "controlColor")                             \
    X(ColorCircle, "controlColorCircle")                 \
    X(LineEditWithSlider, "controlLineEditWithSlider")   \
    X(ColorPicker, "controlColorPicker")                 \
    X(Vector, "controlVector")                           \
    X(Properties, "controlProperties")                   \
    X(Canvas, "controlCanvas")                           \
    X(GraphCanvas, "controlGraphCanvas")

// Keys of a skin's colour table.
#define CORV_SKIN_COLOUR_NAMES(X)                  \
    X(Primary, "Primary")                          \
    X(PrimaryFocus, "PrimaryFocus")                \
    X(PrimaryRO, "PrimaryRO")                      \
    X(PrimaryROComboBox, "PrimaryROComboBox")      \
    X(PrimaryROListBox, "PrimaryROListBox")        \
    X(Focus, "Focus")                              \
    X(Cursor, "Cursor")                            \
    X(Selection, "Selection")                      \
    X(WindowBorder, "WindowBorder")                \
    X(WindowTop, "WindowTop")                      \
    X(WindowInside, "WindowInside")                \
    X(WindowHint, "WindowHint")                    \
    X(ComboBackground, "ComboBackground")          \
    X(ButtonBorder, "ButtonBorder")                \
    X(ButtonBorderRO, "ButtonBorderRO")            \
    X(ButtonBackground, "ButtonBackground")

// Nine-slice styles of a skin's atlas. "empty" draws nothing, as the empty
// name does.
#define CORV_SKIN_STYLE_NAMES(X)                     \
    X(Empty, "empty")                                \
    X(Label, "label")                                \
    X(ImageFrame, "image_frame")                     \
    X(ListBox, "listbox")                            \
    X(Hint, "hint")                                  \
    X(ScrollVBg, "scroll_v_bg")                      \
    X(ScrollVButton, "scroll_v_button")              \
    X(ScrollHBg, "scroll_h_bg")                      \
    X(ScrollHButton, "scroll_h_button")              \
    X(ButtonMenu, "button_menu")                     \
    X(ButtonLight, "button_light")                   \
    X(ButtonHeavy, "button_heavy")                   \
    X(ComboBoxBg, "combobox_bg")                     \
    X(ComboBoxArrowBg, "combobox_arrow_bg")          \
    X(ComboBoxArrowMark, "combobox_arrow_mark")      \
    X(ComboBoxDropDown, "combobox_drop_down")        \
    X(SliderBg, "slider_bg")                         \
    X(SliderButton, "slider_button")                 \
    X(TextEdit, "textedit")                          \
    X(CheckBoxBg, "checkbox_bg")                     \
    X(CheckBoxMark, "checkbox_mark")                 \
    X(WindowSeparator, "window_separator")           \
    X(DialogSeparator, "dialog_separator")

// Keys of a skin's sound table.
#define CORV_SKIN_SOUND_NAMES(X)                     \
    X(ButtonClicked, "sndButtnoClicked")             \
    X(ButtonHover, "sndButtnoHover")                 \
    X(CheckBoxClicked, "sndCheckBoxClicked")         \
    X(ListBoxClicked, "sndListBoxClicked")           \
    X(ComboBoxClicked, "sndComboBoxClicked")         \
    X(SliderClicked, "sndSliderClicked")             \
    X(LineEditKeys, "sndLineEditKeys")               \
    X(WindowCreated, "sndWindowCreated")             \
    X(WindowDestroyed, "sndWindowDestroyed")         \
    X(FocusNext, "sndFocusNext")

// One-unit markers that text drawing shows as small line figures: an arrow
// down, an arrow up, three dashes.
#define CORV_GLYPH_MARKERS(X)   \
    X(ArrowDown, u"\u0001")     \
    X(ArrowUp, u"\u0002")       \
    X(Dashes, u"\u0003")

CORV_DECLARE_CONSTANT_GROUP(UIEventNames, EUIEventName, String, char, CORV_UI_EVENT_NAMES)
CORV_DECLARE_CONSTANT_GROUP(ControlTypeTags, EControlTypeTag, String, char, CORV_CONTROL_TYPE_TAGS)
CORV_DECLARE_CONSTANT_GROUP(SkinColourNames, ESkinColourName, String, char, CORV_SKIN_COLOUR_NAMES)
CORV_DECLARE_CONSTANT_GROUP(SkinStyleNames, ESkinStyleName, String, char, CORV_SKIN_STYLE_NAMES)
CORV_DECLARE_CONSTANT_GROUP(SkinSoundNames, ESkinSoundName, String, char, CORV_SKIN_SOUND_NAMES)
CORV_DECLARE_CONSTANT_GROUP(GlyphMarkers, EGlyphMarker, UniString, char16_t, CORV_GLYPH_MARKERS)

// The groups built after the forms manager (tags, colours, styles, sounds,
// glyph markers), in that order; nothing for a group already built.
void BuildUINames();
// The same groups, in reverse order.
void ReleaseUINames();
