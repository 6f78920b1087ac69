/*
 * Draws and measures text by font name, keeping one reference per named font in a map until
 * ClearFonts. Text is first converted to code points in a buffer of the calling thread, then a
 * CTextLayout built from the font and the current settings does the measuring or fills batches of
 * vertices. Draw turns each batch into a record with shader, texture and state and hands it to the
 * target. Pad button pictures load on first use, from the atlas or as separate textures. Init
 * obtains the shaders, and Shutdown gives back shaders, fonts and owned pictures.
 */
#include "resources/FontManager.h"

#include "resources/ResourceManager.h"
#include "resources/ResourceServices.h"
#include "resources/ShaderRes.h"
#include "resources/TextureRes.h"

#include <cstring>
#include <string>

namespace
{
// Pictures by pad glyph index (the index order of the pad prompts).
constexpr const char* kPadPictureNames[] = {
    "hud_a_button",
    "hud_a_pad_l_stick",
    "hud_a_pad_l_stick_up",
    "hud_a_pad_l_stick_down",
    "hud_a_pad_l_stick_left",
    "hud_a_pad_l_stick_right",
    "hud_a_pad_r_stick",
    "hud_a_pad_r_stick_up",
    "hud_a_pad_r_stick_down",
    "hud_a_pad_r_stick_left",
    "hud_a_pad_r_stick_right",
    "hud_a_pad_button_down",
    "hud_a_pad_button_right",
    "hud_a_pad_button_left",
    "hud_a_pad_button_up",
    "hud_a_pad_dpad_up",
    "hud_a_pad_dpad_down",
    "hud_a_pad_dpad_left",
    "hud_a_pad_dpad_right",
    "hud_a_pad_start",
    "hud_a_pad_back",
    "hud_a_pad_l_trigger",
    "hud_a_pad_r_trigger",
    "hud_a_pad_l_bumper",
    "hud_a_pad_r_bumper",
    "hud_a_pad_l_stick",
    "hud_a_pad_r_stick",
};
// Index checks test against kPadPictureCount, so a list shorter than that would be read past its
// end.
static_assert(sizeof(kPadPictureNames) / sizeof(kPadPictureNames[0]) == CFontManager::kPadPictureCount);

// The caller's text as code points, in this thread's buffer: drawing or
// measuring a line then allocates nothing once the buffer has grown. The
// view holds until the thread's next conversion; no conversion happens
// while a drawing or measuring call still reads the previous one.
std::u32string& ConversionBuffer()
{
    thread_local std::u32string buffer;
    buffer.clear();
    return buffer;
}

std::u32string_view FromBytes(const char* text)
{
    std::u32string& out = ConversionBuffer();
    // Each byte becomes one code point with no decoding. Reading through unsigned char keeps byte
    // 0xE9 as 233; a signed char would be sign-extended to a huge code. A null pointer gives an
    // empty view.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p)
        out.push_back(*p);
    return out;
}

std::u32string_view FromWide(const char16_t* text)
{
    std::u32string& out = ConversionBuffer();
    // Each UTF-16 unit becomes one code point and surrogate pairs are not joined, so U+1F600
    // arrives as 0xD83D followed by 0xDE00.
    for (const char16_t* p = text; p && *p; ++p)
        out.push_back(*p);
    return out;
}

// Lets the text layout ask for pad pictures without knowing the manager. The first request for an
// index loads its picture through GetPadGlyph; a picture without a texture returns false and
// leaves the output untouched.
class CManagerPictures : public ITextPictures
{
public:
    explicit CManagerPictures(CFontManager& manager) : m_manager(manager) {}

    bool GetPicture(uint32_t index, STextPicture& out) override
    {
        const CTextureRect& rect = m_manager.GetPadGlyph(index);
        if (!rect.texture)
            return false;
        out.uvMin = rect.uvMin;
        out.uvMax = rect.uvMax;
        out.width = rect.width;
        out.height = rect.height;
        return true;
    }

private:
    CFontManager& m_manager;
};
}

CFontManager::CFontManager(CResourceManager<CFontRes>& fonts) : m_fontManager(fonts)
{
}

CFontManager::~CFontManager() = default;

const char* CFontManager::GetPadPictureName(uint32_t index)
{
    return index < kPadPictureCount ? kPadPictureNames[index] : nullptr;
}

