// The colour picker: the rows of pure colours and a grey, a row change
// bringing the others in step (the Html text at the next draw), hue rows
// keeping the alpha and a grey keeping its hue in the circle, Html input
// with and without "#", empty and not hexadecimal, the preview with an
// intensity, and the grid and the rows' hints with and without the alpha
// and intensity rows.
#include "ControlKit.h"

#include "ui/controls/UIControlColorCircle.h"
#include "ui/controls/UIControlColorPicker.h"
#include "ui/controls/UIControlLabel.h"
#include "ui/controls/UIControlLineEdit.h"
#include "ui/controls/UIControlLineEditWithSlider.h"

#include <algorithm>

using P = CUIControlColorPicker;

class ColorPickerTest : public ControlTest
{
protected:
    Ptr<P> Make(uint32_t colour, bool alpha = true, bool intensity = false, float i = 1.0f)
    {
        Ptr<P> picker(new P(alpha, intensity, SPackedColor{colour, i}));
        m_made.push_back(picker);
        return picker;
    }
    // A picker and its rows hold each other until it is cleared.
    ~ColorPickerTest() override
    {
        for (const Ptr<P>& picker : m_made)
            picker->Detach();
    }
    static std::vector<uint32_t> Channels(const Ptr<P>& p)
    {
        std::vector<uint32_t> out;
        for (int r = P::ROW_RED; r <= P::ROW_ALPHA; ++r)
            out.push_back(p->GetChannel(P::ERow(r)));
        return out;
    }
    static std::string Html(const Ptr<P>& p) { return Narrow(p->GetHtmlRow()->GetValueText()); }
    CControlLog log;

private:
    std::vector<Ptr<P>> m_made;
};

TEST_F(ColorPickerTest, PureColoursAndAGreyFillTheRows)
{
    const struct
    {
        uint32_t colour;
        std::vector<uint32_t> rows;   // red, green, blue, hue, saturation, lightness, alpha
        const char* html;
    } cases[] = {
        {0xFFFF0000u, {255, 0, 0, 255, 255, 255, 255}, "#FF0000"},
        {0x4000FF00u, {0, 255, 0, 85, 255, 255, 64}, "#00FF00"},
        {0xFF0000FFu, {0, 0, 255, 170, 255, 255, 255}, "#0000FF"},
        {0xFF808080u, {128, 128, 128, 128, 0, 128, 255}, "#808080"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.html);
        Ptr<P> picker = Make(c.colour);
        EXPECT_EQ(Channels(picker), c.rows);
        EXPECT_EQ(Html(picker), c.html);
        EXPECT_EQ(picker->GetPreview()->backgroundColour, c.colour);
        EXPECT_EQ(picker->GetCircle()->GetColour(), c.colour) << "the circle shares the value";
        EXPECT_STREQ(picker->GetClassName(), "CUIControlColor") << "the simple picker's class name too";
    }
}

