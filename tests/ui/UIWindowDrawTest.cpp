// A window's measuring, placement and drawing on the kit's records: the
// default placement, clamping, the caption fitted to the width, inactive
// alphas, a zero-sized window, the border factor, the echo copy, the debug
// outline, and windows framed by a 2D animation.
#include "UIWindowKit.h"

#include "console/definitions/DebugVars.h"
#include "render/draw/LineRender.h"
#include "ui/UIColors.h"
#include "ui/UIGeometry.h"
#include "ui/UIWindowSkin.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
// A container that fills a 20 x 10 rectangle at its place in its colour.
class CPaintingContainer : public CSpyContainer
{
public:
    using CSpyContainer::CSpyContainer;
    // The spy's Render logs the call and the base class then draws as a plain container would; the
    // rectangle comes last, so it lies on top. It is 20 x 10 whatever size is passed, which lets a
    // test predict its corners from the position alone.
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override
    {
        CSpyContainer::Render(position, size, clip);
        CUIContainer::Render(position, size, clip);
        CUIFormsManager* forms = CUIFormsManager::GetCurrent();
        const float height = forms->GetScreenHeight();
        forms->GetDrawing().lines->FillRect2D(colour, UIPointToScreen(position, true, height),
                                              UIPointToScreen(position + Vec2(20, 10), true, height), kUIDrawLayer);
    }
    // Read at each Render, so a test may change it between frames and expect the new colour in the
    // next one.
    uint32_t colour = 0xFFFFFFFFu;
};

class UIWindowDraw : public UIWindowTest
{
protected:
    // Puts the console variable back even when a failed ASSERT skips the rest of a test that
    // turned it on.
    ~UIWindowDraw() override { d_ui_forms.SetInt(0); }

    // The frame's text records (the only textured ones here): each one's
    // vertices as x, y, colour, u, v.
    std::vector<std::vector<float>> TextRecords()
    {
        std::vector<std::vector<float>> texts;
        // Held in a local so that it outlives the loop over its records.
        const CUIDrawQueries draws = Draws();
        for (const gpu_test::SDecodedDraw& draw : draws.Records())
        {
            if (draw.texture == 0)
                continue;
            std::vector<float>& out = texts.emplace_back();
            // The 32-bit colour goes in as two 16-bit halves because a float holds whole numbers
            // exactly only up to 24 bits. As one value, two nearly equal colours could compare
            // equal.
            for (const gpu_test::SDecodedVertex& v : draw.vertices)
                out.insert(out.end(), {v.x, v.y, float(v.colour >> 16), float(v.colour & 0xFFFFu), v.u, v.v});
        }
        return texts;
    }

    // A window 320 x 160 (content 300 x 100), centred at (480, 280).
    Ptr<CUIWindow> Shown(const char* caption = "Window", int32_t flags = -1)
    {
        Ptr<CUIWindow> window = Window(caption, flags);
        window->Show(true, true);
        window->Activate(true, true);
        return window;
    }
};
} // namespace

TEST_F(UIWindowDraw, DefaultWindowsAreCentredInTheSafeRegionAndNeverClamped)
{
    EXPECT_EQ(forms->GetSafeRegion().z, 1280.0f);
    Ptr<CUIWindow> window = Shown();
    // The flags argument of -1 stands for the default set. The clamped windows below take
    // UI_WINDOW_NO_CLAMP out of the same 127.
    EXPECT_EQ(window->GetStyleFlags(), 127);
    EXPECT_EQ(window->GetAlignment(), 2050);
    Draw(window);
    EXPECT_EQ(window->GetSize(), Vec2(320, 160));
    // Centred: (1280 - 320) / 2 = 480 across and (720 - 160) / 2 = 280 down.
    EXPECT_EQ(window->GetPosition(), Vec2(480, 280));

    // Wider than the area between the margins: centred past the screen's
    // edges by default, at the left margin when clamped.
    Ptr<CUIWindow> wide = Window("Wide", -1, Vec2(2000, 100));
    Draw(wide);
    // The content of 2000 plus a border of 10 on each side is 2020 wide, so the window starts at
    // 10 + (1260 - 2020) / 2 = -370, left of the screen.
    EXPECT_EQ(wide->GetPosition().x, 10.0f + (1260.0f - 2020.0f) * 0.5f);
    Ptr<CUIWindow> clamped = Window("Clamped", 127 & ~UI_WINDOW_NO_CLAMP, Vec2(2000, 100));
    Draw(clamped);
    // Clamped, a window too wide for the area keeps its left edge visible and runs out on the
    // right.
    EXPECT_EQ(clamped->GetPosition().x, 10.0f);
    Ptr<CUIWindow> low = Window("Low", 127 & ~UI_WINDOW_NO_CLAMP);
    low->SetPosition(Vec2(1200, 700));
    Draw(low);
    // From (1200, 700) the window would pass both far margins, 1270 and 710. It is moved back by
    // its whole size, to (950, 550).
    EXPECT_EQ(low->GetPosition(), Vec2(1270 - 320, 710 - 160));
    window->Close();
    wide->Close();
    clamped->Close();
    low->Close();
}

