// The window skin on the kit: style kinds against the pieces they need,
// the row and slice geometry, overrides, colours, sounds and the focus pulse.
#include "support/ui/UITestKit.h"

#include "ui/UIWindow.h"
#include "ui/UIWindowSkin.h"

namespace
{
// Checks how a skin turns a style name and a rectangle into textured quads, and how it answers for
// colours, sounds, the focus pulse and its digest. The fixture cuts one texture into nine atlas
// pieces and gives the skin a font and that atlas; a helper then builds styles from the first few
// pieces. The drawing tests call DrawStyle and read the recorded quads, moving to the next frame
// between draws so that the counts start again. The other tests fill the skin's maps directly and
// compare what its methods return.
class UIWindowSkinTest : public UITest
{
protected:
    void SetUp() override
    {
        piece = Texture("piece");
        ASSERT_NE(piece, nullptr);
        // The atlas has to be known under this name before SetAtlas asks for it below. Piece i
        // covers u from 0.1 * i to 0.1 * i + 0.1, so a quad's UVs tell which piece it shows.
        CFakeUIAtlas& atlas = animatix.Atlas("ui\\atlas\\test.hat");
        // Corners 10 x 10, edges and centre of other aspects.
        for (int i = 0; i < 9; ++i)
            atlas.Add("p" + std::to_string(i), piece, i == 4 ? 30.0f : 10.0f, 10.0f, Vec2(0.1f * i, 0), Vec2(0.1f * i + 0.1f, 1));
        skin = new CUIWindowSkin();
        // This font's line of 20 is the row height that the nine-slice numbers below are worked
        // out from.
        skin->fonts[0] = String("tobrin_20");
        ASSERT_TRUE(skin->SetAtlas(String("ui\\atlas\\test.hat")));
    }
    // A style of that kind with the first n pieces p0, p1, ...
    void Style(const char* name, int kind, int pieces)
    {
        // Adding a style under a name already in use has to start it empty. The kinds test reuses
        // "s": if the piece of its first case stayed, kind 1 with 0 pieces would have one and
        // draw.
        CUIWindowSkin::CSkinStyle& style = skin->AddStyle(String(name), kind);
        for (int i = 0; i < pieces; ++i)
            style.AddPart(String(("p" + std::to_string(i)).c_str()));
    }

    CTextureRes* piece = nullptr;
    Ptr<CUIWindowSkin> skin;
};
} // namespace

TEST_F(UIWindowSkinTest, EachKindDrawsOnlyWithTheCountOfPiecesItNeeds)
{
    struct SCase
    {
        int kind;
        int pieces;
        bool drawn;
        size_t quads; // into a 100 x 100 rectangle, where the ends of a
                      // three-slice of 10 x 10 pieces leave no room between
    };
    // Where a kind appears with too few pieces it is one short of what it needs, and it then draws
    // nothing at all rather than a part. Kinds 2 and 3 scale their 10 x 10 ends to 100 x 100 here,
    // so two quads fill the rectangle and the middle piece is left out.
    const SCase cases[] = {
        {0, 1, false, 0}, {1, 0, false, 0}, {1, 1, true, 1}, {2, 2, false, 0}, {2, 3, true, 2},
        {3, 3, true, 2},  {4, 7, false, 0}, {4, 8, true, 8}, {5, 8, false, 0}, {5, 9, true, 9},
        {6, 9, false, 0}, // no such kind
    };
    for (const SCase& c : cases)
    {
        Style("s", c.kind, c.pieces);
        EXPECT_EQ(skin->DrawStyle(String("s"), Vec2(10, 10), Vec2(100, 100), 0xFFFFFFFFu), c.drawn) << c.kind;
        EXPECT_EQ(Draws().TexturedQuads().size(), c.quads) << "kind " << c.kind << " with " << c.pieces;
        NextFrame();
    }
    EXPECT_FALSE(skin->DrawStyle(String("missing"), Vec2(10, 10), Vec2(100, 100), 0xFFFFFFFFu));
}

