// The colour widgets: the colour curve's setters, the gradient, curves in
// and out, pins and bars as drawn, picking, dragging, double clicks and the
// dialogs it opens; the indicators; the simple picker; the colour dialog.
#include "ui_controls/ControlKit.h"

#include "core/curves/CurveColor.h"
#include "ui/UIKeys.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlColorCircle.h"
#include "ui/controls/UIControlColorPicker.h"
#include "ui/controls/UIControlLabel.h"
#include "ui/controls/UIControlSlider.h"
#include "ui/editor/UIControlColorCurve.h"
#include "ui/editor/UIControlColorPickerSimple.h"
#include "ui/editor/UIControlIndicators.h"
#include "ui/editor/UIDialogColor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using namespace ui_keys;
using CurveKey = CUIControlColorCurve::CControlPoint;

// Colour keys take all three channels of the vector. Alpha keys are built by hand in the tests,
// with KIND_ALPHA and the value in x alone.
Ptr<CurveKey> ColourKey(float t, Vec3 c)
{
    return Ptr<CurveKey>(new CurveKey(t, c, CurveKey::KIND_COLOR));
}

// Both setters switch the installed curve to using x as time. That switch counts as a change to
// the curve, so the version counter tells whether it really happened or was skipped.
TEST(ColorCurveSetters, InstallTheCurveAndTurnItsTimeAxisOnOnce)
{
    CCurveColor curve;
    CCurveColor::AlphaHandle alpha(new CCurve2D());
    // Read before the install, because the setter itself raises the counter. The second install
    // finds the flag already on and must leave the counter alone.
    const int32_t version = alpha->GetVersion();
    curve.SetIntensityCurve(alpha);
    EXPECT_EQ(curve.GetAlphaCurve().Get(), alpha.Get());
    EXPECT_TRUE(alpha->GetUseXAsTime());
    EXPECT_EQ(alpha->GetVersion(), version + 1);
    curve.SetIntensityCurve(alpha);
    EXPECT_EQ(alpha->GetVersion(), version + 1) << "installing it twice raises the counter once";
    CCurveColor::ColorHandle colour(new CCurve4D());
    curve.SetColorCurve(colour);
    EXPECT_EQ(curve.GetColorCurve().Get(), colour.Get());
    EXPECT_TRUE(colour->GetUseXAsTime());
}

// Outside the keys the gradient holds the nearest key's colour, between two keys it blends
// linearly, and with no key it is white. Keys need not be sorted by t.
TEST(ColorCurveGradient, Table)
{
    const Vec3 red(1, 0, 0), blue(0, 0, 1), green(0, 1, 0);
    struct SCase
    {
        const char* name;
        std::vector<std::pair<float, Vec3>> keys;
        float t;
        Vec3 expected;
    };
    // Between red at 0 and blue at 1, t = 0.25 gives 0.75 red and 0.25 blue. Where two keys share
    // one t, the one listed first wins at that t: red at 0, green at 1.
    const std::vector<SCase> cases = {
        {"no key", {}, 0.5f, {1, 1, 1}},
        {"one key", {{0.7f, red}}, 0.1f, red},
        {"before the first", {{0.4f, red}, {0.8f, blue}}, 0.2f, red},
        {"after the last", {{0.4f, red}, {0.8f, blue}}, 0.9f, blue},
        {"between", {{0.0f, red}, {1.0f, blue}}, 0.25f, {0.75f, 0, 0.25f}},
        {"unordered keys", {{1.0f, blue}, {0.0f, red}}, 0.25f, {0.75f, 0, 0.25f}},
        {"two keys at one t", {{0.0f, red}, {0.0f, green}, {1.0f, blue}}, 0.0f, red},
        {"two keys at the end", {{0.0f, red}, {1.0f, green}, {1.0f, blue}}, 1.0f, {0, 1, 0}},
    };
    for (const SCase& c : cases)
    {
        CUIControlColorCurve::Keys keys;
        for (const auto& k : c.keys)
            keys.PushBack(ColourKey(k.first, k.second));
        const Vec3 got = CUIControlColorCurve::EvaluateGradient(keys, c.t);
        // Two keys at one t leave a span of zero length, and dividing by it would give NaN or
        // infinity. Checking this first names the cause before the channel comparisons fail.
        EXPECT_TRUE(std::isfinite(got.x) && std::isfinite(got.y) && std::isfinite(got.z)) << c.name;
        EXPECT_NEAR(got.x, c.expected.x, 1e-6f) << c.name;
        EXPECT_NEAR(got.y, c.expected.y, 1e-6f) << c.name;
        EXPECT_NEAR(got.z, c.expected.z, 1e-6f) << c.name;
    }
}

