/*
 * Converts between key positions and mouse x on a pin bar, and draws the pins. PinX and PinT are
 * inverses inside the bar and must keep the same margin, or a dragged pin would jump away from the
 * mouse.
 */
#include "ui/editor/PinBar.h"

#include "render/draw/LineRender.h"
#include "ui/UIFormsManager.h"
#include "ui/UIGeometry.h"
#include "ui/controls/ControlDraw.h"

#include <algorithm>
#include <cmath>

float PinX(float t, float left, float width)
{
    // With left 100 and width 210, t = 0.5 gives 100 + 5 + 0.5 * 200 = 205.
    return left + kPinMargin + t * (width - 2.0f * kPinMargin);
}

float PinT(float x, float left, float width)
{
    // At width 10 the divisor is zero; the infinite or NaN quotient then becomes 0.
    const float t = (x - left - kPinMargin) / (width - 2.0f * kPinMargin);
    return std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
}

Vec2 PinBarMousePosition()
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    return forms != nullptr ? forms->GetMousePosition() : Vec2();
}

SPinRect DrawPin(float x, float y, bool tipUp, uint32_t outline, const uint32_t* fill)
{
    const float half = kPinWidth * 0.5f, square = kPinWidth;
    // Top of the square and the tip's y.
    const float top = tipUp ? y + kPinHeight - square : y;
    const float tip = tipUp ? y : y + kPinHeight;
    // The joint is the square's side that carries the tip. For y = 20, tip up: tip 20, joint 25,
    // far side 35; tip down: far side 20, joint 30, tip 35.
    const float joint = tipUp ? top : top + square;
    const float far = tipUp ? top + square : top;
    if (fill != nullptr)
        FillUIRect(*fill, Vec2(x - half, top), Vec2(x + half, top + square));
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    if (CLineRender* lines = forms != nullptr ? forms->GetDrawing().lines : nullptr)
    {
        const float h = forms->GetScreenHeight();
        const Vec2 points[5] = {UIPointToScreen(Vec2(x - half, far), false, h),
                                UIPointToScreen(Vec2(x + half, far), false, h),
                                UIPointToScreen(Vec2(x + half, joint), false, h),
                                UIPointToScreen(Vec2(x, tip), false, h),
                                UIPointToScreen(Vec2(x - half, joint), false, h)};
        lines->DrawPolyline2D(outline, points, 5, true);
    }
    return SPinRect{Vec2(x - half, y), Vec2(kPinWidth, kPinHeight)};
}
