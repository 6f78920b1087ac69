/*
 * Prints to the console and reads back the stored lines, the layout and the drawing calls made
 * while it is closed. The table test covers splitting, wrapping and colours at a fixed width, and
 * the other tests use the fixture directly. Line width and visible lines come from the fake
 * viewport and font, so a test that changes those calls Relayout before it prints or measures.
 */
#include "ConsoleFixture.h"

#include <string>
#include <vector>

namespace
{
// The prints of a row run in order on one new console, so a later print continues the line an
// earlier one left open.
struct PrintRow
{
    const char* name;
    std::vector<std::pair<uint32_t, std::string>> prints;  // colour, text printed with "%s"
    std::vector<std::string> lines;                        // slot 0 to the current line
    // Belongs to the current line only. A line continued by a second print takes that print's
    // colour: "a" in 1, then "b" in 2, gives "ab" in 2.
    uint32_t lastColour;
};

class ConsolePrintfTest : public ConsoleFixture, public ::testing::WithParamInterface<PrintRow>
{
};

std::string Repeat(char c, size_t n)
{
    return std::string(n, c);
}

// A line feed opens the next line at once, while a line that is merely full stays current until
// more text comes: 100 characters make one line, 101 make two. In open_line_filled_first, abc
// leaves 97 free places, so the 99 b's split into 97 and 2.
const PrintRow kPrintRows[] = {
    {"line_feed_splits", {{1, "a\nb"}}, {"a", "b"}, 1},
    {"open_line_continues", {{1, "a"}, {2, "b"}}, {"ab"}, 2},
    {"line_feed_alone", {{1, "\n"}}, {"", ""}, 1},
    {"trailing_line_feed_leaves_empty_line", {{1, "x\n"}, {2, "y"}}, {"x", "y"}, 2},
    {"exact_width", {{1, Repeat('a', 100)}}, {Repeat('a', 100)}, 1},
    {"over_long_piece_wraps", {{1, Repeat('a', 250)}}, {Repeat('a', 100), Repeat('a', 100), Repeat('a', 50)}, 1},
    {"open_line_filled_first", {{1, "abc"}, {2, Repeat('b', 99)}}, {"abc" + Repeat('b', 97), "bb"}, 2},
    {"full_line_then_more", {{1, Repeat('a', 100)}, {2, "b"}}, {Repeat('a', 100), "b"}, 2},
    {"width_plus_one", {{1, Repeat('a', 201)}}, {Repeat('a', 100), Repeat('a', 100), "a"}, 1},
    {"empty_text_starts_first_line", {{1, ""}}, {""}, 1},
};

TEST_P(ConsolePrintfTest, LinesAndColours)
{
    fakes.renderer.width = 890;  // 110 characters: a line width of 100
    Relayout();
    ASSERT_EQ(console->GetLineWidth(), 100);
    const PrintRow& row = GetParam();
    for (const auto& print : row.prints)
        console->Printf(print.first, "%s", print.second.c_str());
    EXPECT_EQ(Lines(), row.lines);
    EXPECT_EQ(console->GetLineColour(console->GetCurrentLine()), row.lastColour);
    EXPECT_EQ(console->GetStoredLineCount(), int32_t(row.lines.size()));
}

INSTANTIATE_TEST_SUITE_P(Table, ConsolePrintfTest, ::testing::ValuesIn(kPrintRows),
                         [](const ::testing::TestParamInfo<PrintRow>& info) { return info.param.name; });

TEST_F(ConsoleFixture, FormattingLimitAtItsEdge)
{
    fakes.renderer.width = 890;
    Relayout();
    // As long as the buffer, this text leaves no room for the terminating zero, and the whole
    // print is dropped: the current line stays at -1, its value before the first print.
    std::string tooLong = Repeat('a', CConsole::kFormatBufferSize);
    console->Printf(1, "%s", tooLong.c_str());
    EXPECT_EQ(console->GetCurrentLine(), -1);
    EXPECT_EQ(console->GetStoredLineCount(), 0);

    std::string fits = Repeat('a', CConsole::kFormatBufferSize - 1);
    console->Printf(1, "%s", fits.c_str());
    EXPECT_EQ(console->GetStoredLineCount(), 328);  // 327 full lines and 67 bytes
    EXPECT_EQ(std::string(console->GetLineText(327)), Repeat('a', 67));
}

TEST_F(ConsoleFixture, RingOverwritesTheOldestAfterAThousandLines)
{
    for (int i = 0; i < 1005; ++i)
        console->Printf(1, "L%d\n", i);
    EXPECT_EQ(console->GetStoredLineCount(), 1000);
    EXPECT_EQ(console->GetCurrentLine(), 5);
    EXPECT_STREQ(console->GetLineText(5), "");
    EXPECT_STREQ(console->GetLineText(4), "L1004");
    EXPECT_STREQ(console->GetLineText(0), "L1000");
    EXPECT_STREQ(console->GetLineText(6), "L6");
    EXPECT_STREQ(console->GetLineText(999), "L999");
}

TEST_F(ConsoleFixture, LayoutFollowsViewportAndFont)
{
    EXPECT_EQ(console->GetVisibleLines(), 25);  // 800 * 0.5 / 16
    EXPECT_EQ(console->GetLineWidth(), 110);    // (990 / 8 = 123 -> 12 - 1) * 10

    // The ratio is a global variable; the fixture's TearDown restores its default for later tests.
    s_console_height_ratio.SetFloat(0.25f);
    fakes.drawer.charHeight = 10.5f;  // advance truncated to 10
    fakes.renderer.width = 640;
    Relayout();
    EXPECT_EQ(console->GetVisibleLines(), 12);  // 200 / 16 = 12.5
    EXPECT_EQ(console->GetLineWidth(), 50);     // 630 / 10 = 63 -> (6 - 1) * 10
}

TEST_F(ConsoleFixture, NarrowViewportIsClampedAndPrintingEnds)
{
    fakes.renderer.width = 60;  // 50 / 8 = 6 characters: would give a width of -10
    fakes.renderer.height = 20;
    Relayout();
    EXPECT_EQ(console->GetLineWidth(), CConsole::kMinLineWidth);
    EXPECT_EQ(console->GetVisibleLines(), CConsole::kMinVisibleLines);
    // At a width of 10 the 25 characters make 10, 10 and 5. Pieces of zero or negative length
    // would never use up the text.
    console->Printf(1, "%s", Repeat('z', 25).c_str());
    EXPECT_EQ(Lines(), (std::vector<std::string>{Repeat('z', 10), Repeat('z', 10), Repeat('z', 5)}));

    // Line height and advance are divisors in the layout, so zero has to end at the minimums as
    // well.
    fakes.drawer.lineHeight = 0.0f;
    fakes.drawer.charHeight = 0.0f;
    fakes.renderer.width = 0;
    fakes.renderer.height = 0;
    Relayout();
    EXPECT_EQ(console->GetLineWidth(), CConsole::kMinLineWidth);
    EXPECT_EQ(console->GetVisibleLines(), CConsole::kMinVisibleLines);
}

TEST_F(ConsoleFixture, ClosedConsoleShowsOnlyLinesWrittenSinceClosing)
{
    s_console_lines_always_visible.SetInt(3);
    console->Printf(1, "before\n");
    console->SetOpen(true, false);
    console->SetOpen(false, true);
    fakes.drawer.calls.clear();
    console->Draw();
    EXPECT_TRUE(fakes.drawer.calls.empty()) << "nothing written since closing";

    // Five lines since closing against a limit of 3: Draw starts at the newest and stops after
    // three, with y at 766, 782 and 798.
    console->Printf(2, "one\ntwo\nthree\nfour\n");
    console->Printf(3, "five");
    console->Draw();
    auto texts = fakes.drawer.Of("text");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "five");
    EXPECT_EQ(texts[1].text, "four");
    EXPECT_EQ(texts[2].text, "three");
    EXPECT_FLOAT_EQ(texts[0].a.y, 800.0f - 16.0f * 2 - 2.0f);  // newest lowest
    EXPECT_FLOAT_EQ(texts[1].a.y, 800.0f - 16.0f - 2.0f);
    EXPECT_FLOAT_EQ(texts[2].a.y, 798.0f);
    EXPECT_FLOAT_EQ(texts[0].a.x, 2.0f);
    EXPECT_EQ(texts[0].colour, 3u);
    EXPECT_EQ(texts[1].colour, 2u);
    EXPECT_EQ(texts[0].flags, 1);
    EXPECT_EQ(texts[0].flags2, 41);
    EXPECT_EQ(fakes.drawer.calls.size(), 3u) << "no background while closed";

    console->SetOpen(true, false);
    console->SetOpen(false, true);
    fakes.drawer.calls.clear();
    console->Draw();
    EXPECT_TRUE(fakes.drawer.calls.empty()) << "reopening and closing hides them";
}

TEST_F(ConsoleFixture, ClosedLinesStopAtAnUnwrittenSlotAndNeedTheVariable)
{
    console->Printf(1, "a\nb");
    fakes.drawer.calls.clear();
    console->Draw();
    EXPECT_TRUE(fakes.drawer.calls.empty()) << "variable at 0";

    // The limit of 10 exceeds the two lines, so drawing ends at the first slot never written. The
    // console has not been opened yet, and both lines count as written since closing.
    s_console_lines_always_visible.SetInt(10);
    console->Draw();
    auto texts = fakes.drawer.Of("text");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "b");
    EXPECT_EQ(texts[1].text, "a");
}
}  // namespace