TEST_F(ColorPickerTest, ARowChangeBringsTheOthersInStepAndTheHtmlTextAtTheNextDraw)
{
    Ptr<P> picker = Add(Make(0x40FF0000u));
    picker->AddObserver(&log);
    Settle();
    log.log.clear();

    picker->GetRow(P::ROW_GREEN)->SetValueFromFloat(255.0f);
    EXPECT_EQ(picker->GetColour(), 0x40FFFF00u);
    EXPECT_EQ(picker->GetChannel(P::ROW_HUE), 43u) << "hue derived at once";
    EXPECT_EQ(Html(picker), "#FF0000") << "the text waits for the draw";
    EXPECT_EQ(log.Count("value"), 1);
    UIFrame();
    EXPECT_EQ(Html(picker), "#FFFF00");
    EXPECT_EQ(log.Count("value"), 2) << "the text's refresh reports the same colour once more";

    // The hue row keeps the alpha; saturation 0 makes a grey whose rows
    // show hue 128 once drawn while the circle keeps the typed hue.
    picker->GetRow(P::ROW_HUE)->SetValueFromFloat(170.0f);
    EXPECT_EQ(picker->GetColour(), 0x400000FFu);
    EXPECT_EQ(picker->GetChannel(P::ROW_ALPHA), 64u);
    picker->GetRow(P::ROW_SATURATION)->SetValueFromFloat(0.0f);
    UIFrame();
    EXPECT_EQ(picker->GetColour() & 0x00FFFFFFu, 0x00FFFFFFu);
    EXPECT_EQ(picker->GetChannel(P::ROW_HUE), 128u);
    EXPECT_NEAR(picker->GetCircle()->GetHue(), 170.0f / 255.0f, 1e-4f);

    // The circle's pick reaches every row at once.
    log.log.clear();
    picker->GetCircle()->SetValueFromUInt(0x40FF0000u);
    EXPECT_EQ(picker->GetChannel(P::ROW_RED), 255u);
    EXPECT_EQ(Html(picker), "#FF0000");
    EXPECT_GE(log.Count("value"), 1);
    picker->RemoveObserver(&log);
}

TEST_F(ColorPickerTest, HtmlTextReadsOneNumberSignAndTheLowerSixDigits)
{
    const struct
    {
        const char* text;
        uint32_t colour;
    } cases[] = {
        {"ff0000", 0x80FF0000u}, {"#FF0000", 0x80FF0000u}, {"", 0x80000000u},
        {"zz", 0x80000000u},     {"#11223344", 0x80223344u},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        Ptr<P> picker = Make(0x80123456u);
        picker->GetHtmlRow()->SetValueFromText(UniString(c.text));
        EXPECT_EQ(picker->GetColour(), c.colour);
        const uint32_t largest = std::max({(c.colour >> 16) & 0xFF, (c.colour >> 8) & 0xFF, c.colour & 0xFF});
        EXPECT_EQ(picker->GetChannel(P::ROW_LIGHTNESS), largest) << "the shades follow at once";
    }
}

TEST_F(ColorPickerTest, TheGridAndThePreviewFollowTheAlphaAndIntensityRows)
{
    for (bool alpha : {false, true})
        for (bool intensity : {false, true})
        {
            SCOPED_TRACE(alpha * 2 + intensity);
            Ptr<P> picker = Make(0xFF800000u, alpha, intensity, 2.0f);
            const int htmlRow = alpha ? 5 : 4;
            EXPECT_EQ(picker->FindCell(Ptr<CUIItem>(picker->GetHtmlRow().Get()))->row, htmlRow);
            const auto* circle = picker->FindCell(Ptr<CUIItem>(picker->GetCircle().Get()));
            EXPECT_EQ(circle->rowSpan, htmlRow);
            EXPECT_EQ(bool(picker->GetRow(P::ROW_ALPHA)), alpha);
            ASSERT_EQ(bool(picker->GetRow(P::ROW_INTENSITY)), intensity);
            if (intensity)
            {
                EXPECT_EQ(picker->FindCell(Ptr<CUIItem>(picker->GetRow(P::ROW_INTENSITY).Get()))->column, 2);
                EXPECT_EQ(picker->GetPreview()->backgroundColour, 0xFFFF0000u) << "0x80 x 2, clamped";
            }
            else
                EXPECT_EQ(picker->GetPreview()->backgroundColour, 0xFF800000u);
            EXPECT_EQ(picker->GetColour(), 0xFF800000u) << "the value keeps 0x80";
            picker->SetHint(UniString("Tint"));
            EXPECT_EQ(Narrow(picker->GetRow(P::ROW_HUE)->GetHint()), "Tint (hue)");
            EXPECT_EQ(Narrow(picker->GetHtmlRow()->GetHint()), "Tint (html)");
            if (alpha)
            {
                EXPECT_EQ(Narrow(picker->GetRow(P::ROW_ALPHA)->GetHint()), "Tint (alpha)");
            }
        }
}
