#pragma once

// Colour conversions of the UI. A packed colour is 32-bit ARGB (alpha in
// bits 24-31, then red, green, blue); a float colour has channels nominally
// 0..1, a byte becoming a float through the factor 0.003921569 (1/255). The
// hue/saturation/lightness triple is the hexcone model: lightness is the
// largest channel, saturation (largest - smallest) / largest, hue 0..1 a
// full turn, and a grey has hue 0.5. Single-precision arithmetic throughout,
// as the results are compared with stored colours. No state; any thread.

#include "core/Vec3.h"
#include "core/Vec4.h"

#include <cstdint>

Vec4 ArgbToFloat4(uint32_t colour);
// Alpha ignored.
Vec3 ArgbToFloat3(uint32_t colour);
// Each channel int(x * 255 + 0.5) truncated toward zero, then clamped to
// 0..255 (a NaN gives 0); alpha 255.
uint32_t Float3ToArgb(const Vec3& colour);
// The same with alpha from the fourth channel.
uint32_t Float4ToArgb(const Vec4& colour);
// The colour with its alpha int(alpha * factor + 0.5), kept within 0..255 (a
// NaN factor gives 0).
uint32_t ScaleAlpha(uint32_t colour, float factor);
// a + (b - a) * t per red, green and blue, packed by Float3ToArgb: the
// result is always opaque.
uint32_t LerpColor(uint32_t a, uint32_t b, float t);
// A channel as the colour controls draw it: clamped to 0..1, times 255,
// rounded to nearest with halves away from zero (std::lround, unlike
// Float3ToArgb's rounding); a NaN reaches std::lround as it is.
uint32_t ChannelToByte(float channel);

// Ties for the smallest channel are decided red first, then green: pure red
// (1, 0, 0) has hue 1.
void RgbToHsl(float r, float g, float b, float& hue, float& saturation, float& lightness);
// Saturation 0 gives the grey of the lightness; hue 1, and a hue that is not
// a number, count as the last sector with fraction 1; hues outside 0..1 fall
// in the last sector's formula.
void HslToRgb(float hue, float saturation, float lightness, float& r, float& g, float& b);
void ArgbToHsl(uint32_t colour, float& hue, float& saturation, float& lightness);
// HslToRgb, each channel int(x * 255 + 0.5) truncated; alpha 255. Inputs in
// their ranges give channels in 0..255; a channel outside (from inputs out
// of range) is clamped there rather than spilling into its neighbours.
uint32_t HslToArgb(float hue, float saturation, float lightness);
