// The shipped 2D animations' texts as the engine lays them out with the
// committed fonts, at the window heights the front end is tested at: each
// draws at its font's proportions and at one texel a pixel (neither
// stretched nor squeezed to the shape of its box), in a committed size of
// the UI family, and no wider than the room its box gives it.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "UiDataRig.h"
#include "animatix/AnimatixText.h"
#include "filesystem/localisation/Localization.h"
#include "filesystem/localisation/LooseLocalizationFiles.h"
#include "resources/BitmapFontFile.h"

#include <gtest/gtest.h>

namespace
{
const std::string kSourceRepository = std::string(build_paths::kTestSourceFolder) + "/../../..";

// The committed bitmap fonts measured as the font manager measures them:
// the file's line height, the glyphs' advances; a name without a file is
// the default font, as it draws.
class CCommittedFonts : public IAnimatixFonts
{
public:
    bool IsCommitted(const String& font) { return Find(font.GetText()) != nullptr; }
    float GetLineHeight(const String& font) override { return float(Font(font).lineHeight); }
    float MeasureTextW(const char16_t* text, const String& font) override
    {
        const SBitmapFontFile& file = Font(font);
        float width = 0.0f;
        for (const char16_t* unit = text; *unit != 0; ++unit)
            for (const SBitmapFontChar& glyph : file.chars)
                if (glyph.id == uint32_t(*unit))
                {
                    width += float(glyph.xadvance);
                    break;
                }
        return width;
    }
    void MeasureTextBlockW(const char16_t* text, const String& font, float& width, float& height) override
    {
        const std::u16string units = text;
        width = 0.0f;
        size_t lines = 0;
        for (size_t start = 0;; ++lines)
        {
            const size_t end = units.find(u'\n', start);
            const std::u16string line = units.substr(start, end == std::u16string::npos ? end : end - start);
            width = std::max(width, MeasureTextW(line.c_str(), font));
            if (end == std::u16string::npos)
            {
                ++lines;
                break;
            }
            start = end + 1;
        }
        height = float(lines) * GetLineHeight(font);
    }

private:
    const SBitmapFontFile* Find(const std::string& name)
    {
        auto found = m_fonts.find(name);
        if (found == m_fonts.end())
        {
            std::ifstream in(std::filesystem::path(kSourceRepository) / "data" / "fonts_unicode" / (name + ".fnt"),
                             std::ios::binary);
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            SBitmapFontFile file;
            const bool read = !bytes.empty() && ReadBitmapFontFile(bytes.data(), bytes.size(), file);
            found = m_fonts.emplace(name, read ? std::make_unique<SBitmapFontFile>(file) : nullptr).first;
        }
        return found->second.get();
    }
    const SBitmapFontFile& Font(const String& font)
    {
        const SBitmapFontFile* file = Find(font.GetText());
        return file != nullptr ? *file : *Find("generic");
    }

    std::map<std::string, std::unique_ptr<SBitmapFontFile>> m_fonts;
};

// The trees that show texts, with texts for the objects the engine or the
// scripts fill: a briefing's or a floating message's sentences, the
// ammunition count, a use prompt.
const std::vector<const char*> kTextTrees = {"hud\\loading_menu.aix", "hud\\loading.aix", "hud\\letterbox_video.aix",
                                             "hud\\briefing.aix",     "hud\\floating_message.aix", "hud\\hud.aix",
                                             "hud\\use_prompt.aix",   "screens\\sample_panel.aix"};
const char* const kFilledText = "The crates hide the way to the basin. Break them and walk on, then look for the "
                                "lift beyond the water.";

CAnimatixObject::CState Canvas(float width, float height)
{
    CAnimatixObject::CState canvas;
    canvas.isCanvas = true;
    canvas.position = Vec2(width * 0.5f, height * 0.5f);
    canvas.size = Vec2(width, height);
    canvas.outline = {{0, 0, 0, 1, 0, 1}, {width, 0, 1, 1, 1, 1}, {width, height, 1, 0, 1, 0}, {0, height, 0, 0, 0, 0}};
    return canvas;
}
} // namespace

TEST(UiTextShapes, EveryTextDrawsAtItsFontsProportionsInsideItsBox)
{
    CLooseLocalizationFiles texts(kSourceRepository);
    CLocalization english(&texts);
    ASSERT_TRUE(english.Load(String("Database_EN")));
    for (const Vec2 window : {Vec2(1280.0f, 720.0f), Vec2(1024.0f, 768.0f), Vec2(1920.0f, 1080.0f)})
    {
        CCommittedFonts fonts;
        SAnimatixServices services;
        services.fonts = &fonts;
        services.localization = &english;
        services.screen = [window] {
            SAnimatixScreen screen;
            screen.viewportWidth = screen.safeWidth = window.x;
            screen.viewportHeight = screen.safeHeight = window.y;
            return screen;
        };
        CProgramDataRig rig(services);
        int laidOut = 0;
        for (const char* file : kTextTrees)
        {
            SCOPED_TRACE(std::string(file) + " at " + std::to_string(int(window.y)) + " lines");
            const CAnimatixObject::Handle root = rig.Tree(file);
            ASSERT_TRUE(root);
            // Every text shown, as the engine shows them one by one.
            ForEachObject(*root, [](CAnimatixObject& object) {
                object.visible = true;
                if (object.sprite.IsEmpty() && object.text.IsEmpty() && object.children.empty())
                    object.text = UniString(object.id == String("ammo")     ? "30 / 90"
                                            : object.id == String("prompt") ? "Press E to open the chest"
                                                                            : kFilledText);
            });
            CAnimatixObject::CState canvas = Canvas(window.x, window.y);
            root->Update(false, root->GetTimelineLength(), canvas, nullptr);
            ForEachObject(*root, [&](CAnimatixObject& object) {
                const CAnimatixObject::CState& state = object.state;
                if (state.text.IsEmpty() || !object.parent)
                    return;
                ++laidOut;
                const std::string id = object.id.GetText();
                const Vec2 texels = state.spriteSlot.size;
                ASSERT_GT(texels.x, 0.0f) << id;
                ASSERT_GT(texels.y, 0.0f) << id;
                EXPECT_TRUE(fonts.IsCommitted(state.sizedFont)) << id << " draws with " << state.sizedFont.GetText();
                // One texel a pixel both ways.
                EXPECT_NEAR(state.size.x / texels.x, 1.0f, 0.02f) << id << " width " << state.size.x << " of "
                                                                  << texels.x;
                EXPECT_NEAR(state.size.y / texels.y, 1.0f, 0.02f) << id << " height " << state.size.y << " of "
                                                                  << texels.y;
                const float room = object.base_size.x * object.parent->state.size.x;
                EXPECT_LE(state.size.x, room + 0.5f) << id;
            });
        }
        EXPECT_GE(laidOut, 12);
    }
}
