// The label's drawing: its animation placed and clipped, the background,
// the focus highlight, the picture, a style or progress bar, and the lines
// of text cut or fitted to the width, faded and pulsed.
#include "ui/controls/UIControlLabel.h"

#include "console/definitions/UserInterfaceVars.h"
#include "render/Renderer.h"
#include "render/draw/LineRender.h"
#include "ui/UIFormsManager.h"
#include "ui/UIHelpers.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/ControlDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

namespace
{
// Only the styled progress bar takes this tint; the plain rectangle drawn when that style is
// absent takes a skin colour instead.
constexpr uint32_t kProgressTint = 0xFFCCCCCCu;
} // namespace

// Draws from back to front, so each step covers the ones before it. The binding is refreshed
// before LayoutText, because the lines and widths that DrawLines reads must come from the current
// text.
void CUIControlLabel::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    CUIItem::Render(position, size, clip);
    if (m_animation != -1)
        DrawAnimation(position, size, clip);
    CUIControl::RefreshFromBinding();
    const Ptr<CUIWindowSkin> skin = GetSkin();
    const String& font = ResolvedFont(skin.Get());
    LayoutText(font);
    static const String primary(SkinColourNames.Of(ESkinColourName::Primary));
    // The label's own colour wins over the skin's primary colour; with neither, the colour is 0.
    const uint32_t colour = ownTextColour ? textColour : skin ? skin->GetColor(primary) : 0u;
    if (drawBackground)
        DrawBackground(position, size);
    // An override of -1 leaves the answer to IsFocusable, 1 forces it on, and other values force
    // it off.
    const bool focusable = focusabilityOverride == -1 ? IsFocusable() : focusabilityOverride == 1;
    if (selectable && focusable && IsFocused() && IsHighlightMode() && skin)
        FillUIRect(skin->GetPulsingFocusColor(this), position, position + size);
    if (m_images[0].texture != nullptr || imageFrame)
        DrawPicture(position, size);
    DrawStyleOrProgress(position, size, colour);
    // Cleared before DrawLines so that the flag tells whether this very draw advanced the fade. It
    // stays false for a label without text, because DrawLines returns before it reaches
    // FadedColor.
    m_fadeClockRan = false;
    DrawLines(position, size, colour, skin.Get(), font);
    // Copies the settings last, after FadedColor has advanced fadeTime. A copy taken earlier would
    // hold the old time, and HoldsLastDraw would then see a difference that is not there.
    m_drawnSettings = *this;
}

// Tells whether drawing now would give the same picture as the last Render. It first rules out
// whatever changes without a setting changing, then compares the settings with the copy that
// Render kept.
bool CUIControlLabel::HoldsLastDraw()
{
    // A class of its own draws more than the label answers for.
    if (typeid(*this) != typeid(CUIControlLabel))
        return false;
    // An animation must be placed on each draw, and a value bound outside the label can change
    // without touching its settings.
    if (m_animation != -1 || HasOutsideBinding())
        return false;
    // A pulse never settles, while a fade does: once fadeTime reaches fadeDuration the factor
    // stays at fadeEndFactor and the picture can be kept.
    if (pulse || (m_fadeClockRan && fadeTime < fadeDuration))
        return false;
    // The focus highlight has a pulsing colour. This test is looser than the one in Render, which
    // also asks for a skin and focusability, so at worst it costs a needless redraw.
    if (selectable && IsFocused() && IsHighlightMode())
        return false;
    return static_cast<const SLabelSettings&>(*this) == m_drawnSettings;
}

// Keeps the fade clock in step when the last picture is used again and FadedColor does not run.
// Nothing is counted if the last draw did not use the clock.
void CUIControlLabel::LastDrawGivenAgain()
{
    if (!m_fadeClockRan)
        return;
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    fadeTime += forms != nullptr ? forms->GetClocks().GetEngineDelta() : 0.0f;
    // The kept copy gets the same time, otherwise the advance alone would make HoldsLastDraw
    // report a change.
    m_drawnSettings.fadeTime = fadeTime;
}

