// The 2D animation's vocabulary: each list's facts, the seventeen track ids
// among the object-file names, the wide text markers, and members that are
// the interned bodies the object's own words and the file reader use.

#include "support/ConstantListChecks.h"

#include "animatix/AnimatixKeywords.h"
#include "animatix/AnimatixObject.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
// Pins the word lists by count, order and sample entries, then ties them to the code that uses
// them. One test sorts the file names into track ids and plain attributes and looks the tracks up
// in the object's table. The last one builds the groups and compares addresses with the object's
// own words, so the build has to come before any Get there and the release after it.
TEST(AnimatixKeywordsTest, EachListHoldsItsNamesOnceInOrder)
{
    ExpectConstantListFacts(AnimatixTextMarkers, {"text markers", 11, "LOC:", "</I>", {"%[[", "]]%", "<BTN>"}, {}});
    ExpectConstantListFacts(AnimatixPropertyNames, {"properties", 3, "texture", "size_y", {"size_x"}, {}});
    ExpectConstantListFacts(AnimatixValueWords, {"values", 11, "top", "y_mask", {"center", "sequence"}, {}});
    ExpectConstantListFacts(AnimatixMouseEvents, {"mouse events", 1, "mouse_events", "mouse_events", {}, {}});
    ExpectConstantListFacts(AnimatixFileNames,
                            {"object-file names", 109, "id", "desaturation_color",
                             {"timeline_reversedp", "chromatc_aberration_x", "chromatc_aberration_y", "special",
                              "color[0]", "color[1]", "atlas_localised"},
                             {}});
    ExpectConstantListFacts(AnimatixEventNames, {"events", 10, "key_down", "child_finished", {"mouse_hover_out"}, {}});
    ExpectConstantListFacts(AnimatixAtlasKinds, {"atlas kinds", 2, "tai", "hat", {}, {}});
    // Checked while compiling: the text markers are wide strings, the file names are not.
    static_assert(IsWideConstantGroup<decltype(AnimatixTextMarkers)>());
    static_assert(!IsWideConstantGroup<decltype(AnimatixFileNames)>());
}

TEST(AnimatixKeywordsTest, SeventeenObjectFileNamesAreTrackIds)
{
    std::set<std::string> tracks;
    // The enum values run from 0 to Count() - 1, so casting the index visits every name.
    for (uint32_t i = 0; i < AnimatixFileNames.Count(); ++i)
        if (IsAnimatixTrackId(EAnimatixFileName(i)))
            tracks.insert(AnimatixFileNames.GetText(EAnimatixFileName(i)));
    // A set keeps equal texts once, so 17 here means seventeen different names.
    EXPECT_EQ(tracks.size(), 17u);
    for (const char* track : {"position", "scale_y", "alpha_test_ref", "chromatc_aberration_y", "desaturation_strength"})
        EXPECT_EQ(tracks.count(track), 1u) << track;
    // Names that could pass for tracks but are not animated by a curve of their own.
    for (const char* attribute : {"uv_mask", "distortion_amplitude", "desaturation_color", "id"})
        EXPECT_EQ(tracks.count(attribute), 0u) << attribute;
    // The object's track table knows each id by the same text.
    for (const std::string& track : tracks)
        EXPECT_GE(CAnimatixObject::FindTrack(String(track.c_str())), 0) << track;
}

TEST(AnimatixKeywordsTest, TheRowBuildsTheGroupsAsTheBodiesTheObjectCompares)
{
    BuildAnimatixKeywords();
    // GetText returns a pointer, so this compares addresses: equal text in two separate bodies
    // would fail.
    EXPECT_EQ(AnimatixValueWords.Get(EAnimatixValueWord::Middle).GetText(), AnimatixWords().middle.GetText());
    EXPECT_EQ(AnimatixEventNames.Get(EAnimatixEventName::ChildFinished).GetText(),
              AnimatixWords().child_finished.GetText());
    EXPECT_EQ(AnimatixPropertyNames.Get(EAnimatixPropertyName::SizeY).GetText(), AnimatixWords().size_y.GetText());
    ReleaseAnimatixKeywords();
    ExpectConstantGroupSharesBodies(AnimatixTextMarkers);
    ExpectConstantGroupSharesBodies(AnimatixFileNames);
    // The file names must be unbuilt at the end, even though the sharing check ran after the
    // release.
    EXPECT_FALSE(AnimatixFileNames.IsBuilt());
}
} // namespace
