// The HUD's own texts with key caps: the tags come out of the shown units
// into the font's character attributes, and each wrapped line keeps the
// attributes of its own units, whatever line the cap lands on.
#include "menus/HudTextLines.h"

#include "animatix/AnimatixText.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Wraps at blanks to lines of at most width units (a unit is one wide).
HudWrap WrapAt(int32_t width)
{
    return [width](const UniString& paragraph, TDynArray<UniString>& lines) {
        UniString rest = paragraph;
        while (rest.Length() > width)
        {
            int32_t cut = width;
            while (cut > 0 && rest.GetText()[cut] != u' ')
                --cut;
            if (cut == 0)
                cut = width;
            lines.PushBack(rest.Mid(0, cut));
            rest = rest.Mid(rest.GetText()[cut] == u' ' ? cut + 1 : cut);
        }
        if (!rest.IsEmpty())
            lines.PushBack(rest);
    };
}

// A line as "units" with each cap unit written as "#".
std::string Marked(const SHudTextLine& line)
{
    std::string out;
    for (int32_t i = 0; i < line.text.Length(); ++i)
    {
        const bool cap = !line.attributes.Empty() && (line.attributes[uint32_t(i)] >> 24) == 1;
        const char16_t unit = line.text.GetText()[i];
        out += cap ? '#' : unit == u'\u00AC' ? '_' : char(unit);
    }
    return out;
}
} // namespace

TEST(HudTextLines, TagsBecomeAttributesOfTheLineTheCapLandsOn)
{
    const struct
    {
        const char* what;
        std::u16string text;
        int32_t width;
        std::vector<std::string> units, marked;
    } cases[] = {
        {"no tags", u"Welcome to the yard.", 40, {"Welcome to the yard."}, {"Welcome to the yard."}},
        {"a cap", u"Press <BTN>\u00ACE\u00AC</BTN> now", 40, {"Press _E_ now"}, {"Press ### now"}},
        // Wrapped by its shown width: the tags would not fit 13 units.
        {"the cap on the second line", u"Hold it: <BTN>\u00ACF\u00AC</BTN> on", 10, {"Hold it:", "_F_ on"},
         {"Hold it:", "### on"}},
        {"paragraphs", u"<BTN>Q</BTN>\nand <BTN>W</BTN>", 40, {"Q", "and W"}, {"#", "and #"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TDynArray<SHudTextLine> lines;
        WrapHudText(FromUnits(c.text), WrapAt(c.width), lines);
        ASSERT_EQ(lines.Count(), c.units.size());
        for (uint32_t i = 0; i < lines.Count(); ++i)
        {
            std::string units;
            for (int32_t k = 0; k < lines[i].text.Length(); ++k)
                units += lines[i].text.GetText()[k] == u'\u00AC' ? '_' : char(lines[i].text.GetText()[k]);
            EXPECT_EQ(units, c.units[i]);
            EXPECT_EQ(Marked(lines[i]), c.marked[i]);
            if (!lines[i].attributes.Empty())
            {
                EXPECT_EQ(lines[i].attributes.Count(), uint32_t(lines[i].text.Length()));
            }
        }
    }
    // The name on the cap in the ink of key caps.
    TDynArray<SHudTextLine> lines;
    WrapHudText(UniString(u"<BTN>E</BTN>"), WrapAt(40), lines);
    ASSERT_EQ(lines.Count(), 1u);
    EXPECT_EQ(lines[0].attributes[0], (1u << 24) | kKeyCapInk);
}
