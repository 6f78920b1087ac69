/*
 * Checks the menu skin without a renderer: a fake host stands in for fonts, cursor and skin
 * events, and the tests read back the values that the skin object holds after each call. The usual
 * path is Build, which creates the skin, then OnViewportResized, which derives metrics and font
 * sizes from the height, then UpdateEffects once per frame for the wandering shadow and the focus
 * pulse. Font limits and the caption shift come from global console variables, which the fixture
 * puts back after a test. The last test swaps the fake for the real host and follows the resize
 * event to a listener on the event bus.
 */
#include "app/EventManager.h"
#include "console/definitions/UserInterfaceVars.h"
#include "menus/MenuSkin.h"
#include "menus/MenuSkinHost.h"
#include "menus/MenuUtilities.h"
#include "ui/TextWrap.h"
#include "ui/UIWindowSkin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Fonts whose line height is their size times a factor; records what was
// asked.
class FakeSkinHost : public IMenuSkinHost
{
public:
    // Keeps the order of the requests, because the font search and the final loading both come
    // through here and the tests tell them apart by position. With factor 1 a font named tobrin_28
    // is 28 high; with factor 2 it is 56.
    float GetLineHeight(const String& font) override
    {
        asked.push_back(font.GetText());
        return float(GetFontSizeFromName(font)) * factor;
    }
    bool HasCharacter(const String& font, uint32_t code) override { return code < 0x100; }
    void UpdateDefaultCursor() override { ++cursorUpdates; }
    void PostSkinChanged(const Ptr<CUIWindowSkin>& skin) override
    {
        ++skinEvents;
        // A raw pointer is enough here: it is compared for identity and does not keep the skin
        // alive.
        posted = skin.Get();
    }

    float factor = 1.0f;
    std::vector<std::string> asked;
    int cursorUpdates = 0;
    int skinEvents = 0;
    const CUIWindowSkin* posted = nullptr;
};

class MenuSkinTest : public ::testing::Test
{
protected:
    // The variables are global and outlive the fixture, so a value left behind would change the
    // fonts of whichever test runs next. This also runs when an ASSERT ends a test early.
    void TearDown() override
    {
        ui_font_size_min.SetInt(15);
        ui_font_size_max.SetInt(59);
        ui_font_vertical_shift.SetFloat(0.0f);
    }

    // The index counts from 0, while the comments here number the fonts from 1: Font(0) is font 1.
    // Needs a built skin, as does Colour.
    std::string Font(int i) const { return skin.GetSkin()->fonts[i].GetText(); }
    uint32_t Colour(const char* name) const { return skin.GetSkin()->GetColor(String(name)); }

    // Declared before the skin, which holds its address: members are destroyed in reverse order,
    // so the host outlives the skin.
    FakeSkinHost host;
    CMenuSkin skin{&host};
};

