#pragma once

// The primitives controls draw, in UI pixels (corners from a to b, y down)
// on the UI layer of the current forms manager's drawer; nothing without
// one.

#include "core/Vec2.h"

#include <cstdint>

class CTextureRes;

// The two greys of the checkerboard drawn under a colour that may be
// transparent, so that its alpha shows.
inline constexpr uint32_t kCheckerLight = 0xFFAAAAAAu;
inline constexpr uint32_t kCheckerDark = 0xFF555555u;

void FillUIRect(uint32_t colour, const Vec2& a, const Vec2& b);
void OutlineUIRect(uint32_t colour, const Vec2& a, const Vec2& b);
void DrawUILine(uint32_t colour, const Vec2& from, const Vec2& to);
// The outline with the top and left edges in one colour and the bottom and
// right edges in another (a bevel).
void DrawUIBevel(uint32_t topLeft, uint32_t bottomRight, const Vec2& a, const Vec2& b);
// The texture's UV rectangle from uvA (at a) to uvB (at b) on the layer.
void DrawUITexture(const CTextureRes* texture, uint32_t colour, const Vec2& a, const Vec2& b, const Vec2& uvA,
                   const Vec2& uvB, uint32_t layer);
// The colour with its lightness (hexcone model) moved by delta and clamped
// to 0..1; the alpha is kept.
uint32_t AdjustLightness(uint32_t colour, float delta);
// AdjustLightness remembered for its last colour and step: a control that
// draws with the same colours every frame converts each once, and again
// only when its colour changes (a skin, state or transparency change).
class CAdjustedColour
{
public:
    uint32_t Get(uint32_t colour, float delta)
    {
        if (!m_valid || colour != m_from || delta != m_delta)
        {
            m_from = colour;
            m_delta = delta;
            m_to = AdjustLightness(colour, delta);
            m_valid = true;
        }
        return m_to;
    }

private:
    uint32_t m_from = 0;
    float m_delta = 0.0f;
    uint32_t m_to = 0;
    bool m_valid = false;
};
// The colour with its alpha replaced (clamped to 0..255).
uint32_t WithAlpha(uint32_t colour, int32_t alpha);