void CFontManager::Init(CShaderResManager* shaders)
{
    m_alphaMultiplier = 1.0f;
    m_shaders = shaders;
    // Without a shader manager the shader pointers are left as they are, and Draw writes a shader
    // handle of 0 for any that are null. Each shader obtained here carries a reference that
    // Shutdown gives back.
    if (shaders)
    {
        m_fontShader = shaders->Get(CShaderRes::MakePath(String(kFontShader)));
        m_outlineShader = shaders->Get(CShaderRes::MakePath(String(kOutlineShader)));
    }
}

void CFontManager::ListShaderNames(TDynArray<String>& names)
{
    names.PushBack(String(kFontShader));
    names.PushBack(String(kOutlineShader));
}

void CFontManager::ClearFonts()
{
    CMutexLock lock(m_lock);
    // The map can hold null for a name, hence the test. Font pointers handed out by GetFont are
    // backed only by the reference released here, so callers must not keep them across this call.
    for (auto& [name, font] : m_fonts)
        if (font)
            font->ReleaseFont();
    m_fonts.clear();
    m_shapes.Clear();
    // The generation also moves when a new font name enters the map and when the atlas or the
    // settings are replaced.
    m_generation.fetch_add(1, std::memory_order_relaxed);
}

void CFontManager::Shutdown()
{
    ClearFonts();
    if (m_outlineShader)
        m_outlineShader->Release();
    if (m_fontShader)
        m_fontShader->Release();
    m_outlineShader = nullptr;
    m_fontShader = nullptr;
    for (uint32_t i = 0; i < kPadPictureCount; ++i)
    {
        // Atlas pictures are marked notOwned and are skipped, since no reference was taken for
        // them here. Resetting the loaded flags lets GetPadGlyph load the pictures afresh
        // afterwards.
        if (m_pictureLoaded[i] && m_pictures[i].texture && !m_pictures[i].notOwned)
            m_pictures[i].texture->Release();
        m_pictures[i] = CTextureRect{};
        m_pictureLoaded[i] = false;
    }
}

CFontRes* CFontManager::GetFont(const String& name)
{
    CMutexLock lock(m_lock);
    return GetFontLocked(name);
}

// The caller must hold m_lock, which covers the lookup and the insertion together, so two threads
// cannot both request the same missing name.
CFontRes* CFontManager::GetFontLocked(const String& name)
{
    auto found = m_fonts.find(name);
    if (found != m_fonts.end())
        return found->second;
    CFontRes* font = m_fontManager.Get(CPath(name));
    // The result is stored even when it is null, so a name that gave no font is not requested
    // again until ClearFonts empties the map.
    m_fonts.emplace(name, font);
    m_generation.fetch_add(1, std::memory_order_relaxed);
    return font;
}

bool CFontManager::HasCharacter(const String& name, uint32_t code)
{
    CFontRes* font = GetFont(name);
    return font && font->HasGlyph(code);
}

CTextLayout CFontManager::Layout(CFontRes* font) const
{
    // For a null font the layout gets a default STextFont, so the measuring methods need no null
    // check of their own.
    STextFont layoutFont;
    if (font)
    {
        layoutFont.glyphs = &font->GetGlyphs();
        layoutFont.scale = font->GetScale();
        const char* prefix = m_uiFontPrefix.GetText();
        // Read in place: a copy of the name would take the handle lock twice
        // for every measure and draw.
        const CPath& path = font->GetPath();
        const char* name = path.GetCount() ? path[path.GetCount() - 1].GetText() : "";
        // Only the last path component is compared, and only over the prefix's length: with a
        // prefix of "ui_", a font named "ui_small" matches and "small_ui_" does not.
        layoutFont.isUiFont = std::strncmp(name, prefix, std::strlen(prefix)) == 0;
    }
    return CTextLayout(layoutFont, m_settings);
}

float CFontManager::GetLineHeight(const String& name)
{
    return Layout(GetFont(name)).GetLineHeight();
}

float CFontManager::GetCharHeight(const String& name)
{
    CFontRes* font = GetFont(name);
    // The result is the largest horizontal advance times the font's scale, not a vertical measure:
    // an advance of 20 at scale 0.5 returns 10.
    return font ? static_cast<float>(font->GetLargestAdvance()) * font->GetScale() : 0.0f;
}