// Fixture for the colour curve control. Tests put keys straight into the control's lists, call
// Draw so that the pins get their places, then move the mouse and call the handlers by hand.
class ColorCurveTest : public ControlTest
{
protected:
    ColorCurveTest() : curve(new CUIControlColorCurve())
    {
        Add(curve);
        Settle();
    }
    // At (100, 100), 410 by 64: bars 15 high, x from 105 over 400 pixels.
    CUIDrawQueries Draw()
    {
        NextFrame();
        curve->Render(Vec2(100, 100), Vec2(410, 64), Vec4());
        return Draws();
    }
    // The position goes to the forms manager, not to the curve. The tests then pass an empty Vec2
    // to the curve's own handlers, which still find the pin under this position.
    void MouseAt(Vec2 at) { forms->OnMouseMove(at); }
    // Screen x of a key time on the bars: t = 0.25 lies at 205 and t = 0.5 at 305.
    static float X(float t) { return 105.0f + 400.0f * t; }
    Ptr<CUIControlColorCurve> curve;
};

// GetCurve pads the keys so that the curve spans 0 to 1, and SetCurve takes the padding off again,
// so a round trip must neither gather extra keys nor lose the user's own.
TEST_F(ColorCurveTest, CurvesGainEndKeysOnTheWayOutAndLoseThemOnTheWayIn)
{
    curve->GetColorKeys().PushBack(ColourKey(0.2f, Vec3(1, 0, 0)));
    curve->GetColorKeys().PushBack(ColourKey(0.8f, Vec3(0, 0, 1)));
    curve->GetAlphaKeys().PushBack(Ptr<CurveKey>(new CurveKey(0.0f, Vec3(0.5f, 0, 0), CurveKey::KIND_ALPHA)));
    const Ptr<CCurveColor> out = curve->GetCurve();
    const auto& nodes = out->GetColorCurve()->GetNodes();
    // The keys at 0.2 and 0.8 sit between two added nodes at 0 and 1.
    ASSERT_EQ(nodes.Count(), 4u);
    // A node holds the time in x and the colour in y, z and w, so this is red at time 0: the first
    // key's colour carried out to the end.
    EXPECT_EQ(nodes[0].position, Vec4(0, 1, 0, 0));
    EXPECT_EQ(nodes[3].position, Vec4(1, 0, 0, 1));
    EXPECT_EQ(out->GetAlphaCurve()->GetNodes().Count(), 2u) << "a key at 0 gains only the end at 1";
    EXPECT_TRUE(out->GetColorCurve()->GetUseXAsTime());

    curve->SetCurve(out);
    ASSERT_EQ(curve->GetColorKeys().Count(), 2u);
    EXPECT_FLOAT_EQ(curve->GetColorKeys()[0]->t, 0.2f);
    // Both alpha nodes lie at an end here, so dropping every end node would leave no key at all.
    ASSERT_EQ(curve->GetAlphaKeys().Count(), 1u) << "one key at an end keeps one of the two";
    EXPECT_FLOAT_EQ(curve->GetAlphaKeys()[0]->t, 0.0f);
    EXPECT_STREQ(curve->GetAlphaKeys()[0]->GetClassName(), "CControlPoint");

    // Keys a file could hold: out of order, outside 0..1, not numbers.
    Ptr<CCurveColor> odd(new CCurveColor());
    CCurveColor::ColorHandle colours(new CCurve4D());
    colours->AddPlainKey(Vec4(0.9f, 1, 1, 1), false, -1.0f);
    colours->AddPlainKey(Vec4(std::numeric_limits<float>::quiet_NaN(), 0, 0, 0), false, -1.0f);
    colours->AddPlainKey(Vec4(7.0f, 0, 1, 0), false, -1.0f);
    odd->SetColorCurve(colours);
    curve->SetCurve(odd);
    // All three keys stay; only their times are brought into range. A NaN time would fail the
    // check below, since every comparison with NaN is false.
    ASSERT_EQ(curve->GetColorKeys().Count(), 3u);
    for (const Ptr<CurveKey>& key : curve->GetColorKeys())
        EXPECT_TRUE(key->t >= 0.0f && key->t <= 1.0f);
    Draw();
    const Vec3 shown = CUIControlColorCurve::EvaluateGradient(curve->GetColorKeys(), 0.5f);
    EXPECT_TRUE(std::isfinite(shown.x));
}

