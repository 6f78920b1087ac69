/*
 * Stands in for the console's drawing interface, so a test can inspect what would have been drawn.
 * Rectangles and text share one list in the order they were issued, which lets a test check what
 * covers what; texture acquires and releases go into a separate list of strings. Measurements
 * answer only for the font named generic, and any other font measures zero, so a caller that
 * passes a different name shows up in its layout.
 */
#pragma once

#include "console/IConsoleDrawer.h"

#include <string>
#include <vector>

// Records every drawing call; the font metrics and the texture size are
// fields a test sets.
class RecordingDrawer : public IConsoleDrawer
{
public:
    struct Call
    {
        std::string kind;  // "texture", "fill", "rect" or "text"
        Vec2 a;
        Vec2 b;            // the opposite corner; unused for text
        uint32_t colour = 0;
        std::string text;
        int32_t flags = 0;
        int32_t flags2 = 0;
        uint32_t texture = 0;
    };

    float lineHeight = 16.0f;
    float charHeight = 8.0f;
    uint32_t textureWidth = 512;
    uint32_t textureHeight = 256;
    std::vector<Call> calls;
    std::vector<std::string> textures;  // "acquire console", "release 7"

    TextureHandle AcquireTexture(const String& path) override
    {
        textures.push_back(std::string("acquire ") + path.GetText());
        // Each path gets this same handle, so only the acquire entries tell textures apart. It
        // must not be 0, for which the size getters answer 0.
        return 7;
    }
    void ReleaseTexture(TextureHandle texture) override { textures.push_back("release " + std::to_string(texture)); }
    uint32_t GetTextureWidth(TextureHandle texture) override { return texture ? textureWidth : 0; }
    uint32_t GetTextureHeight(TextureHandle texture) override { return texture ? textureHeight : 0; }
    float GetLineHeight(const String& font) override { return font == String("generic") ? lineHeight : 0.0f; }
    float GetCharHeight(const String& font) override { return font == String("generic") ? charHeight : 0.0f; }
    // A proportional font: "i", "l", "." and the blank advance 3, every
    // other character 6 (narrower than the character height, as the
    // widest's advance is), kerned by the scale only.
    float GetPenPosition(const char* text, int32_t index, const String& font, int32_t flags, float scale) override
    {
        // The loop stops at the terminator, so an index past the end gives the full width. For
        // "ila" at scale 2 and index 3 the pen ends at 6 + 6 + 12 = 24.
        float pen = 0.0f;
        for (int32_t i = 0; i < index && text[i] != 0; ++i)
            pen += (std::string("il. ").find(text[i]) != std::string::npos ? 3.0f : 6.0f) * scale;
        return font == String("generic") ? pen : 0.0f;
    }

    void DrawTexturedRect2D(TextureHandle texture, uint32_t colour, const Vec2& corner, const Vec2& opposite,
                            int32_t flags) override
    {
        Call call{"texture", corner, opposite, colour, "", flags, 0, texture};
        calls.push_back(call);
    }
    void FillRect2D(uint32_t colour, const Vec2& corner, const Vec2& opposite, int32_t flags) override
    {
        calls.push_back(Call{"fill", corner, opposite, colour, "", flags, 0, 0});
    }
    void DrawRect2D(uint32_t colour, const Vec2& corner, const Vec2& opposite, int32_t flags) override
    {
        calls.push_back(Call{"rect", corner, opposite, colour, "", flags, 0, 0});
    }
    void DrawText(const Vec2& position, uint32_t colour, const char* text, const String& font, int32_t flags,
                  int32_t flags2, float scale) override
    {
        // The scale is kept in b.x, so a test reads the text size there.
        calls.push_back(Call{"text", position, Vec2(scale, 0.0f), colour, text, flags, flags2, 0});
    }

    // Returns copies in issue order, which stay valid while later drawing grows the list.
    std::vector<Call> Of(const std::string& kind) const
    {
        std::vector<Call> out;
        for (const Call& call : calls)
            if (call.kind == kind)
                out.push_back(call);
        return out;
    }
};
