/*
 * Draws the pad picture through the base label and then lays the captions over it, from a table of
 * anchors measured from the control's centre. Each Render works out the caption height limit and
 * the anchors from the size it is given, picks every text by the layout variables' present values
 * and hands it to DrawCaption. That method shrinks the font until the text fits, and only then
 * aligns and draws it.
 */
#include "menus/options/PadLayout.h"

#include "console/definitions/SystemVars.h"
#include "console/definitions/UserInterfaceVars.h"
#include "resources/FontManager.h"
#include "ui/UIFormsManager.h"
#include "ui/UIGeometry.h"
#include "ui/TextWrap.h"
#include "ui/UIHelpers.h"

#include <algorithm>
#include <cmath>


namespace
{

// The constructor uses this for the picture's height and DrawCaption for the width limit; without
// a forms manager both come out as 0.
float ScreenHeight()
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    return forms != nullptr ? forms->GetScreenHeight() : 0.0f;
}

constexpr float kRight = 0.33f;
constexpr float kLeft = -0.325f;
// These three are the values of SPadCaption::swap. The table's -1 matches none of them and ends in
// the default case of Swapped.
constexpr int32_t kTriggers = 0;
constexpr int32_t kButtons = 1;
constexpr int32_t kSticks = 2;
// The picture's height and a caption's widest, as shares of the screen height.
constexpr float kPictureHeight = 0.3f;
constexpr float kCaptionWidth = 0.18f;
constexpr int32_t kTextFlags = 1;
constexpr int32_t kTextLayer = 41;

CFontManager* Fonts()
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    return forms != nullptr ? forms->GetDrawing().fonts : nullptr;
}

// Only the exact value 1 swaps a pair; with any other value the captions stay as the table lists
// them.
bool Swapped(int32_t swap)
{
    switch (swap)
    {
    case kTriggers: return s_pad_layout_triggers.GetInt() == 1;
    case kButtons: return s_pad_layout_buttons.GetInt() == 1;
    case kSticks: return s_pad_layout_sticks.GetInt() == 1;
    default: return false;
    }
}

} // namespace

// Compares every pair within a column, so the order of the table's rows does not matter. With the
// present table the result is 0.07, from the right column's anchors at -0.02 and 0.05. Moving an
// anchor closer to a neighbour than that lowers the font limit of all captions.
float ClosestCaptionPitch()
{
    float closest = 1.0f;
    for (size_t i = 0; i < kPadCaptions.size(); ++i)
        for (size_t j = i + 1; j < kPadCaptions.size(); ++j)
            if (kPadCaptions[i].startsAtAnchor == kPadCaptions[j].startsAtAnchor)
                closest = std::min(closest, std::fabs(kPadCaptions[i].y - kPadCaptions[j].y));
    return closest;
}

// The columns are not mirror images: the left one stands a little nearer
// the centre and its lower anchors follow the picture's own controls.
const std::array<SPadCaption, kPadCaptionCount> kPadCaptions = {{
    {kRight, -0.395f, true, "UI_option_controls_key_attack1", kTriggers, "UI_option_controls_key_attack2"},
    {kRight, -0.275f, true, "UI_option_controls_key_sprint", kButtons, "UI_option_controls_key_weapons"},
    {kRight, -0.18f, true, "UI_option_controls_key_pad_menu", -1, nullptr},
    {kRight, -0.10f, true, "UI_option_controls_key_weapon3", -1, nullptr},
    {kRight, -0.02f, true, "UI_option_controls_key_weapon2", -1, nullptr},
    {kRight, 0.05f, true, "UI_option_controls_key_jump_or_use", -1, nullptr},
    {kRight, 0.13f, true, "UI_option_controls_key_weapon1", -1, nullptr},
    {kRight, 0.21f, true, "UI_option_controls_key_pad_look", kSticks, "UI_option_controls_key_pad_move"},
    {kLeft, -0.395f, false, "UI_option_controls_key_attack2", kTriggers, "UI_option_controls_key_attack1"},
    {kLeft, -0.275f, false, "UI_option_controls_key_weapons", kButtons, "UI_option_controls_key_sprint"},
    {kLeft, -0.18f, false, "UI_option_controls_key_pda", -1, nullptr},
    {kLeft, -0.08f, false, "UI_option_controls_key_pad_move", kSticks, "UI_option_controls_key_pad_look"},
    {kLeft, 0.11f, false, "UI_option_controls_key_objectives", -1, nullptr},
    {kLeft, 0.185f, false, "UI_option_controls_key_mode_prev", -1, nullptr},
    {kLeft, 0.26f, false, "UI_option_controls_key_flashlight", -1, nullptr},
    {kLeft, 0.445f, false, "UI_option_controls_key_mode_next", -1, nullptr},
}};