// Hides the animation until DrawAnimation shows it again, so a label that is updated but not
// rendered leaves no animation on the screen.
void CUIControlLabel::Update()
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    if (m_animation != -1 && forms != nullptr)
        forms->GetAnimatix().SetVisible(m_animation, false);
}

void CUIControlLabel::DrawAnimation(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    if (forms == nullptr)
        return;
    IUIAnimatix& animatix = forms->GetAnimatix();
    // The label's rectangle in whole pixels, within the container's clip
    // when there is one.
    float left = std::floor(position.x), top = std::floor(position.y);
    float right = std::floor(position.x + size.x), bottom = std::floor(position.y + size.y);
    // A clip of four zeros means that there is no clip. Otherwise the rectangle shrinks to the
    // part shared with the container, and may end up empty or inverted.
    if (clip.x != 0.0f || clip.y != 0.0f || clip.z != 0.0f || clip.w != 0.0f)
    {
        left = std::max(left, std::floor(clip.x));
        top = std::max(top, std::floor(clip.y));
        right = std::min(right, std::floor(clip.z));
        bottom = std::min(bottom, std::floor(clip.w));
    }
    CLineRender* lines = forms->GetDrawing().lines;
    // Without a line renderer the width is 0, which the test below turns into a hidden animation
    // rather than a division by zero.
    const float screenWidth = lines != nullptr ? float(lines->GetRenderer().GetOutputWidth()) : 0.0f;
    const float screenHeight = forms->GetScreenHeight();
    // Less than one whole pixel in either direction counts as nothing to show. The comparison is
    // written as a negation so that a NaN edge also hides the animation.
    if (!(right - left >= 1.0f && bottom - top >= 1.0f) || screenWidth <= 0.0f || screenHeight <= 0.0f)
    {
        animatix.SetVisible(m_animation, false);
        return;
    }
    animatix.SetVisible(m_animation, true);
    // The centre is a fraction of the screen, with y counted upwards. On a 1000 by 500 screen, a
    // label at (100, 50) of size (200, 100) has its centre at (0.2, 0.8).
    const float cx = (position.x + size.x * 0.5f) / screenWidth;
    const float cy = 1.0f - (position.y + size.y * 0.5f) / screenHeight;
    animatix.SetPosition(m_animation, Vec2(cx, cy));
    // Half the object's size moves the origin from its centre to its corner. With a centre of 0.2
    // and a width of 0.2 on a screen 1000 wide, the pixel columns 100 and 300 become 0 and 0.2.
    const Vec2 half = animatix.GetObjectSize(m_animation) * 0.5f;
    // The corners with y measured from the screen's bottom, in the object's
    // space.
    auto corner = [&](float px, float py) {
        const float fromBottom = screenHeight - py;
        return Vec2(px / screenWidth - cx + half.x, fromBottom / screenHeight - cy + half.y);
    };
    const Vec2 corners[4] = {corner(left, top), corner(right, top), corner(right, bottom), corner(left, bottom)};
    animatix.SetClipPolygon(m_animation, corners, 4);
}