TEST_F(MenuSkinTest, BuildFillsTheSkinOnce)
{
    // One colour that Build does not set itself and one that it does. The first must come through
    // from the defaults, the second must be replaced by Build's own 0xFF7ECCC1.
    Ptr<CUIWindowSkin> defaults(new CUIWindowSkin());
    defaults->colours.Insert(String("OnlyInDefaults"))->value = 0x12345678u;
    defaults->colours.Insert(String("Primary"))->value = 0x11111111u;
    // Set before Build, which must pick the value up as the caption shift; the 0.25 is expected
    // further down.
    ui_font_vertical_shift.SetFloat(0.25f);
    EXPECT_EQ(skin.OnViewportResized(1080.0f), 0) << "no skin yet: nothing happens";
    EXPECT_EQ(host.skinEvents, 0);
    skin.Build(defaults);
    ASSERT_TRUE(skin.IsBuilt());
    const CUIWindowSkin& s = *skin.GetSkin();

    EXPECT_FALSE(s.flag);
    EXPECT_EQ(Colour("OnlyInDefaults"), 0x12345678u);
    // Focus is the primary colour with an alpha of 0, so it is invisible until the pulse in
    // UpdateEffects gives it an alpha.
    const std::pair<const char*, uint32_t> colours[] = {
        {"Primary", 0xFF7ECCC1u},          {"PrimaryFocus", 0xFF7ECCC1u},   {"PrimaryRO", 0xFF2E7268u},
        {"PrimaryROComboBox", 0xFF2E7268u}, {"PrimaryROListBox", 0xFF2E7268u}, {"WindowBorder", 0xFF7ECCC1u},
        {"WindowTop", 0},                   {"WindowInside", 0},               {"WindowHint", 0xFF204141u},
        {"Focus", 0x007ECCC1u},             {"ComboBackground", 0xFF204141u},  {"Cursor", 0xFF508181u},
        {"Selection", 0x44FFFFFFu},         {"ButtonBorder", 0xFF7ECCC1u},     {"ButtonBorderRO", 0xFF2E7268u},
        {"ButtonBackground", 0},
    };
    for (const auto& [name, value] : colours)
        EXPECT_EQ(Colour(name), value) << name;
    EXPECT_EQ(skin.GetPrimaryColour(), 0xFF7ECCC1u);

    const std::pair<const char*, const char*> sounds[] = {
        {"sndButtnoClicked", "gui/gui/sfx/selected-load"}, {"sndButtnoHover", "gui/gui/sfx/select"},
        {"sndComboBoxClicked", "gui/gui/sfx/select"},      {"sndFocusNext", "gui/gui/sfx/select"},
        {"sndCheckBoxClicked", "gui/gui/sfx/select"},      {"sndListBoxClicked", "gui/gui/sfx/select"},
        {"sndSliderClicked", "gui/gui/sfx/select"},        {"sndLineEditKeys", "gui/gui/sfx/select"},
        {"sndWindowCreated", ""},                          {"sndWindowDestroyed", ""},
    };
    for (const auto& [name, event] : sounds)
    {
        const auto* entry = s.sounds.Find(String(name));
        // ASSERT rather than EXPECT, since the next check dereferences the entry.
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_STREQ(entry->value.GetText(), event) << name;
    }

    // Fixed starting names, in place before a resize has measured anything. Font 3 starts at 34,
    // two above font 1, whereas a resize puts it four above, so the first resize changes more than
    // the scale.
    const char* fonts[6] = {"tobrin_32", "tobrin_36", "tobrin_34", "tobrin_34", "tobrin_30", "tobrin_28"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Font(i), fonts[i]) << i;
    EXPECT_STREQ(s.dialogFrameName.GetText(), "hud\\menu_window_3x1_medium");
    EXPECT_EQ(s.transparency, 1.0f);
    EXPECT_EQ(s.borderFactor, 0.0f);
    EXPECT_TRUE(s.drawBorder);
    EXPECT_EQ(s.captionAlignment, 2);
    EXPECT_EQ(s.buttonMetric, 1.15f);
    EXPECT_EQ(s.captionTextShift, 0.25f);
    EXPECT_EQ(s.questionTextAlignment, 2);
    EXPECT_EQ(s.focusPulseSpeed, 8.0f);
    EXPECT_TRUE(s.echo);
    EXPECT_EQ(s.echoOffset, Vec2());
    EXPECT_EQ(s.echoAlphaFactor, 0.18f);
    EXPECT_TRUE(s.HasStyle(String("dialog_separator")));

    // The vertical shift follows its variable; a second build keeps the skin.
    ui_font_vertical_shift.SetFloat(-1.5f);
    skin.OnVerticalShiftChanged();
    EXPECT_EQ(s.captionTextShift, -1.5f);
    // The reference s taken above must stay valid, so Build on a built skin has to leave the
    // object alone, even when the defaults passed to it are null.
    const CUIWindowSkin* first = skin.GetSkin().Get();
    skin.Build(Ptr<CUIWindowSkin>());
    EXPECT_EQ(skin.GetSkin().Get(), first);
}

