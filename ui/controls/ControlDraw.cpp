/*
 * Turns corners given in UI pixels into screen points and passes them to the line drawer of the
 * current forms manager. Each drawing function gets the drawer and the screen height together from
 * one helper, converts its points with that height and issues a single draw call. The colour
 * functions need no drawer: they work on packed values with the alpha in the top byte and keep no
 * state.
 */
#include "ui/controls/ControlDraw.h"

#include "render/draw/LineRender.h"
#include "ui/UIFormsManager.h"
#include "ui/UIColors.h"
#include "ui/UIGeometry.h"

#include <algorithm>

namespace
{
// The height is written only when a forms manager exists. Callers use it only after testing the
// returned drawer, so their initial 0 never reaches a conversion.
CLineRender* Lines(float& screenHeight)
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    if (forms == nullptr)
        return nullptr;
    screenHeight = forms->GetScreenHeight();
    return forms->GetDrawing().lines;
}
} // namespace

void FillUIRect(uint32_t colour, const Vec2& a, const Vec2& b)
{
    float height = 0.0f;
    if (CLineRender* lines = Lines(height))
        lines->FillRect2D(colour, UIPointToScreen(a, true, height), UIPointToScreen(b, true, height), kUIDrawLayer);
}

void OutlineUIRect(uint32_t colour, const Vec2& a, const Vec2& b)
{
    float height = 0.0f;
    if (CLineRender* lines = Lines(height))
        lines->DrawRect2D(colour, UIPointToScreen(a, true, height), UIPointToScreen(b, true, height), kUIDrawLayer);
}

void DrawUILine(uint32_t colour, const Vec2& from, const Vec2& to)
{
    float height = 0.0f;
    if (CLineRender* lines = Lines(height))
        lines->DrawLine2D(colour, UIPointToScreen(from, true, height), UIPointToScreen(to, true, height),
                          kUIDrawLayer);
}

void DrawUIBevel(uint32_t topLeft, uint32_t bottomRight, const Vec2& a, const Vec2& b)
{
    float height = 0.0f;
    // The drawer's gradient outline colours the left and top edges first.
    if (CLineRender* lines = Lines(height))
        lines->DrawGradientRect2D(topLeft, bottomRight, UIPointToScreen(a, true, height),
                                  UIPointToScreen(b, true, height), kUIDrawLayer);
}

// The caller chooses the layer here, while the other primitives draw on the fixed UI layer.
void DrawUITexture(const CTextureRes* texture, uint32_t colour, const Vec2& a, const Vec2& b, const Vec2& uvA,
                   const Vec2& uvB, uint32_t layer)
{
    float height = 0.0f;
    if (CLineRender* lines = Lines(height))
        lines->DrawTexturedQuad2D(texture, colour, UIPointToScreen(a, false, height), UIPointToScreen(b, false, height),
                                  uvA, uvB, layer);
}

uint32_t WithAlpha(uint32_t colour, int32_t alpha)
{
    // Clamped before the shift, which would otherwise drop the high bits: 300 would come out as
    // 0x2C, but gives 0xFF.
    alpha = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
    return uint32_t(alpha) << 24 | (colour & 0x00FFFFFFu);
}

uint32_t AdjustLightness(uint32_t colour, float delta)
{
    float hue = 0.0f, saturation = 0.0f, lightness = 0.0f;
    ArgbToHsl(colour, hue, saturation, lightness);
    lightness = std::clamp(lightness + delta, 0.0f, 1.0f);
    // The alpha comes from the input colour and whatever the conversion put there is masked off. A
    // lightness of 0.9 moved by 0.2 stops at 1.
    return (HslToArgb(hue, saturation, lightness) & 0x00FFFFFFu) | (colour & 0xFF000000u);
}
