/*
 * Checks how a console acquires and releases its resources, slides open and shut, and what one
 * frame draws. Tests act through calls such as SetOpen, OnKey, OnEvent and Draw, then compare what
 * the fake services recorded or what the console's getters report. The slide advances by the fake
 * time step at each Draw, and blink events are delivered by hand, so the results are exact.
 * Drawing y grows upward and mouse y downward: mouse y 350 is drawing y 450 in the 800 pixel high
 * view.
 */
#include "ConsoleFixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
using Strings = std::vector<std::string>;

TEST(ConsoleLifecycle, SubscribesLoadsAndReleases)
{
    FakeConsoleServices fakes;
    {
        CConsole console(fakes.services);
        EXPECT_EQ(fakes.log.calls, Strings{"Subscribe(consoleCursorBlink)"});
        console.Init();
        console.LoadResources();
        EXPECT_EQ(fakes.log.calls, (Strings{"Subscribe(consoleCursorBlink)", "Subscribe(eventViewportResized)"}));
        EXPECT_EQ(fakes.drawer.textures, Strings{"acquire console"});
        EXPECT_EQ(console.GetVisibleLines(), 25) << "the layout ran once";
        console.Shutdown();
        EXPECT_EQ(fakes.log.calls.back(), "UnsubscribeAll()");
        EXPECT_EQ(fakes.drawer.textures, (Strings{"acquire console", "release 7"}));
    }
    // The setting is global and outlives the console, so a callback left registered would now
    // reach a destroyed object.
    s_console_commands_history.SetString(String("{after shutdown}"));  // no console follows it any more
    // Later tests in the same process share this setting and must not start with the entry.
    s_console_commands_history.SetString(String());
}

TEST_F(ConsoleFixture, OpeningAndClosingPlaySoundsAndStartTheBlink)
{
    console->SetOpen(true, false);
    EXPECT_EQ(fakes.log.calls, (Strings{"Play(gui/gui/sfx/console-in)", "PostDelayed(0.3,consoleCursorBlink)",
                                        "SetMouseCaptured(false)"}));
    EXPECT_FLOAT_EQ(console->GetSlideOffset(), 400.0f);
    EXPECT_FLOAT_EQ(console->GetSlideDirection(), -1.0f);
    fakes.log.calls.clear();
    // Repeating the current state must change nothing; otherwise a second delayed event would be
    // posted and two blink chains would run side by side.
    console->SetOpen(true, false);
    EXPECT_TRUE(fakes.log.calls.empty()) << "no change, no effect";

    // The fake only records PostDelayed, so the test delivers the event itself. Handling it flips
    // the cursor and posts the next event, which keeps the chain going.
    console->OnEvent(String("consoleCursorBlink"), nullptr, 0, 0.3f);
    EXPECT_TRUE(console->IsCursorBlinkOn());
    EXPECT_EQ(fakes.log.calls, Strings{"PostDelayed(0.3,consoleCursorBlink)"});

    fakes.log.calls.clear();
    console->SetOpen(false, false);
    EXPECT_EQ(fakes.log.calls, Strings{"Play(gui/gui/sfx/console-out)"});
    EXPECT_FLOAT_EQ(console->GetSlideDirection(), 1.0f);
    // An event posted earlier can still arrive after closing. It neither flips the flag nor posts
    // a successor, so the chain ends here.
    console->OnEvent(String("consoleCursorBlink"), nullptr, 0, 0.3f);
    EXPECT_TRUE(console->IsCursorBlinkOn()) << "the blink stops while closed";
    EXPECT_EQ(fakes.log.calls.size(), 1u);
}

TEST_F(ConsoleFixture, OpeningSlidesDownAndEasesOut)
{
    console->SetOpen(true, false);
    fakes.application.timeStep = 0.1f;
    console->Draw();
    // The first step runs at full speed: 0.1 s takes 100 pixels off 400, which is 1000 pixels per
    // second.
    EXPECT_FLOAT_EQ(console->GetSlideOffset(), 300.0f);
    // The direction is then recomputed from the distance covered, here a quarter of 400:
    // -cos(0.373) is about -0.93, so the next step is shorter.
    EXPECT_NEAR(console->GetSlideDirection(), -std::cos(100.0f / 400.0f * 1.4922565f), 1e-5);
    auto background = fakes.drawer.Of("texture");
    ASSERT_EQ(background.size(), 1u);
    EXPECT_FLOAT_EQ(background[0].a.y, 800.0f - 24 * 16.0f + 300.0f - 2.0f);

    for (int i = 0; i < 20; ++i)
        console->Draw();
    EXPECT_FLOAT_EQ(console->GetSlideOffset(), 0.0f);
    // At the end of the travel the cosine is still about 0.078, not 0, so the slide cannot stall
    // just short of fully open.
    EXPECT_NEAR(console->GetSlideDirection(), -std::cos(1.4922565f), 1e-5);
    console->Draw();
    EXPECT_FLOAT_EQ(console->GetSlideOffset(), 0.0f) << "stays at 0 while open";
}

