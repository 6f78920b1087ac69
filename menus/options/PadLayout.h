#pragma once

// CPadLayout: the pad picture of the pad options page with the action of
// every pad control written beside it. The picture is the skin's
// "pad_layout" image tinted in the menu's primary colour; 16 captions stand
// in two columns around its centre (kPadCaptions). Three layout variables
// (s_pad_layout_triggers, _buttons, _sticks) each swap one pair of captions
// while their value is 1; they are read at every draw, so a changed row
// shows in the next frame. The third-weapon caption is chosen once, when
// the control is made.
//
// Captions are drawn through the UI's font manager into render list 41 in
// the primary colour; they fade with the window as all of its text does
// (the window's draw scales the font manager's text alpha by its frame
// alpha, rounding alpha x opacity + 0.5 down), so the colour is not faded
// twice here. A caption wider than 0.18 of the screen height, or whose font
// size is more than the closest anchors of a column are apart
// (ClosestCaptionPitch of the control's height), steps down to a smaller
// size of the font, so no caption runs into another.
// Main thread only.

#include "core/String.h"
#include "core/UniString.h"
#include "core/Vec2.h"
#include "ui/controls/UIControlLabel.h"

#include <array>
#include <cstdint>

class CVar;

// One caption of the picture: its anchor as fractions of the control's
// width and height from its centre (UI y down), whether its text starts at
// the anchor (right column) or ends at it (left column), its text key and,
// for the swappable ones, the layout variable (0 triggers, 1 buttons, 2
// sticks; -1 none) and the key shown while that variable is 1.
struct SPadCaption
{
    float x;
    float y;
    bool startsAtAnchor;
    const char* key;
    int32_t swap;
    const char* swappedKey;
};

inline constexpr int32_t kPadCaptionCount = 16;
// The right column's caption that names the third weapon, or the unused
// control when it is not offered.
inline constexpr int32_t kPadThirdWeaponCaption = 3;
extern const std::array<SPadCaption, kPadCaptionCount> kPadCaptions;
// The least distance between two anchors of one column, as a share of the
// control's height.
float ClosestCaptionPitch();

class CPadLayout : public CUIControlLabel
{
public:
    // primaryColour tints the picture and the captions; font is the menu
    // skin's; thirdWeapon: the scripts offer the third weapon.
    CPadLayout(uint32_t primaryColour, const String& font, bool thirdWeapon);
    const char* GetClassName() const override { return "CPadLayout"; }

    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;
    // Draws one caption at the anchor (screen coordinates, y up): the text
    // starts there, or ends there measured in the font it is drawn in.
    void DrawCaption(const UniString& caption, uint32_t colour, const Vec2& anchor, bool startsAtAnchor);

    bool ShowsThirdWeapon() const { return m_thirdWeapon; }

private:
    uint32_t m_primaryColour;
    String m_font;
    bool m_thirdWeapon;
    // The tallest font size a caption may have, in pixels: set by each
    // Render from the control's height; 0 (no limit) before the first.
    float m_captionHeight = 0.0f;
};