TEST_F(UIWindowSkinTest, NineSliceRowsShareTheCornersWidthsAndHalveWhenShort)
{
    Style("nine", 5, 9);
    // Row height: the size-20 font's line plus twice the gap (0).
    ASSERT_TRUE(skin->DrawStyle(String("nine"), Vec2(10, 10), Vec2(100, 30), 0xFF102030u));
    std::vector<SUIRectDraw> quads = Draws().TexturedQuads();
    // Two rows of 20 need 40 pixels but only 30 are there, so both shrink to 15 and the three
    // middle pieces are dropped.
    ASSERT_EQ(quads.size(), 6u) << "no middle row in 30 pixels";
    for (const SUIRectDraw& quad : quads)
    {
        EXPECT_FLOAT_EQ(quad.Size().y, 15.0f);
        EXPECT_EQ(quad.colour, 0xFF102030u);
        EXPECT_EQ(quad.layer, kUIDrawLayer);
    }
    EXPECT_EQ(quads[0].min, Vec2(10, 10));
    EXPECT_FLOAT_EQ(quads[0].Size().x, 15.0f) << "a 10 x 10 corner at row height 15";
    // The fourth quad is the bottom row's left corner, as the middle row is missing: y is 10 + 15.
    EXPECT_EQ(quads[3].min, Vec2(10, 25));
    NextFrame();
    // Tall: the middle row's ends reuse the top row's widths although its
    // right piece (p5, 10 x 10) would give another width at its height.
    ASSERT_TRUE(skin->DrawStyle(String("nine"), Vec2(0, 0), Vec2(200, 100), 0xFFFFFFFFu));
    quads = Draws().TexturedQuads();
    ASSERT_EQ(quads.size(), 9u);
    // The rows are now 20, 60 and 20 high. A 10 x 10 corner at height 20 is 20 wide, and the
    // middle row takes that width; by its own height the piece would be 60 wide. The centre is
    // left with 20 to 180.
    EXPECT_FLOAT_EQ(quads[3].Size().x, 20.0f);
    EXPECT_FLOAT_EQ(quads[3].Size().y, 60.0f);
    EXPECT_FLOAT_EQ(quads[4].min.x, 20.0f);
    EXPECT_FLOAT_EQ(quads[4].max.x, 180.0f);
    EXPECT_EQ(quads[4].uvMin, Vec2(0.4f, 0.0f)) << "each piece draws with its own UVs";
}

TEST_F(UIWindowSkinTest, AShortVerticalStyleOverlapsItsEndsWithoutAMiddle)
{
    // At width 20 each 10 x 10 end becomes 20 x 20. Both keep that size in a height of 30, unlike
    // the nine-slice rows, so they cover 0 to 20 and 10 to 30.
    Style("vertical", 2, 3);
    ASSERT_TRUE(skin->DrawStyle(String("vertical"), Vec2(0, 0), Vec2(20, 30), 0xFFFFFFFFu));
    const std::vector<SUIRectDraw> quads = Draws().TexturedQuads();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].max.y, 20.0f);
    EXPECT_EQ(quads[1].min.y, 10.0f) << "the ends overlap";
}

TEST_F(UIWindowSkinTest, PiecesFromFilesSkipWhatFailsToLoad)
{
    WriteTexture("frame_a");
    // The index is built after the file is written, so that the new texture can be found by name.
    resources->BuildTextureIndex();
    Ptr<CUIWindowSkin> files(new CUIWindowSkin());
    CUIWindowSkin::CSkinStyle& style = files->AddStyle(String("frame"), 1);
    style.AddParts(String("missing_texture"), String(), String("frame_a"));
    ASSERT_EQ(style.parts.Count(), 1u) << "the missing file and the empty name add nothing";
    EXPECT_FALSE(style.parts[0].notOwned);
    EXPECT_TRUE(files->DrawStyle(String("frame"), Vec2(0, 0), Vec2(5, 5), 0xFFFFFFFFu));
    Style("atlas", 1, 1);
    // The same rule with an atlas: a name it does not hold adds no piece, and the one already
    // there stays.
    skin->styles.Find(String("atlas"))->value.AddPart(String("not_in_atlas"));
    EXPECT_EQ(skin->styles.Find(String("atlas"))->value.parts.Count(), 1u);
}