TEST_F(ConsoleFixture, ClosingSlidesUpThenStopsDrawing)
{
    console->SetOpen(true, false);
    fakes.application.timeStep = 1.0f;
    console->Draw();
    ASSERT_FLOAT_EQ(console->GetSlideOffset(), 0.0f);
    console->SetOpen(false, false);
    fakes.application.timeStep = 0.2f;
    fakes.drawer.calls.clear();
    console->Draw();
    EXPECT_FLOAT_EQ(console->GetSlideOffset(), 200.0f);
    EXPECT_FALSE(fakes.drawer.calls.empty()) << "still visible while sliding";
    fakes.drawer.calls.clear();
    fakes.application.timeStep = 0.3f;
    // Another 300 pixels would pass 400, so this Draw ends the slide and already draws nothing.
    console->Draw();
    EXPECT_TRUE(fakes.drawer.calls.empty());
    EXPECT_FLOAT_EQ(console->GetSlideDirection(), 0.0f);

    console->SetOpen(true, false);
    EXPECT_FLOAT_EQ(console->GetSlideOffset(), 400.0f) << "a new opening starts from the top";
}

TEST_F(ConsoleFixture, InstantCloseDrawsNothingMore)
{
    console->SetOpen(true, false);
    console->SetOpen(false, true);
    EXPECT_FLOAT_EQ(console->GetSlideDirection(), 0.0f);
    fakes.drawer.calls.clear();
    console->Draw();
    EXPECT_TRUE(fakes.drawer.calls.empty());
}

// Starts each test fully open. One second would move 1000 pixels, more than the 400 needed, so a
// single Draw finishes the slide. The zero time step then keeps later draws in place, and the
// cleared list makes index 0 the test's own first call.
class ConsoleOpenDrawTest : public ConsoleFixture
{
protected:
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        console->SetOpen(true, false);
        fakes.application.timeStep = 1.0f;
        console->Draw();  // fully open
        fakes.application.timeStep = 0.0f;
        fakes.drawer.calls.clear();
    }
    static constexpr float kInputRow = 800.0f - 24 * 16.0f - 2.0f;  // 414
};