void CUIControlLabel::DrawBackground(const Vec2& position, const Vec2& size)
{
    if (!drawBackground)
        return;
    // The margin insets the checkerboard at all times, but a plain background only when
    // backgroundInset is set.
    const Vec2 inner = position + Vec2(margin, margin);
    const Vec2 innerEnd = position + size - Vec2(margin, margin);
    if (!checkerboard)
    {
        if (backgroundInset)
            FillUIRect(ApplyTransparency(backgroundColour), inner, innerEnd);
        else
            FillUIRect(ApplyTransparency(backgroundColour), position, position + size);
        return;
    }
    const float side = 0.6f * CUIFormsManager::GetUILineHeight(ResolvedFont(GetSkin().Get()));
    // The loops below advance by side, so a line height of zero would keep them from ending.
    if (side > 0.0f)
    {
        const uint32_t light = ApplyTransparency(kCheckerLight), dark = ApplyTransparency(kCheckerDark);
        int column = 0;
        // Squares alternate by the parity of column plus row, and the last ones are cut at the
        // inner edge. With an inner width of 50 and a side of 12, the fifth column starts at 48
        // and is 2 wide.
        for (float x = inner.x; x < innerEnd.x; x += side, ++column)
        {
            int row = 0;
            for (float y = inner.y; y < innerEnd.y; y += side, ++row)
                FillUIRect((column + row) % 2 == 0 ? light : dark, Vec2(x, y),
                           Vec2(std::min(x + side, innerEnd.x), std::min(y + side, innerEnd.y)));
        }
    }
    FillUIRect(backgroundColour, inner, innerEnd);
}

void CUIControlLabel::DrawPicture(const Vec2& position, const Vec2& size)
{
    const CTextureRect& image = m_images[0];
    if (image.texture != nullptr)
    {
        // The picture must fit both the label less its margins and maxImageSize, whichever is
        // smaller on each axis.
        const Vec2 box(std::min(size.x - 2.0f * margin, maxImageSize.x), std::min(size.y - 2.0f * margin, maxImageSize.y));
        // The scale is applied after the fitting, so a scale above 1 can make the picture larger
        // than the box.
        const Vec2 picture = FitPictureSize(Vec2(image.width, image.height), box, fitImageToMaxWidth) * imageScale;
        const Vec2 at = position + (size - picture) * 0.5f;
        DrawUITexture(image.texture, imageColour, at, at + picture, image.uvMin, image.uvMax, imageLayer);
        const CTextureRect& overlay = m_images[1];
        if (overlay.texture != nullptr)
        {
            // The inset is taken from both sides. For a picture 100 wide and an extent of 0.8 it
            // is 20, so the overlay covers 20 to 80; at 0.5 or less nothing remains and the
            // overlay is skipped.
            const Vec2 inset = picture * (1.0f - overlayExtent);
            const Vec2 a = at + inset, b = at + picture - inset;
            if (b.x > a.x && b.y > a.y)
                DrawUITexture(overlay.texture, imageColour, a, b, overlay.uvMin, overlay.uvMax, imageLayer);
        }
    }
    if (imageFrame)
    {
        static const String primary(SkinColourNames.Of(ESkinColourName::Primary));
        const uint32_t frame = ApplyTransparency(GetSkinColor(primary));
        // The plain outline stands in when DrawStyle reports that it drew nothing.
        if (!DrawStyle(SkinStyleNames.Of(ESkinStyleName::ImageFrame), position, size, frame))
            OutlineUIRect(frame, position, position + size);
    }
}

