// Every bitmap font shipped in data/ parses, covers printable Latin-1 and
// the missing-character box, points at a page image that exists, and
// measures text through the font manager on a file system rooted at the
// repository.
#include "resources/FontManager.h"

#include "filesystem/FileSystem.h"
#include "resources/ResourceSystem.h"
#include "support/FakeRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>
#include "support/BuildPaths.h"

namespace
{
// Built from the source folder rather than the working directory, so the tests find the data
// wherever they are started.
const std::filesystem::path kRepository = std::filesystem::path(build_paths::kTestSourceFolder) / ".." / "..";
const std::filesystem::path kFontFolder = kRepository / "data" / "fonts_unicode";

// Every committed font, by name: the default font and the UI family's sizes.
std::vector<std::string> ShippedFonts()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(kFontFolder))
        if (entry.path().extension() == ".fnt")
            names.push_back(entry.path().stem().string());
    // A directory is listed in no fixed order. Sorting keeps runs alike and puts "generic" first,
    // as the parse test expects.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<uint8_t> ReadAll(const std::filesystem::path& path)
{
    // A missing file gives an empty vector instead of an error, so callers have to check the
    // result.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint32_t> ExpectedCodes()
{
    std::vector<uint32_t> codes;
    // 0x20 to 0x7E are 95 codes and 0xA0 to 0xFF are 96; with the box that makes 192, the glyph
    // count expected further down. The list is ascending because it is compared with the file
    // element by element.
    for (uint32_t c = 0x20; c < 0x7F; ++c)
        codes.push_back(c);
    for (uint32_t c = 0xA0; c < 0x100; ++c)
        codes.push_back(c);
    codes.push_back(0x25AF);
    return codes;
}

// Sum of advances and of the kerning of each pair, from the parsed file.
float ExpectedWidth(const SBitmapFontFile& file, const std::string& text)
{
    float width = 0.0f;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Without the cast to unsigned char, 0xE9 could turn negative and become 0xFFFFFFE9, which
        // matches no character.
        const uint32_t code = static_cast<unsigned char>(text[i]);
        // Scans the parsed records directly, without the glyph table, so that the manager's result
        // is checked by a separate calculation. A code missing from the file adds nothing here, so
        // the texts must stay within the shipped characters.
        for (const SBitmapFontChar& c : file.chars)
            if (c.id == code)
                width += static_cast<float>(c.xadvance);
        if (i + 1 < text.size())
            for (const SBitmapFontKerning& k : file.kerning)
                if (k.first == code && k.second == static_cast<unsigned char>(text[i + 1]))
                    width += static_cast<float>(k.amount);
    }
    return width;
}
} // namespace

TEST(GeneratedFonts, ParseWithTheirGlyphSetAndPages)
{
    const std::vector<std::string> fonts = ShippedFonts();
    EXPECT_EQ(fonts.front(), "generic");
    EXPECT_GE(fonts.size(), 2u);
    for (const std::string& name : fonts)
    {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = ReadAll(kFontFolder / (name + ".fnt"));
        ASSERT_FALSE(bytes.empty()) << "font file missing";
        SBitmapFontFile file;
        ASSERT_TRUE(ReadBitmapFontFile(bytes.data(), bytes.size(), file));
        EXPECT_GT(file.lineHeight, 0);
        EXPECT_LE(file.base, file.lineHeight);
        ASSERT_EQ(file.pageCount, 1);
        ASSERT_EQ(file.pageNames.size(), 1u);
        // The image is named after the font, so "generic" needs "generic_0.png" beside it.
        EXPECT_EQ(std::string(file.pageNames[0].GetText()), name + "_0.png");
        EXPECT_TRUE(std::filesystem::exists(kFontFolder / file.pageNames[0].GetText())) << "page image missing";

        std::vector<uint32_t> codes;
        for (const SBitmapFontChar& c : file.chars)
        {
            codes.push_back(c.id);
            // The glyph's rectangle must end within the page, or its texture coordinates would
            // pass the edge.
            EXPECT_LE(c.x + c.width, file.scaleW) << c.id;
            EXPECT_LE(c.y + c.height, file.scaleH) << c.id;
            EXPECT_EQ(c.page, 0) << c.id;
            // The space, the no-break space 0xA0 and the soft hyphen 0xAD may be empty; other
            // characters must have a width.
            if (c.id > 0x20 && c.id != 0xA0 && c.id != 0xAD)
            {
                EXPECT_GT(c.width, 0) << "visible character without pixels: " << c.id;
            }
        }
        EXPECT_EQ(codes, ExpectedCodes()) << "glyphs must be the set, ascending";
        // The glyph table gives each character a single range of pairs, so pairs with the same
        // first character must stand together.
        for (size_t i = 1; i < file.kerning.size(); ++i)
            EXPECT_LE(file.kerning[i - 1].first, file.kerning[i].first) << "kerning pairs grouped by first";
    }
}

TEST(GeneratedFonts, MeasureTextThroughTheFontManager)
{
    CFileSystem fileSystem(String(kRepository.string().c_str()));
    CFakeRenderer renderer;
    // The process id keeps test runs going on at the same time out of each other's cache folder.
    const std::filesystem::path cache =
        std::filesystem::temp_directory_path() / ("corv_fonts_cache_" + std::to_string(::getpid()));
    CResourceSystem system(fileSystem, renderer, String(cache.string().c_str()));
    system.BuildTextureIndex();
    CResourceManager<CFontRes> fonts{String("generic")};
    {
        // The inner scope ends the manager before the fonts it uses are cleared.
        CFontManager manager(fonts);
        for (const std::string& name : ShippedFonts())
        {
            SCOPED_TRACE(name);
            SBitmapFontFile file;
            const std::vector<uint8_t> bytes = ReadAll(kFontFolder / (name + ".fnt"));
            ASSERT_TRUE(ReadBitmapFontFile(bytes.data(), bytes.size(), file));

            CFontRes* font = manager.GetFont(String(name.c_str()));
            ASSERT_NE(font, nullptr);
            // An unknown name yields the generic font, which would pass many of the checks below,
            // so the path is compared to show that the right file was loaded.
            EXPECT_EQ(font->GetPath().ToString(), String(name.c_str())) << "fell back to another font";
            EXPECT_EQ(font->GetGlyphs().GetGlyphCount(), 192u);
            ASSERT_EQ(font->GetPageCount(), 1u);
            EXPECT_NE(font->GetPageTexture(0), nullptr);
            EXPECT_FLOAT_EQ(manager.GetLineHeight(String(name.c_str())), static_cast<float>(file.lineHeight));
            // The bytes are Latin-1, one per character: \xe9 and \xbd are single codes above 0x7F
            // and exercise the unsigned conversion.
            for (const std::string text : {"Hello, World", "AVATAR Tower", "caf\xe9 \xbd"})
            {
                const float width = manager.MeasureText(text.c_str(), String(name.c_str()));
                EXPECT_GT(width, 0.0f) << text;
                EXPECT_FLOAT_EQ(width, ExpectedWidth(file, text)) << text;
            }
            // Holds only for proportional fonts; equal widths would mean that all letters get the
            // same advance.
            EXPECT_GT(manager.MeasureText("WWW", String(name.c_str())), manager.MeasureText("iii", String(name.c_str())));
        }
        manager.Shutdown();
    }
    fonts.Clear();
    std::error_code error;
    // Passing an error code keeps a failed removal from throwing, so leftover files do not fail
    // the test.
    std::filesystem::remove_all(cache, error);
}
