// Points, alignment, rectangles, rotation and bands; the clipboard on the
// scripted window layer.
#include "ui/UIClipboard.h"
#include "ui/UIGeometry.h"
#include "ui/UIHelpers.h"

#include "platform/win/ScriptedBackend.h"
#include "platform/win/WinApi.h"
#include "NotANumber.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
}

// Checks the UI layer's free functions against tables of inputs and results, then passes text
// through the clipboard. Each row stands alone; the point flip takes the screen height as an
// argument or, when it is left out, from the forms manager. The clipboard test depends on order: a
// backend has to be installed before text can be stored, and it is removed again before it goes
// out of scope.
TEST(UIGeometry, PointsFlipToTheDrawersSpace)
{
    struct SCase
    {
        Vec2 point;
        bool snap;
        Vec2 screen;
    };
    // Snapping rounds down before the flip: -0.5 becomes -1, and 1080 - (-1) = 1081. Rounding
    // 1080.5 down after the flip would give 1080 instead.
    const SCase cases[] = {
        {Vec2(10.7f, -0.5f), true, Vec2(10.0f, 1081.0f)},
        {Vec2(10.7f, -0.5f), false, Vec2(10.7f, 1080.5f)},
        {Vec2(-0.5f, 1080.0f), true, Vec2(-1.0f, 0.0f)},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(UIPointToScreen(c.point, c.snap, 1080.0f), c.screen) << c.point.x << " " << c.point.y;
    // Without a forms manager the screen is 0 high; z goes through.
    const Vec3 flipped = UIPointToScreen(Vec3(1.0f, 2.0f, 3.0f), false);
    EXPECT_EQ(flipped.y, -2.0f);
    EXPECT_EQ(flipped.z, 3.0f);
}

TEST(UIGeometry, AlignmentFlagsPlaceTheRectangle)
{
    struct SCase
    {
        int flags;
        Vec2 corner;
    };
    // The area runs from (10, 20) to (110, 220) and the rectangle is 20 x 40. Centred x is 10 +
    // (100 - 20) / 2 = 50, right is 110 - 20 = 90, and bottom is 220 - 40 = 180. Flags for the two
    // axes combine: 2050 is 0x800 plus 2.
    const SCase cases[] = {
        {0, Vec2(10, 20)},        {2, Vec2(50, 20)},     {4, Vec2(90, 20)},
        {6, Vec2(90, 20)},        // right wins over centre
        {0x800, Vec2(10, 100)},   {0x1000, Vec2(10, 180)},
        {0x1800, Vec2(10, 180)},  // bottom wins over centre
        {2050, Vec2(50, 100)},    {0x1004, Vec2(90, 180)},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(AlignRectInArea(c.flags, Vec2(10, 20), Vec2(110, 220), Vec2(20, 40)), c.corner) << c.flags;
}

TEST(UIGeometry, PointInRectangleIncludesEdgesAndNegativeSizes)
{
    struct SCase
    {
        Vec2 point;
        Vec2 origin;
        Vec2 size;
        bool inside;
    };
    // A negative size extends the rectangle back from its origin: (30, 40) with (-20, -30) covers
    // x 10 to 30 and y 10 to 40. A zero size still contains its own origin.
    const SCase cases[] = {
        {Vec2(30, 40), Vec2(10, 10), Vec2(20, 30), true}, // far corner
        {Vec2(10, 10), Vec2(10, 10), Vec2(20, 30), true},
        {Vec2(30.01f, 40), Vec2(10, 10), Vec2(20, 30), false},
        {Vec2(10, 10), Vec2(30, 40), Vec2(-20, -30), true},
        {Vec2(20, 20), Vec2(30, 40), Vec2(-20, 30), false},
        {Vec2(31, 20), Vec2(30, 40), Vec2(-20, -30), false},
        {Vec2(kNaN, 20), Vec2(10, 10), Vec2(20, 30), false},
        {Vec2(10, 10), Vec2(10, 10), Vec2(0, 0), true},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(IsPointInRect(c.point, c.origin, c.size), c.inside)
            << c.point.x << "," << c.point.y << " in " << c.origin.x << "," << c.origin.y << " " << c.size.x << ","
            << c.size.y;
}

TEST(UIGeometry, BandsTakeEitherOrderAndRefuseNaN)
{
    struct SCase
    {
        float value, a, b, tolerance;
        bool inside;
    };
    // The bounds are sorted, then widened by the tolerance, so 11 is inside 0..10 with 1. A
    // tolerance of -6 turns 0..10 into 6..4.
    const SCase cases[] = {
        {5, 10, 0, 1, true},     {5, 0, 10, 1, true},      {11, 0, 10, 1, true},   {-1, 10, 0, 1, true},
        {11.5f, 0, 10, 1, false}, {kNaN, 0, 10, 1, false}, {5, 0, 10, -6, false}, // the band is empty
        {5, kNaN, 10, 1, false}, // a NaN first bound: the band starts at NaN
        {5, 0, kNaN, 1, true},   // ... a NaN second bound ends it at NaN, which nothing exceeds
    };
    for (const SCase& c : cases)
        EXPECT_EQ(IsWithinBand(c.value, c.a, c.b, c.tolerance), c.inside)
            << c.value << " in " << c.a << ".." << c.b << " +- " << c.tolerance;
}

TEST(UIGeometry, RotationReadsItsInputFirst)
{
    Vec2 out;
    RotateVector2D(out, Vec2(1.0f, 0.0f), 1.5707964f);
    EXPECT_NEAR(out.x, 0.0f, 1e-6f);
    EXPECT_NEAR(out.y, 1.0f, 1e-6f);
    Vec2 inPlace(3.0f, -2.0f);
    Vec2 separate;
    RotateVector2D(separate, inPlace, 0.7f);
    // Input and output are the same object. Writing x before y is computed would feed the new x
    // into y and make the results differ.
    RotateVector2D(inPlace, inPlace, 0.7f);
    EXPECT_EQ(inPlace, separate);
}

TEST(UIClipboard, TextGoesThroughUnchangedAndAnEmptyClipboardReadsEmpty)
{
    win::ScriptedBackend backend;
    win::InstallBackend(&backend);
    EXPECT_TRUE(GetClipboardText().IsEmpty()) << "nothing on the clipboard yet";
    const char16_t* const texts[] = {
        u"plain",
        u"clef \U0001D11E outside the plane",
        u"lone \xD800 surrogate",
        u"",
    };
    for (const char16_t* text : texts)
    {
        SetClipboardText(UniString(text));
        EXPECT_EQ(GetClipboardText(), UniString(text));
    }
    // The clipboard's text ends at its first zero.
    const char16_t withZero[] = u"before\0after";
    // Goes straight to the backend with an explicit length, 6 + 1 + 5 = 12, because a bare pointer
    // would already end at the zero.
    backend.SetClipboardText(std::u16string_view(withZero, 12));
    EXPECT_EQ(GetClipboardText(), UniString(u"before"));
    win::InstallBackend(nullptr);
    EXPECT_TRUE(GetClipboardText().IsEmpty()) << "no window layer: nothing to read";
}