// Draws either a style or a progress bar, not both. A style other than the Empty one wins, while
// an empty name or the Empty style leaves the place to the bar. A negative progress means no bar.
void CUIControlLabel::DrawStyleOrProgress(const Vec2& position, const Vec2& size, uint32_t colour)
{
    const String& style = GetStyleOverride();
    if (style.IsEmpty() && progress < 0.0f)
        return;
    const float preferred = m_preferredSize.y;
    if (!style.IsEmpty() && style != SkinStyleNames.Of(ESkinStyleName::Empty))
    {
        // The style keeps the preferred height and is centred in the label: with a height of 40
        // and a preferred height of 20 it starts 10 below the top.
        DrawStyle(style, Vec2(position.x, position.y + (size.y - preferred) * 0.5f), Vec2(size.x, preferred), colour);
        return;
    }
    if (progress < 0.0f)
        return;
    // The frame around the bar is drawn even at zero progress, so an empty bar is still visible.
    if (!DrawStyle(SkinStyleNames.Of(ESkinStyleName::TextEdit), position, size, colour))
        OutlineUIRect(colour, position, position + size);
    // Written as a negation so that a NaN progress also stops at the empty frame.
    if (!(progress > 0.0f))
        return;
    const float ix = progressInset.x, iy = progressInset.y;
    const float barHeight = preferred - 2.0f * iy;
    const Vec2 bar(position.x + ix, position.y + (size.y - barHeight) * 0.5f);
    // The full length is the width less both insets. For a width of 200, an inset of 5 and a
    // progress of 0.5, the bar is 95 long.
    if (DrawStyle(SkinStyleNames.Of(ESkinStyleName::Label), bar, Vec2((size.x - 2.0f * ix) * progress, barHeight),
                  kProgressTint))
        return;
    static const String combo(SkinColourNames.Of(ESkinColourName::ComboBackground));
    const float top = position.y + (size.y - preferred) * 0.5f + iy;
    FillUIRect(GetSkinColor(combo), Vec2(position.x + ix, top),
               Vec2(position.x + ix + (size.x - ix) * progress, top + preferred - 3.0f * iy));
}

// Advances the fade clock and returns the colour with its alpha faded and pulsed. Each call adds
// the engine's delta, so it may run only once per draw; a call per line would speed up the fade of
// longer texts.
uint32_t CUIControlLabel::FadedColor(uint32_t colour)
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    IUIClocks* clocks = forms != nullptr ? &forms->GetClocks() : nullptr;
    fadeTime += clocks != nullptr ? clocks->GetEngineDelta() : 0.0f;
    m_fadeClockRan = true;
    float factor = fadeEndFactor;
    // Blends linearly between the two factors. From 0 to 1 over 2 seconds, a time of 0.5 gives
    // 0.25, and an alpha of 200 becomes 50. After the duration the end factor holds.
    if (fadeTime < fadeDuration)
        factor = fadeStartFactor + (fadeEndFactor - fadeStartFactor) * fadeTime / fadeDuration;
    const uint32_t shown = ApplyTransparency(colour);
    float alpha = std::floor(float(shown >> 24) * factor + 0.5f);
    if (pulse && clocks != nullptr && pulseHalfPeriod > 0.0f)
    {
        // The wave is 1 at pulseStartTime, 0.5 after half of pulseHalfPeriod, 0 after the whole of
        // it, and then climbs back to 1.
        const float wave = (std::cos((clocks->GetEngineTime() - pulseStartTime) * kPi / pulseHalfPeriod) + 1.0f) * 0.5f;
        alpha = std::floor(alpha * wave + 0.5f);
    }
    // NaN is replaced before the conversion, since turning it into an integer is undefined and
    // clamp lets it through.
    return WithAlpha(shown, std::isnan(alpha) ? 0 : int32_t(std::clamp(alpha, 0.0f, 255.0f)));
}