TEST_F(UIWindowDraw, ALongCaptionStepsTheFontDownThenIsCut)
{
    // 213 pixels for the text: 19 characters of the 20-pixel font.
    const std::string fits = "A caption of 19 chr";
    const std::string smaller = "A caption of 22 chars.";
    const std::string cut = "A caption far too long for this window's bar";
    Ptr<CUIWindow> window = Shown(fits.c_str());
    Draw(window);
    EXPECT_EQ(String(window->GetDisplayedCaption()).GetText(), fits);
    EXPECT_STREQ(window->GetCaptionFont().GetText(), "tobrin_20");

    // 22 characters are too many for the 20-pixel font but fit the next smaller one, so the text
    // stays whole and only the font changes.
    window->SetCaption(UniString(smaller.c_str()), 20);
    Draw(window);
    EXPECT_EQ(String(window->GetDisplayedCaption()).GetText(), smaller);
    EXPECT_STREQ(window->GetCaptionFont().GetText(), "tobrin_17");

    // Too long even for the smallest font, so after stepping down through the sizes the text
    // itself is shortened.
    window->SetCaption(UniString(cut.c_str()), 20);
    // The texts the frames laid out (a frame that gives the caption's last
    // records again lays out none).
    std::vector<std::string> drawn;
    for (int frame = 0; frame < 3; ++frame)
    {
        NextFrame();
        window->Render(Vec2(), Vec2(), Vec4());
        for (const SUIText& text : Texts())
            drawn.push_back(text.text);
    }
    const std::string shown = String(window->GetDisplayedCaption()).GetText();
    EXPECT_STREQ(window->GetCaptionFont().GetText(), "tobrin_15") << "the smallest font";
    EXPECT_EQ(shown, cut.substr(0, 23) + "...") << "26 characters fit: 23 and the dots";
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), shown), drawn.end());
    window->Close();
}

TEST_F(UIWindowDraw, AnInactiveWindowFadesItsFrameAndCaption)
{
    Ptr<CUIWindow> window = Shown();
    Draw(window);
    const uint32_t top = TestSkinColor("WindowTop"), inside = TestSkinColor("WindowInside");
    const uint32_t border = TestSkinColor("WindowBorder"), primary = TestSkinColor("Primary");
    ASSERT_EQ(Draws().FilledRects(top).size(), 1u);
    // Safe to index only because the ASSERT above has made sure that there is one.
    const SUIRectDraw bar = Draws().FilledRects(top)[0];
    EXPECT_EQ(bar.min, Vec2(480, 280));
    EXPECT_EQ(bar.max, Vec2(800, 280 + 20 + 2 * 10));
    const SUIRectDraw fill = Draws().FilledRects(inside)[0];
    // The fill begins where the caption bar ends, so the two do not overlap; that matters once
    // both are half transparent.
    EXPECT_EQ(fill.min, Vec2(480, 280 + kCaptionHeight));
    EXPECT_EQ(fill.max, Vec2(800, 440));
    EXPECT_EQ(Draws().Outlines(border).size(), 1u);
    EXPECT_EQ(Draws().Outlines(primary).size(), 2u) << "the close and minimise squares";
    // Border, close square and minimise square give 3 * 4 = 12 lines, the cross two and the dash
    // one: 15 in all.
    EXPECT_EQ(Draws().Lines().size(), 4u * 3 + 2 + 1) << "three outlines, the cross, the dash";

    window->Activate(false, true);
    NextFrame();
    // The arguments are all zero because a window draws at its own placement and not at the one
    // passed in.
    window->Render(Vec2(), Vec2(), Vec4());
    // The queries look records up by exact colour, so finding one under the halved alpha proves
    // the fade.
    EXPECT_EQ(Draws().FilledRects(ScaleAlpha(top, 0.5f)).size(), 1u);
    EXPECT_EQ(Draws().FilledRects(ScaleAlpha(inside, 0.5f)).size(), 1u);
    EXPECT_EQ(Draws().Outlines(ScaleAlpha(border, 0.5f)).size(), 1u);
    EXPECT_EQ(Draws().Outlines(ScaleAlpha(primary, 0.5f)).size(), 2u);
    // The fade changes the caption's look, so this frame lays it out again and Texts has an entry.
    // A frame that repeats the caption unchanged would give none.
    ASSERT_FALSE(Texts().empty());
    EXPECT_EQ(Texts()[0].colour, ScaleAlpha(primary, 0.5f));
    window->Close();
}

