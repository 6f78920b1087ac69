// The label: measuring as a table, alignment, the "..." cut and its hint
// rule, the suffix and separator, fade and pulse on the manual clocks, the
// progress bar, the glyph strokes, pictures from the atlas before files with
// their texture references counted, the animation inside, clicks, and a
// bound text shown without calls.
#include "ControlKit.h"

#include "resources/TextureRes.h"
#include "ui/UIColors.h"
#include "ui/controls/UIControlLabel.h"

#include <cmath>

namespace
{
// The test skin: "tobrin_20" (advance 11, line height 20), margin 4.
constexpr float kAdvance = 11.0f;
// With a margin above and below, one line measures 20 + 2 * 4 = 28, the height of many rectangles
// in these tests.
constexpr float kLine = 20.0f;
// The constant 8 in the expected widths is this margin on both sides.
constexpr float kMargin = 4.0f;

Ptr<CUIControlLabel> Label(const char* text)
{
    Ptr<CUIControlLabel> label(new CUIControlLabel(UniString(text)));
    return label;
}
} // namespace

class LabelTest : public ControlTest
{
protected:
    // A label in the window, drawn by the frame driver until settled, then
    // drawn alone in the given rectangle; what that draw drew is in Draws()
    // and Texts().
    Ptr<CUIControlLabel> Placed(Ptr<CUIControlLabel> label)
    {
        Add(label);
        Settle();
        return label;
    }
    // Renders the label directly, past the window's layout, so it gets exactly the given rectangle
    // even if it asked for another size. NextFrame comes first so that earlier draws are not
    // counted with this one. The default clip of zeros leaves the label uncut.
    void DrawAt(const Ptr<CUIControlLabel>& label, Vec2 position, Vec2 size, Vec4 clip = Vec4())
    {
        NextFrame();
        label->Render(position, size, clip);
    }
};