const CTextureRect& CFontManager::GetPadGlyph(uint32_t index)
{
    if (index >= kPadPictureCount)
        return m_emptyPicture;
    if (!m_pictureLoaded[index])
    {
        // Set before the attempt, so a picture that cannot be found is not searched for on every
        // draw. It also means an atlas supplies only pictures first used after it was set; those
        // already loaded keep their source until Shutdown.
        m_pictureLoaded[index] = true;
        CTextureRect& rect = m_pictures[index];
        String name(kPadPictureNames[index]);
        // The atlas is tried first and its texture stays the atlas's own. Otherwise the picture is
        // fetched by name, and the reference that comes with it is released in Shutdown.
        if (!m_atlasName.IsEmpty() && m_atlas && m_atlas->FindEntry(m_atlasName, name, rect))
            rect.notOwned = true;
        else if (CResourceManager<CTextureRes>* textures = GetResourceServices().textures)
            rect.SetHalfTexelInset(textures->GetByName(name));
    }
    return m_pictures[index];
}

float CFontManager::MeasureText(const char* text, const String& font)
{
    return Layout(GetFont(font)).MeasureLine(FromBytes(text), false);
}

float CFontManager::GetPenPosition(const char* text, int32_t index, const String& font, int flags, float scale)
{
    // A negative index is treated as 0 before the conversion to size_t, which would otherwise turn
    // it into a huge position.
    return Layout(GetFont(font)).PenPosition(FromBytes(text), false, index > 0 ? size_t(index) : 0, flags, scale);
}

float CFontManager::MeasureTextW(const char16_t* text, const String& font)
{
    return Layout(GetFont(font)).MeasureLine(FromWide(text), true);
}

void CFontManager::MeasureTextBlockW(const char16_t* text, const String& font, float& width, float& height,
                                     uint32_t* emptyLines)
{
    Layout(GetFont(font)).MeasureBlock(FromWide(text), true, width, height, emptyLines);
}

// Common path of all the text drawing methods. Returns the number of batches laid out, whether or
// not a target is set to receive them, and 0 for empty text or a font that cannot be had.
int CFontManager::Draw(const Vec2& position, uint32_t colour, std::u32string_view text, bool wide,
                       const String& fontName, int flags, int layer, float scale, float depth,
                       const uint32_t* attributes, int start, bool block, int horizontalAlign, float lineSpacing,
                       int verticalAlign)
{
    if (text.empty())
        return 0;
    STextLine line;
    line.position = position;
    line.colour = colour;
    line.flags = flags;
    line.layer = layer;
    line.scale = scale;
    line.alphaMultiplier = m_alphaMultiplier;
    line.attributes = attributes;
    line.attributeStart = start > 0 ? static_cast<size_t>(start) : 0;
    float stereo = m_camera ? m_camera->GetStereoShift(depth) : 0.0f;

    // The target is told of the line before the font is looked up, so it receives the text even
    // when nothing can be drawn for it.
    if (m_target)
        m_target->AddTextLine(text, position, layer);
    // This thread's list, kept for its capacity (a draw never nests).
    thread_local std::vector<STextBatch> batches;
    batches.clear();
    CFontRes* font = nullptr;
    {
        // One hold for the font and the shapes; the records are added after
        // it, outside this manager's lock.
        CMutexLock lock(m_lock);
        // Uses the variant that expects the lock, because it is already held here and must stay
        // held while the layout works with m_shapes.
        font = GetFontLocked(fontName);
        if (!font)
            return 0;
        CTextLayout layout = Layout(font);
        layout.SetShapes(&m_shapes);
        CManagerPictures pictures(*this);
        if (block)
            layout.DrawBlock(line, text, wide, horizontalAlign, lineSpacing, verticalAlign, &pictures, batches);
        else
            layout.DrawLine(line, text, wide, &pictures, batches);
    }

    for (STextBatch& batch : batches)
    {
        STextDrawRecord record;
        // Pictures always take the plain font shader, even if their batch has the outline flag
        // set.
        bool outline = !batch.isPicture && batch.outline;
        CShaderRes* shader = outline ? m_outlineShader : m_fontShader;
        record.shader = shader ? shader->GetRenderHandle() : 0;
        // The page field has two meanings: the pad glyph index for a picture batch and the font's
        // texture page for a glyph batch.
        record.texture = batch.isPicture ? GetPadGlyph(batch.page).texture : font->GetPageTexture(batch.page);
        record.layer = layer;
        record.stateCode = batch.stateCode;
        record.stereoShift = stereo;
        // The size test guards the divisions below. A 512 by 256 texture gives a texel size of
        // 1/512 in the first component and 1/256 in the last.
        if (outline && record.texture && record.texture->GetWidth() && record.texture->GetHeight())
        {
            record.hasTexelSize = true;
            record.texelSize = Vec4(1.0f / static_cast<float>(record.texture->GetWidth()), 0.0f, 0.0f,
                                    1.0f / static_cast<float>(record.texture->GetHeight()));
        }
        // Moving the vertices avoids a copy and leaves the batch itself in the list, so the count
        // returned at the end is still right.
        record.vertices = std::move(batch.vertices);
        if (m_target)
            m_target->AddTextDraw(record);
    }
    return static_cast<int>(batches.size());
}