TEST_F(UIWindowDraw, AZeroSizedWindowDrawsNothingAndLeavesTheAlphasAtOne)
{
    Ptr<CUIWindow> window = Shown();
    window->SetWidth(0);
    Draw(window);
    EXPECT_EQ(window->GetSize().x, 0.0f);
    EXPECT_EQ(Draws().RecordCount(), 0u);
    EXPECT_TRUE(Texts().empty());
    // The content is not even asked to render, so it need not cope with a width of zero.
    EXPECT_TRUE(Content(window).renders.empty());
    window->Close();

    // The frame has a place and an alpha of 0.5 but no extent, which takes the window through the
    // animated path with nothing to draw.
    PlayableFrame("empty", Vec2(100, 100), Vec2(0, 0), 0.5f);
    Ptr<CUIWindow> framed = Window("F");
    framed->SetFrameName(String("empty"));
    framed->Show(true, true);
    Draw(framed);
    EXPECT_EQ(framed->GetFrameAlpha(), 0.5f);
    // The line drawer and the font manager are shared by all windows. An alpha left at 0.5 on this
    // early way out would fade whatever is drawn next.
    EXPECT_EQ(lines->alphaScale, 1.0f);
    EXPECT_EQ(fonts->GetTextAlphaMultiplier(), 1.0f);
    EXPECT_EQ(Draws().RecordCount(), 0u);
    framed->Close();
}

TEST_F(UIWindowDraw, TheBorderFactorPutsTheContentBelowTheCaption)
{
    for (const float factor : {0.0f, 1.0f})
    {
        SCOPED_TRACE(factor);
        // The factor scales only the margin above the caption; the one below the content stays.
        // Factor 0 therefore gives the content one kMargin more height than factor 1, and a top
        // that is higher by the same amount.
        testSkin->borderFactor = factor;
        Ptr<CUIWindow> window = Shown();
        Draw(window);
        const CSpyContainer::SRender render = Content(window).renders.back();
        const float top = 280 + factor * kMargin + kCaptionHeight;
        const float height = 160 - ((factor + 1) * kMargin + kCaptionHeight);
        EXPECT_EQ(render.position, Vec2(490, top));
        EXPECT_EQ(render.size, Vec2(300, height));
        EXPECT_EQ(render.clip.x, 490.0f);
        EXPECT_EQ(render.clip.y, top);
        // The clip holds a far corner in z and w, not a size: 490 + 300 = 790.
        EXPECT_EQ(render.clip.z, 790.0f);
        EXPECT_EQ(render.clip.w, top + height);
        EXPECT_EQ(Content(window).GetAssignedSize(), Vec2(300, height));
        window->Close();
    }
}