TEST_F(MenuSkinTest, MetricsFollowTheHeightAtAndBetweenRows)
{
    // The metrics that a row leaves out are derived: small text is 0.8 of the text height and the
    // double spacing is twice the spacing.
    struct Row
    {
        float height;
        float text, spacing, metricC, jitter;
    };
    // Share of the way from the row below to the row above: 132 / 192 = 0.6875 for 900, and 100 /
    // 200 = 0.5 for 1300.
    const float t900 = (900.0f - 768.0f) / (960.0f - 768.0f);
    const float t1300 = (1300.0f - 1200.0f) / (1400.0f - 1200.0f);
    // Heights above 1400 take the values of 1400. Between two rows the values are linear: 900
    // gives 13.5 + 3 x 0.6875 = 15.5625, and 660, halfway from 600 to 720, gives 10.5 + 0.375 =
    // 10.875.
    const Row rows[] = {
        {2160, 21, 7, 22, 7},
        {1400, 21, 7, 22, 7},
        {1300, 20.25f + 0.75f * t1300, 6.5f + 0.5f * t1300, 21 + t1300, 6 + t1300},
        {1080, 19.5f, 6, 20, 5},
        {900, 13.5f + 3.0f * t900, 4 + t900, 16 + 2 * t900, 3 + t900},
        {768, 13.5f, 4, 16, 3},
        {720, 11.25f, 3.5f, 15, 2},
        {660, 10.5f + 0.75f * 0.5f, 3.25f, 14.5f, 2},
        {600, 10.5f, 3, 14, 2},
        {480, 7.5f, 2, 10, 2},
    };
    skin.Build(Ptr<CUIWindowSkin>());
    for (const Row& row : rows)
    {
        skin.OnViewportResized(row.height);
        const SMenuSkinMetrics& m = skin.GetMetrics();
        EXPECT_FLOAT_EQ(m.textHeight, row.text) << row.height;
        EXPECT_FLOAT_EQ(m.lineSpacing, row.spacing) << row.height;
        EXPECT_FLOAT_EQ(m.metricC, row.metricC) << row.height;
        EXPECT_FLOAT_EQ(m.shadowJitter, row.jitter) << row.height;
        EXPECT_FLOAT_EQ(m.smallTextHeight, row.text * 0.8f) << row.height;
        EXPECT_FLOAT_EQ(m.doubleLineSpacing, row.spacing * 2.0f) << row.height;
        const CUIWindowSkin& s = *skin.GetSkin();
        // The skin's own fields must equal the metrics bit for bit, so these four are compared
        // exactly and not within float tolerance.
        EXPECT_EQ(s.lineHeight, m.textHeight);
        EXPECT_EQ(s.secondLineMetric, m.lineSpacing);
        EXPECT_EQ(s.listMetric, m.metricC);
        EXPECT_EQ(s.gap, m.shadowJitter);
    }
    // The example of a 900 pixel viewport, as a figure.
    skin.OnViewportResized(900.0f);
    // 16.5 - 3 x 0.3125 = 15.5625, the table's figure reached from the upper row instead of the
    // lower one.
    EXPECT_FLOAT_EQ(skin.GetMetrics().textHeight, 16.5f - (16.5f - 13.5f) * (60.0f / 192.0f));
    // Below the last row the metrics stay.
    skin.OnViewportResized(300.0f);
    // The value is still the 15.5625 of the 900 resize, not the 7.5 of the 480 row: a height under
    // the table is not clamped to its last row but leaves what was there.
    EXPECT_FLOAT_EQ(skin.GetMetrics().textHeight, 16.5f - (16.5f - 13.5f) * (60.0f / 192.0f));
}