// The empty curve is drawn first, then one key whose red channel is above 1, which shows the
// clamped bar colour, the pin's place and the label together.
TEST_F(ColorCurveTest, BarsPinsAndTheHdrLabel)
{
    CUIDrawQueries draws = Draw();
    EXPECT_EQ(draws.Outlines(TestSkinColor("Primary")).size(), 2u) << "an empty curve draws empty bars";
    curve->GetColorKeys().PushBack(ColourKey(0.5f, Vec3(2.0f, 1.0f, 0.5f)));
    draws = Draw();
    // The single key fills the whole bar with its colour (clamped).
    float filled = 0.0f;
    // The colour (2, 1, 0.5) clamps to (1, 1, 0.5), which packs to FF, FF, 80. The limit on y
    // keeps to the colour bar, the lower of the two, and the widths are summed because the bar may
    // be drawn in pieces.
    for (const SUIRectDraw& rect : draws.FilledRects())
        if (rect.colour == 0xFFFFFF80u && rect.min.y > 120.0f)
            filled += rect.Size().x;
    EXPECT_GE(filled, 400.0f - 1.0f);
    const Ptr<CurveKey> key = curve->GetColorKeys()[0];
    // The position is the pin's left edge, 5 pixels left of the key's x at 305. That is why the
    // other tests add 5 to x to hit the middle of a pin.
    EXPECT_EQ(key->pin.position, Vec2(X(0.5f) - 5.0f, 100.0f + 19.0f + 30.0f)) << "tip up under the colour bar";
    bool hdr = false;
    for (const SUIText& text : Texts())
        hdr |= text.text == "HDR" && text.colour == 0xFFFFFFFFu;
    EXPECT_TRUE(hdr);
}

// One key goes through press, drag, release and delete. The selection has to outlast the drag,
// because Delete acts on the selected key after the button is up.
TEST_F(ColorCurveTest, PinsArePickedDraggedWithinTheBarAndDeleted)
{
    curve->GetColorKeys().PushBack(ColourKey(0.5f, Vec3(1, 0, 0)));
    Draw();
    const Vec2 pin = curve->GetColorKeys()[0]->pin.position + Vec2(5, 8);
    MouseAt(pin);
    EXPECT_TRUE(curve->OnMouseButton(Vec2(), true));
    EXPECT_EQ(curve->GetSelectedId(), curve->GetColorKeys()[0]->id);
    // Dragging depends on the button being held in the input state. Once that is cleared, the next
    // mouse move ends the drag, with no release event needed.
    input.keysDown = {kKeyMouseLeft};
    // Without a limit, x = 2000 would give t = (2000 - 105) / 400, about 4.7.
    MouseAt(Vec2(2000, pin.y));
    curve->OnMouseMove(Vec2(), Vec2());
    EXPECT_FLOAT_EQ(curve->GetColorKeys()[0]->t, 1.0f) << "stops at 1";
    MouseAt(Vec2(-50, pin.y));
    curve->OnMouseMove(Vec2(), Vec2());
    EXPECT_FLOAT_EQ(curve->GetColorKeys()[0]->t, 0.0f) << "stops at 0";
    input.keysDown.clear();
    curve->OnMouseMove(Vec2(), Vec2());
    EXPECT_FALSE(curve->IsDragging());
    curve->OnKey(kKeyDelete, true);
    EXPECT_EQ(curve->GetColorKeys().Count(), 0u);
    MouseAt(Vec2(300, 300));
    EXPECT_FALSE(curve->OnMouseButton(Vec2(), true)) << "no pin";
}