TEST_F(UIWindowDraw, TheEchoIsAFainterOffsetCopyOfTheContentBeneathIt)
{
    testSkin->echo = true;
    testSkin->echoAlphaFactor = 0.5f;
    const uint32_t border = TestSkinColor("WindowBorder");
    // The offset rounded to whole pixels moves the copy: the shapes and
    // clips stand at whole pixels.
    const Vec2 offsets[][2] = {{Vec2(3, 4), Vec2(3, 4)}, {Vec2(3.75f, 4.25f), Vec2(4, 4)}, {Vec2(-2, 0.5f), Vec2(-2, 1)}};
    // Each pair is the skin's offset and the whole pixels expected from it: 3.75 becomes 4, 4.25
    // becomes 4, and 0.5 goes up to 1.
    for (const auto& [offset, pixels] : offsets)
    {
        SCOPED_TRACE(offset.x);
        testSkin->echoOffset = offset;
        Ptr<CUIWindow> window = Shown();
        CPaintingContainer* content = new CPaintingContainer(Vec2(300, 100));
        // The window holds the container through its Ptr; the raw pointer only lets the test
        // change the colour and read the renders afterwards.
        window->SetContent(Ptr<CUIContainer>(content));
        Draw(window);
        // Drops the renders made by Draw, so the count after the loop is one for each of the two
        // colours.
        content->renders.clear();
        // The second colour is already partly transparent, so the echo's factor has to multiply
        // the content's own alpha and not replace it.
        for (const uint32_t colour : {0xFF20C040u, 0xC0A01010u})
        {
            // A change of the content shows in both copies the same frame.
            content->colour = colour;
            NextFrame();
            window->Render(Vec2(), Vec2(), Vec4());
            ASSERT_EQ(Draws().FilledRects(colour).size(), 1u);
            ASSERT_EQ(Draws().FilledRects(ScaleAlpha(colour, 0.5f)).size(), 1u);
            const SUIRectDraw main = Draws().FilledRects(colour)[0];
            const SUIRectDraw echo = Draws().FilledRects(ScaleAlpha(colour, 0.5f))[0];
            EXPECT_EQ(main.min, Vec2(490, 280 + kCaptionHeight));
            EXPECT_EQ(echo.min, main.min + pixels);
            EXPECT_EQ(echo.max, main.max + pixels);
            // Beneath: drawn first, the scissor moved with it.
            const CUIDrawQueries draws = Draws();
            const std::vector<gpu_test::SDecodedDraw>& records = draws.Records();
            // The size stands for "not found", so an echo that is missing fails the ASSERT_LT
            // below.
            size_t mainAt = records.size(), echoAt = records.size();
            // A filled rectangle is two triangles, six vertices without a texture; this keeps the
            // outlines and the caption out of the search.
            for (size_t i = 0; i < records.size(); ++i)
                if (records[i].vertices.size() == 6 && records[i].texture == 0)
                {
                    if (records[i].vertices[0].colour == colour)
                        mainAt = i;
                    if (records[i].vertices[0].colour == ScaleAlpha(colour, 0.5f))
                        echoAt = i;
                }
            ASSERT_LT(echoAt, mainAt);
            EXPECT_EQ(records[echoAt].rasterizer, records[mainAt].rasterizer);
            // All four sides of the scissor move by the same pixels, so the copy is cut at the
            // same places of the content as the original. A scissor left in place would cut off
            // part of the echo.
            EXPECT_EQ(records[echoAt].scissor[0], records[mainAt].scissor[0] + int32_t(pixels.x));
            EXPECT_EQ(records[echoAt].scissor[1], records[mainAt].scissor[1] + int32_t(pixels.y));
            EXPECT_EQ(records[echoAt].scissor[2], records[mainAt].scissor[2] + int32_t(pixels.x));
            EXPECT_EQ(records[echoAt].scissor[3], records[mainAt].scissor[3] + int32_t(pixels.y));
        }
        EXPECT_EQ(content->renders.size(), 2u) << "the content draws once a frame";
        // The content is rendered at full alpha; the fading is applied to the copy of its records
        // alone.
        EXPECT_EQ(content->renders.back().alpha, 1.0f);
        EXPECT_EQ(lines->alphaScale, 1.0f);
        EXPECT_EQ(Draws().Outlines(border).size(), 1u);
        ASSERT_EQ(Draws().Outlines(ScaleAlpha(border, 0.5f)).size(), 1u);
        // The frame's echo is drawn at the unrounded offset and its corners snap down, unlike the
        // content's copy. With an offset of 3.75 the border stands 3 pixels to the right and the
        // content 4.
        EXPECT_EQ(Draws().Outlines(ScaleAlpha(border, 0.5f))[0].min,
                  Vec2(480 + std::floor(offset.x), 280 + std::floor(offset.y)));
        // The caption and its echo: laid out in the window's first frames,
        // given again since (their records the same each frame).
        EXPECT_EQ(Texts().size(), 0u);
        EXPECT_EQ(TextRecords().size(), 2u) << "the caption and its echo";
        window->Close();
    }
}