int CFontManager::DrawText(const Vec2& position, uint32_t colour, const char* text, const String& font, int flags,
                           int layer, float scale, float depth, const uint32_t* attributes, int start)
{
    // The closing arguments select a single line and fill the alignment and spacing parameters,
    // which Draw passes on only for blocks.
    return Draw(position, colour, FromBytes(text), false, font, flags, layer, scale, depth, attributes, start, false,
                0, 1.0f, 0);
}

int CFontManager::DrawTextW(const Vec2& position, uint32_t colour, const char16_t* text, const String& font,
                            int flags, int layer, float scale, float depth, const uint32_t* attributes, int start)
{
    return Draw(position, colour, FromWide(text), true, font, flags, layer, scale, depth, attributes, start, false,
                0, 1.0f, 0);
}

int CFontManager::DrawText3D(const Vec3& point, uint32_t colour, const char* text, const String& font, int flags,
                             const Vec2& offset, int layer)
{
    Vec2 screen;
    // Nothing is drawn without a camera or when the point does not project onto the screen.
    if (!m_camera || !m_camera->ProjectPointToScreen(point, screen))
        return 0;
    // The offset is added after projection, so it stays the same on screen whatever the point's
    // distance.
    return DrawText(Vec2(screen.x + offset.x, screen.y + offset.y), colour, text, font, flags, layer, 1.0f, 0.0f,
                    nullptr, 0);
}

int CFontManager::DrawTextBlock(const Vec2& position, uint32_t colour, const char* text, const String& font,
                                int flags, int horizontalAlign, int layer, float scale, float depth,
                                const uint32_t* attributes, float lineSpacing, int verticalAlign)
{
    // Blocks have no start parameter, so their attributes are read from index 0.
    return Draw(position, colour, FromBytes(text), false, font, flags, layer, scale, depth, attributes, 0, true,
                horizontalAlign, lineSpacing, verticalAlign);
}

int CFontManager::DrawTextBlockW(const Vec2& position, uint32_t colour, const char16_t* text, const String& font,
                                 int flags, int horizontalAlign, int layer, float scale, float depth,
                                 const uint32_t* attributes, float lineSpacing, int verticalAlign)
{
    return Draw(position, colour, FromWide(text), true, font, flags, layer, scale, depth, attributes, 0, true,
                horizontalAlign, lineSpacing, verticalAlign);
}

void CFontManager::SetPictureAtlas(IPadPictureAtlas* atlas, const String& atlasName)
{
    m_atlas = atlas;
    m_atlasName = atlasName;
    m_generation.fetch_add(1, std::memory_order_relaxed);
}

void CFontManager::SetSettings(const STextSettings& settings, const String& uiFontPrefix)
{
    // A layout is built anew for every call, so the next measure or draw picks these values up.
    m_settings = settings;
    m_uiFontPrefix = uiFontPrefix;
    m_generation.fetch_add(1, std::memory_order_relaxed);
}

CEngineRes* CFontManager::RequestFont(const String& name)
{
    // Bypasses the name map: the reference belongs to the caller, who gives it back with
    // ReleaseFont, and ClearFonts does not touch it.
    return m_fontManager.Get(CPath(name));
}

void CFontManager::ReleaseFont(CEngineRes* font)
{
    // The cast is not checked at run time, so the pointer must really be a CFontRes, as those from
    // RequestFont are.
    if (font)
        static_cast<CFontRes*>(font)->ReleaseFont();
}

void CFontManager::GetRemappedFontNames(TDynArray<String>& names)
{
    CFontRes::GetRemapTable().GetSourceNames(names);
}