TEST_F(MenuSkinTest, FontSearchFindsTheLargestFittingSizeWithinTheLimits)
{
    struct Row
    {
        const char* what;
        int minimum, maximum;
        float factor;
        // Heights in turn; the base size and the derived fonts after the last.
        std::vector<float> heights;
        // Fonts 2 to 6 are the base size +4, +4, +2, -2 and -4, each held within the limits. A
        // base of 15 with a minimum of 15 gives 19, 19, 17, 15, 15, since 13 and 11 would fall
        // below it.
        int base;
        int derived[5];  // fonts 2, 3, 4, 5, 6
    };
    // The line height may be up to 0.026 of the viewport height. At 720 that is 18.72, so size 18
    // is the base; at 2000 it is 52, but the maximum of 30 stops the search first. With tall
    // glyphs size 15 is already 30 high against 28.08, so the search never leaves the minimum. The
    // downward search ends one step earlier: 11 exceeds 10.4 and is kept, because 10 would fit.
    const Row rows[] = {
        // 0.026 x 1080 = 28.08: sizes up to 28 fit.
        {"up from the minimum", 15, 59, 1.0f, {1080}, 28, {32, 32, 30, 26, 24}},
        {"a lower height", 15, 59, 1.0f, {720}, 18, {22, 22, 20, 16, 15}},
        {"the maximum holds the search and the larger fonts", 15, 30, 1.0f, {2000}, 30, {30, 30, 30, 28, 26}},
        {"a minimum above every fitting size", 40, 59, 1.0f, {1080}, 40, {44, 44, 42, 40, 40}},
        {"tall glyphs", 15, 59, 2.0f, {1080}, 15, {19, 19, 17, 15, 15}},
        // Under the table the search starts from the last size and goes
        // down to the last size still too tall (0.026 x 400 = 10.4).
        {"down from the last size", 5, 59, 1.0f, {1080, 400}, 11, {15, 15, 13, 9, 7}},
        {"down to the minimum", 15, 59, 1.0f, {1080, 400}, 15, {19, 19, 17, 15, 15}},
    };
    for (const Row& row : rows)
    {
        // A new host and skin for each row, so that the counters and the request list cover this
        // row alone and the downward search starts from this row's previous size.
        FakeSkinHost fonts;
        fonts.factor = row.factor;
        CMenuSkin tested(&fonts);
        ui_font_size_min.SetInt(row.minimum);
        ui_font_size_max.SetInt(row.maximum);
        tested.Build(Ptr<CUIWindowSkin>());
        for (float height : row.heights)
            tested.OnViewportResized(height);
        const CUIWindowSkin& s = *tested.GetSkin();
        EXPECT_EQ(GetFontSizeFromName(s.fonts[0]), row.base) << row.what;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(GetFontSizeFromName(s.fonts[i + 1]), row.derived[i]) << row.what << " font " << i + 2;
        // One cursor update and one event for each resize. Build must add none, or the counts
        // would be one too high.
        EXPECT_EQ(fonts.cursorUpdates, int(row.heights.size())) << row.what;
        EXPECT_EQ(fonts.skinEvents, int(row.heights.size())) << row.what;
        EXPECT_EQ(fonts.posted, &s) << row.what;
        // The six fonts are loaded last, in the order 1, 2, 4, 5, 6, 3.
        ASSERT_GE(fonts.asked.size(), 6u);
        // The requests before these six belong to the search, and their number depends on the row.
        // The ASSERT above keeps end() - 6 from reaching before the beginning.
        const std::vector<std::string> last(fonts.asked.end() - 6, fonts.asked.end());
        const std::vector<std::string> expected = {s.fonts[0].GetText(), s.fonts[1].GetText(), s.fonts[3].GetText(),
                                                   s.fonts[4].GetText(), s.fonts[5].GetText(), s.fonts[2].GetText()};
        EXPECT_EQ(last, expected) << row.what;
        ui_font_size_min.SetInt(15);
        ui_font_size_max.SetInt(59);
    }
}

