// Text fitting through the kit's real font manager: truncation at every
// width (the mended case among them), scale and font stepping, wrapping and
// font size steps.
#include "support/ui/UITestKit.h"

#include "console/definitions/SystemVars.h"
#include "console/definitions/UserInterfaceVars.h"
#include "ui/TextWrap.h"
#include "ui/UIHelpers.h"

#include <string>
#include <vector>

namespace
{
// "generic" is the fake font of size 10: every character advances 6.
const String kGeneric("generic");

std::vector<std::u16string> Wrap(const char16_t* text, float width, const String& font = kGeneric)
{
    TDynArray<UniString> lines;
    WrapTextToWidth(UniString(text), width, font, lines);
    std::vector<std::u16string> out;
    for (const UniString& line : lines)
        out.emplace_back(line.GetText(), size_t(line.Length()));
    return out;
}

using Lines = std::vector<std::u16string>;
} // namespace

TEST_F(UITest, TheKitsFontsMeasureAsTheirTablesSay)
{
    EXPECT_EQ(CUIFormsManager::MeasureUIText(u"abc", kGeneric), 18.0f);
    EXPECT_EQ(CUIFormsManager::MeasureUIText(u"AVA", String("tobrin_20")), TextWidth(u"AVA", 20));
}

TEST_F(UITest, TruncationKeepsTheLongestFittingPrefixAtEveryWidth)
{
    const UniString text(u"abcdefghij"); // 10 characters, 60 pixels
    for (float maximum = -3.0f; maximum <= 62.0f; maximum += 0.5f)
    {
        int expected = maximum >= 59.0f ? 10 : maximum < 0.0f ? 0 : int(maximum / 6.0f);
        EXPECT_EQ(TruncateTextToWidth(text, maximum, kGeneric).Length(), expected) << "maximum " << maximum;
    }
    // All but the last character fit: nine characters, not eight.
    EXPECT_EQ(TruncateTextToWidth(text, 54.0f, kGeneric), UniString(u"abcdefghi"));
    // The Part's own cases keep their results.
    EXPECT_EQ(TruncateTextToWidth(text, 59.0f, kGeneric), text) << "one pixel of tolerance";
    EXPECT_EQ(TruncateTextToWidth(text, 36.0f, kGeneric), UniString(u"abcdef"));
}

TEST_F(UITest, TruncationOfEmptyTextsNegativeWidthsAndSurrogatePairs)
{
    EXPECT_EQ(TruncateTextToWidth(UniString(), -1.0f, kGeneric), UniString());
    EXPECT_EQ(TruncateTextToWidth(UniString(), -50.0f, kGeneric), UniString());
    EXPECT_EQ(TruncateTextToWidth(UniString(u"abc"), -50.0f, kGeneric), UniString()) << "nothing fits";
    const UniString clefs(u"a\U0001D11E\U0001D11Eb");
    for (float maximum = -1.0f; maximum < 40.0f; maximum += 1.0f)
    {
        const UniString cut = TruncateTextToWidth(clefs, maximum, kGeneric);
        ASSERT_LE(cut.Length(), clefs.Length());
        if (cut.Length() > 0)
        {
            const char16_t last = cut.GetText()[cut.Length() - 1];
            EXPECT_FALSE(last >= 0xD800 && last <= 0xDBFF) << "a pair is never split, maximum " << maximum;
        }
    }
    // A very long text is cut by bisection all the same.
    const std::u16string longText(20000, u'x');
    EXPECT_EQ(TruncateTextToWidth(UniString(longText.c_str()), 600.0f, kGeneric).Length(), 100);
}

TEST_F(UITest, FittingLowersTheScaleBeforeTheFont)
{
    const UniString text(u"abcdefghij");
    // At scale 1.2 the text is 132 wide in the size-20 font; 121 fits at 1.1.
    String font("tobrin_20");
    const float width20 = TextWidth(u"abcdefghij", 20);
    float scale = FitTextScaleToWidth(width20 * 1.1f, font, 1.2f, text, -1.0f, 15);
    EXPECT_NEAR(scale, 1.1f, 1e-4f);
    EXPECT_EQ(font, String("tobrin_20"));
    // At scale 1 the font steps down until the text fits.
    font = String("tobrin_20");
    scale = FitTextScaleToWidth(TextWidth(u"abcdefghij", 17), font, 1.0f, text, -1.0f, 15);
    EXPECT_EQ(scale, 1.0f);
    EXPECT_EQ(font, String("tobrin_17"));
    // No smaller font: it ends at the minimum without fitting.
    font = String("tobrin_20");
    FitTextScaleToWidth(1.0f, font, 1.0f, text, -1.0f, 18);
    EXPECT_EQ(font, String("tobrin_18"));
    font = kGeneric;
    EXPECT_EQ(FitTextScaleToWidth(1.0f, font, 1.0f, text, -1.0f, 0), 1.0f);
    EXPECT_EQ(font, kGeneric) << "a font without a size has no smaller one";
}

