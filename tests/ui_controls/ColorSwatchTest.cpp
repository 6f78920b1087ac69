// The colour swatch: the pick window opened by a press on the box, Enter,
// Space or pad A and never twice, Cancel restoring with one report, Ok
// reporting once more on close, the vector bindings of three and four
// floats, "HDR", and the swatch torn down with its window open.
#include "ControlKit.h"

#include "ui/UIFormsManager.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlColor.h"
#include "ui/controls/UIControlColorPicker.h"
#include "ui/controls/UIControlLineEdit.h"

// The fixture's swatch has an alpha row but no intensity row, starts at 0x80102030 and holds the
// focus, so queued characters reach it. The log is attached before the first frames, so a test
// that counts only later reports clears it first.
class ColorSwatchTest : public ControlTest
{
protected:
    ColorSwatchTest()
    {
        swatch = Add(Ptr<CUIControlColor>(new CUIControlColor(true, false, SPackedColor{0x80102030u, 1.0f}, -1)));
        swatch->AddObserver(&log);
        Settle();
        swatch->GrabFocus();
    }
    ~ColorSwatchTest() override
    {
        // The teardown test removes the log itself and sets the swatch to null, hence the check.
        if (swatch)
            swatch->RemoveObserver(&log);
    }
    // Types into the open window's Html row, so the pick window must be open. The text carries six
    // digits, which leaves the alpha as it was.
    void Pick(const char* html)
    {
        swatch->GetPicker()->GetHtmlRow()->SetValueFromText(UniString(html));
    }
    // The frame after the press matters: the swatch refuses to open again in the frame its window
    // closed.
    void CloseBy(const Ptr<CUIControlButton>& button)
    {
        button->Press();
        UIFrame();
    }

    Ptr<CUIControlColor> swatch;
    CControlLog log;
};

TEST_F(ColorSwatchTest, APressEnterSpaceOrPadAOpensOneWindowAtATime)
{
    const Vec2 box = swatch->GetScreenPosition() + Vec2(10, swatch->GetScreenSize().y * 0.5f);
    // Code 0 stands for a mouse press on the box; 13, 32 and 182 are Enter, Space and pad A.
    for (int32_t code : {0, 13, 32, 182})
    {
        SCOPED_TRACE(code);
        if (code == 0)
            QueueClick(box);
        else
            QueueChar(code);
        UIFrame();
        const Ptr<CUIWindow> window = swatch->GetPickWindow();
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->IsModal() && window->IsShown());
        EXPECT_EQ(Narrow(window->GetCaption()), "Pick color");
        swatch->OpenPickWindow();
        EXPECT_EQ(swatch->GetPickWindow().Get(), window.Get()) << "never twice";

        // Ok drops the swatch's window at once, but the manager's registration is checked only
        // after the frame. The local pointer keeps the window alive for that.
        swatch->GetOkButton()->Press();
        EXPECT_FALSE(swatch->GetPickWindow());
        swatch->OpenPickWindow();
        EXPECT_FALSE(swatch->GetPickWindow()) << "not in the frame it closed";
        UIFrame();
        EXPECT_FALSE(forms->IsRegistered(window));
        EXPECT_TRUE(swatch->IsFocused());
    }
    // The log is not cleared between rounds, so this covers all four: Ok on an unchanged colour
    // reports nothing.
    EXPECT_EQ(log.Count("value"), 0) << "nothing changed";

    swatch->SetDisabled(true);
    EXPECT_FALSE(swatch->OnChar(13));
    EXPECT_FALSE(swatch->OnMouseButton(Vec2(10, 10), true));
}

TEST_F(ColorSwatchTest, CancelRestoresWithOneReportAndOkReportsOnceMoreOnClose)
{
    swatch->OpenPickWindow();
    Pick("#FF0000");
    // The second pick shows that Cancel goes back to the colour at opening, not to the pick
    // before.
    Pick("#00FF00");
    EXPECT_EQ(swatch->GetColour(), 0x8000FF00u) << "picks reach the value at once, alpha kept";
    log.log.clear();
    CloseBy(swatch->GetCancelButton());
    EXPECT_EQ(swatch->GetColour(), 0x80102030u);
    EXPECT_EQ(log.Count("value"), 1);

    swatch->OpenPickWindow();
    Pick("#0000FF");
    log.log.clear();
    CloseBy(swatch->GetOkButton());
    EXPECT_EQ(swatch->GetColour(), 0x800000FFu);
    EXPECT_EQ(log.Count("value"), 1) << "the close reports the kept change";
}