void CUIControlLabel::DrawLines(const Vec2& position, const Vec2& size, uint32_t colour, const CUIWindowSkin* skin,
                                const String& font)
{
    // Returning here also leaves the fade clock untouched, so the fade of an empty label starts
    // counting only when it has text.
    if (m_lines.Count() == 0 || (m_lines.Count() == 1 && m_lines[0].IsEmpty()))
        return;
    const float lineHeight = CUIFormsManager::GetUILineHeight(font);
    const float t = lineHeight * fontScale;
    const float n = float(m_lines.Count());
    // The masked bits are compared as a whole, so a value other than the two tested below centres
    // the text vertically.
    const uint32_t vertical = alignment & 0x3FE00u;
    float d;
    if (vertical == 0x400u)
        d = margin;
    else if (vertical == 0x1000u)
        d = size.y - margin - n * t - (n >= 2.0f ? (n - 1.0f) * margin : 0.0f);
    else
        d = (size.y - (n * t + (n - 1.0f) * margin)) * 0.5f;
    // Computed once, before the loop, so that all lines share one step of the fade.
    const uint32_t lineColour = FadedColor(colour);
    const float offsetFactor = skin != nullptr ? skin->captionTextShift : 0.0f;
    const float room = size.x - 2.0f * margin;
    const uint32_t horizontal = alignment & 0x1FFu;
    static const UniString dots(u"...");
    for (uint32_t i = 0; i < m_lines.Count(); ++i)
    {
        // The laid-out line (its first maxCharactersPerLine characters) and
        // its width from the layout, unless it must be cut or shrunk; copies
        // only then.
        const UniString* line = &m_lines[i];
        UniString changed;
        if (line->Length() > maxCharactersPerLine)
        {
            changed = UniString(line->GetText(), maxCharactersPerLine < 0 ? 0 : maxCharactersPerLine);
            line = &changed;
        }
        const String* lineFont = &font;
        String stepped;
        float scale = fontScale;
        float width = m_lineWidths[i] * scale;
        // One pixel of overflow is tolerated, so a line that is over only by rounding is neither
        // cut nor shrunk.
        if (width - 1.0f > room)
        {
            if (fitText)
            {
                // The fitting works on a copy of the font name, so the other lines keep the
                // label's font.
                stepped = font;
                scale = FitTextScaleToWidth(room, stepped, scale, *line, width, 0);
                lineFont = &stepped;
            }
            else
            {
                const float dotsWidth = CUIFormsManager::MeasureUIText(dots.GetText(), font) * scale;
                changed = UniString(TruncateTextToWidth(*line, room - dotsWidth, font).GetBuffer() + dots.GetBuffer());
                line = &changed;
            }
            // The text, font or scale has changed, and the alignment, suffix and separator below
            // need the width as it will be drawn.
            width = CUIFormsManager::MeasureUIText(line->GetText(), *lineFont) * scale;
        }
        else if (!m_hint.IsEmpty())
            SetHint(UniString());
        float x = position.x + margin;
        if (horizontal == 2u)
            x = (room - width) * 0.5f + position.x + margin;
        else if (horizontal == 4u)
            x = position.x + size.x - margin - width;
        // Centres a line with a smaller font in the row. With a row of 20 and a fitted height of
        // 14 it moves down by 3.
        const float shift = fitText ? (t - CUIFormsManager::GetUILineHeight(*lineFont) * scale) * 0.5f : 0.0f;
        const float y = position.y + d + shift;
        DrawTextLine(Vec2(x, y), lineColour, *line, *lineFont, scale, offsetFactor, textFlag);
        // The suffix follows the text on the same row, so it is drawn only for a single line
        // aligned to the left.
        if (m_lines.Count() == 1 && !m_suffix.IsEmpty() && horizontal == 1u)
        {
            static const String readOnly(SkinColourNames.Of(ESkinColourName::PrimaryRO));
            const float space = CUIFormsManager::MeasureUIText(u" ", *lineFont);
            DrawTextLine(Vec2(x + width + space, y), GetSkinColor(readOnly), m_suffix, *lineFont, scale, offsetFactor,
                         textFlag);
        }
        if (separator)
        {
            // Only the leading characters are compared, so a font whose name merely starts with
            // the ui_font value counts as well.
            const bool uiFont = std::strncmp(font.GetText(), ui_font.GetPChar(), std::strlen(ui_font.GetPChar())) == 0;
            const float boxHeight = uiFont ? t : t * ui_font_multiline_gap.GetFloat();
            if (!DrawStyle(SkinStyleNames.Of(ESkinStyleName::WindowSeparator), Vec2(x, position.y),
                           Vec2(width, boxHeight), colour))
                DrawUILine(colour, Vec2(x, position.y + d + boxHeight * 0.5f),
                           Vec2(x + width, position.y + d + boxHeight * 0.5f));
        }
        d += i + 1 == m_lines.Count() ? t + margin : t + margin * 0.5f;
    }
}
