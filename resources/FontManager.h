#pragma once

// The text service: the loaded fonts by name, measuring, and drawing text as
// textured quads into the frame's 2D list, in 8-bit and wide text, at a 2D
// position or at the projection of a world point. It owns the 27 pad button
// pictures that replace pad prompts inside text and the two font shaders.
//
// Threads: the main thread draws, and the loading screen draws from the
// loading thread under the 2D-animation lock; the font map has its own lock,
// so lookups and ClearFonts never overlap; it also guards the cache of
// recent lines' shapes, so that text drawn again is only placed. Settings, targets and pictures are
// set by start-up before drawing begins.

#include "resources/FontRes.h"
#include "resources/PadPictureAtlas.h"
#include "resources/ResourceSet.h"
#include "resources/TextCamera.h"
#include "resources/TextDrawTarget.h"
#include "resources/TextLayout.h"
#include "resources/TextLayoutCache.h"
#include "resources/TextureRect.h"

#include "core/Mutex.h"

#include <atomic>
#include <map>

class CShaderRes;
class CShaderResManager;
template <class T>
class CResourceManager;

class CFontManager : public IResourceSetFonts
{
public:
    static constexpr uint32_t kPadPictureCount = 27;
    static constexpr const char* kFontShader = "font";
    static constexpr const char* kOutlineShader = "font//OUTLINE";

    // The shader keys the manager takes (the shader cache tool's list).
    static void ListShaderNames(TDynArray<String>& names);

    // fonts: the font resource manager (default "generic"); not owned.
    explicit CFontManager(CResourceManager<CFontRes>& fonts);
    ~CFontManager() override;
    CFontManager(const CFontManager&) = delete;
    CFontManager& operator=(const CFontManager&) = delete;

    // Text alpha multiplier 1; takes the "font" and "font//OUTLINE" shaders.
    void Init(CShaderResManager* shaders);
    // Gives back every cached font; they are looked up again on next use.
    void ClearFonts();
    // ClearFonts, the shaders, and the owned pad picture textures.
    void Shutdown();

    // The cached font, or the manager's (the default font for a missing one;
    // null only without any default).
    CFontRes* GetFont(const String& name);
    bool HasCharacter(const String& font, uint32_t code);
    float GetLineHeight(const String& font);
    // The largest advance x the font's scale: the widest character.
    float GetCharHeight(const String& font);
    // The picture of a pad glyph index, loaded on first use; an empty record
    // for an index outside 0..26.
    const CTextureRect& GetPadGlyph(uint32_t index);

    float MeasureText(const char* text, const String& font);
    // The pen before the character at index (0 to the text's length) as
    // DrawText with these flags and scale places it, relative to the
    // text's position (CTextLayout::PenPosition).
    float GetPenPosition(const char* text, int32_t index, const String& font, int flags, float scale);
    float MeasureTextW(const char16_t* text, const String& font);
    void MeasureTextBlockW(const char16_t* text, const String& font, float& width, float& height,
                           uint32_t* emptyLines = nullptr);

    // Draw records added. attributes: one u32 per character of the whole
    // text, read from start; may be null.
    int DrawText(const Vec2& position, uint32_t colour, const char* text, const String& font, int flags, int layer,
                 float scale = 1.0f, float depth = 0.0f, const uint32_t* attributes = nullptr, int start = 0);
    int DrawTextW(const Vec2& position, uint32_t colour, const char16_t* text, const String& font, int flags,
                  int layer, float scale = 1.0f, float depth = 0.0f, const uint32_t* attributes = nullptr,
                  int start = 0);
    // Nothing (0) without a camera or for a point behind it.
    int DrawText3D(const Vec3& point, uint32_t colour, const char* text, const String& font, int flags,
                   const Vec2& offset, int layer);
    int DrawTextBlock(const Vec2& position, uint32_t colour, const char* text, const String& font, int flags,
                      int horizontalAlign, int layer, float scale, float depth, const uint32_t* attributes,
                      float lineSpacing, int verticalAlign);
    int DrawTextBlockW(const Vec2& position, uint32_t colour, const char16_t* text, const String& font, int flags,
                       int horizontalAlign, int layer, float scale, float depth, const uint32_t* attributes,
                       float lineSpacing, int verticalAlign);

    void SetTextAlphaMultiplier(float value) { m_alphaMultiplier = value; }
    float GetTextAlphaMultiplier() const { return m_alphaMultiplier; }

    // Moves whenever the same text drawn in the same font at the same place
    // may come out otherwise: new settings or picture atlas, a font looked
    // up anew, the fonts given back, any font's glyphs built or cleared
    // (both counts only rise, so their sum stays only while both do). A
    // caller keeping the records of a draw gives them again only while it
    // stays (any thread).
    uint64_t GetGeneration() const
    {
        return m_generation.load(std::memory_order_relaxed) + CFontGlyphTable::LatestGeneration();
    }

    // Neighbours and settings (not owned; null: none).
    void SetDrawTarget(ITextDrawTarget* target) { m_target = target; }
    void SetCamera(ITextCamera* camera) { m_camera = camera; }
    void SetPictureAtlas(IPadPictureAtlas* atlas, const String& atlasName);
    // The UI adjustments and the name prefix that marks the UI font.
    void SetSettings(const STextSettings& settings, const String& uiFontPrefix);
    const STextSettings& GetSettings() const { return m_settings; }
    const String& GetUIFontPrefix() const { return m_uiFontPrefix; }

    // IResourceSetFonts
    CEngineRes* RequestFont(const String& name) override;
    void ReleaseFont(CEngineRes* font) override;
    void GetRemappedFontNames(TDynArray<String>& names) override;

    static const char* GetPadPictureName(uint32_t index);

private:
    CFontRes* GetFontLocked(const String& name);
    CTextLayout Layout(CFontRes* font) const;
    int Draw(const Vec2& position, uint32_t colour, std::u32string_view text, bool wide, const String& font,
             int flags, int layer, float scale, float depth, const uint32_t* attributes, int start, bool block,
             int horizontalAlign, float lineSpacing, int verticalAlign);

    CResourceManager<CFontRes>& m_fontManager;
    CMutex m_lock;
    std::map<String, CFontRes*> m_fonts;
    // Under m_lock. Cleared whenever the fonts are given back.
    CTextShapeCache m_shapes;
    CShaderRes* m_fontShader = nullptr;
    CShaderRes* m_outlineShader = nullptr;
    CShaderResManager* m_shaders = nullptr;
    CTextureRect m_pictures[kPadPictureCount];
    bool m_pictureLoaded[kPadPictureCount] = {};
    CTextureRect m_emptyPicture;
    float m_alphaMultiplier = 1.0f;
    std::atomic<uint64_t> m_generation{0};
    ITextDrawTarget* m_target = nullptr;
    ITextCamera* m_camera = nullptr;
    IPadPictureAtlas* m_atlas = nullptr;
    String m_atlasName;
    STextSettings m_settings;
    String m_uiFontPrefix = String("tobrin");
};
