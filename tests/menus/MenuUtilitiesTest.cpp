/*
 * Checks how profile names are filtered and how a few small menu helpers treat paths, colours and
 * difficulty numbers. A name to be stored loses the characters that are not allowed, while a name
 * to be shown keeps its length and gets question marks for missing glyphs. The filters are tested
 * on their own first and then through FilterProfileName, which takes the font from a built skin
 * and the allowed characters from the localisation. Wide results go through AsU16 so that a
 * failure prints them.
 */
#include "filesystem/localisation/Localization.h"
#include "menus/MenuSkin.h"
#include "menus/MenuUtilities.h"
#include "menus/ProfileName.h"
#include "ui/UIColors.h"
#include "ui/UIWindowSkin.h"

#include "MenuTestText.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(ProfileName, StoredNamesKeepAllowedCharactersUpToSixteen)
{
    const UniString allowed(u"abcdefghijklmnopqrstuvwxyz0123456789_ \u00e9\u0436\u03c9");
    struct Row
    {
        std::u16string name;
        std::u16string stored;
    };
    // The limit of sixteen counts the characters that are kept: the four exclamation marks use up
    // none of it, and a to p remain. Both halves of a surrogate pair are dropped.
    const Row rows[] = {
        {u"Player_1", u"Player_1"},
        {u"Jo!hn@#Doe", u"JohnDoe"},
        // Capitals are kept when their small letter is allowed, in every
        // script our lower-casing knows.
        {u"\u00c9MILE \u0416\u03a9", u"\u00c9MILE \u0416\u03a9"},
        {u"\u00c8\u00c0", u""},
        {u"abcdefghijklmnopqrstuvwxyz", u"abcdefghijklmnop"},
        {u"!!!!abcdefghijklmnopq", u"abcdefghijklmnop"},
        {u"", u""},
        {u"\xd83d\xde00smile", u"smile"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(AsU16(FilterProfileNameForStore(UniString(row.name.c_str(), int32_t(row.name.size())), allowed)),
                  row.stored);
    // An empty allowed list allows nothing.
    EXPECT_EQ(AsU16(FilterProfileNameForStore(UniString(u"anything"), UniString())), u"");
}

TEST(ProfileName, ShownNamesMarkMissingGlyphsAndEndInAnEllipsis)
{
    auto latin = [](char16_t c) { return c < 0x100; };
    struct Row
    {
        std::u16string name;
        std::u16string shown;
    };
    // Forty characters is the longest name shown whole. A 41st is replaced by three dots, so a cut
    // name is 43 long, and glyphs beyond the cut leave no question mark.
    const std::u16string forty(40, u'n');
    const Row rows[] = {
        {u"Zo\u00eb", u"Zo\u00eb"},
        {u"\u0416ora \u4e2d", u"?ora ?"},
        {forty, forty},
        {forty + u"x", forty + u"..."},
        {forty + u"\u4e2d\u4e2d", forty + u"..."},
        {u"", u""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(AsU16(FilterProfileNameForDisplay(UniString(row.name.c_str(), int32_t(row.name.size())), latin)),
                  row.shown);
}

TEST(ProfileName, FrontEndFormsUseTheSkinFontAndTheAllowedCharacters)
{
    class LatinFonts : public IMenuSkinHost
    {
    public:
        // Answers for one font alone, so asking about any other would turn the whole name into
        // question marks.
        bool HasCharacter(const String& font, uint32_t code) override { return code < 0x80 && font == expected; }
        String expected;
    } fonts;
    CMenuSkin skin(&fonts);
    skin.Build(Ptr<CUIWindowSkin>());
    // Font names exist once the skin is built, so the expected one is filled in afterwards.
    fonts.expected = skin.GetSkin()->fonts[0];
    CLocalization localization;
    localization.SetString(String("UI_profile_allowed_chars"), UniString(u"ab"));
    EXPECT_EQ(AsU16(FilterProfileName(UniString(u"Ab\u00e9c"), true, skin, &localization)), u"Ab?c");
    EXPECT_EQ(AsU16(FilterProfileName(UniString(u"Ab\u00e9c"), false, skin, &localization)), u"Ab");
    EXPECT_EQ(AsU16(FilterProfileName(UniString(u"Ab"), false, skin, nullptr)), u"");
}

TEST(MenuUtilities, StripFolderKeepsTheNameAfterTheLastSeparator)
{
    // A forward slash takes precedence: when the path has one, the cut is after the last of them
    // and later backslashes stay, as in a\\b/c\\d. Backslashes count when there is no forward
    // slash.
    const std::pair<const char*, const char*> rows[] = {
        {"cs/intro.bik", "intro.bik"},  {"data\\cs\\intro.bik", "intro.bik"}, {"a\\b/c\\d", "c\\d"},
        {"a/b/c", "c"},                 {"dir/", ""},                         {"dir\\", ""},
        {"name.ext", "name.ext"},       {"", ""},                             {"/", ""},
    };
    for (const auto& [path, name] : rows)
        EXPECT_STREQ(StripFolder(String(path)).GetText(), name) << path;
}

TEST(MenuUtilities, BlendColorHslInterpolatesHueSaturationAndLightness)
{
    EXPECT_EQ(BlendColorHSL(0xFF7ECCC1u, 0xFFFFFFFFu, 0.0f), 0xFF7ECCC1u);
    EXPECT_EQ(BlendColorHSL(0xFF7ECCC1u, 0xFFFFFFFFu, 1.0f), 0xFFFFFFFFu);
    // Halfway: each of the three halfway, and the result opaque.
    float h0, s0, l0, h1, s1, l1;
    // The conversion to HSL has no place for alpha, so the 0x80 of the first colour is not part of
    // the expected result.
    ArgbToHsl(0x80FF0000u, h0, s0, l0);
    ArgbToHsl(0xFF0000FFu, h1, s1, l1);
    EXPECT_EQ(BlendColorHSL(0x80FF0000u, 0xFF0000FFu, 0.5f),
              HslToArgb((h0 + h1) * 0.5f, (s0 + s1) * 0.5f, (l0 + l1) * 0.5f));
    // Both colours are fully transparent and equal, and the blend still comes out opaque.
    EXPECT_EQ(BlendColorHSL(0x00123456u, 0x00123456u, 0.3f) >> 24, 0xFFu);
}

TEST(MenuUtilities, DifficultyTextsExistForZeroToFour)
{
    CLocalization localization;
    for (int i = 0; i <= 4; ++i)
        localization.SetString(String::Format("UI_difficulty_%d", i), UniString(String::Format("level %d", i)));
    // A number outside 0 to 4, or no localisation at all, gives an empty text rather than an
    // error.
    const std::pair<int, const char16_t*> rows[] = {{0, u"level 0"}, {4, u"level 4"}, {5, u""}, {-1, u""}};
    for (const auto& [difficulty, text] : rows)
        EXPECT_EQ(AsU16(GetDifficultyText(&localization, difficulty)), text) << difficulty;
    EXPECT_EQ(AsU16(GetDifficultyText(nullptr, 1)), u"");
}
} // namespace
