#pragma once

#include <string>

// A bitmap font resource, cached by name. Load only checks that the font
// file exists (after remapping: some names stand for a larger size's file
// drawn at a smaller scale); the glyph data and page textures are read on the
// first reference and freed when ReleaseFont gives back the last one.
//
// Font files: "data/fonts_unicode/<name>.fnt" in the binary BMFont format.
// Page textures are requested by their file name without extension and held
// as dependencies of the font.
//
// Threads: references follow the manager's transition lock (any loading
// thread); reading glyphs needs a reference held by the reader.

#include "resources/EngineRes.h"
#include "resources/FontGlyphTable.h"
#include "resources/FontRemapTable.h"

class CTextureRes;

class CFontRes : public CEngineRes
{
public:
    static constexpr const char* kFontFolder = "fonts_unicode";
    static constexpr uint32_t kMaxPages = SBitmapFontFile::kMaxPages;

    explicit CFontRes(const CPath& path) : CEngineRes(path) {}

    // True when the font file exists.
    bool Load() override;
    // The first reference reads the font file.
    uint32_t AddRef(bool restoreDependencies) override;
    // Release, and on the last reference free the glyph data.
    uint32_t ReleaseFont();

    // The file path; sets the remapped flag and the scale.
    String GetFontFilePath();
    // Reads glyphs and pages from the font file; a missing or damaged file
    // (or one with more than 256 pages) leaves the font without glyphs.
    void LoadFontData();
    // Builds from a BMFont image in memory (tests and tools); false when the
    // image does not parse (why, when given, says why).
    bool LoadFontImage(const uint8_t* data, size_t size, std::string* why = nullptr);

    bool IsLoaded() const { return m_loaded; }
    bool IsRemapped() const { return m_remapped; }
    float GetScale() const { return m_scale; }
    const CFontGlyphTable& GetGlyphs() const { return m_glyphs; }
    bool HasGlyph(uint32_t code) const { return m_glyphs.HasGlyph(code); }
    uint8_t GetGlyphPage(uint32_t code) const { return m_glyphs.GetGlyphPage(code); }
    const SFontGlyph& GetGlyph(uint32_t code, uint16_t* first, uint16_t* end) const
    {
        return m_glyphs.GetGlyph(code, first, end);
    }
    float GetLineHeight() const { return m_glyphs.GetLineHeight(); }
    int16_t GetLargestAdvance() const { return m_glyphs.GetLargestAdvance(); }
    // The page's texture (null when the page has none).
    CTextureRes* GetPageTexture(uint32_t page) const { return page < m_pages.Count() ? m_pages[page] : nullptr; }
    uint32_t GetPageCount() const { return m_pages.Count(); }

    // The process's remap table (constant data, built on first use).
    static const CFontRemapTable& GetRemapTable();

private:
    bool m_loaded = false;
    bool m_remapped = false;
    float m_scale = 1.0f;
    CFontGlyphTable m_glyphs;
    TDynArray<CTextureRes*> m_pages;
};
