#pragma once

// The pin bars of the colour curve and the indicators: keys along 0..1 on
// a horizontal bar, each shown as a pin (a 10 by 10 square with a 5 pixel
// tip). A key at t sits at x = left + 5 + t * (width - 10) of the control;
// presses and drags map back the same way. Pins pointing up are the
// mirrored ones of a bar's lower side.

#include "core/Vec2.h"

#include <cstdint>

constexpr float kPinWidth = 10.0f;
constexpr float kPinHeight = 15.0f;
constexpr float kPinMargin = 5.0f;

// The pin's x for t on a control at x left, width wide.
float PinX(float t, float left, float width);
// t for a mouse x (less the grab offset), clamped to 0..1; 0 for a control
// too narrow to hold a bar.
float PinT(float x, float left, float width);
// The mouse the bars' presses and drags follow: the current forms
// manager's, (0, 0) without one. Main thread.
Vec2 PinBarMousePosition();

// One drawn pin: its rectangle, for presses to test against.
struct SPinRect
{
    Vec2 position;
    Vec2 size;
};

// Draws the pin at x with its top (tip down) or its tip (tip up) at y:
// outlined in outline, its square filled when fill is set. UI coordinates.
SPinRect DrawPin(float x, float y, bool tipUp, uint32_t outline, const uint32_t* fill);