TEST_F(ConsoleOpenDrawTest, BackgroundCursorAndInputRow)
{
    Type("abc");
    console->OnKey(CONSOLE_KEY_ARROW_LEFT, true);
    console->OnEvent(String("consoleCursorBlink"), nullptr, 0, 0.3f);
    console->Draw();
    const auto& calls = fakes.drawer.calls;
    ASSERT_GE(calls.size(), 3u);

    EXPECT_EQ(calls[0].kind, "texture");
    EXPECT_EQ(calls[0].texture, 7u);
    EXPECT_EQ(calls[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(calls[0].flags, 44);
    EXPECT_FLOAT_EQ(calls[0].a.x, 0.0f);
    EXPECT_FLOAT_EQ(calls[0].a.y, kInputRow);
    EXPECT_FLOAT_EQ(calls[0].b.x, 1000.0f);
    EXPECT_FLOAT_EQ(calls[0].b.y, kInputRow + 256.0f * (1000.0f / 512.0f));

    // The caret covers the "c" where the row draws it: after ">", the blank,
    // "a" and "b" (6 + 3 + 6 + 6), as wide as the "c".
    EXPECT_EQ(calls[1].kind, "fill");
    EXPECT_EQ(calls[1].colour, 0x4000FFFFu);
    EXPECT_FLOAT_EQ(calls[1].a.x, 2.0f + 21.0f);
    EXPECT_FLOAT_EQ(calls[1].a.y, kInputRow - 16.0f - 3.0f);
    EXPECT_FLOAT_EQ(calls[1].b.x, 2.0f + 21.0f + 6.0f);
    EXPECT_FLOAT_EQ(calls[1].b.y, kInputRow + 2.0f);

    EXPECT_EQ(calls[2].kind, "text");
    EXPECT_EQ(calls[2].text, "> abc");
    EXPECT_EQ(calls[2].colour, 0xFF99FFFFu);
    EXPECT_FLOAT_EQ(calls[2].a.x, 2.0f);
    EXPECT_FLOAT_EQ(calls[2].a.y, kInputRow);
    EXPECT_EQ(calls[2].flags, 1);
    EXPECT_EQ(calls[2].flags2, 44);
    EXPECT_FLOAT_EQ(calls[2].b.x, 1.0f) << "scale";
    EXPECT_EQ(calls.size(), 3u) << "no output yet: no rows and no scroll bar";

    fakes.drawer.calls.clear();
    console->OnEvent(String("consoleCursorBlink"), nullptr, 0, 0.3f);
    console->Draw();
    EXPECT_TRUE(fakes.drawer.Of("fill").empty()) << "the cursor blinks off";

    // At the end of "map lit." the caret stands right after the text, an
    // underscore wide: narrow characters move it less than wide ones.
    console->OnKey(CONSOLE_KEY_END, true);
    Type(" lit.");
    console->OnEvent(String("consoleCursorBlink"), nullptr, 0, 0.3f);
    fakes.drawer.calls.clear();
    console->Draw();
    ASSERT_EQ(fakes.drawer.Of("fill").size(), 1u);
    const RecordingDrawer::Call caret = fakes.drawer.Of("fill")[0];
    EXPECT_EQ(fakes.drawer.Of("text")[0].text, "> abc lit.");
    EXPECT_FLOAT_EQ(caret.a.x, 2.0f + fakes.drawer.GetPenPosition("> abc lit.", 10, String("generic"), 1, 1.0f));
    EXPECT_FLOAT_EQ(caret.a.x, 2.0f + 6 + 3 + 18 + 3 + 3 + 3 + 6 + 3);
    EXPECT_FLOAT_EQ(caret.b.x - caret.a.x, 6.0f);
}

// The newline after b opens an empty line, which c then fills and recolours, giving three lines.
// Index 0 is the input row; output follows from the newest upward at y 432, 448 and 464 and stops
// there, short of the 24 rows that fit.
TEST_F(ConsoleOpenDrawTest, OutputRowsStopAtAnUnwrittenSlot)
{
    console->Printf(5, "a\nb\n");
    console->Printf(6, "c");
    console->Draw();
    auto texts = fakes.drawer.Of("text");
    ASSERT_EQ(texts.size(), 4u);
    const char* expected[] = {"c", "b", "a"};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(texts[i + 1].text, expected[i]);
        EXPECT_FLOAT_EQ(texts[i + 1].a.y, kInputRow + 16.0f + 2.0f + 16.0f * i);
        EXPECT_EQ(texts[i + 1].flags2, 44);
    }
    EXPECT_EQ(texts[1].colour, 6u);
    EXPECT_EQ(texts[2].colour, 5u);
    EXPECT_TRUE(fakes.drawer.Of("rect").empty());
}

TEST_F(ConsoleOpenDrawTest, ScrollBarWhenEveryRowIsDrawn)
{
    for (int i = 0; i < 100; ++i)
        console->Printf(1, "l%d\n", i);  // 101 lines, the newest empty
    console->OnKey(CONSOLE_KEY_PAGE_UP, true);
    console->OnKey(CONSOLE_KEY_PAGE_UP, true);
    console->Draw();
    auto texts = fakes.drawer.Of("text");
    // One input row plus 24 output rows. Skipping two of the 101 lines, the empty newest and l99,
    // leaves l98 down to l75.
    ASSERT_EQ(texts.size(), 25u);
    EXPECT_EQ(texts[1].text, "l98") << "scrolled back two lines";
    EXPECT_EQ(texts[24].text, "l75");

    auto rects = fakes.drawer.Of("rect");
    ASSERT_EQ(rects.size(), 2u);
    float bottom = kInputRow + 2.0f;
    float length = (798.0f - bottom) - 4.0f;
    EXPECT_FLOAT_EQ(rects[0].a.x, 984.0f);
    EXPECT_FLOAT_EQ(rects[0].a.y, bottom);
    EXPECT_FLOAT_EQ(rects[0].b.x, 998.0f);
    EXPECT_FLOAT_EQ(rects[0].b.y, 798.0f);
    EXPECT_FLOAT_EQ(rects[1].a.x, 986.0f);
    // The track keeps 2 pixels free at both ends, so length is 378. The 2 skipped lines of 101
    // lift the thumb by about 7.5 pixels, and the 24 shown lines make it about 89.8 long.
    EXPECT_FLOAT_EQ(rects[1].a.y, bottom + 2.0f + 2.0f * length / 101.0f);
    EXPECT_FLOAT_EQ(rects[1].b.x, 996.0f);
    EXPECT_FLOAT_EQ(rects[1].b.y, bottom + 2.0f + 2.0f * length / 101.0f + 24.0f * length / 101.0f);
    EXPECT_EQ(rects[1].colour, 0xFFFFFFFFu);
    EXPECT_EQ(rects[1].flags, 44);
}

TEST_F(ConsoleOpenDrawTest, ScrollBarClicksAndDrags)
{
    for (int i = 0; i < 100; ++i)
        console->Printf(1, "l%d\n", i);
    console->Draw();  // places the track: 416 to 798, thumb 418 to about 507.8

    // Off the bar: not consumed.
    console->OnMouseMove(Vec2(500.0f, 350.0f));
    EXPECT_FALSE(console->OnKey(CONSOLE_KEY_MOUSE_LEFT, true));
    EXPECT_FALSE(console->IsDragging());

    // On the thumb (y' = 450): grabbed where it was hit, no jump.
    console->OnMouseMove(Vec2(990.0f, 350.0f));
    EXPECT_TRUE(console->OnKey(CONSOLE_KEY_MOUSE_LEFT, true));
    EXPECT_TRUE(console->IsDragging());
    EXPECT_EQ(console->GetScroll(), 0);

    // OnMouseMove depends on the input service reporting the button as down, so the fake must hold
    // it for the drag to go on.
    fakes.input.held.insert(CONSOLE_KEY_MOUSE_LEFT);
    EXPECT_TRUE(console->OnMouseMove(Vec2(990.0f, 250.0f)));  // 100 pixels up
    // The result is cut, not rounded: 26.7 gives 26. The largest scroll is 77, from 101 lines - 25
    // visible + 1, and 288.2 is the free track, 378 - 89.8.
    EXPECT_EQ(console->GetScroll(), 26);                       // 77 * 100 / 288.2
    EXPECT_TRUE(console->OnMouseMove(Vec2(990.0f, -500.0f)));
    EXPECT_EQ(console->GetScroll(), 77) << "clamped at the top";

    fakes.input.held.clear();
    // No release event is sent: the first move that finds the button up ends the drag, is not
    // consumed and keeps the scroll.
    EXPECT_FALSE(console->OnMouseMove(Vec2(990.0f, 300.0f)));
    EXPECT_FALSE(console->IsDragging());
    EXPECT_EQ(console->GetScroll(), 77);

    // Elsewhere on the track (y' = 700): jumps so that the thumb centres there.
    for (int i = 0; i < 30; ++i)
        console->OnKey(CONSOLE_KEY_MOUSE_WHEEL_DOWN, true);
    ASSERT_EQ(console->GetScroll(), 0);
    console->Draw();
    console->OnMouseMove(Vec2(990.0f, 100.0f));
    EXPECT_TRUE(console->OnKey(CONSOLE_KEY_MOUSE_LEFT, true));
    EXPECT_TRUE(console->IsDragging());
    // Centring puts the thumb's lower end at 700 - 44.9 = 655.1, which is 237.1 above 418; 77 *
    // 237.1 / 288.2 = 63.3, cut to 63.
    EXPECT_EQ(console->GetScroll(), 63);
}

// This is the same spot as the track click above, but without output no bar has been placed to
// hit.
TEST_F(ConsoleFixture, ScrollBarClickBeforeAnyOutputIsIgnored)
{
    OpenInstantly();
    console->OnMouseMove(Vec2(990.0f, 100.0f));
    EXPECT_FALSE(console->OnKey(CONSOLE_KEY_MOUSE_LEFT, true));
    EXPECT_EQ(console->GetScroll(), 0);
}
}  // namespace
