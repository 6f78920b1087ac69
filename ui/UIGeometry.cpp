/*
 * Flips UI points into drawer coordinates, aligns rectangles in an area and tests points against
 * rectangles. The conversion overloads all end in the one that takes a screen height, and the
 * functions keep no state.
 */
#include "ui/UIGeometry.h"

#include "ui/UIFormsManager.h"

#include <cmath>

Vec2 UIPointToScreen(const Vec2& point, bool snap, float screenHeight)
{
    Vec2 p = point;
    // Flooring comes before the flip: with height 600, y 10.7 gives 590, where flooring afterwards
    // would give 589.
    if (snap)
    {
        p.x = std::floor(p.x);
        p.y = std::floor(p.y);
    }
    return Vec2(p.x, screenHeight - p.y);
}

Vec2 UIPointToScreen(const Vec2& point, bool snap)
{
    const CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    return UIPointToScreen(point, snap, forms != nullptr ? forms->GetScreenHeight() : 0.0f);
}

Vec2 UIPointToScreen(float x, float y, bool snap)
{
    return UIPointToScreen(Vec2(x, y), snap);
}

Vec3 UIPointToScreen(const Vec3& point, bool snap)
{
    const Vec2 p = UIPointToScreen(Vec2(point.x, point.y), snap);
    return Vec3(p.x, p.y, point.z);
}

Vec2 AlignRectInArea(int flags, const Vec2& areaMin, const Vec2& areaMax, const Vec2& size)
{
    Vec2 out;
    if (flags & kAlignRight)
        out.x = areaMax.x - size.x;
    else if (flags & kAlignCenterX)
        out.x = (areaMax.x - areaMin.x - size.x) * 0.5f + areaMin.x;
    else
        out.x = areaMin.x;
    if (flags & kAlignBottom)
        out.y = areaMax.y - size.y;
    else if (flags & kAlignCenterY)
        out.y = (areaMax.y - areaMin.y - size.y) * 0.5f + areaMin.y;
    else
        out.y = areaMin.y;
    return out;
}

namespace
{
bool InExtent(float p, float origin, float extent)
{
    // Extent -20 from origin 50 covers 30..50.
    if (extent >= 0.0f)
        return origin <= p && p <= origin + extent;
    return origin + extent <= p && p <= origin;
}
} // namespace

bool IsPointInRect(const Vec2& point, const Vec2& origin, const Vec2& size)
{
    return InExtent(point.x, origin.x, size.x) && InExtent(point.y, origin.y, size.y);
}
