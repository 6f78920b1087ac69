// The UI's name lists: their facts (count, ends, the skin files' own
// spellings), the one-unit glyph markers, and members that are the interned
// bodies their readers make from the same texts.

#include "support/ConstantListChecks.h"

#include "ui/UINames.h"

#include <gtest/gtest.h>

namespace
{
// Each expectation names the list, its count and its first and last entry, so a name added at
// either end has to be changed here as well as in the count.
TEST(UINamesTest, EachListHoldsItsNamesOnceInOrder)
{
    ExpectConstantListFacts(UIEventNames, {"events", 2, "GEventButtonClicked", "GEventSkinChanged", {}, {}});
    ExpectConstantListFacts(ControlTypeTags, {"control tags", 16, "controlLabel", "controlGraphCanvas",
                                              {"controlProperties", "controlLineEditWithSlider"}, {}});
    ExpectConstantListFacts(SkinColourNames,
                            {"colours", 16, "Primary", "ButtonBackground", {"PrimaryROComboBox", "ButtonBorderRO"}, {}});
    ExpectConstantListFacts(SkinStyleNames, {"styles", 23, "empty", "dialog_separator",
                                             {"listbox", "textedit", "combobox_drop_down", "button_menu"}, {}});
    // The odd letter order in "sndButtno" belongs to the names themselves; a corrected spelling
    // here would no longer match the list.
    ExpectConstantListFacts(SkinSoundNames, {"sounds", 10, "sndButtnoClicked", "sndFocusNext",
                                             {"sndButtnoClicked", "sndButtnoHover"}, {}});
    ExpectConstantListFacts(GlyphMarkers, {"glyph markers", 3, "\x01", "\x03", {"\x02"}, {}});
}

TEST(UINamesTest, TheGlyphMarkersAreWideOneUnitTextsAndTheOthersNarrow)
{
    // Checked while compiling, so a group of the wrong width stops the build and not just the
    // test.
    static_assert(IsWideConstantGroup<decltype(GlyphMarkers)>());
    static_assert(!IsWideConstantGroup<decltype(SkinStyleNames)>());
    // The texts exist only between Build and Release, so the markers are read inside that pair.
    GlyphMarkers.Build();
    for (uint32_t i = 0; i < GlyphMarkers.Count(); ++i)
    {
        const UniString& marker = GlyphMarkers.Get(EGlyphMarker(i));
        ASSERT_EQ(marker.Length(), 1);
        // Marker i is the single unit i + 1, from 1 to 3, so none of them is the zero that would
        // end a text.
        EXPECT_EQ(marker.GetText()[0], char16_t(i + 1));
    }
    GlyphMarkers.Release();
}

TEST(UINamesTest, TheRowBuildsEveryGroupAsTheInternedBodiesOfItsTexts)
{
    ExpectConstantGroupSharesBodies(UIEventNames);
    BuildUINames();
    EXPECT_TRUE(ControlTypeTags.IsBuilt() && GlyphMarkers.IsBuilt());
    ExpectConstantGroupSharesBodies(ControlTypeTags);
    ExpectConstantGroupSharesBodies(SkinColourNames);
    ExpectConstantGroupSharesBodies(SkinStyleNames);
    ExpectConstantGroupSharesBodies(SkinSoundNames);
    ExpectConstantGroupSharesBodies(GlyphMarkers);
    ReleaseUINames();
    // The || demands that both groups are released; one still built would fail the check.
    EXPECT_FALSE(ControlTypeTags.IsBuilt() || GlyphMarkers.IsBuilt());
}
} // namespace