// A double click on a bar adds a key, while one on a pressed pin opens its dialog. The dialog's
// changes reach the key while it is open, and Cancel has to undo them.
TEST_F(ColorCurveTest, DoubleClicksAddKeysAndOpenDialogsThatTheKeyFollows)
{
    curve->GetColorKeys().PushBack(ColourKey(0.0f, Vec3(0, 0, 0)));
    curve->GetColorKeys().PushBack(ColourKey(1.0f, Vec3(1, 1, 1)));
    Draw();
    // This y of 138 falls in the colour bar; the 121 used further down falls in the alpha bar
    // above it.
    MouseAt(Vec2(X(0.25f), 100.0f + 18.0f + 15.0f + 5.0f));
    curve->OnKey(kKeyDoubleClick, true);
    ASSERT_EQ(curve->GetColorKeys().Count(), 3u);
    // The new key is appended, not sorted in, so it is at index 2 although its time lies between
    // the other two.
    EXPECT_NEAR(curve->GetColorKeys()[2]->colour.x, 0.25f, 1e-5f) << "the gradient's colour there";
    MouseAt(Vec2(X(0.5f), 100.0f + 16.0f + 5.0f));
    curve->OnKey(kKeyDoubleClick, true);
    ASSERT_EQ(curve->GetAlphaKeys().Count(), 1u);
    EXPECT_FLOAT_EQ(curve->GetAlphaKeys()[0]->colour.x, 1.0f) << "no alpha keys: white";

    const Ptr<CurveKey> hdr = ColourKey(0.75f, Vec3(2.0f, 1.0f, 0.5f));
    curve->GetColorKeys().PushBack(hdr);
    // The key was just added, so it needs a draw before its pin position can be used.
    Draw();
    MouseAt(hdr->pin.position + Vec2(5, 8));
    // The press makes this key the active one, and the double click then opens the dialog for it.
    curve->OnMouseButton(Vec2(), true);
    EXPECT_TRUE(curve->OnKey(kKeyDoubleClick, true));
    auto* dialog = dynamic_cast<CUIDialogColor*>(forms->GetActiveWindow().Get());
    ASSERT_NE(dialog, nullptr);
    // Holds a reference of its own, so that the raw dialog pointer stays valid after Cancel closes
    // the dialog.
    const Ptr<CUIItem> hold(dialog);
    // The intensity is the largest channel. Dividing (2, 1, 0.5) by 2 leaves (1, 0.5, 0.25), which
    // packs to FF8040.
    EXPECT_FLOAT_EQ(dialog->GetPicker()->GetIntensity(), 2.0f);
    EXPECT_EQ(dialog->GetPicker()->GetColour() & 0xFFFFFFu, 0xFF8040u);
    dialog->GetPicker()->SetValueFromUInt(0xFF00FF00u);
    EXPECT_NEAR(hdr->colour.y, 2.0f, 1e-5f) << "followed live, times the intensity";
    dialog->OnValueChanged(Ptr<CUIControl>(dialog->GetCancelButton().Get()));
    // The tolerance leaves room for 8-bit rounding: 0x80 / 255 * 2 is about 1.004, not exactly 1.
    EXPECT_NEAR(hdr->colour.x, 2.0f, 1e-2f) << "Cancel restores the colour from before";
    EXPECT_NEAR(hdr->colour.y, 1.0f, 1e-2f);
    EXPECT_FALSE(curve->GetActiveKey()) << "and ends the editing";
    UIFrame();

    // The alpha dialog's answers.
    const Ptr<CurveKey> alpha = curve->GetAlphaKeys()[0];
    Draw();
    MouseAt(alpha->pin.position + Vec2(5, 3));
    curve->OnMouseButton(Vec2(), true);
    ASSERT_EQ(curve->GetActiveKey().Get(), alpha.Get());
    // The answers are fed in directly, with a slider as the control that carries the value. A
    // change writes it to the key's x, and accepting also ends the editing.
    const Ptr<CUIControlSlider> value(new CUIControlSlider(0.25f, 0.0f, 1.0f));
    curve->OnDialogValueChanged(-1, Ptr<CUIControl>(value.Get()));
    EXPECT_FLOAT_EQ(alpha->colour.x, 0.25f);
    curve->OnDialogValueAccepted(-1, Ptr<CUIControl>(value.Get()));
    EXPECT_FALSE(curve->GetActiveKey());
}