TEST_F(MenuSkinTest, FloatingMessagesKeepTheirDifferenceToTheTickerFont)
{
    skin.Build(Ptr<CUIWindowSkin>());
    // Font 2 starts at 36; at 1080 it becomes 32.
    const int32_t delta = skin.OnViewportResized(1080.0f);
    // OnViewportResized returns the change in size of font 2: 32 - 36 = -4.
    EXPECT_EQ(delta, -4);
    const String message("tobrin_40");
    const String resized = CMenuSkin::ResizeFont(message, delta);
    EXPECT_STREQ(resized.GetText(), "tobrin_36");
    // The message was 40 beside a font 2 of 36 and is now 36 beside 32, so the difference of 4
    // survives the resize.
    EXPECT_EQ(GetFontSizeFromName(resized) - GetFontSizeFromName(skin.GetSkin()->fonts[1]), 40 - 36);
    // A resize to the same height changes nothing.
    EXPECT_EQ(skin.OnViewportResized(1080.0f), 0);
    // Clamped at both ends.
    EXPECT_STREQ(CMenuSkin::ResizeFont(String("tobrin_16"), -4).GetText(), "tobrin_15");
    // 58 + 4 = 62 is held at 59, just as 16 - 4 = 12 is raised to 15 above.
    EXPECT_STREQ(CMenuSkin::ResizeFont(String("tobrin_58"), 4).GetText(), "tobrin_59");
}

TEST_F(MenuSkinTest, ShadowWandersTowardsRandomTargetsWithinTheJitter)
{
    skin.Build(Ptr<CUIWindowSkin>());
    skin.OnViewportResized(1080.0f);  // jitter 5
    const float jitter = 5.0f;
    skin.SeedJitter(7);
    // A second generator with the same seed replays the skin's draws, so the expected path can be
    // computed here. It stays in step as long as the skin takes three numbers per target: the
    // period, then y, then x.
    CCrtRandom reference(7);
    auto unit = [&reference] { return float(reference.Next()) / 32767.0f; };
    Vec2 from;
    Vec2 to;
    // A period of 0 makes the first frame with time exceed it at once, which starts the first
    // movement from the zero offset.
    float period = 0.0f;
    float time = 0.0f;
    int targets = 0;
    const float dt = 0.03f;
    for (int frame = 0; frame < 200; ++frame)
    {
        skin.UpdateEffects(dt, 0.0f, false);
        time += dt;
        Vec2 expected;
        if (time > period)
        {
            // The time beyond the period is dropped, not carried into the next movement. The frame
            // that draws a new target shows the old one exactly, so the shadow arrives before it
            // turns.
            time = 0.0f;
            period = 0.5f - unit() * 0.3f;
            from = to;
            to.y = -jitter + 2.0f * jitter * unit();  // y is drawn first
            to.x = -jitter + 2.0f * jitter * unit();
            expected = from;
            ++targets;
            EXPECT_GE(period, 0.2f);
            EXPECT_LE(period, 0.5f);
        }
        else
        {
            expected = from + (to - from) * (time / period);
        }
        const Vec2 offset = skin.GetSkin()->echoOffset;
        // ASSERT, because once the two sequences differ the remaining frames would fail as well.
        ASSERT_NEAR(offset.x, expected.x, 1e-4f) << frame;
        ASSERT_NEAR(offset.y, expected.y, 1e-4f) << frame;
        EXPECT_LE(std::fabs(offset.x), jitter);
        EXPECT_LE(std::fabs(offset.y), jitter);
    }
    // 6 s of frames and periods of 0.2 to 0.5 s.
    EXPECT_GE(targets, 12);
    // A movement of 0.2 s takes 7 frames of 0.03 s to be exceeded and one of 0.5 s takes 17. With
    // the first target on frame 0, the 199 frames after it leave room for 11 to 28 more, so 12 to
    // 29 in all.
    EXPECT_LE(targets, 31);
}

// Frames of no time before the first movement (the harness's frames, a
// first frame) leave the offset at its start instead of 0 / 0, which put
// every page's content at no position; the next frame with time starts the
// first movement from there.
TEST_F(MenuSkinTest, FramesOfNoTimeBeforeTheFirstMovementKeepTheStartOffset)
{
    skin.Build(Ptr<CUIWindowSkin>());
    skin.OnViewportResized(1080.0f);
    for (int frame = 0; frame < 3; ++frame)
    {
        skin.UpdateEffects(0.0f, 0.0f, false);
        EXPECT_EQ(skin.GetSkin()->echoOffset, Vec2()) << frame;
    }
    skin.UpdateEffects(0.03f, 0.0f, false);
    // This frame draws the first target but shows the start of the movement, so the offset is
    // still zero; the next one is the first to divide by the new period.
    EXPECT_EQ(skin.GetSkin()->echoOffset, Vec2());
    skin.UpdateEffects(0.03f, 0.0f, false);
    const Vec2 moved = skin.GetSkin()->echoOffset;
    // No seed is set in this test, so the exact position is unknown and just its range can be
    // checked.
    EXPECT_TRUE(std::isfinite(moved.x) && std::isfinite(moved.y));
    EXPECT_LE(std::fabs(moved.x), 5.0f);
    EXPECT_LE(std::fabs(moved.y), 5.0f);
}