CPadLayout::CPadLayout(uint32_t primaryColour, const String& font, bool thirdWeapon)
    : CUIControlLabel(UniString(), String("pad_layout"), Vec2(99999.9f, kPictureHeight * ScreenHeight()), primaryColour,
                      ui_textures_atlas.GetString()),
      m_primaryColour(primaryColour), m_font(font), m_thirdWeapon(thirdWeapon)
{
    // The anchors are shares of the control, which is made for a picture
    // 0.3 of the screen high: a picture of fewer pixels is scaled up to it
    // rather than drawn at its own size with the captions crowded on it.
    fitImageToMaxWidth = true;
}

void CPadLayout::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    CUIControlLabel::Render(position, size, clip);
    const Vec2 centre = position + size * 0.5f;
    // Set before the loop because DrawCaption reads it: a control 300 pixels high gives 0.07 * 300
    // = 21, so fonts larger than 21 are stepped down.
    m_captionHeight = ClosestCaptionPitch() * size.y;
    for (int32_t i = 0; i < kPadCaptionCount; ++i)
    {
        const SPadCaption& caption = kPadCaptions[size_t(i)];
        // The third weapon is found by its index in the table, so inserting or moving rows above
        // it means changing kPadThirdWeaponCaption as well.
        const char* key = caption.key;
        if (i == kPadThirdWeaponCaption && !m_thirdWeapon)
            key = "UI_option_controls_key_pad_unused";
        else if (caption.swappedKey != nullptr && Swapped(caption.swap))
            key = caption.swappedKey;
        // With the centre at (500, 400) and a size of 600 by 300, the first caption's anchor is x
        // = 500 + 0.33 * 600 = 698 and y = 400 - 0.395 * 300 = 281.5, still with y down;
        // UIPointToScreen makes the conversion that DrawCaption expects.
        const Vec2 anchor(centre.x + caption.x * size.x, centre.y + caption.y * size.y);
        DrawCaption(String(key).Translate(), m_primaryColour, UIPointToScreen(anchor, false), caption.startsAtAnchor);
    }
}

void CPadLayout::DrawCaption(const UniString& caption, uint32_t colour, const Vec2& anchor, bool startsAtAnchor)
{
    CFontManager* fonts = Fonts();
    if (fonts == nullptr)
        return;
    // Measured in the unshrunk font, so every caption is shifted by the same half line, whatever
    // size it ends up with.
    const float lineHeight = fonts->GetLineHeight(m_font);
    // A copy, because the loop below replaces it while m_font has to keep its full size for the
    // next caption.
    String font = m_font;
    FitTextScaleToWidth(kCaptionWidth * ScreenHeight(), font, 1.0f, caption, -1.0f, 0);
    // Nor taller than the nearest anchors are apart, or the captions of one
    // column run into each other.
    while (m_captionHeight > 0.0f && float(GetFontSizeFromName(font)) > m_captionHeight)
    {
        // An empty name means there is no further size to go to. The loop then ends with the last
        // font, even if that is still above the limit, instead of running forever.
        const String smaller = StepFontSize(font, 0, 99, 1);
        if (smaller.IsEmpty())
            break;
        font = smaller;
    }
    float x = anchor.x;
    // The width must be taken in the final font, after the steps above; a width from the larger
    // font would end the text short of its anchor.
    if (!startsAtAnchor)
        x -= fonts->MeasureTextW(caption.GetText(), font);
    fonts->DrawTextW(Vec2(x, anchor.y + lineHeight * 0.5f), colour, caption.GetText(), font, kTextFlags, kTextLayer,
                     1.0f, 0.0f, nullptr, 0);
}