TEST_F(LabelTest, MeasuresTextAndPicturesByTheTable)
{
    CTextureRes* texture = Texture("atlas_page");
    ASSERT_NE(texture, nullptr);
    CFakeUIAtlas& atlas = animatix.Atlas("ui");
    // Both pictures are twice as wide as high, so a fit by width fixes the height too: a width of
    // 128 gives 64.
    atlas.Add("wide", texture, 256, 128);
    atlas.Add("small", texture, 64, 32);
    struct SCase
    {
        const char* name;
        const char* text;
        const char* image;
        std::function<void(CUIControlLabel&)> setup;
        Vec2 preferred, minimum;
    };
    const auto none = [](CUIControlLabel&) {};
    // Text width is 11 per character plus 8, so "abc" gives 41. Two lines take 2 * 20 + 3 * 4 = 52
    // in height. A font scale of 2 doubles the glyphs but not the margins: 4 * 20 + 12 = 92. The
    // narrow minimum of ten characters is 52, against a preferred 118.
    const SCase cases[] = {
        {"one line", "abc", "", none, {8 + 33, 28}, {8 + 33, 28}},
        {"two lines add a margin between", "ab\ncd", "", none, {8 + 22, 2 * kLine + 3 * kMargin}, {30, 52}},
        {"own margin", "abc", "", [](CUIControlLabel& l) { l.SetMargin(2); }, {4 + 33, 24}, {37, 24}},
        {"empty is one line high", "", "", none, {8, 28}, {8, 28}},
        {"empty collapses", "", "", [](CUIControlLabel& l) { l.collapseWhenEmpty = true; }, {8, 0}, {8, 0}},
        {"width in characters", "abc", "", [](CUIControlLabel& l) { l.widthInCharacters = 5; }, {8 + 55, 28}, {63, 28}},
        {"fixed text width", "abc", "", [](CUIControlLabel& l) { l.fixedTextWidth = 100; }, {108, 28}, {108, 28}},
        {"fit text shrinks the minimum", "abcd", "", [](CUIControlLabel& l) { l.fitText = true; }, {52, 28}, {39, 28}},
        {"narrow minimum", "abcdefghij", "", [](CUIControlLabel& l) { l.narrowMinimum = true; }, {118, 28}, {52, 28}},
        {"minimum width preferred", "abcd", "",
         [](CUIControlLabel& l) {
             // For this same text, fitText alone lowers the minimum to 39; the second switch
             // raises it back to the preferred 52.
             l.fitText = true;
             l.minimumWidthIsPreferred = true;
         },
         {52, 28}, {52, 28}},
        {"font scale", "ab\ncd", "", [](CUIControlLabel& l) { l.fontScale = 2; }, {8 + 44, 4 * kLine + 12}, {52, 92}},
        {"picture fitted to the maximum", "", "wide", [](CUIControlLabel& l) { l.maxImageSize = Vec2(128, 128); },
         {136, 72}, {136, 72}},
        {"picture raised to the minimum size", "", "wide",
         [](CUIControlLabel& l) {
             // 256 x 128 is halved to 128 x 64 to fit, and the margins make it 136 x 72.
             l.maxImageSize = Vec2(128, 128);
             // The fitted 136 x 72 is below this on both axes, so the result is exactly 200 x 100,
             // with no margins added on top.
             l.minimumSize = Vec2(200, 100);
         },
         {200, 100}, {200, 100}},
        {"small picture kept", "", "small", none, {72, 40}, {72, 40}},
        {"small picture fitted to the maximum width", "", "small",
         [](CUIControlLabel& l) {
             // The maximum alone would not enlarge a 64 x 32 picture; with fitImageToMaxWidth it
             // grows to 128 x 64, or 136 x 72 with margins.
             l.maxImageSize = Vec2(128, 128);
             l.fitImageToMaxWidth = true;
         },
         {136, 72}, {136, 72}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ptr<CUIControlLabel> label(new CUIControlLabel(UniString(c.text), String(c.image),
                                                       Vec2(99999, 99999), 0xFFFFFFFFu, String("ui")));
        // The label is measured outside any window, so it is given the font on which the table's
        // numbers rest.
        label->SetFontName(String("tobrin_20"));
        c.setup(*label);
        // Several setups write public fields directly, so the layout is marked stale here; Measure
        // returns true only when there is something to measure again.
        label->InvalidateLayout();
        ASSERT_TRUE(label->Measure());
        EXPECT_EQ(label->GetPreferredSize(), c.preferred);
        EXPECT_EQ(label->GetMinimumSize(), c.minimum);
        EXPECT_FALSE(label->Measure()) << "measured once per change";
        label->Detach();
    }
}

TEST_F(LabelTest, AlignmentBitsPlaceEachLine)
{
    struct SCase
    {
        // As the expected positions show, 1, 2 and 4 place a line left, centred and right, while
        // 0x400 and 0x1000 put the block at the top and bottom. Without a vertical bit the block
        // is centred: (100 - 44) / 2 = 28.
        uint32_t alignment;
        float x0, x1; // the two lines' left edges
        float top;    // the first line's top, relative to the rectangle
    };
    // Lines "ab" (22) and "abcd" (44) in 200 x 100: the block is 2 lines +
    // 1 margin = 44 high.
    const SCase cases[] = {
        {1, 104, 104, 28},
        {2, 100 + 4 + (192 - 22) / 2, 100 + 4 + (192 - 44) / 2, 28},
        {4, 300 - 4 - 22, 300 - 4 - 44, 28},
        {0x400 | 1, 104, 104, 4},
        {0x1000 | 1, 104, 104, 100 - 4 - 44},
    };
    Ptr<CUIControlLabel> label = Placed(Label("ab\nabcd"));
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.alignment);
        // Alignment is read while drawing, so writing the field needs no new layout.
        label->alignment = c.alignment;
        DrawAt(label, Vec2(100, 200), Vec2(200, 100));
        const std::vector<SUIText> texts = Texts();
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].text, "ab");
        // The lines are placed one by one, not as a block: centred, "ab" starts at 104 + 85 = 189
        // and "abcd" at 104 + 74 = 178.
        EXPECT_EQ(texts[0].position.x, c.x0);
        EXPECT_EQ(texts[1].position.x, c.x1);
        EXPECT_EQ(texts[0].position.y, 200 + c.top);
        // Drawn lines are 20 + 2 = 22 apart, half a margin between them, while measuring counts a
        // whole margin there.
        EXPECT_EQ(texts[1].position.y - texts[0].position.y, kLine + kMargin * 0.5f);
    }
}

