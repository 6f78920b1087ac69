// The button's drawing: the release check, the colours of its state, the
// caption fitted or cut to the box, the face from the skin's style or a
// bevelled box, the hover zoom and the icon.
#include "ui/controls/UIControlButton.h"

#include "resources/TextureRes.h"
#include "ui/UIFormsManager.h"
#include "ui/UIGeometry.h"
#include "ui/UIHelpers.h"
#include "ui/UINames.h"
#include "ui/UIWindow.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/ControlDraw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <typeinfo>

namespace
{
// count characters from the caption's start (from) or end, clamped to the
// caption.
UniString Part(const UniString& caption, int32_t count, bool fromEnd)
{
    count = std::clamp(count, 0, caption.Length());
    return UniString(caption.GetText() + (fromEnd ? caption.Length() - count : 0), count);
}

// The skin colour names every button looks up every frame, interned once:
// a name handed out by copy would take the handle lock twice per look-up.
const String& Colour(ESkinColourName id)
{
    static const std::array<String, SkinColourNames.Count()> names = [] {
        std::array<String, SkinColourNames.Count()> all;
        for (uint32_t i = 0; i < all.size(); ++i)
            all[i] = SkinColourNames.Of(ESkinColourName(i));
        return all;
    }();
    return names[uint32_t(id)];
}
} // namespace

UniString CUIControlButton::FitCaption(const UniString& caption, float available, String& font)
{
    const float width = CUIFormsManager::MeasureUIText(caption.GetText(), font);
    if (width <= available + 1.0f)
        return caption;
    if (fitText)
    {
        FitTextScaleToWidth(available, font, 1.0f, caption, width, 0);
        // The font steps down no further than the smallest UI size: a
        // caption still too wide there is cut in that font as below, so it
        // never runs past its box.
        if (CUIFormsManager::MeasureUIText(caption.GetText(), font) <= available + 1.0f)
            return caption;
    }
    // Room for k characters of the widest kind; a box with room for fewer
    // than three shows no caption character, only the dots.
    const float w = CUIFormsManager::GetUICharWidth(font);
    const int32_t k = w > 0.0f && available > 0.0f ? int32_t(std::floor(available / w)) : 0;
    const UniString dots(u"...");
    if (ellipsisInMiddle)
    {
        const int32_t head = std::max((k - 1) / 2, 0);
        const int32_t tail = std::max(k - 3 - (k - 1) / 2, 0);
        return UniString(Part(caption, head, false).GetBuffer() + dots.GetBuffer() +
                         Part(caption, tail, true).GetBuffer());
    }
    return UniString(Part(caption, k - 3, false).GetBuffer() + dots.GetBuffer());
}

