// The forms manager's hint: one text box placed by ShowHint, shown after its
// delay on the real clock (which pausing does not stop) and fading in.
#include "ui/UIFormsManager.h"

#include "render/draw/LineRender.h"
#include "resources/FontManager.h"
#include "ui/TextWrap.h"
#include "ui/UIGeometry.h"
#include "ui/UINames.h"

#include <cmath>

namespace
{
// A coordinate below this places the hint at the pointer.
constexpr float kAtCursor = -999.0f;
constexpr float kHidden = -1000.0f;
// Placing a hint again within this many pixels on both axes keeps its timer.
constexpr float kKeepTimer = 2.0f;
// An at-cursor hint goes once the pointer is further away (Manhattan).
constexpr float kFollowLimit = 6.0f;
constexpr float kFadeSeconds = 0.2f;
// Hint lines wrap at this share of the viewport height.
constexpr float kWrapShare = 0.56f;
constexpr int32_t kAlignLeft = 0;
constexpr int32_t kAlignCentre = 2;
// Holds two words together while wrapping; shows as a blank.
constexpr char16_t kNotSign = u'\u00AC';

uint32_t WithAlpha(uint32_t colour, float factor)
{
    const float alpha = float(colour >> 24) * factor + 0.5f;
    return uint32_t(int32_t(alpha)) << 24 | (colour & 0x00FFFFFFu);
}
} // namespace

Ptr<CUIWindowSkin> CUIFormsManager::GetMenuSkinOrDefault()
{
    // The menu manager makes its skin only after Init; until then the hint
    // and the menus would have none to read.
    const Ptr<CUIWindowSkin> skin = m_menus->GetMenuSkin();
    return skin ? skin : m_defaultSkin;
}

void CUIFormsManager::ShowHint(const UniString& text, float delay, const Vec2& position)
{
    m_hintText = text;
    if (text.IsEmpty())
    {
        m_hintFormats.Clear();
        m_hintPosition = Vec2(kHidden, kHidden);
        return;
    }
    m_hintDelay = delay;
    Vec2 place = position;
    m_hintAtCursor = position.x < kAtCursor || position.y < kAtCursor;
    if (m_hintAtCursor)
        place = m_input->GetMousePosition();
    if (std::fabs(place.x - m_hintPosition.x) > kKeepTimer || std::fabs(place.y - m_hintPosition.y) > kKeepTimer)
    {
        m_hintStartTime = m_clocks->GetRealTime();
        m_hintPosition = place;
    }
    const Ptr<CUIWindowSkin> skin = GetMenuSkinOrDefault();
    m_hintFont = skin ? skin->fonts[4] : String();
    if (m_hintFont.IsEmpty())
        m_hintFont = skin && !skin->fonts[0].IsEmpty() ? skin->fonts[0] : String("generic");

    m_hintFormats.Clear();
    const UniString plain = m_animatix->ParseTextMarkup(m_menus->ReplaceKeyPlaceholders(text), m_hintFormats);
    TDynArray<UniString> pieces;
    plain.Split(UniString(u"\n"), pieces);
    TDynArray<UniString> lines;
    const float width = kWrapShare * GetScreenHeight();
    for (const UniString& piece : pieces)
    {
        if (piece.IsEmpty())
            lines.PushBack(piece);
        else
            WrapTextToWidth(piece, width, m_hintFont, lines);
    }
    std::u16string joined(UniString::Join(lines, UniString(u"\n")).GetText());
    for (char16_t& c : joined)
        if (c == kNotSign)
            c = u' ';
    m_hintText = UniString(joined.c_str());
}

void CUIFormsManager::DrawHint()
{
    if (m_hintText.IsEmpty())
        return;
    const Vec2 mouse = m_input->GetMousePosition();
    if (m_hintAtCursor &&
        std::fabs(m_hintPosition.x - mouse.x) + std::fabs(m_hintPosition.y - mouse.y) > kFollowLimit)
    {
        ShowHint(UniString(), -1.0f, Vec2(kUINeverDrawn, kUINeverDrawn));
        return;
    }
    const float now = m_clocks->GetRealTime();
    const float shownAt = m_hintStartTime + m_hintDelay;
    if (!(now > shownAt))
        return;
    const float fade = now >= shownAt + kFadeSeconds ? 1.0f : (now - shownAt) / kFadeSeconds;

    const Ptr<CUIWindowSkin> skin = GetMenuSkinOrDefault();
    if (!skin)
        return;
    const float k = GetLineHeight(skin);
    float width = 0.0f;
    float height = 0.0f;
    if (m_drawing.fonts != nullptr)
        m_drawing.fonts->MeasureTextBlockW(m_hintText.GetText(), m_hintFont, width, height);
    Vec2 box = m_hintPosition;
    if (m_hintAtCursor)
        box += Vec2(2.0f * k, 2.0f * k);
    const Vec2 size(width + 4.0f * k, height + 2.0f * k);
    const uint32_t primary = skin->GetColor(SkinColourNames.Of(ESkinColourName::Primary));
    const uint32_t colour = WithAlpha(primary, fade);
    static const String hintStyle(SkinStyleNames.Of(ESkinStyleName::Hint));
    if (skin->HasStyle(hintStyle))
        skin->DrawStyle(hintStyle, box, size, colour);
    else if (CLineRender* lines = m_drawing.lines; lines != nullptr)
    {
        const float screenHeight = GetScreenHeight();
        const Vec2 from = UIPointToScreen(box, true, screenHeight);
        const Vec2 to = UIPointToScreen(box + size, true, screenHeight);
        lines->FillRect2D(skin->GetColor(SkinColourNames.Of(ESkinColourName::WindowHint)), from, to, kUIDrawLayer);
        lines->DrawRect2D(primary, from, to, kUIDrawLayer);
    }
    if (m_drawing.fonts == nullptr)
        return;
    const float shift = GetUILineHeight(m_hintFont) * skin->captionTextShift;
    const Vec2 at = UIPointToScreen(Vec2(box.x + 2.0f * k, box.y + k + shift), true, GetScreenHeight());
    m_drawing.fonts->DrawTextBlockW(at, colour, m_hintText.GetText(), m_hintFont, kUITextSnap, kAlignLeft,
                                    kUIDrawLayer, 1.0f, 0.0f, m_hintFormats.Empty() ? nullptr : m_hintFormats.Data(),
                                    1.0f, kAlignCentre);
}
