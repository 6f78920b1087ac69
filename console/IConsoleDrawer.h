#pragma once

#include "core/String.h"
#include "core/Vec2.h"

#include <cstdint>

// What the console draws with: 2D rectangles in pixels with y growing
// upwards from the bottom edge of the viewport, text with its top-left
// corner at the position, the metrics of a font and one texture. The
// primitive drawer, the font manager and the texture manager fill it at
// start-up; the defaults draw nothing and measure every font as 0.
//
// Threads: main thread.
class IConsoleDrawer
{
public:
    // A texture held by the console; 0 is no texture.
    typedef uint32_t TextureHandle;

    virtual ~IConsoleDrawer() = default;

    // Gets the texture of that path with one more reference (a default
    // texture when it cannot be loaded); 0 when there is no texture service.
    virtual TextureHandle AcquireTexture(const String& path) { return 0; }
    // Gives back a reference taken by AcquireTexture; 0 is ignored.
    virtual void ReleaseTexture(TextureHandle texture) {}
    // Size in texels; 0 for no texture.
    virtual uint32_t GetTextureWidth(TextureHandle texture) { return 0; }
    virtual uint32_t GetTextureHeight(TextureHandle texture) { return 0; }

    // Font metrics in pixels; the console wraps its lines by the character
    // height (the widest character's advance).
    virtual float GetLineHeight(const String& font) { return 0.0f; }
    virtual float GetCharHeight(const String& font) { return 0.0f; }
    // The pen before the character at index (0 to the text's length) as
    // DrawText with that font, flags and scale places it, relative to the
    // text's position: where the caret stands in the drawn row.
    virtual float GetPenPosition(const char* text, int32_t index, const String& font, int32_t flags, float scale)
    {
        return 0.0f;
    }

    // The rectangle between two opposite corners.
    virtual void DrawTexturedRect2D(TextureHandle texture, uint32_t colour, const Vec2& corner, const Vec2& opposite,
                                    int32_t flags) {}
    virtual void FillRect2D(uint32_t colour, const Vec2& corner, const Vec2& opposite, int32_t flags) {}
    // Outline through the four-colour path.
    virtual void DrawRect2D(uint32_t colour, const Vec2& corner, const Vec2& opposite, int32_t flags) {}
    // 8-bit text, copied before the call returns.
    virtual void DrawText(const Vec2& position, uint32_t colour, const char* text, const String& font, int32_t flags,
                          int32_t flags2, float scale) {}
};