TEST_F(UIWindowSkinTest, AnElementsOverrideReplacesOrSuppressesItsStyle)
{
    Style("frame", 1, 1);
    Style("other", 3, 3);
    Ptr<CUIWindow> window(new CUIWindow(UniString()));
    window->SetSkin(skin);
    Ptr<CSpyItem> item(new CSpyItem());
    // The item has no skin of its own here; it reaches the styles through the window it is put in.
    item->SetParent(window);
    EXPECT_TRUE(item->DrawStyle(String("frame"), Vec2(), Vec2(50, 50), 0xFFFFFFFFu));
    EXPECT_EQ(Draws().TexturedQuads().size(), 1u);
    NextFrame();
    item->SetStyleOverride(String("other"));
    EXPECT_TRUE(item->DrawStyle(String("frame"), Vec2(), Vec2(50, 50), 0xFFFFFFFFu));
    EXPECT_EQ(Draws().TexturedQuads().size(), 2u) << "the three-slice's two ends fill 50 x 50";
    NextFrame();
    // The skin has no style of this name, so the override suppresses the drawing. The item does
    // not fall back to "frame".
    item->SetStyleOverride(String("empty"));
    EXPECT_FALSE(item->DrawStyle(String("frame"), Vec2(), Vec2(50, 50), 0xFFFFFFFFu));
    // The override is taken off first, so the refusal that follows comes from SetStylesDrawn
    // alone.
    item->SetStyleOverride(String());
    item->SetStylesDrawn(false);
    EXPECT_FALSE(item->DrawStyle(String("frame"), Vec2(), Vec2(50, 50), 0xFFFFFFFFu));
    EXPECT_EQ(Draws().TexturedQuads().size(), 0u);
    item->SetParent(Ptr<CUIItem>());
    // The qualified name calls the base class's Detach directly, without virtual dispatch.
    window->CUIItem::Detach();
}

TEST_F(UIWindowSkinTest, AnAbsentColourReadsZeroAndIsRemembered)
{
    // The first read finds nothing and stores the key; the second finds the stored entry and must
    // still give 0.
    for (int read = 0; read < 2; ++read)
        EXPECT_EQ(skin->GetColor(String("NoSuchColour")), 0u);
    EXPECT_TRUE(skin->colours.Contains(String("NoSuchColour")));
    EXPECT_EQ(testSkin->GetColor(String("Selection")), TestSkinColor("Selection"));
}

TEST_F(UIWindowSkinTest, SoundsPlayOnlyForKeysWithAnEvent)
{
    // Keys are matched by their exact spelling. This one has an event, the next has an empty one,
    // and the third key played below has no entry, so one sound is heard.
    skin->sounds.Insert(String("sndButtnoClicked"))->value = String("gui/gui/sfx/select");
    skin->sounds.Insert(String("sndFocusNext"))->value = String();
    skin->PlaySound(String("sndButtnoClicked"));
    skin->PlaySound(String("sndFocusNext"));
    skin->PlaySound(String("sndButtonClicked"));
    EXPECT_EQ(sound.played, (std::vector<std::string>{"gui/gui/sfx/select"}));
}

