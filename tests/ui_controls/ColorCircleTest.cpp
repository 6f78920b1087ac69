// The colour circle: its radii for a size, what a press picks in each band
// (the alpha always kept), a hue drag across the bottom wrapping, a grey
// keeping the picked hue but showing hue 0.5 when set from outside, the
// marker ring's colour, and the two batches of a draw holding exactly the
// vertices they reserve.
#include "ControlKit.h"

#include "ui/controls/UIControlColorCircle.h"

class ColorCircleTest : public UITest
{
protected:
    ColorCircleTest() : circle(new CUIControlColorCircle(0x80FF0000u)) { Draw(); }
    // Drawn at (10, 10) with the size 100 x 60: R 30, centre (50, 30).
    void Draw() { circle->Render(Vec2(10, 10), Vec2(100, 60), Vec4(0, 0, 1280, 720)); }
    // A press at the offset from the centre.
    bool Press(Vec2 d) { return circle->OnMouseButton(Vec2(50, 30) + d, true); }

    Ptr<CUIControlColorCircle> circle;
    CControlLog log;
};

TEST_F(ColorCircleTest, TheSizeGivesTheRadii)
{
    EXPECT_FLOAT_EQ(circle->GetRadius(), 30.0f);
    EXPECT_FLOAT_EQ(circle->GetInnerRadius(), 22.5f);
    EXPECT_FLOAT_EQ(circle->GetOuterRadius(), 28.5f);
    EXPECT_FLOAT_EQ(circle->GetSquareRadius(), 14.0f);
    EXPECT_FLOAT_EQ(circle->GetHue(), 1.0f) << "pure red";
}

TEST_F(ColorCircleTest, APressPicksByItsBandAndKeepsTheAlpha)
{
    struct SCase
    {
        Vec2 d;
        int drag;
        float hue, saturation, lightness;   // -1: unchanged
    };
    const SCase cases[] = {
        {Vec2(25, 0), 1, 0.25f, -1, -1},   // the ring, a quarter turn
        {Vec2(0, 21), 0, -1, -1, -1},      // between the square's reach and the ring
        {Vec2(0, 29), 0, -1, -1, -1},      // beyond the ring
        {Vec2(0, 0), 2, -1, 0.5f, 0.5f},   // the square's centre
    };
    circle->AddObserver(&log);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.d.y);
        const float hue = circle->GetHue(), saturation = circle->GetSaturation(), lightness = circle->GetLightness();
        const uint32_t before = circle->GetColour();
        log.log.clear();
        EXPECT_TRUE(Press(c.d)) << "handled in every band";
        EXPECT_EQ(circle->GetDragMode(), c.drag);
        EXPECT_NEAR(circle->GetHue(), c.hue < 0 ? hue : c.hue, 1e-4f);
        EXPECT_NEAR(circle->GetSaturation(), c.saturation < 0 ? saturation : c.saturation, 1e-4f);
        EXPECT_NEAR(circle->GetLightness(), c.lightness < 0 ? lightness : c.lightness, 1e-4f);
        EXPECT_EQ(circle->GetColour() >> 24, 0x80u);
        EXPECT_EQ(log.Count("value"), c.drag == 0 ? 0 : 1);
        if (c.drag == 0)
        {
            EXPECT_EQ(circle->GetColour(), before);
        }
        circle->OnMouseButton(Vec2(), false);
    }
    // Within reach outside the square: both components clamped.
    Press(Vec2(0, 19.5f));
    EXPECT_EQ(circle->GetDragMode(), 2);
    EXPECT_TRUE(circle->GetSaturation() == 0.0f || circle->GetSaturation() == 1.0f ||
                circle->GetLightness() == 0.0f || circle->GetLightness() == 1.0f);
    circle->RemoveObserver(&log);
}

TEST_F(ColorCircleTest, AHueDragWrapsAcrossTheBottomAndEndsAtTheNextButton)
{
    Press(Vec2(-1, 25));
    EXPECT_GT(circle->GetHue(), 0.99f);
    circle->OnMouseMove(Vec2(50, 30) + Vec2(1, 25), Vec2());
    EXPECT_LT(circle->GetHue(), 0.01f);
    circle->OnMouseMove(Vec2(50, 30) + Vec2(0, -3), Vec2());
    EXPECT_NEAR(circle->GetHue(), 0.5f, 1e-4f) << "a drag picks the hue wherever the pointer is";
    circle->OnMouseButton(Vec2(), false);
    circle->OnMouseMove(Vec2(50, 30) + Vec2(25, 0), Vec2());
    EXPECT_NEAR(circle->GetHue(), 0.5f, 1e-4f) << "ended";
    EXPECT_EQ(circle->GetColour() >> 24, 0x80u);
}

TEST_F(ColorCircleTest, AGreyKeepsThePickedHueButShowsHalfWhenSetFromOutside)
{
    Press(Vec2(25, 0));
    const float hue = circle->GetHue();
    circle->SetColorHsl(0x80808080u, hue, 0.0f, 0.5f);
    Draw();
    EXPECT_FLOAT_EQ(circle->GetHue(), hue);

    circle->SetValueFromUInt(0xFF404040u);
    Draw();
    EXPECT_FLOAT_EQ(circle->GetHue(), 0.5f);
    EXPECT_FLOAT_EQ(circle->GetSaturation(), 0.0f);
}

TEST_F(ColorCircleTest, ADrawWritesExactlyTheVerticesItReserves)
{
    for (uint32_t colour : {0xFF999999u, 0xFF9C9C9Cu})
    {
        NextFrame();
        circle->SetValueFromUInt(colour);
        Draw();
        const CUIDrawQueries draws = Draws();
        ASSERT_EQ(draws.RecordCount(), 2u);
        EXPECT_EQ(draws.Records()[0].vertices.size(), CUIControlColorCircle::kTriangleVertices);
        EXPECT_EQ(draws.Records()[1].vertices.size(), CUIControlColorCircle::kLineVertices);
        // The marker ring: white up to lightness 0.6, black above.
        const uint32_t ring = draws.Records()[1].vertices.back().colour;
        EXPECT_EQ(ring, circle->GetLightness() <= 0.6f ? 0xFFFFFFFFu : 0xFF000000u);
    }
}