void CUIControlButton::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    CUIItem::Render(position, size, clip);
    CUIControl::RefreshFromBinding();
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    // No handles taken: the window keeps its skin, and the button its
    // caption, while it draws.
    CUIWindowSkin* const skin = FindSkin();
    const String& skinFont = GetSkinFontName();
    const float h = CUIFormsManager::GetUILineHeight(skinFont);
    const float w = CUIFormsManager::GetUICharWidth(skinFont);
    static const UniString noCaption;
    const UniString& caption = m_text != nullptr ? *m_text : noCaption;

    float iconHeight = 0.0f, iconSpace = 0.0f;
    if (m_icons[0] != nullptr)
    {
        iconHeight = float(m_icons[0]->GetHeight());
        iconSpace = float(m_icons[0]->GetWidth()) + (caption.IsEmpty() ? 0.0f : w);
    }
    const float boxHeight = 2.0f * margin + std::max(h, iconHeight);
    boxOffset = (size.y - boxHeight) * 0.5f;
    const Vec2 box(position.x, position.y + boxOffset);
    const Vec2 boxSize(size.x, boxHeight);

    ReleaseCheck();

    const bool highlightActive = skin && skin->flag && IsActive();
    uint32_t background, captionColour, topLeft, bottomRight;
    if (IsDisabled())
    {
        background = GetSkinColor(
            Colour(highlightActive ? ESkinColourName::WindowInside : ESkinColourName::ButtonBackground));
        captionColour = ApplyTransparency(GetSkinColor(Colour(ESkinColourName::PrimaryRO)));
        const uint32_t c = ApplyTransparency(GetSkinColor(Colour(ESkinColourName::ButtonBorderRO)));
        const uint32_t dark = m_darkBorder.Get(c, -0.2f);
        topLeft = pressed ? dark : c;
        bottomRight = pressed ? c : dark;
    }
    else
    {
        if (IsFocused() && IsHighlightMode())
            background = GetSkinColor(Colour(ESkinColourName::Focus));
        else if (highlightActive)
            background = m_dimFocus.Get(GetSkinColor(Colour(ESkinColourName::Focus)), -0.1f);
        else
            background = GetSkinColor(Colour(ESkinColourName::ButtonBackground));
        if (!ownTextColour)
            textColour = GetSkinColor(
                Colour(IsFocused() ? ESkinColourName::PrimaryFocus : ESkinColourName::Primary));
        captionColour = ApplyTransparency(textColour);
        const uint32_t c = ApplyTransparency(GetSkinColor(Colour(ESkinColourName::ButtonBorder)));
        const uint32_t dark = m_darkBorder.Get(c, -0.4f);
        const bool sunken = pressed || heldDownLook != -1.0f;
        topLeft = sunken ? dark : c;
        bottomRight = sunken ? c : dark;
    }

    const float available = size.x - 2.0f * margin - iconSpace;
    SCaptionFit& fit = m_captionFit;
    if (!(fit.caption == caption) || fit.available != available || fit.font != skinFont || fit.lineHeight != h ||
        fit.fitText != fitText || fit.ellipsisInMiddle != ellipsisInMiddle)
    {
        String fitted = skinFont;
        m_shownCaption = FitCaption(caption, available, fitted);
        fit = {caption, skinFont, available, h, fitText, ellipsisInMiddle, fitted,
               CUIFormsManager::MeasureUIText(m_shownCaption.GetText(), fitted)};
    }
    const String& font = fit.shownFont;

    static const String faceStyle(SkinStyleNames.Of(ESkinStyleName::ButtonLight));
    const uint32_t pulse = skin ? skin->GetFocusPulseColor(this, IsFocused(), captionColour, false) : captionColour;
    if (!DrawStyle(faceStyle, box, boxSize, pulse))
    {
        if (IsFocused())
            FillUIRect(GetSkinColor(Colour(ESkinColourName::Focus)), box, box + boxSize);
        FillUIRect(background, box, box + boxSize);
        DrawUIBevel(topLeft, bottomRight, box, box + boxSize);
    }

    const float zoomTarget = skin ? skin->buttonMetric : 1.0f;
    bool zoomSettled = true;
    if (zoomTarget > 1.0f && forms != nullptr)
    {
        const Ptr<CUIWindow> window = GetWindow();
        const bool hovered = IsPointInRect(forms->GetInput().GetMousePosition(), box, boxSize);
        const bool live = !IsDisabled() && window && !window->IsDisabled() && window->IsActive();
        const float target = hovered && (pressed || live) ? zoomTarget : 1.0f;
        const float step = 10.0f * (zoomTarget - 1.0f) * forms->GetClocks().GetEngineDelta();
        zoom = zoom < target ? std::min(zoom + step, target) : std::max(zoom - step, target);
        zoomSettled = zoom == target;
    }

    const float shownWidth = fit.shownWidth * zoom;
    float x = box.x + (boxSize.x - 2.0f * margin - shownWidth - iconSpace) * 0.5f + margin;
    if (textAlignment == 1)
        x = box.x + margin;
    else if (textAlignment == 4)
        x = box.x + boxSize.x - margin - iconSpace - shownWidth;
    const float steppedHeight = CUIFormsManager::GetUILineHeight(font);
    const float y = box.y + (boxHeight - 2.0f * margin - std::max(iconHeight, steppedHeight * zoom)) * 0.5f + margin;
    if (!m_shownCaption.IsEmpty())
        DrawTextLine(Vec2(x, y), captionColour, m_shownCaption, font, zoom, skin ? skin->captionTextShift : 0.0f,
                     false);

    CTextureRes* icon = IsDisabled() ? m_icons[1] : toggle && pressed ? m_icons[2] : m_icons[0];
    if (icon == nullptr)
        icon = m_icons[0];
    if (icon != nullptr)
    {
        const float iconX = m_shownCaption.IsEmpty() ? x : x + float(m_shownCaption.Length() + 1) * w;
        const Vec2 at(iconX, box.y + margin);
        DrawUITexture(icon, 0xFFFFFFFFu, at, at + Vec2(float(icon->GetWidth()), float(icon->GetHeight())), Vec2(0, 0),
                      Vec2(1, 1), kUIDrawLayer);
    }
    m_drawnSettings = *this;
    m_zoomSettled = zoomSettled;
}

bool CUIControlButton::HoldsLastDraw()
{
    // A class of its own draws more than the button answers for.
    if (typeid(*this) != typeid(CUIControlButton))
        return false;
    // A press waits for the draw's release check; a focused button pulses
    // in the highlight mode; an outside variable may have a new caption.
    if (!m_zoomSettled || (pressed && !toggle) || (IsFocused() && IsHighlightMode()) || HasOutsideBinding())
        return false;
    return static_cast<const SButtonSettings&>(*this) == m_drawnSettings;
}