TEST_F(UIWindowSkinTest, TheFocusPulseRunsOnlyInHighlightModeAndStartsAtZero)
{
    skin->colours.Insert(String("Focus"))->value = 0x40FF0000u;
    skin->focusPulseSpeed = 2.0f;
    Ptr<CSpyItem> item(new CSpyItem());
    EXPECT_EQ(skin->GetFocusPulseColor(item.Get(), true, 0x80204060u, false), 0x80204060u) << "highlight off";
    input.padConnected = true;
    EXPECT_EQ(skin->GetFocusPulseColor(item.Get(), false, 0x80204060u, false), 0x80204060u) << "not focused";
    // An element's pulse starts at its first focused call, so the clock is moved on only after
    // this one. With the last argument true the alpha starts at 0 instead of opaque.
    EXPECT_EQ(skin->GetFocusPulseColor(item.Get(), true, 0x80204060u, false), 0xFF204060u) << "k = 0: opaque";
    EXPECT_EQ(skin->GetFocusPulseColor(item.Get(), true, 0x80204060u, true), 0x00204060u);
    // Half a turn later k = 1: half-way to the opaque focus colour, and the
    // fill colour's alpha at half.
    clocks.Advance(1.5707964f);
    // The speed of 2 times 1.5708 seconds is about pi, half a turn. The alpha 0x80 is halved to
    // 0x40.
    EXPECT_EQ(skin->GetFocusPulseColor(item.Get(), true, 0x80204060u, true), 0x40204060u);
    EXPECT_EQ(skin->GetPulsingFocusColor(item.Get()), 0x80FF0000u);
    // From black, half-way to the focus colour's red of 255 is 127.5, so rounding either way
    // passes.
    const uint32_t blended = skin->GetFocusPulseColor(item.Get(), true, 0xFF000000u, false);
    EXPECT_NEAR(double((blended >> 16) & 0xFF), 127.5, 0.5) << std::hex << blended;
    // Another element starts its own pulse.
    Ptr<CSpyItem> other(new CSpyItem());
    EXPECT_EQ(skin->GetPulsingFocusColor(other.Get()), 0x00FF0000u);
    input.padConnected = false;
    forms->SetKeyboardHighlight(true);
    // The keyboard highlight switches the pulse on without a pad. With it off, the colour would
    // come back unchanged.
    EXPECT_NE(skin->GetFocusPulseColor(item.Get(), true, 0x80204060u, true), 0x80204060u);
}

TEST_F(UIWindowSkinTest, TheDefaultSkinComesFromTheColourVariables)
{
    const Ptr<CUIWindowSkin>& defaults = forms->GetDefaultSkin();
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->GetColor(String("Primary")), 0xFFFFFFFFu);
    EXPECT_EQ(defaults->GetColor(String("PrimaryRO")), 0xFF888888u);
    EXPECT_EQ(defaults->GetColor(String("ComboBackground")), 0xFF300000u);
    EXPECT_EQ(defaults->GetColor(String("Selection")), 0x8000FFFFu) << "(255 + 1) / 2";
    EXPECT_FLOAT_EQ(defaults->transparency, 0.7f);
    EXPECT_EQ(defaults->lineHeight, 5.0f) << "half the generic font's line";
    EXPECT_EQ(defaults->listMetric, 16.0f);
    EXPECT_EQ(defaults->gap, 4.0f);
    // A null skin is allowed here and gives the default skin's line height.
    EXPECT_EQ(GetLineHeight(Ptr<CUIWindowSkin>()), 5.0f);
    EXPECT_TRUE(forms->IsEnabled());
}

// The digest the kept window drawing compares: every colour's key and value
// count, in key order whatever order they were set in (a tree of several
// levels here), and a copy digests alike.
TEST_F(UIWindowSkinTest, TheDrawDigestFollowsEveryColourInKeyOrder)
{
    Ptr<CUIWindowSkin> other = new CUIWindowSkin();
    for (int i = 0; i < 20; ++i)
    {
        const std::string name = "colour" + std::to_string(i);
        skin->colours.Insert(String(name.c_str()))->value = 0xFF000000u + uint32_t(i);
        const std::string mirrored = "colour" + std::to_string(19 - i);
        other->colours.Insert(String(mirrored.c_str()))->value = 0xFF000000u + uint32_t(19 - i);
    }
    // The fonts and the atlas are copied so that the two skins differ in nothing but the order
    // their colours were inserted in.
    for (int i = 0; i < 6; ++i)
        other->fonts[i] = skin->fonts[i];
    other->atlas = skin->atlas;
    const uint64_t digest = skin->DrawDigest();
    EXPECT_EQ(other->DrawDigest(), digest);
    for (int i = 0; i < 20; ++i)
    {
        const std::string name = "colour" + std::to_string(i);
        // Inserting a key that is already there returns its entry, so the reference changes the
        // stored value. It is put back after the check, which leaves one colour changed at a time.
        uint32_t& value = skin->colours.Insert(String(name.c_str()))->value;
        ++value;
        EXPECT_NE(skin->DrawDigest(), digest) << name;
        --value;
    }
    EXPECT_EQ(skin->DrawDigest(), digest);
    // A new key must change the digest even though no value was given for it.
    skin->colours.Insert(String("another"));
    EXPECT_NE(skin->DrawDigest(), digest);
}
