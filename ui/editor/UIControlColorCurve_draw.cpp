/*
 * Draws the two gradient bars of the colour curve control, their pins and the HDR marks. Render
 * stores the control's position and size first, since DrawBar places the pins from them, then
 * draws the alpha bar, the colour bar, the marks and last the outlines. DrawBar also has lasting
 * effects: it sorts the key array it is given by t and stores in each key the rectangle of the pin
 * it drew.
 */
#include "ui/editor/UIControlColorCurve.h"

#include "render/draw/LineRender.h"
#include "resources/FontManager.h"
#include "ui/UIFormsManager.h"
#include "ui/UIGeometry.h"
#include "ui/UINames.h"
#include "ui/controls/ControlDraw.h"

#include <algorithm>

namespace
{
uint32_t Channel(float value)
{
    // Adding 0.5 before the cut to an integer rounds to the nearest step: 0.5 gives 127.5 + 0.5 =
    // 128, and 1.0 gives 255.5, cut to 255.
    return uint32_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Opaque, each channel clamped for display.
uint32_t Pack(const Vec3& colour)
{
    return 0xFF000000u | (Channel(colour.x) << 16) | (Channel(colour.y) << 8) | Channel(colour.z);
}

uint32_t Shown(const CUIControlColorCurve::CControlPoint& key)
{
    // An alpha key's x is repeated in all three channels to show it as a grey: 0.5 becomes
    // 0xFF808080.
    return key.kind == CUIControlColorCurve::CControlPoint::KIND_ALPHA
               ? Pack(Vec3(key.colour.x, key.colour.x, key.colour.x))
               : Pack(key.colour);
}

void FillGradient(uint32_t left, uint32_t right, const Vec2& a, const Vec2& b)
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    CLineRender* lines = forms != nullptr ? forms->GetDrawing().lines : nullptr;
    if (lines == nullptr)
        return;
    const uint32_t colours[4] = {left, right, right, left};
    const float h = forms->GetScreenHeight();
    lines->FillHorizontalGradientRect2D(colours, UIPointToScreen(a, false, h), UIPointToScreen(b, false, h),
                                        kUIDrawLayer);
}
} // namespace

void CUIControlColorCurve::DrawBar(Keys& keys, const Vec2& at, const Vec2& size, bool lower)
{
    // The stable sort keeps keys with the same t in their order, so a pair forming a hard step
    // does not swap its colours between frames.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Ptr<CControlPoint>& a, const Ptr<CControlPoint>& b) { return a->t < b->t; });
    const float top = at.y + 1.0f, bottom = at.y + size.y;
    float x = at.x;
    uint32_t previous = keys.Count() > 0 ? Shown(*keys[0]) : 0u;
    // On a bar 200 wide from x = 10, keys at 0.25 and 0.75 fall on 60 and 160: 10 to 60 is flat in
    // the first colour, 60 to 160 blends, and the fill after the loop covers 160 to 210 in the
    // last colour.
    for (const Ptr<CControlPoint>& key : keys)
    {
        const float keyX = at.x + key->t * size.x;
        const uint32_t colour = Shown(*key);
        // A second key at the same place adds no stretch but still becomes the colour the next one
        // starts from.
        if (keyX > x)
            FillGradient(previous, colour, Vec2(x, top), Vec2(keyX, bottom));
        x = std::max(x, keyX);
        previous = colour;
    }
    if (keys.Count() > 0 && x < at.x + size.x)
        FillUIRect(previous, Vec2(x, top), Vec2(at.x + size.x, bottom));

    static const String primary(SkinColourNames.Of(ESkinColourName::Primary)),
        readOnly(SkinColourNames.Of(ESkinColourName::PrimaryRO));
    const uint32_t selected = ApplyTransparency(GetSkinColor(primary));
    const uint32_t other = ApplyTransparency(GetSkinColor(readOnly));
    for (const Ptr<CControlPoint>& key : keys)
    {
        const uint32_t fill = Shown(*key);
        const float pinX = PinX(key->t, m_lastPosition.x, m_lastSize.x);
        key->pin = DrawPin(pinX, lower ? bottom + 1.0f : m_lastPosition.y, lower,
                           key->id == m_selectedId ? selected : other, &fill);
    }
}

void CUIControlColorCurve::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    CUIItem::SetSize(size);
    CUIControl::Render(position, size, clip);
    m_lastSize = size;
    m_lastPosition = position;
    Vec2 alphaAt, colourAt, barSize;
    BarRects(alphaAt, colourAt, barSize);
    DrawBar(m_alphaKeys, alphaAt, barSize, false);
    DrawBar(m_colorKeys, colourAt, barSize, true);

    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    // Without a forms manager or a font manager the marks are left out.
    if (CFontManager* fonts = forms != nullptr ? forms->GetDrawing().fonts : nullptr)
    {
        static const String font("generic");
        const float halfWidth = fonts->MeasureText("HDR", font) * 0.5f;
        const float y = colourAt.y + barSize.y + 1.0f - (kPinHeight - 2.0f);
        for (const Ptr<CControlPoint>& key : m_colorKeys)
            if (key->colour.x > 1.0f || key->colour.y > 1.0f || key->colour.z > 1.0f)
                fonts->DrawText(UIPointToScreen(Vec2(PinX(key->t, position.x, size.x) - halfWidth, y), false),
                                0xFFFFFFFFu, "HDR", font, 1, kUIDrawLayer);
    }
    static const String primary(SkinColourNames.Of(ESkinColourName::Primary));
    const uint32_t outline = ApplyTransparency(GetSkinColor(primary));
    OutlineUIRect(outline, alphaAt, alphaAt + barSize);
    OutlineUIRect(outline, colourAt, colourAt + barSize);
}