TEST_F(MenuSkinTest, FocusPulsesOnlyWithThePadHighlight)
{
    skin.Build(Ptr<CUIWindowSkin>());
    const float pi = 3.14159265f;
    // Engine time T: p = (sin(10 T) + 1) / 2.
    const std::pair<float, float> rows[] = {{0.0f, 0.5f}, {pi / 20.0f, 1.0f}, {3.0f * pi / 20.0f, 0.0f}, {0.37f, -1}};
    for (const auto& [time, given] : rows)
    {
        const float p = given >= 0 ? given : (std::sin(10.0f * time) + 1.0f) * 0.5f;
        skin.UpdateEffects(0.0f, time, true);
        // The alpha runs from 15 at p = 0 to 75 at p = 1, with the fraction cut off; p = 0.5 gives
        // 45. The colour bits stay those of the primary colour.
        EXPECT_EQ(Colour("Focus"), 0x007ECCC1u | (uint32_t(int(p * 60.0f + 15.0f)) << 24)) << time;
        EXPECT_EQ(Colour("PrimaryFocus"), BlendColorHSL(0xFF7ECCC1u, 0xFFFFFFFFu, p)) << time;
        // Without the highlight both colours must return to their resting values in the same call,
        // with no fading out.
        skin.UpdateEffects(0.0f, time, false);
        EXPECT_EQ(Colour("Focus"), 0x007ECCC1u) << time;
        EXPECT_EQ(Colour("PrimaryFocus"), 0xFF7ECCC1u) << time;
    }
    // At the top of the pulse the focus colour is white.
    skin.UpdateEffects(0.0f, pi / 20.0f, true);
    EXPECT_EQ(Colour("PrimaryFocus"), 0xFFFFFFFFu);
    EXPECT_EQ(Colour("Focus") >> 24, 75u);
}
} // namespace

namespace
{
// Records what the bus delivers. The parameters are kept as bare pointers and serve for comparison
// alone.
class SkinEventListener : public IEventListener
{
public:
    bool OnEvent(const String& name, void* parameter, uint32_t, float) override
    {
        names.push_back(name.GetText());
        parameters.push_back(parameter);
        return false;
    }
    std::vector<std::string> names;
    std::vector<void*> parameters;
};

TEST(MenuSkinHost, ResizedSkinIsAnnouncedOnTheEventBus)
{
    CEventManager events;
    SkinEventListener listener;
    events.Subscribe(String("GEventSkinChanged"), &listener);
    CMenuSkinHost host(nullptr, nullptr, &events);
    CMenuSkin skin(&host);
    skin.Build(Ptr<CUIWindowSkin>());
    skin.OnViewportResized(720.0f);
    events.Dispatch();
    // Exactly one event: the resize announces the skin, Build does not.
    ASSERT_EQ(listener.names.size(), 1u);
    EXPECT_EQ(listener.names[0], "GEventSkinChanged");
    EXPECT_EQ(listener.parameters[0], static_cast<void*>(skin.GetSkin().Get()));
    // Without fonts every glyph counts as present and lines as 0 high.
    EXPECT_TRUE(skin.HasGlyph(u'\u4e2d'));
    EXPECT_EQ(host.GetLineHeight(String("tobrin_20")), 0.0f);
    // The listener is declared after the bus and so is destroyed first; unsubscribing keeps the
    // bus from holding a pointer to a dead object.
    events.UnsubscribeAll(&listener);
}
} // namespace