TEST_F(LabelTest, ALineTooWideIsCutAndOnlyAFittingTextClearsTheHint)
{
    Ptr<CUIControlLabel> label = Placed(Label("abcdefghij"));
    // A hint from outside shows both sides of the rule: it must survive the cut text and go once a
    // text fits.
    label->SetHint(UniString("owner's hint"));
    // Room 52: "..." takes 33, one character fits before it.
    DrawAt(label, Vec2(0, 0), Vec2(60, 28));
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].text, "a...");
    EXPECT_EQ(label->GetHint(), UniString("owner's hint"));
    // With fit text the line shrinks instead (to a smaller font size).
    label->fitText = true;
    // The room is 100 - 8 = 92 and the text needs 110, so without fitText this draw would be cut
    // as well.
    DrawAt(label, Vec2(0, 0), Vec2(100, 28));
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].text, "abcdefghij");
    EXPECT_LT(Texts()[0].size, 20);
    // Switched off so that the next draw tests the ordinary path: 110 fits the room of 192 at full
    // size.
    label->fitText = false;
    DrawAt(label, Vec2(0, 0), Vec2(200, 28));
    EXPECT_EQ(Texts()[0].text, "abcdefghij");
    EXPECT_TRUE(label->GetHint().IsEmpty()) << "a text that fits clears the hint every frame";
    // Beyond 1024 characters nothing more is drawn.
    label->SetBoundText(UniString(std::u16string(1100, u'x').c_str()));
    // 1100 characters need 12100, well within the width, so the text ends at 1024 because of the
    // character limit and not because of the "..." cut.
    DrawAt(label, Vec2(0, 0), Vec2(20000, 28));
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].text.size(), 1024u);
}

TEST_F(LabelTest, SuffixSeparatorAndGlyphCharacters)
{
    Ptr<CUIControlLabel> label = Placed(Label("ab"));
    label->SetSuffix(UniString("kg"));
    const int32_t counter = label->GetLayoutCounter();
    label->SetSuffix(UniString("kg"));
    EXPECT_EQ(label->GetLayoutCounter(), counter) << "the same suffix changes nothing";
    DrawAt(label, Vec2(10, 10), Vec2(200, 28));
    std::vector<SUIText> texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].text, "kg");
    // The label starts at 10, its margin brings the text to 14, "ab" adds 22 and the blank 11,
    // which puts the suffix at 47.
    EXPECT_EQ(texts[1].position.x, 14 + 22 + kAdvance) << "after the text and a blank";
    EXPECT_EQ(texts[1].colour, TestSkinColor("PrimaryRO"));
    label->alignment = 2;
    DrawAt(label, Vec2(10, 10), Vec2(200, 28));
    EXPECT_EQ(Texts().size(), 1u) << "only a left-aligned line has a suffix";

    // The separator without its style: a line under the text, as wide.
    label->alignment = 1;
    // The suffix is taken away so that the separator is tested beside the text alone.
    label->SetSuffix(UniString());
    label->separator = true;
    DrawAt(label, Vec2(10, 10), Vec2(200, 28));
    std::vector<SUILineDraw> lines = Draws().Lines();
    ASSERT_EQ(lines.size(), 1u);
    // The length is that of "ab", not of the 192 wide room. The absolute value leaves open which
    // end the line is drawn from.
    EXPECT_EQ(std::fabs(lines[0].to.x - lines[0].from.x), 22.0f);
    label->separator = false;

    // Characters 1 to 3 draw as strokes in cells of the character height;
    // the text keeps blanks in their place.
    label->SetBoundText(UniString(u"a\x01" u"b\x02" u"\x03"));
    // The text set above is written in pieces because "b" is a hexadecimal digit: joined, \x01 and
    // b would be read as one character.
    DrawAt(label, Vec2(0, 0), Vec2(300, 28));
    ASSERT_EQ(Texts().size(), 1u);
    // The first stroke character sits between the letters and leaves a blank, so "b" keeps its
    // place. What follows "b" is not compared.
    EXPECT_EQ(Texts()[0].text.substr(0, 3), "a b");
    lines = Draws().Lines();
    ASSERT_EQ(lines.size(), 9u) << "two arrows of three strokes and three dashes";
    // The rectangle starts at 0, so this is the margin of 4 plus the width of "a", 15 in all.
    const float cell = 4 + kAdvance; // the down arrow's cell starts at x + w
    EXPECT_EQ(lines[0].from.x, cell);
    EXPECT_EQ(lines[0].to.x, cell);
    EXPECT_EQ(std::fabs(lines[0].to.y - lines[0].from.y), kLine - 4) << "the stroke from y + 2 to y + h - 2";
}