// The caption's text records are given again while everything they are
// made from stays: its whole pixels (the text snaps to them, so an echo
// offset moved within its pixel changes nothing), colour, alpha, text and
// font; any of those changed lays the caption out anew, once.
TEST_F(UIWindowDraw, TheCaptionIsLaidOutAgainOnlyWhenItsPixelsOrLookChange)
{
    testSkin->echo = true;
    testSkin->echoAlphaFactor = 0.5f;
    testSkin->echoOffset = Vec2(3.25f, 4.25f);
    Ptr<CUIWindow> window = Shown("Window");
    // Draw leaves the caption settled, so the first case starts from records that are merely
    // repeated.
    Draw(window);
    const std::vector<std::vector<float>> settled = TextRecords();
    ASSERT_EQ(settled.size(), 2u) << "the caption's echo and the caption";
    struct SCase
    {
        const char* change;
        std::function<void(CUIWindow&)> apply;
        bool laidOut;
    };
    // The cases run in order on one window and nothing is undone between them, so each is a change
    // against the state left by the one before. The echo's x goes from 3.25 to 3.75, still in
    // pixel 3, and then to 4.0, the next pixel. The last case sets the font settings to what they
    // already are: the call alone has to count as a change.
    const SCase cases[] = {
        {"nothing", [](CUIWindow&) {}, false},
        {"the echo within its pixel", [this](CUIWindow&) { testSkin->echoOffset = Vec2(3.75f, 4.5f); }, false},
        {"the echo to the next pixel", [this](CUIWindow&) { testSkin->echoOffset = Vec2(4.0f, 4.5f); }, true},
        {"the echo's fade", [this](CUIWindow&) { testSkin->echoAlphaFactor = 0.25f; }, true},
        {"the caption", [](CUIWindow& w) { w.SetCaption(UniString("Other"), 20); }, true},
        {"the activity", [](CUIWindow& w) { w.Activate(false, true); }, true},
        {"the fonts", [this](CUIWindow&) { fonts->SetSettings(fonts->GetSettings(), fonts->GetUIFontPrefix()); },
         true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.change);
        c.apply(*window);
        size_t laidOut = 0;
        std::vector<std::vector<float>> first;
        for (int frame = 0; frame < 3; ++frame)
        {
            NextFrame();
            window->Render(Vec2(), Vec2(), Vec4());
            // Summed over the three frames, while the check after the loop looks at the last frame
            // alone: a change may lay texts out, but by then it must have stopped.
            laidOut += Texts().size();
            // Taken from the very first frame after the change, so a change that showed up late
            // would make this differ from the records of the last frame.
            if (frame == 0)
                first = TextRecords();
        }
        EXPECT_EQ(laidOut > 0, c.laidOut);
        EXPECT_EQ(Texts().size(), 0u) << "given again once settled";
        // What is given again is what was laid out.
        EXPECT_EQ(TextRecords(), first);
    }
    // Back to the first look: the records as laid out then.
    testSkin->echoOffset = Vec2(3.25f, 4.25f);
    testSkin->echoAlphaFactor = 0.5f;
    window->SetCaption(UniString("Window"), 20);
    window->Activate(true, true);
    Draw(window);
    EXPECT_EQ(TextRecords(), settled);
    window->Close();
}

TEST_F(UIWindowDraw, DebugFormsOutlineEveryWindowInRed)
{
    Ptr<CUIWindow> window = Shown();
    Draw(window);
    // Checked with the variable off first, so the red outline found afterwards can only come from
    // turning it on.
    EXPECT_TRUE(Draws().Outlines(0xFFFF0000u).empty());
    d_ui_forms.SetInt(1);
    NextFrame();
    window->Render(Vec2(), Vec2(), Vec4());
    ASSERT_EQ(Draws().Outlines(0xFFFF0000u).size(), 1u);
    // The outline follows the window's whole rectangle, 320 x 160 from its position, caption and
    // margins included.
    EXPECT_EQ(Draws().Outlines(0xFFFF0000u)[0].min, Vec2(480, 280));
    EXPECT_EQ(Draws().Outlines(0xFFFF0000u)[0].max, Vec2(800, 440));
    EXPECT_FALSE(Draws().ClipEnabled()) << "the outline is not clipped";
    window->Close();
}

