// The kit's readers against what the real drawer and font manager drew:
// texts come back as text at their place, outlines and fills by colour.
#include "support/ui/UITestKit.h"

#include "console/definitions/DebugVars.h"
#include "ui/UIGeometry.h"

TEST_F(UITest, DrawnTextReadsBackAsTextAtItsPlace)
{
    // The text goes in as a screen point and a UTF-16 string, and has to come back from Texts as
    // the UI point (40, 100) and narrow text.
    fonts->DrawTextW(UIPointToScreen(Vec2(40, 100), true), 0xFF336699u, u"Hi AV!", String("tobrin_20"), 1,
                     kUIDrawLayer);
    fonts->DrawTextW(UIPointToScreen(Vec2(5, 7), true), 0x80FFFFFFu, u"small", String("generic"), 1, kUIDrawLayer,
                     2.0f);
    const std::vector<SUIText> texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Hi AV!");
    EXPECT_EQ(texts[0].position, Vec2(40, 100));
    EXPECT_EQ(texts[0].colour, 0xFF336699u);
    EXPECT_EQ(texts[0].layer, 41);
    EXPECT_EQ(texts[0].size, 20);
    EXPECT_FLOAT_EQ(texts[0].scale, 1.0f);
    EXPECT_EQ(texts[1].text, "small");
    EXPECT_FLOAT_EQ(texts[1].scale, 2.0f);
    EXPECT_FALSE(Draws().Records().empty()) << "the texts went on to the drawer";
    // The recorded texts belong to one frame, so the next one starts with none.
    NextFrame();
    EXPECT_TRUE(Texts().empty());
}

TEST_F(UITest, DebugBoundsOutlineFocusableElementsInsetAndGreen)
{
    Ptr<CSpyItem> control(new CSpyItem(true));
    Ptr<CSpyItem> container(new CSpyItem(false));
    control->DrawDebugBounds(Vec2(10, 20), Vec2(100, 50));
    EXPECT_TRUE(Draws().Outlines().empty()) << "only while d_ui_forms is on";
    d_ui_forms.SetInt(1);
    control->DrawDebugBounds(Vec2(10, 20), Vec2(100, 50));
    container->DrawDebugBounds(Vec2(10, 20), Vec2(100, 50));
    // Switched off before the first ASSERT, which could otherwise leave the test with the outlines
    // still on for those that follow.
    d_ui_forms.SetInt(0);
    const std::vector<SUIRectDraw> green = Draws().Outlines(0xFF00FF00u);
    ASSERT_EQ(green.size(), 1u);
    // Inset by two pixels on each side: 10 + 2 and 20 + 2 here, 10 + 100 - 2 = 108 and 20 + 50 - 2
    // = 68 at the far corner.
    EXPECT_EQ(green[0].min, Vec2(12, 22));
    EXPECT_EQ(green[0].max, Vec2(108, 68));
    // The element that takes no focus is outlined in cyan at its full rectangle, without the
    // inset.
    const std::vector<SUIRectDraw> cyan = Draws().Outlines(0xFF00FFFFu);
    ASSERT_EQ(cyan.size(), 1u);
    EXPECT_EQ(cyan[0].min, Vec2(10, 20));
    EXPECT_TRUE(Draws().FilledRects().empty());
}