// Writes the dialog's reports into one list, so a test can check their order and number as well as
// the colours. The intensity is not recorded.
class CColorLog : public CUIDialogObserver
{
public:
    void OnColorAccepted(int32_t, const SPackedColor& c) override { log.push_back("accepted " + Hex(c.argb)); }
    void OnColorChanged(int32_t, const SPackedColor& c) override { log.push_back("changed " + Hex(c.argb)); }
    static std::string Hex(uint32_t v)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%08x", v);
        return text;
    }
    std::vector<std::string> log;
};

TEST_F(ColorCurveTest, TheColourDialogReportsLiveAndClosesOnce)
{
    CColorLog log;
    const Ptr<CUIDialogColor> dialog =
        CUIDialogColor::Create(window, UniString("Pick color"), SPackedColor{0xFF112233u, 1.0f}, false, true, &log);
    EXPECT_EQ(forms->GetOpenDialogCount(), 1);
    dialog->GetPicker()->SetValueFromUInt(0xFF445566u);
    dialog->OnValueChanged(Ptr<CUIControl>(dialog->GetOkButton().Get()));
    // The second press comes after the dialog has closed and must not report a second acceptance.
    dialog->OnValueChanged(Ptr<CUIControl>(dialog->GetOkButton().Get()));
    EXPECT_EQ(log.log, (std::vector<std::string>{"changed ff445566", "accepted ff445566"}));
    EXPECT_EQ(forms->GetOpenDialogCount(), 0);
    // The dialog leaves the open count at once, but it is checked as detached only after a frame
    // has run.
    UIFrame();
    EXPECT_TRUE(dialog->IsDetached());
    EXPECT_TRUE(window->IsActive()) << "the parent is active again";
}

// Fixture for the indicator row, drawn 210 wide at x = 100. With 5 pixels free at each side, t
// runs over 200 pixels from x = 105.
class IndicatorsTest : public ControlTest
{
protected:
    IndicatorsTest() : row(new CUIControlIndicators())
    {
        Add(row);
        row->AddObserver(&log);
        Settle();
    }
    // The log is declared after the row and so is destroyed before it. Removing it here keeps the
    // row from holding a dead observer.
    ~IndicatorsTest() override { row->RemoveObserver(&log); }
    void Draw()
    {
        NextFrame();
        row->Render(Vec2(100, 100), Vec2(210, 15), Vec4());
    }
    Ptr<CUIControlIndicators> row;
    CControlLog log;
};