TEST_F(UIWindowDraw, AnAnimatedFramePlacesTheWindowAndScalesItsAlpha)
{
    // A frame that cannot start: the skin draws the window.
    Ptr<CUIWindow> fallback = Window("Fallback");
    fallback->SetFrameName(String("missing"));
    fallback->Show(true, true);
    fallback->Activate(true, true);
    // The name is dropped when the play cannot start. That matters because a window that has a
    // frame name but no play draws nothing at all.
    EXPECT_TRUE(fallback->GetFrameName().IsEmpty());
    Draw(fallback);
    EXPECT_EQ(Draws().FilledRects(TestSkinColor("WindowInside")).size(), 1u);
    EXPECT_EQ(fallback->GetFrameAlpha(), 1.0f);
    fallback->Close();
    // Clears the fallback window's records; the check for zero records below counts everything
    // drawn in the frame.
    NextFrame();

    PlayableFrame("frame", Vec2(100, 50), Vec2(400, 300), 0.5f);
    Ptr<CUIWindow> window = Window("Framed");
    window->SetFrameName(String("frame"));
    EXPECT_EQ(window->ComputeFrameAlpha(), 0.0f) << "no play yet";
    // Rendered before Show on purpose: the name is set, but it is Show that starts the play.
    window->Render(Vec2(), Vec2(), Vec4());
    EXPECT_EQ(Draws().RecordCount(), 0u) << "a frame name without a play draws nothing";
    window->Show(true, true);
    const int play = window->GetPlayId();
    ASSERT_NE(play, -1);
    // A reference to the running play, so the changes made to it below are what the window sees at
    // its next draw.
    CFakeUIAnimatix::SPlay& frame = animatix.Play(play);
    EXPECT_TRUE(frame.engineTime && frame.drawInVideo);
    EXPECT_EQ(frame.order, 1000);
    EXPECT_EQ(frame.window, window);
    // The play's alpha multiplies that of the frame: 0.8 * 0.5 = 0.4.
    frame.alpha = 0.8f;
    Draw(window);
    // Place and size come from the animation's frame and replace both the centring and the size
    // taken from the content.
    EXPECT_EQ(window->GetPosition(), Vec2(100, 50));
    EXPECT_EQ(window->GetSize(), Vec2(400, 300));
    EXPECT_FLOAT_EQ(window->GetFrameAlpha(), 0.4f);
    EXPECT_FLOAT_EQ(window->ComputeFrameAlpha(), 0.4f);
    EXPECT_FLOAT_EQ(Content(window).renders.back().alpha, 0.4f);
    EXPECT_EQ(lines->alphaScale, 1.0f) << "put back";
    // The window has no caption bar of its own under a "window_caption".
    EXPECT_EQ(window->GetCaptionHeight(), kCaptionHeight);
    frame.objects["window_caption"].visible = true;
    // Asks for a new layout, which the Draw carries out, so the height below is worked out with
    // the caption object visible.
    window->InvalidateLayout();
    Draw(window);
    EXPECT_EQ(window->GetCaptionHeight(), 0.0f);

    // Hidden, the play stops and nothing draws.
    window->Show(false, true);
    EXPECT_TRUE(frame.stopped);
    NextFrame();
    window->Render(Vec2(), Vec2(), Vec4());
    EXPECT_EQ(Draws().RecordCount(), 0u);
    window->Close();
}

TEST_F(UIWindowDraw, WindowSoundsPlayAtTheFirstDrawAndTheClose)
{
    testSkin->sounds.Insert(String("sndWindowCreated"))->value = String("ui/created");
    testSkin->sounds.Insert(String("sndWindowDestroyed"))->value = String("ui/destroyed");
    Ptr<CUIWindow> window = Shown();
    // Set before the first Draw, because that is when the creation sound plays.
    window->SetWindowSounds(true);
    Draw(window);
    window->Close();
    // Closing a second time must add nothing: the list is compared whole, so a repeated sound
    // would fail it.
    window->Close();
    EXPECT_EQ(sound.played, (std::vector<std::string>{"ui/created", "ui/destroyed"}));
}

TEST_F(UIWindowDraw, SizesAndPositionsThatAreNotNumbersNeverReachTheDrawer)
{
    // Every ordered comparison with this value is false, so a plain range check may let it pass;
    // it has to be treated as "not given" before any layout is computed from it.
    const float nan = std::nanf("");
    Ptr<CUIWindow> window = Shown();
    window->SetWidth(nan);
    window->SetPosition(Vec2(nan, 5));
    Draw(window);
    EXPECT_EQ(window->GetSize(), Vec2(320, 160)) << "no width given: sized by the content";
    EXPECT_EQ(window->GetPosition(), Vec2(480, 280)) << "still placed automatically";
    // All four values count as not given, so the window stays automatic in place and size.
    window->SetPlacement(nan, nan, nan, nan);
    EXPECT_TRUE(window->IsAutomaticPosition());
    EXPECT_TRUE(window->IsAutomaticSize());
    // A negative size draws nothing at all.
    window->SetHeight(-50);
    Draw(window);
    EXPECT_EQ(Draws().RecordCount(), 0u);
    EXPECT_EQ(lines->alphaScale, 1.0f);
    window->Close();
}