TEST_F(UITest, WordWrappingBreaksAtBlanksAndTrims)
{
    struct SCase
    {
        const char16_t* text;
        float width;
        Lines lines;
    };
    const SCase cases[] = {
        // The width holds the first two words and part of the third.
        {u"aaa bbb ccc", 54.0f, {u"aaa bbb", u"ccc"}},
        // The first line ends just before a blank, which the trim drops.
        {u"aaa bbb", 18.0f, {u"aaa", u"bbb"}},
        // Joined by a line feed and fitting together: one line.
        {u"ab\ncd", 600.0f, {u"ab\ncd"}},
        // A shortened line is cut at its line feed.
        {u"aaaa\nbbbbbbbb", 36.0f, {u"aaaa", u"bbbbbb", u"bb"}},
        // A word wider than the width breaks at the width.
        {u"abcdefghij", 30.0f, {u"abcde", u"fghij"}},
        // Leading blanks of a continuation go; blanks inside a line stay.
        {u"aa bb   cc", 30.0f, {u"aa bb", u"cc"}},
        {u"a  b cdefgh", 30.0f, {u"a  b", u"cdefg", u"h"}},
        // Below one character: one character a line, and the wrap ends.
        {u"abc", 3.0f, {u"a", u"b", u"c"}},
        {u"abc", -5.0f, {u"a", u"b", u"c"}},
        {u"\U0001D11E\U0001D11E", -5.0f, {u"\U0001D11E", u"\U0001D11E"}},
        {u"", 30.0f, {}},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Wrap(c.text, c.width), c.lines) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
}

TEST_F(UITest, BreakAnywhereDropsLineFeedsAndCutsByWidthAlone)
{
    s_language_sentence_split_anywhere.SetInt(1);
    const String font("tobrin_20"); // advances 11
    EXPECT_EQ(Wrap(u"ab\ncd", 600.0f, font), (Lines{u"abcd"}));
    EXPECT_EQ(Wrap(u"ab cdef", 33.0f, font), (Lines{u"ab ", u"cde", u"f"}));
    EXPECT_EQ(Wrap(u"abc", 1.0f, font), (Lines{u"a", u"b", u"c"}));
    EXPECT_EQ(Wrap(u"ab cd", 33.0f, kGeneric), (Lines{u"ab cd"})) << "other fonts keep the word mode";
    s_language_sentence_split_anywhere.SetInt(0);
}

TEST(UIFontSizes, StepsStayWithinTheBoundsAndTheSettings)
{
    struct SCase
    {
        const char* font;
        int minimum, maximum, step;
        const char* result;
    };
    const SCase cases[] = {
        {"tobrin_20", 0, 99, 1, "tobrin_19"},  {"tobrin_20", 0, 99, -2, "tobrin_22"},
        {"tobrin_15", 0, 99, 1, ""},           // below ui_font_size_min
        {"tobrin_59", 0, 99, -1, ""},          // above ui_font_size_max
        {"tobrin_20", 19, 99, 2, ""},          // below the minimum given
        {"tobrin_20", 0, 20, -1, ""},          // above the maximum given
        {"generic", 0, 99, 1, ""},             // no size
        {"tobrin_x", 0, 99, -20, "tobrin_20"}, // no digits: size 0
    };
    for (const SCase& c : cases)
        EXPECT_EQ(StepFontSize(String(c.font), c.minimum, c.maximum, c.step), String(c.result)) << c.font;
    EXPECT_EQ(GetFontSizeFromName(String("tobrin_32")), 32);
    EXPECT_EQ(GetFontSizeFromName(String("generic")), 0);
    EXPECT_EQ(GetFontSizeFromName(String("tobrin_99999999999999")), 0) << "out of range reads as none";
}