TEST_F(ColorSwatchTest, VectorBindingsAreReadAtTheDrawAndWrittenByPicks)
{
    // The largest component is 2, so the colour becomes 1, 0.5, 0, or FF, 80, 00 in bytes. The
    // swatch's earlier alpha of 0x80 gives way to FF.
    float rgb[3] = {2.0f, 1.0f, 0.0f};
    swatch->colourVector = rgb;
    UIFrame();
    EXPECT_EQ(swatch->GetColour(), 0xFFFF8000u) << "divided by the largest component, opaque";
    swatch->OpenPickWindow();
    Pick("#000080");
    EXPECT_NEAR(rgb[2], 128.0f / 255.0f, 1e-5f);
    CloseBy(swatch->GetCancelButton());
    swatch->colourVector = nullptr;

    float rgba[4] = {0.0f, 0.5f, 1.0f, 0.25f};
    swatch->colourAlphaVector = rgba;
    UIFrame();
    // 0.25 x 255 is 63.75, rounded to 0x40, and 0.5 becomes 0x80.
    EXPECT_EQ(swatch->GetColour(), 0x400080FFu) << "the alpha kept with the alpha row";
    swatch->OpenPickWindow();
    Pick("#FF0000");
    EXPECT_FLOAT_EQ(rgba[0], 1.0f);
    // The alpha comes back as 64/255, about 0.251, because it has passed through eight bits.
    EXPECT_NEAR(rgba[3], 64.0f / 255.0f, 1e-5f);
    CloseBy(swatch->GetOkButton());

    Ptr<CUIControlColor> hdr(new CUIControlColor(false, true, SPackedColor{0xFF800000u, 2.0f}, -1));
    EXPECT_TRUE(hdr->IsHdr());
    float r, g, b;
    hdr->GetColorVector(r, g, b);
    EXPECT_NEAR(r, 2.0f * 128.0f / 255.0f, 1e-5f);
    // With an intensity row the divisor is kept: 3 becomes the intensity and 1, 0.5, 0 the colour.
    hdr->SetColorFromVector(3.0f, 1.5f, 0.0f);
    EXPECT_EQ(hdr->GetColour(), 0xFFFF8000u);
    EXPECT_FLOAT_EQ(hdr->GetIntensity(), 3.0f);
    Ptr<CUIControlColor> plain(new CUIControlColor(false, false, SPackedColor{0xFF800000u, 2.0f}, -1));
    EXPECT_FALSE(plain->IsHdr()) << "no intensity without the intensity row";
}

TEST_F(ColorSwatchTest, TearingDownWithTheWindowOpenClosesItAndLeavesNoObserver)
{
    // The local pointers keep the window and its controls alive after the swatch goes, so their
    // observers can still be examined.
    swatch->OpenPickWindow();
    const Ptr<CUIWindow> window = swatch->GetPickWindow();
    const Ptr<CUIControlColorPicker> picker = swatch->GetPicker();
    const Ptr<CUIControlButton> ok = swatch->GetOkButton();
    const Ptr<CUIControlLineEdit> html = picker->GetHtmlRow();
    swatch->RemoveObserver(&log);
    CUIItem::DestroyDeferred(Ptr<CUIItem>(swatch.Get()));
    swatch = nullptr;
    UIFrame();
    EXPECT_FALSE(forms->IsRegistered(window));
    EXPECT_EQ(window->GetObserver(), nullptr);
    EXPECT_EQ(picker->GetObservers().Count(), 0u);
    EXPECT_EQ(ok->GetObservers().Count(), 0u);
    // What the window's children do now reaches nobody (ASan watches).
    ok->Press();
    html->SetValueFromText(UniString("#FFFFFF"));
    EXPECT_FALSE(window->IsShown());
}