TEST_F(LabelTest, FadeAndPulseScaleTheTextAlphaOnTheEngineClock)
{
    Ptr<CUIControlLabel> label = Placed(Label("ab"));
    // The colour is fully opaque, so the alpha drawn is the fade or pulse factor times 255, and
    // the other three bytes must come through unchanged.
    label->SetColorOverride(0xFF102030u);
    struct SCase
    {
        const char* name;
        float delta;
        bool pulse;
        float engineTime;
        uint32_t alpha;
    };
    // The fade is set up only after Placed has run its frames; otherwise those draws could have
    // used up part of it.
    label->fadeDuration = 1.0f;
    label->fadeStartFactor = 0.0f;
    label->fadeEndFactor = 1.0f;
    label->fadeTime = 0.0f;
    label->pulseStartTime = 0.0f;
    label->pulseHalfPeriod = 1.0f;
    // Order matters, because each draw adds its delta to the fade: 0.25 gives 64, the next 0.25
    // reaches 0.5 and gives 128, and 0.6 more passes the end. The pulse cases have no delta and
    // depend on the engine time alone; at a quarter of the half period the alpha is 255 * (1 +
    // cos(pi / 4)) / 2, rounded to 218.
    const SCase cases[] = {
        {"a quarter into the fade", 0.25f, false, 0, 64},
        {"half into the fade", 0.25f, false, 0, 128},
        {"the fade ended", 0.6f, false, 0, 255},
        {"pulse at its start", 0, true, 0, 255},
        {"pulse a quarter down", 0, true, 0.25f, 218},
        {"pulse at the bottom", 0, true, 1.0f, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        clocks.engineDelta = c.delta;
        clocks.engineTime = c.engineTime;
        label->pulse = c.pulse;
        // Exactly one draw for each case, since another would move the fade on by the same delta
        // again.
        DrawAt(label, Vec2(0, 0), Vec2(100, 28));
        ASSERT_EQ(Texts().size(), 1u);
        EXPECT_EQ(Texts()[0].colour >> 24, c.alpha);
        EXPECT_EQ(Texts()[0].colour & 0xFFFFFFu, 0x102030u);
    }
}

TEST_F(LabelTest, ProgressDrawsTheBarBackgroundAndItsFill)
{
    Ptr<CUIControlLabel> label = Placed(Label(""));
    // The bar's outline takes the label's own colour, so a distinct one lets the checks pick it
    // out.
    label->SetColorOverride(0xFF445566u);
    const uint32_t combo = TestSkinColor("ComboBackground");
    DrawAt(label, Vec2(0, 0), Vec2(100, 28));
    EXPECT_TRUE(Draws().Outlines().empty()) << "progress -1: no bar";
    // Zero already shows the bar, as an outline without a fill; it is the negative default that
    // leaves the bar out.
    label->progress = 0.0f;
    DrawAt(label, Vec2(0, 0), Vec2(100, 28));
    EXPECT_EQ(Draws().Outlines(0xFF445566u).size(), 1u);
    EXPECT_TRUE(Draws().FilledRects(combo).empty()) << "no fill at 0";
    label->progress = 0.5f;
    DrawAt(label, Vec2(0, 0), Vec2(100, 28));
    const std::vector<SUIRectDraw> fill = Draws().FilledRects(combo);
    ASSERT_EQ(fill.size(), 1u);
    // Half of the full width of 100; the margins do not narrow the bar.
    EXPECT_EQ(fill[0].Size().x, 50.0f);
}

TEST_F(LabelTest, PicturesComeFromTheAtlasBeforeFilesAndTheirReferencesAreCounted)
{
    CTextureRes* page = Texture("atlas_page");
    CTextureRes* file = Texture("photo");
    ASSERT_NE(page, nullptr);
    ASSERT_NE(file, nullptr);
    // The entry has the same name as the file texture, so which one a label gets shows the order
    // of the search.
    animatix.Atlas("ui").Add("photo", page, 32, 32, Vec2(0.5f, 0.5f), Vec2(1, 1));
    // Taken before any label exists, so later differences come from the labels and from the AddRef
    // calls made here.
    const int32_t pageCount = page->GetRefCount(), fileCount = file->GetRefCount();

    Ptr<CUIControlLabel> label(new CUIControlLabel(UniString(), String("photo"), Vec2(99999, 99999), 0xFFFFFFFFu,
                                                   String("ui")));
    EXPECT_EQ(label->GetImage(0).texture, page) << "the atlas entry wins over the file";
    // Marks a texture the label has not counted and therefore must not release.
    EXPECT_TRUE(label->GetImage(0).notOwned);
    EXPECT_EQ(page->GetRefCount(), pageCount) << "atlas textures are not counted";
    // A name the atlas lacks loads the file (by its file-name part).
    label->SetImageName(String("some/dir\\photo_missing"), 1);
    EXPECT_EQ(label->GetImage(1).texture, nullptr) << "no such file";
    // Without an atlas name the same picture comes from the file, and the label takes one
    // reference to it.
    Ptr<CUIControlLabel> plain(new CUIControlLabel(UniString(), String("dir/photo")));
    EXPECT_EQ(plain->GetImage(0).texture, file);
    EXPECT_EQ(file->GetRefCount(), fileCount + 1);

    // Setting pictures again and again holds one reference only.
    for (int i = 0; i < 3; ++i)
    {
        // SetImageTexture takes over a reference the caller already holds, hence the AddRef first.
        // In each round the new one adds 1 and the slot's old one is given back, so the count
        // stays at fileCount + 1.
        file->AddRef(false);
        plain->SetImageTexture(file, 0);
    }
    EXPECT_EQ(file->GetRefCount(), fileCount + 1);
    // A null texture empties the slot and releases what it held.
    plain->SetImageTexture(nullptr, 0);
    EXPECT_EQ(file->GetRefCount(), fileCount);
    plain->SetImageTexture(nullptr, 5);

    // A picture label draws its texture fitted, with the slot's UVs, and
    // its overlay only while the overlay has area.
    Add(label);
    Settle();
    // Slot 1 holds the overlay picture. With an extent of 0.5 only the main picture is drawn; with
    // 1.0 both are.
    label->SetImageName(String("photo"), 1);
    label->overlayExtent = 0.5f;
    DrawAt(label, Vec2(0, 0), Vec2(100, 100));
    std::vector<SUIRectDraw> quads = Draws().TexturedQuads();
    ASSERT_EQ(quads.size(), 1u);
    // The 32 x 32 picture is not stretched to the rectangle but centred in it: (100 - 32) / 2 =
    // 34.
    EXPECT_EQ(quads[0].Size(), Vec2(32, 32));
    EXPECT_EQ(quads[0].min, Vec2(34, 34));
    label->overlayExtent = 1.0f;
    DrawAt(label, Vec2(0, 0), Vec2(100, 100));
    EXPECT_EQ(Draws().TexturedQuads().size(), 2u);

    // The clear hook gives back every texture but the atlas's.
    file->AddRef(false);
    // Slot 1 is filled this time, so Detach has to release from more than the first slot to bring
    // the count back.
    plain->SetImageTexture(file, 1);
    plain->Detach();
    EXPECT_EQ(file->GetRefCount(), fileCount);
    EXPECT_EQ(page->GetRefCount(), pageCount);
}

TEST_F(LabelTest, TheAnimationIsPlacedClippedAndHidden)
{
    // An animation must be known by name before it can play; "nothing" is not registered, so the
    // label keeps -1 as its handle.
    animatix.frames["spinner"]["object"] = SUIAnimatixObject();
    Ptr<CUIControlLabel> label = Placed(Label(""));
    label->PlayAnimation(String("nothing"), 0, 0, false);
    EXPECT_EQ(label->GetAnimation(), -1);
    label->PlayAnimation(String("spinner"), 0.25f, 3, true);
    const int32_t play = label->GetAnimation();
    ASSERT_NE(play, -1);
    // Refers to the fake's own record of the play, so it follows what the label does and can still
    // be read after Detach has stopped the play.
    CFakeUIAnimatix::SPlay& state = animatix.Play(play);
    EXPECT_EQ(state.flag, 1) << "video sized";
    EXPECT_TRUE(state.drawInPause && state.drawInVideo && state.engineTime);
    EXPECT_FALSE(state.visible) << "hidden until the label draws it";
    // The size is a fraction of the screen; its halves, 0.05 and 0.1, appear in the corner values
    // below.
    state.objectSize = Vec2(0.1f, 0.2f);

    DrawAt(label, Vec2(128, 72), Vec2(256, 144));
    EXPECT_TRUE(state.visible);
    // The label's centre is at 128 + 128 = 256 and 72 + 72 = 144, which is 0.2 of 1280 and of 720.
    // The animation's y runs upwards, hence 1 - 0.2.
    EXPECT_FLOAT_EQ(state.position.x, 0.2f);
    EXPECT_FLOAT_EQ(state.position.y, 1.0f - 0.2f);
    ASSERT_EQ(state.clip.size(), 4u);
    // The top-left corner: x 0.1 - 0.2 + 0.05, y (720 - 72) / 720 - 0.8 + 0.1.
    EXPECT_FLOAT_EQ(state.clip[0].x, -0.05f);
    EXPECT_FLOAT_EQ(state.clip[0].y, 0.2f);
    // Clipped by the container's rectangle: the right edge moves in.
    DrawAt(label, Vec2(128, 72), Vec2(256, 144), Vec4(0, 0, 256, 720));
    // The label reaches to 384, but the clip ends at 256, so the right corner lies at 0.2 - 0.2 +
    // 0.05 = 0.05.
    EXPECT_FLOAT_EQ(state.clip[1].x, 256.0f / 1280 - 0.2f + 0.05f);
    // No overlap hides it; so does a frame without drawing.
    DrawAt(label, Vec2(128, 72), Vec2(256, 144), Vec4(500, 500, 600, 600));
    // The label covers 128 to 384 by 72 to 216, entirely outside a clip that begins at 500.
    EXPECT_FALSE(state.visible);
    // Shown again first, since the previous draw had already hidden it and the check after Update
    // would otherwise prove nothing.
    DrawAt(label, Vec2(128, 72), Vec2(256, 144));
    label->Update();
    EXPECT_FALSE(state.visible);
    label->Detach();
    EXPECT_TRUE(state.stopped);
    EXPECT_EQ(label->GetAnimation(), -1);
}

TEST_F(LabelTest, ClicksBoundTextAndFocus)
{
    UniString variable("first");
    Ptr<CUIControlLabel> label = Placed(Label(""));
    // The label keeps the address and reads the text when it shows it, so the variable has to live
    // as long as the label is drawn.
    label->BindText(&variable);
    CControlLog log;
    label->AddObserver(&log);
    // The click is only queued; the frame delivers it, and its three reports arrive in this order.
    QueueClick(At(Ptr<CUIItem>(label.Get())));
    UIFrame();
    EXPECT_EQ(log.log, (std::vector<std::string>{"button down", "click", "button up"}));
    EXPECT_FALSE(label->IsFocused()) << "a plain label refuses the focus";

    // The variable shows at the next frame, without a call on the label.
    variable = UniString("second");
    UIFrame();
    ASSERT_FALSE(Texts().empty());
    // The whole window is drawn in this frame, so the label's text is taken as the last one and
    // not as the only one.
    EXPECT_EQ(Texts().back().text, "second");
    // Its value change only lays it out again.
    log.log.clear();
    const int32_t counter = label->GetLayoutCounter();
    // The new text is written through to the bound variable, as the last check shows, and
    // observers are not told.
    EXPECT_TRUE(label->SetValueFromText(UniString("third")));
    EXPECT_TRUE(log.log.empty());
    EXPECT_NE(label->GetLayoutCounter(), counter);
    EXPECT_EQ(variable, UniString("third"));

    label->selectable = true;
    EXPECT_TRUE(label->GrabFocus());
    // The log is local and registered by address, so it is removed before it goes out of scope.
    label->RemoveObserver(&log);
}

TEST_F(LabelTest, LayoutSettersLayOutAgainOnlyForANewValue)
{
    struct SCase
    {
        const char* name;
        std::function<void(CUIControlLabel&)> set;
        std::function<bool(const CUIControlLabel&)> holds;
    };
    // The cases share one label and build on each other: the second keeps the width of 40 from the
    // first, so only the height is new. Each must bring a value the label does not hold yet, or
    // its counter would not rise.
    const std::vector<SCase> cases = {
        {"maximum size, width only", [](CUIControlLabel& l) { l.SetMaxSize(40.0f, 99999.0f); },
         [](const CUIControlLabel& l) { return l.maxImageSize == Vec2(40.0f, 99999.0f); }},
        {"maximum size, height only", [](CUIControlLabel& l) { l.SetMaxSize(40.0f, 20.0f); },
         [](const CUIControlLabel& l) { return l.maxImageSize == Vec2(40.0f, 20.0f); }},
        {"fixed text width", [](CUIControlLabel& l) { l.SetFixedWidth(30.0f); },
         [](const CUIControlLabel& l) { return l.fixedTextWidth == 30.0f; }},
        {"keep measured width", [](CUIControlLabel& l) { l.SetKeepMeasuredWidth(true); },
         [](const CUIControlLabel& l) { return l.minimumWidthIsPreferred; }},
        {"second switch", [](CUIControlLabel& l) { l.SetSecondMeasureSwitch(true); },
         [](const CUIControlLabel& l) { return l.maximumWidthIsPreferred; }},
    };
    Ptr<CUIControlLabel> label = Placed(Label("spacer"));
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int32_t before = label->GetLayoutCounter();
        // The container has to lay out again too, or the label would keep the place given for its
        // old size.
        const int32_t parentBefore = label->GetParent()->GetLayoutCounter();
        c.set(*label);
        EXPECT_TRUE(c.holds(*label));
        EXPECT_GT(label->GetLayoutCounter(), before);
        EXPECT_GT(label->GetParent()->GetLayoutCounter(), parentBefore);
        const int32_t after = label->GetLayoutCounter();
        c.set(*label);
        EXPECT_EQ(label->GetLayoutCounter(), after) << "the same value again";
    }
    // A fixed text width is what the label measures.
    Settle();
    // 30 + 8 = 38, where the text "spacer" itself would give 66 + 8 = 74. Settle is needed first,
    // as the setters only mark the layout stale.
    EXPECT_EQ(label->GetPreferredSize().x, 30.0f + 2.0f * kMargin);
}

TEST_F(LabelTest, TextAndColourTogether)
{
    // Not placed in a window, because the test reads only what the call stores: the text, the
    // colour and the switch that makes the label use its own colour.
    Ptr<CUIControlLabel> label = Label("old");
    label->SetTextAndColor(UniString("new"), 0xFF102030u);
    EXPECT_EQ(Narrow(label->GetValueText()), "new");
    EXPECT_EQ(label->textColour, 0xFF102030u);
    EXPECT_TRUE(label->ownTextColour);
}