TEST_F(IndicatorsTest, DoubleClicksAddPinsThatPressesPickAndDrag)
{
    Draw();
    forms->OnMouseMove(Vec2(155, 105));
    // The call returns false even though it adds a pin, so the result does not tell whether
    // anything was added. The pin's t is (155 - 105) / 200 = 0.25.
    EXPECT_FALSE(row->OnKey(kKeyDoubleClick, true));
    ASSERT_EQ(row->GetIndicators().Count(), 1u);
    const Ptr<CUIControlIndicators::CControlPoint> pin = row->GetIndicators()[0];
    EXPECT_FLOAT_EQ(pin->t, 0.25f);
    EXPECT_EQ(pin->colour, 0xFFFFFFFFu);
    EXPECT_EQ(row->GetSelectedId(), pin->id);
    EXPECT_EQ(log.Count("value"), 1);

    Draw();
    forms->OnMouseMove(Vec2(155, 110));
    row->OnMouseButton(Vec2(), true);
    input.keysDown = {kKeyMouseLeft};
    forms->OnMouseMove(Vec2(400, 110));
    // x = 400 would give t = 1.475, which stops at 1. The whole move sends one value event.
    row->OnMouseMove(Vec2(), Vec2());
    EXPECT_FLOAT_EQ(pin->t, 1.0f);
    EXPECT_EQ(log.Count("value"), 2);
    input.keysDown.clear();

    row->GetHiddenIds().Insert(pin->id);
    Draw();
    EXPECT_TRUE(Draws().Lines().empty()) << "a hidden pin is not drawn";
    forms->OnMouseMove(pin->pin.position + Vec2(5, 5));
    row->OnMouseButton(Vec2(), true);
    EXPECT_FALSE(row->GetActive()) << "nor picked";

    row->SetDisabled(true);
    forms->OnMouseMove(Vec2(150, 105));
    row->OnKey(kKeyDoubleClick, true);
    EXPECT_EQ(row->GetIndicators().Count(), 1u) << "disabled: nothing added";
    EXPECT_EQ(row->IndexOfId(pin->id), 0);
    EXPECT_EQ(row->IndexOfId(-5), -1);
}

// The picker keeps one packed colour and shows it in three parts: the slider holds the alpha byte,
// the circle the colour, and the preview the result. A change in one part must reach the others
// without extra events.
TEST_F(ControlTest, SimplePickerPacksItsChannelsAndPassesDisabledToSliderAndCircle)
{
    const Ptr<CUIControlColorPickerSimple> picker =
        Add(Ptr<CUIControlColorPickerSimple>(new CUIControlColorPickerSimple(SPackedColor{0x80102030u, 1.0f}, Ptr<CUIItem>())));
    CControlLog log;
    picker->AddObserver(&log);
    Settle();
    EXPECT_STREQ(picker->GetClassName(), "CUIControlColor");
    EXPECT_EQ(picker->GetSlider()->GetValueInt(), 0x80);
    EXPECT_EQ(picker->GetPreview()->backgroundColour, 0x80102030u);
    picker->GetSlider()->SetValueFromInt(0xFF);
    EXPECT_EQ(picker->GetColour(), 0xFF102030u) << "the slider's alpha over the kept channels";
    picker->GetCircle()->SetValueFromUInt(0xFFA0B0C0u);
    EXPECT_EQ(picker->GetColour(), 0xFFA0B0C0u);
    EXPECT_EQ(picker->GetPreview()->backgroundColour, 0xFFA0B0C0u);
    // One event for each of the two changes; passing a value on to the other parts adds none.
    EXPECT_EQ(log.Count("value"), 2);
    picker->SetDisabled(true);
    EXPECT_TRUE(picker->GetSlider()->IsDisabled());
    EXPECT_TRUE(picker->GetCircle()->IsDisabled());
    EXPECT_FALSE(picker->GetPreview()->IsDisabled());
    // The log is a local that dies before the picker does, so it has to be taken off first.
    picker->RemoveObserver(&log);
}
} // namespace
