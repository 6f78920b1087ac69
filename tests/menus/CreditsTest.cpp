// The credits: the text read into line records, the roll's timing over
// lines whose visibility the test sets, and the page over the menu harness
// (music, the start, the end-of-game prompt and the key it reports); the
// end-of-game window's place in the safe region of the UI test kit's
// renderer.

#include "support/menus/MenuHarness.h"
#include "support/ui/UITestKit.h"

#include "MenuTestText.h"
#include "console/definitions/DebugVars.h"
#include "console/definitions/SystemVars.h"
#include "filesystem/localisation/Localization.h"
#include "menus/pages/CreditsRoll.h"
#include "menus/pages/CreditsText.h"
#include "menus/pages/GameMenuCredits.h"
#include "ui/UIKeys.h"
#include "ui/controls/UIControlLabel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace credits_test
{

using Log = std::vector<std::string>;
using L = SCreditsLine;

// Checks the credits from the bottom up: the parser with a table of texts, the roll against a fake
// set of lines, then the real page and its window over the menu harness. The roll asks the fake
// what is visible and writes alphas and a scroll fraction back into it, so a test steers the roll
// by changing line fields between frames. Time moves only when a test calls Advance or Frame,
// mostly in steps that binary floats hold exactly. The page tests compare the harness log, which
// has to be emptied before the stretch under test.
bool Has(const Log& log, const std::string& entry) { return std::find(log.begin(), log.end(), entry) != log.end(); }

// ---- Parsing

struct SExpectedLine
{
    L::EKind kind;
    L::EFont font;
    L::EColour colour;
    const char16_t* text;
    // Filled only for a line split at "#": the part before the sign goes here and the part after
    // it into the text.
    const char16_t* left;
    const char* style;
};

TEST(CreditsTextTest, LinesReadIntoRecords)
{
    // Short names keep one expected record readable on a table row, in the order kind, font,
    // colour, text, left part, style.
    const L::EKind T = L::KIND_TEXT, C = L::KIND_COLUMNS, P = L::KIND_PICTURE;
    const L::EFont S = L::FONT_SKIN, H = L::FONT_HEADING, M = L::FONT_SMALLER;
    const L::EColour Pr = L::COLOUR_PRIMARY, Ro = L::COLOUR_READ_ONLY;
    struct SCase
    {
        const char16_t* text;
        std::vector<SExpectedLine> lines;
    };
    // The font never carries over to the next line, while the colour does for pictures and for
    // unknown or unclosed tags. A line without a tag goes back to the primary colour, as "plain"
    // after "[H3]Third" shows.
    const SCase cases[] = {
        // An empty text is one empty line.
        {u"", {{T, S, Pr, u"", u"", ""}}},
        // Tags in any letter case; a heading affects only its own line.
        {u"[H1]Title\n[h2] Sub \n[H3]Third\nplain",
         {{T, H, Pr, u"Title", u"", ""}, {T, M, Ro, u"Sub", u"", ""}, {T, M, Ro, u"Third", u"", ""},
          {T, S, Pr, u"plain", u"", ""}}},
        // A picture takes the colour of the line before; its style trimmed.
        {u"[H2]x\n[iMg]  logo_a \r\n[IMG]b", {{T, M, Ro, u"x", u"", ""}, {P, S, Ro, u"", u"", "logo_a"}, {P, S, Ro, u"", u"", "b"}}},
        // No "]": empty tag and text, the colour carried; an unknown tag
        // keeps font and colour too.
        {u"[H2]a\n[no close\n[X]y", {{T, M, Ro, u"a", u"", ""}, {T, S, Ro, u"", u"", ""}, {T, S, Ro, u"y", u"", ""}}},
        // "#" splits the whole line, tag included; the line's font stays.
        {u"[H1]Role # Name\n a#b ", {{C, H, Pr, u"Name", u"[H1]Role", ""}, {C, S, Pr, u"b", u"a", ""}}},
        // A picture line's "#" is part of its style; empty lines stay.
        {u"\n[IMG]p#q\n\r", {{T, S, Pr, u"", u"", ""}, {P, S, Pr, u"", u"", "p#q"}, {T, S, Pr, u"", u"", ""}}},
    };
    for (const SCase& row : cases)
    {
        SCOPED_TRACE(CMenuHarness::Narrow(UniString(row.text)));
        const TDynArray<SCreditsLine> lines = ParseCreditsText(UniString(row.text));
        // Has to stop the test on a mismatch, because the loop below uses the parsed count to
        // index the expected lines.
        ASSERT_EQ(lines.Count(), row.lines.size());
        for (uint32_t i = 0; i < lines.Count(); ++i)
        {
            SCOPED_TRACE(i);
            const SExpectedLine& expected = row.lines[i];
            EXPECT_EQ(lines[i].kind, expected.kind);
            EXPECT_EQ(lines[i].font, expected.font);
            EXPECT_EQ(lines[i].colour, expected.colour);
            EXPECT_EQ(AsU16(lines[i].text), expected.text);
            EXPECT_EQ(AsU16(lines[i].left), expected.left);
            EXPECT_STREQ(lines[i].style.GetText(), expected.style);
        }
    }
}

// ---- The roll over lines the test places

class CFakeCreditsLines : public ICreditsLines
{
public:
    // The defaults describe a text line that fits completely, so a test changes only the fields
    // its case is about.
    struct SLine
    {
        bool fully = true;
        bool partly = true;
        bool picture = false;
        bool empty = false;
        float top = 500.0f;
        float height = 10.0f;
        // No roll writes -1, so a line that was never touched can be told from one set to 0.
        float alpha = -1.0f;
    };
    explicit CFakeCreditsLines(size_t count) : lines(count) {}
    int32_t GetLineCount() const override { return int32_t(lines.size()); }
    bool IsLineFullyVisible(int32_t line) const override { return lines[size_t(line)].fully; }
    bool IsLinePartlyVisible(int32_t line) const override { return lines[size_t(line)].partly; }
    bool HasPicture(int32_t line) const override { return lines[size_t(line)].picture; }
    bool IsLineEmpty(int32_t line) const override { return lines[size_t(line)].empty; }
    // Hands back whatever the test stored. A new scroll fraction does not move the lines here, so
    // a test that needs movement sets the top itself.
    void GetLineSpan(int32_t line, float& top, float& height) const override
    {
        top = lines[size_t(line)].top;
        height = lines[size_t(line)].height;
    }
    void SetLineAlpha(int32_t line, float factor) override { lines[size_t(line)].alpha = factor; }
    void SetScrollFraction(float value) override { fraction = value; }

    std::vector<SLine> lines;
    // Starts at -1 for the same reason as the alpha: it shows that the roll has not scrolled at
    // all, not even to 0.
    float fraction = -1.0f;
};

TEST(CreditsRollTest, MenuRevealsLineByLineAndEmptyLinesAtOnce)
{
    CFakeCreditsLines lines(3);
    lines.lines[1].empty = true;
    // The flag picks the menu roll (false) or the end-of-game roll (true). The last argument sets
    // the duration at 0.75 s for each unit.
    CCreditsRoll roll(lines, false, 3);
    roll.Advance(0.25f, 720.0f);
    EXPECT_EQ(lines.lines[0].alpha, -1.0f) << "nothing before the start";
    roll.Start();
    // (next line after the frame, line 0's alpha)
    const std::pair<int32_t, float> frames[] = {{0, 0.5f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {1, 1.0f}, {2, 1.0f}};
    for (const auto& [next, alpha] : frames)
    {
        roll.Advance(0.25f, 720.0f);
        EXPECT_EQ(roll.GetNextLine(), next);
        EXPECT_FLOAT_EQ(lines.lines[0].alpha, alpha);
    }
    EXPECT_EQ(lines.lines[1].alpha, 1.0f);
    for (int i = 0; i < 5; ++i)
        roll.Advance(0.25f, 720.0f);
    // Everything fits: revealed, and the roll stays still.
    EXPECT_EQ(roll.GetNextLine(), -1);
    EXPECT_FALSE(roll.IsScrolling());
    EXPECT_EQ(lines.fraction, -1.0f);
    // Another 25 s, far past the duration of 2.25 s, would expose a scroll that merely began late.
    for (int i = 0; i < 100; ++i)
        roll.Advance(0.25f, 720.0f);
    EXPECT_FALSE(roll.IsScrolling());
}

TEST(CreditsRollTest, MenuScrollsOnceALineDoesNotFitThenFadesAndRestarts)
{
    CFakeCreditsLines lines(4);
    lines.lines[1].fully = false;
    CCreditsRoll roll(lines, false, 4);
    // Four units of 0.75 s.
    EXPECT_FLOAT_EQ(roll.GetDuration(), 3.0f);
    roll.Start();
    for (int i = 0; i < 5; ++i)
        roll.Advance(0.25f, 720.0f);
    ASSERT_EQ(roll.GetNextLine(), 1);
    EXPECT_FALSE(roll.IsScrolling());
    // The frame that meets the line that does not fit also moves the scroll, so the fraction is
    // already one frame of 0.25 s out of 3 s.
    roll.Advance(0.25f, 720.0f);
    EXPECT_TRUE(roll.IsScrolling());
    EXPECT_FLOAT_EQ(lines.fraction, 0.25f / 3.0f);
    // Once scrolling, a line takes half the time.
    lines.lines[1].fully = true;
    for (int i = 0; i < 2; ++i)
        roll.Advance(0.25f, 720.0f);
    EXPECT_EQ(roll.GetNextLine(), 1);
    roll.Advance(0.25f, 720.0f);
    EXPECT_EQ(roll.GetNextLine(), 2);

    // Run to 5.25 s past the end: the partly visible lines from the bottom
    // fade (line 0 is out of view and keeps its alpha).
    lines.lines[0].partly = false;
    // Elapsed time grows in steps of 0.25 s and the loop ends at 8.25 s. The margin of 0.01 keeps
    // a rounding difference from adding a frame, which would move the fade past its half.
    while (roll.GetElapsed() < 3.0f + 5.25f - 0.01f)
        roll.Advance(0.25f, 720.0f);
    // 8.25 s over a duration of 3 s would be 2.75, so the fraction is held at 1.
    EXPECT_FLOAT_EQ(lines.fraction, 1.0f);
    EXPECT_FLOAT_EQ(lines.lines[3].alpha, 0.5f);
    EXPECT_FLOAT_EQ(lines.lines[1].alpha, 0.5f);
    EXPECT_FLOAT_EQ(lines.lines[0].alpha, 1.0f);
    // Past 7.5 s: back to the top, everything hidden.
    while (roll.IsScrolling())
        roll.Advance(0.25f, 720.0f);
    EXPECT_EQ(roll.GetNextLine(), 0);
    EXPECT_EQ(roll.GetElapsed(), 0.0f);
    EXPECT_EQ(lines.fraction, 0.0f);
    for (const auto& line : lines.lines)
        EXPECT_EQ(line.alpha, 0.0f);
}

TEST(CreditsRollTest, EndOfGameLinesFadeInAndOutInsideTheBand)
{
    // Viewport 100: the band runs from 22.2 down to 80.
    CFakeCreditsLines lines(2);
    lines.lines[1].fully = false;
    lines.lines[1].partly = true;
    lines.lines[1].picture = true;
    // 40 units make 30 s, so the scroll is still near its beginning when the ten steps are done.
    CCreditsRoll roll(lines, true, 40);
    // Sets the alphas the roll begins with, before Start: text hidden, pictures shown.
    roll.ResetAlphas();
    EXPECT_EQ(lines.lines[0].alpha, 0.0f);
    EXPECT_EQ(lines.lines[1].alpha, 1.0f) << "pictures show from the start";
    roll.Start();
    struct SStep
    {
        float top;
        float alpha;
        bool visible;
    };
    // The line is 10 high. At top 75 its bottom is at 85, below the band's edge at 80, so no fade
    // begins. At 50 the bottom is at 60 and each frame of 0.125 s adds 0.25, full after four. At
    // 22 the top is above 22.2 and each frame takes 0.25 off again.
    const SStep steps[] = {
        {75.0f, 0.0f, true}, // still reaching below the band: unchanged
        {50.0f, 0.25f, true}, {50.0f, 0.5f, true}, {50.0f, 0.75f, true},
        {50.0f, 1.0f, true},  {50.0f, 1.0f, true}, // the fade stops at 0.5
        {22.0f, 0.75f, true}, // the top reached the band's upper edge
        {10.0f, 0.5f, true},  {10.0f, 0.25f, true},
        {10.0f, 0.0f, false}, // gone from the band
    };
    for (const SStep& step : steps)
    {
        // The top is set before the frame because the roll reads the span while it advances.
        lines.lines[0].top = step.top;
        roll.Advance(0.125f, 100.0f);
        SCOPED_TRACE(roll.GetElapsed());
        EXPECT_NEAR(lines.lines[0].alpha, step.alpha, 1e-5f);
        EXPECT_EQ(roll.GetVisibleLines().count(0) != 0, step.visible);
        EXPECT_EQ(lines.lines[1].alpha, 1.0f);
    }
    // Ten frames of 0.125 s are 1.25 s of the 30 s.
    EXPECT_NEAR(lines.fraction, 10 * 0.125f / 30.0f, 1e-5f);
}

TEST(CreditsRollTest, EndOfGameFadesEverythingAndRestartsAfterTheScroll)
{
    CFakeCreditsLines lines(2);
    lines.lines[0].top = 50.0f;
    lines.lines[1].picture = true;
    // One unit gives a duration of 0.75 s although the fake holds two lines, which keeps the run
    // to the end short.
    CCreditsRoll roll(lines, true, 1);
    roll.Start();
    // Stops at 6 s, which is 5.25 s past the end and halfway through the closing fade. Pictures,
    // which keep full alpha during the roll, take part in this fade.
    while (roll.GetElapsed() < 0.75f + 5.25f - 0.01f)
        roll.Advance(0.25f, 100.0f);
    EXPECT_FLOAT_EQ(lines.lines[0].alpha, 0.5f);
    EXPECT_FLOAT_EQ(lines.lines[1].alpha, 0.5f);
    EXPECT_EQ(lines.fraction, 1.0f);
    // This frame reaches 5.5 s past the end, where the end-of-game roll has already restarted; the
    // menu roll still waits then. The alphas return to the state ResetAlphas gives: text 0,
    // picture 1.
    roll.Advance(0.25f, 100.0f);
    EXPECT_EQ(roll.GetElapsed(), 0.0f);
    EXPECT_EQ(roll.GetNextLine(), 0);
    EXPECT_TRUE(roll.GetVisibleLines().empty());
    EXPECT_EQ(lines.lines[0].alpha, 0.0f);
    EXPECT_EQ(lines.lines[1].alpha, 1.0f);
    EXPECT_EQ(lines.fraction, 0.0f);
}

// ---- The page

class CreditsPageTest : public ::testing::Test
{
protected:
    CreditsPageTest()
    {
        // Ties the events to the harness's real time, so a delayed event such as the start of the
        // roll comes due only when Frame moves that time on.
        h.events.SetClock([this] { return h.application.realTime; });
        h.Start();
        // Replaces the script function with one that writes into the harness log, where the tests
        // look for the reported key.
        h.Run("::AgentEvent <- function(id, code, text) { ::__menuNote(\"AgentEvent \" + id + \" \" + code + \" \" + text); };");
        s_sound_musicvolume.SetString(String("0.25"));
    }
    // The console variables are global and outlive the fixture, so later tests would otherwise run
    // with this volume and speed.
    ~CreditsPageTest() override
    {
        s_sound_musicvolume.SetString(String(s_sound_musicvolume.GetDefault()));
        d_credits_speed.SetString(String("1"));
    }
    CGameMenuCredits* Open(int32_t argument)
    {
        // The argument picks the mode: 0 opens the menu credits, while 3 and 7 open the
        // end-of-game ones. The result is null if another page is open, so callers assert it
        // first.
        h.manager->ShowMenu(String("credits"), argument);
        h.Settle();
        return dynamic_cast<CGameMenuCredits*>(h.OpenPage());
    }
    // Real time moves on by seconds; one frame of the harness (which draws
    // the page, then delivers the events due).
    void Frame(CGameMenuCredits&, float seconds)
    {
        // The event clock reads the time and the frame gets the delta, so both have to move by the
        // same amount.
        h.application.realTime += seconds;
        h.application.realDelta = seconds;
        h.Frame();
    }

    // Declared before the harness, which keeps its address: members are built in this order and
    // destroyed in reverse.
    CLocalization texts;
    CMenuHarness h{CMenuHarness::EAnswer::AtOnce, nullptr, &texts};
};

TEST_F(CreditsPageTest, TheRollStartsAfterASecondAtTheSpeedOfTheVariable)
{
    texts.SetString(String("credits"), UniString(u"one\ntwo\nthree"));
    // Seconds of real time the first line takes at each speed (0: frozen).
    const std::pair<const char*, float> speeds[] = {{"1", 1.25f}, {"2", 0.75f}, {"0", 0.0f}};
    // At speed 2 a frame of 0.25 s counts as 0.5 s for the roll, so the third frame passes the
    // one-second limit, after 0.75 s of real time. At speed 1 it takes five frames, 1.25 s.
    for (const auto& [speed, seconds] : speeds)
    {
        SCOPED_TRACE(speed);
        d_credits_speed.SetString(String(speed));
        CGameMenuCredits* page = Open(0);
        ASSERT_NE(page, nullptr);
        EXPECT_FLOAT_EQ(page->GetRoll().GetDuration(), 3 * 0.75f);
        // Two halves instead of one whole second, to show that the roll is still waiting at 0.5 s.
        Frame(*page, 0.5f);
        EXPECT_FALSE(page->GetRoll().IsStarted());
        Frame(*page, 0.5f);
        ASSERT_TRUE(page->GetRoll().IsStarted());
        float waited = 0.0f;
        // The bound of 12 frames, 3 s, ends the loop at speed 0, where the first line never
        // finishes.
        for (int i = 0; i < 12 && page->GetRoll().GetNextLine() == 0; ++i)
        {
            Frame(*page, 0.25f);
            waited += 0.25f;
        }
        EXPECT_FLOAT_EQ(page->GetRoll().GetNextLine() == 0 ? 0.0f : waited, seconds);
        // Closes the page so that the next speed starts with a new roll.
        h.manager->PopMenu();
        h.Settle();
    }
}

TEST_F(CreditsPageTest, MusicPlaysInTheModesEventAndStopsOnClose)
{
    struct SCase
    {
        int32_t argument;
        bool engine;
        Log opened;
        Log closed;
    };
    // Opening plays the event of its own mode, but closing stops both, so the closing log is the
    // same for either argument. Without a sound engine the pause still goes out on opening, and
    // closing logs nothing.
    const SCase cases[] = {
        {0, true, {"music pause 1 0", "music music/music/credits 0.25"},
         {"music pause 0 0", "stop music music/music/credits", "stop music music/music/credits_endgame"}},
        {3, true, {"music pause 1 0", "music music/music/credits_endgame 0.25"},
         {"music pause 0 0", "stop music music/music/credits", "stop music music/music/credits_endgame"}},
        {0, false, {"music pause 1 0"}, {}},
    };
    for (const SCase& row : cases)
    {
        SCOPED_TRACE(row.argument);
        h.extras.soundEngine = row.engine;
        h.TakeLog();
        // Held by a Ptr so that the page can still be detached after the manager's open page has
        // been cleared below.
        Ptr<CUIWindow> page(Open(row.argument));
        ASSERT_TRUE(page);
        Log opened;
        for (const std::string& entry : h.TakeLog())
            if (entry.rfind("music", 0) == 0 || entry.rfind("stop music", 0) == 0)
                opened.push_back(entry);
        EXPECT_EQ(opened, row.opened);
        h.manager->SetOpenPage(String(), Ptr<CUIWindow>());
        // Detached twice on purpose: the stops must appear once in the log, so the second call has
        // to do nothing.
        page->Detach();
        page->Detach();
        Log closed;
        for (const std::string& entry : h.TakeLog())
            if (entry.rfind("music", 0) == 0 || entry.rfind("stop music", 0) == 0)
                closed.push_back(entry);
        EXPECT_EQ(closed, row.closed);
        h.manager->PopMenu();
        h.Settle();
    }
}

TEST_F(CreditsPageTest, EscapeLeavesTheMenuCredits)
{
    // Gives the stack a page below the credits for Escape to return to.
    h.manager->ShowMenu(String("main"), 0);
    h.Settle();
    ASSERT_NE(Open(0), nullptr);
    EXPECT_EQ(h.Stack().back(), "credits");
    h.PressKey(ui_keys::kKeyEscape);
    h.Settle();
    EXPECT_EQ(h.Stack().back(), "main");
}

TEST_F(CreditsPageTest, EndOfGameReportsTheKeyReleasedAfterThePrompt)
{
    texts.SetString(String("credits"), UniString(u"[H1]The end\nRole # Name"));
    // The 7 comes back as the id in the reported agent event.
    CGameMenuCredits* page = Open(7);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->IsEndOfGame());
    // The spacer line, then one line per source line, all invisible.
    ASSERT_EQ(page->GetLines().Count(), 3u);
    // Index 2 is the source line with "#", since the spacer takes index 0; only a split line needs
    // the second label.
    EXPECT_TRUE(page->GetLines()[2].m_secondLabel);
    for (const auto& line : page->GetLines())
        EXPECT_EQ(line.m_label->textColour, 0u);
    EXPECT_EQ(page->FindItem(1), nullptr) << "no back row";

    // Each key and character is taken by the page, yet nothing is reported. The check looks into
    // the log without emptying it, so the full comparison further down also covers these calls.
    auto keysReachNothing = [&] {
        EXPECT_TRUE(page->OnKey(ui_keys::kKeyEscape, true));
        EXPECT_TRUE(page->OnKey(ui_keys::kKeyEscape, false));
        EXPECT_TRUE(page->OnKey('A', true));
        EXPECT_TRUE(page->OnChar('a'));
        EXPECT_FALSE(Has(h.log, "AgentEvent 7 19 KeyPressed"));
    };
    Frame(*page, 1.0f);
    ASSERT_TRUE(page->GetRoll().IsStarted());
    h.TakeLog();
    keysReachNothing();
    // Ten seconds after opening, nine after the roll's start, the prompt is still missing. The
    // next second brings it.
    Frame(*page, 9.0f);
    EXPECT_FALSE(page->IsPromptShown());
    Frame(*page, 1.0f);
    ASSERT_TRUE(page->IsPromptShown());
    EXPECT_EQ(h.TakeLog(), (Log{"unblock input", "overlay hud\\loading.aix 1", "object 1 press_any_key_to_skip 1",
                                "object 1 bg 0", "object 1 bg_picture 0", "object 1 progress_all 0"}));
    // A press is swallowed; its release is reported once.
    EXPECT_TRUE(page->OnKey('A', true));
    EXPECT_TRUE(h.TakeLog().empty());
    EXPECT_TRUE(page->OnKey('A', false));
    EXPECT_EQ(h.TakeLog(), (Log{"stop animation 1", "AgentEvent 7 19 KeyPressed"}));
    EXPECT_FALSE(page->IsPromptShown());
    // The report closes the prompt, so later keys are swallowed again and the event cannot go out
    // a second time.
    keysReachNothing();
    EXPECT_EQ(h.Stack().back(), "credits") << "the scripts close the page";
}

// The harness over the UI test kit's renderer (1280 x 720), whose safe
// region follows the host's ratio.
class CreditsWindowTest : public UITest
{
protected:
    CreditsWindowTest() { h.Start(); }

    CLocalization texts;
    CMenuHarness h{CMenuHarness::EAnswer::AtOnce, nullptr, &texts, Drawing()};
};

TEST_F(CreditsWindowTest, TheEndOfGameWindowSitsAtTheRightOfTheSafeRegion)
{
    texts.SetString(String("credits"), UniString(u"one\ntwo"));
    const float line = h.manager->GetSkin()->lineHeight;
    // With a line height of 0 the side margins would vanish and the width check would prove
    // nothing about them.
    ASSERT_GT(line, 0.0f);
    struct SCase
    {
        float ratio;
        // The safe region: left, top, width, height.
        Vec4 safe;
    };
    // The ratio scales both sides about the centre. For 0.9 the width is 1152, which leaves (1280
    // - 1152) / 2 = 64 at the left, and the height 648 leaves 36 at the top.
    const SCase cases[] = {
        {1.0f, Vec4(0.0f, 0.0f, 1280.0f, 720.0f)},
        {0.9f, Vec4(64.0f, 36.0f, 1152.0f, 648.0f)},
        {0.5f, Vec4(320.0f, 180.0f, 640.0f, 360.0f)},
    };
    for (const SCase& row : cases)
    {
        SCOPED_TRACE(row.ratio);
        host.ratio = row.ratio;
        // The region has to be updated before the page opens, because the page's expected place is
        // derived from the region just asserted.
        renderer->UpdateHudRegion();
        ASSERT_EQ(h.forms->GetSafeRegion(), row.safe);
        h.manager->ShowMenu(String("credits"), 7);
        h.Settle();
        auto* page = dynamic_cast<CGameMenuCredits*>(h.OpenPage());
        ASSERT_NE(page, nullptr);
        // One line height is left free on each side. At ratio 0.5 the height is 0.6 * 360 = 216,
        // the right edge 320 + 0.97 * 640 = 940.8 and the top 180 + 72 = 252.
        const float width = row.safe.z - 2.0f * line;
        const float height = 0.6f * row.safe.w;
        EXPECT_NEAR(page->GetSize().x, width, 0.01f);
        EXPECT_NEAR(page->GetSize().y, height, 0.01f);
        // The right edge 3 % of the width in from the region's, the window
        // centred vertically in it.
        EXPECT_NEAR(page->GetPosition().x + page->GetSize().x, row.safe.x + 0.97f * row.safe.z, 0.01f);
        EXPECT_NEAR(page->GetPosition().y, row.safe.y + 0.2f * row.safe.w, 0.01f);
        h.manager->PopMenu();
        h.Settle();
    }
}

TEST(CreditsLineTest, SetAlphaScalesTheAlphaBytes)
{
    Ptr<CUIControlLabel> first(new CUIControlLabel(UniString(u"a"), 0u, 1u, -1, true));
    Ptr<CUIControlLabel> second(new CUIControlLabel(UniString(u"b"), 0u, 1u, -1, true));
    CGameMenuCredits::CCreditsLine line;
    // The line keeps the unscaled colours apart from the labels. Each factor starts from them, so
    // the rows can follow one another without fading further each time.
    line.m_colour = 0x80102030u;
    line.m_secondColour = 0xFF405060u;
    line.m_label = first;
    line.m_secondLabel = second;
    // Only the top byte is scaled, and it is rounded: 0xFF * 0.5 = 127.5 gives 0x80 and 0xFF *
    // 0.25 = 63.75 gives 0x40. Factor 0 clears the whole colour, and factors above 1 count as 1.
    const struct
    {
        float factor;
        uint32_t first;
        uint32_t second;
    } cases[] = {{0.0f, 0u, 0u}, {1.0f, 0x80102030u, 0xFF405060u}, {2.0f, 0x80102030u, 0xFF405060u},
                 {0.5f, 0x40102030u, 0x80405060u}, {0.25f, 0x20102030u, 0x40405060u}};
    for (const auto& row : cases)
    {
        line.SetAlpha(row.factor);
        EXPECT_EQ(first->textColour, row.first) << row.factor;
        EXPECT_EQ(first->imageColour, row.first) << row.factor;
        EXPECT_EQ(second->textColour, row.second) << row.factor;
        EXPECT_TRUE(first->ownTextColour);
    }
}

} // namespace credits_test
