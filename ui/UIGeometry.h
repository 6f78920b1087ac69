#pragma once

// Points and rectangles of the UI. UI coordinates are pixels from the top
// left of the screen with y growing downwards; the primitive and text
// drawers take points from the bottom left with y growing upwards.
//
// Alignment flags (shared by windows, containers and labels): kAlignCenterX
// centres horizontally, kAlignRight aligns right, kAlignCenterY centres
// vertically, kAlignBottom aligns to the bottom; without them a rectangle
// goes to the left and top edges. Windows default to 2050 (both centred).

#include "core/Vec2.h"
#include "core/Vec3.h"

constexpr int kAlignCenterX = 2;
constexpr int kAlignRight = 4;
constexpr int kAlignCenterY = 0x800;
constexpr int kAlignBottom = 0x1000;

// The point in drawer coordinates: (x, screenHeight - y), x and y first
// floored to whole pixels when snap is set (negative values too).
Vec2 UIPointToScreen(const Vec2& point, bool snap, float screenHeight);
// The same against the current forms manager's screen (0 high without one).
Vec2 UIPointToScreen(const Vec2& point, bool snap);
Vec2 UIPointToScreen(float x, float y, bool snap);
// z is copied unchanged.
Vec3 UIPointToScreen(const Vec3& point, bool snap);

// The top-left corner of a rectangle of the given size placed in the area
// from areaMin to areaMax by the flags; right wins over centre, bottom over
// centre.
Vec2 AlignRectInArea(int flags, const Vec2& areaMin, const Vec2& areaMax, const Vec2& size);

// Whether the point lies in the rectangle, edges included. A negative size
// extends the rectangle from the origin towards smaller coordinates. A NaN
// coordinate lies nowhere.
bool IsPointInRect(const Vec2& point, const Vec2& origin, const Vec2& size);
