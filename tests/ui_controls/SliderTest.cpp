// The slider: the arrow-step rule as a table, a press in the band then a
// drag, the clamp at every draw with its notification, an INT slider's
// rounding, and the degenerate ranges, tracks and steps that draw no NaN or
// infinite coordinate and store nothing.
#include "ControlKit.h"

#include "ui/controls/UIControlSlider.h"

#include <cmath>

class SliderTest : public ControlTest
{
protected:
    SliderTest()
    {
        // The slider's click sound is named by the skin. The tests compare the recorded sounds
        // with this value.
        testSkin->sounds.Insert(String("sndSliderClicked"))->value = String("ui_slide");
        slider = Add(Ptr<CUIControlSlider>(new CUIControlSlider(0.0f, 0.0f, 100.0f)));
        slider->AddObserver(&log);
        Settle();
    }
    ~SliderTest() override { slider->RemoveObserver(&log); }
    // Every coordinate drawn in the last frame is a finite number.
    bool AllDrawnFinite()
    {
        const CUIDrawQueries draws = Draws();
        // Both kinds of rectangle are checked, filled and outlined; lines and text are not part of
        // this check.
        for (const std::vector<SUIRectDraw>& rects : {draws.FilledRects(), draws.Outlines()})
            for (const SUIRectDraw& r : rects)
                if (!std::isfinite(r.min.x) || !std::isfinite(r.min.y) || !std::isfinite(r.max.x) ||
                    !std::isfinite(r.max.y))
                    return false;
        return true;
    }

    Ptr<CUIControlSlider> slider;
    CControlLog log;
};

TEST_F(SliderTest, ArrowsStepByTheRangeOrTheStep)
{
    struct SCase
    {
        const char* name;
        float minimum, maximum, step, from;
        int32_t key;
        bool shift;
        float to;
    };
    // Without a positive step, an arrow moves by the range / 20 rounded to a whole number: 100
    // gives 5, 10 gives 0.5 and so 1, 1 gives 0.05 and so 0. With a step of 0.05, 0.52 goes to
    // 0.57 and snaps to 0.55; with shift it goes to 0.77 and snaps to 0.75. Clamping comes last:
    // 90 + 30 ends at 100.
    const SCase cases[] = {
        {"a twentieth of the range", 0, 100, -1, 50, 135, false, 55},
        {"shift: a hundredth", 0, 100, -1, 50, 135, true, 51},
        {"left", 0, 100, -1, 50, 134, false, 45},
        {"a range of 1 rounds its step to 0", 0, 1, -1, 0.5f, 135, false, 0.5f},
        {"and with shift too", 0, 1, -1, 0.5f, 134, true, 0.5f},
        {"half a unit rounds up", 0, 10, -1, 5, 135, false, 6},
        {"a step snaps to its grid", 0, 1, 0.05f, 0.52f, 135, false, 0.55f},
        {"shift: five steps", 0, 1, 0.05f, 0.52f, 135, true, 0.75f},
        {"clamped at the minimum", 0, 100, -1, 0, 134, false, 0},
        {"clamped at the maximum", 0, 100, 30, 90, 135, false, 100},
        {"a step of 0 is no step", 0, 100, 0, 50, 135, false, 55},
        {"a negative step is no step", 0, 100, -5, 50, 134, false, 45},
    };
    slider->GrabFocus();
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        slider->minimum = c.minimum;
        slider->maximum = c.maximum;
        slider->step = c.step;
        slider->SetValueFromFloat(c.from);
        // This frame lets any notification from the new range and value pass before the logs are
        // cleared, so that the counts below belong to the key alone.
        UIFrame();
        log.log.clear();
        sound.played.clear();
        if (c.shift)
            input.keysDown = {138};
        // The arrow is a queued event, while shift is a held key in the input state, so the held
        // state has to be set before the frame that handles the arrow.
        QueueKey(c.key, true);
        UIFrame();
        input.keysDown.clear();
        // The slider takes the arrow even where the value can't change, such as at the maximum or
        // when the step rounds to 0.
        EXPECT_EQ(routed, std::vector<bool>{true});
        EXPECT_FLOAT_EQ(slider->GetValueAsFloat(), c.to);
        EXPECT_EQ(log.Count("value"), c.to != c.from ? 1 : 0) << "one notification, only for a change";
        EXPECT_EQ(sound.played, std::vector<std::string>{"ui_slide"}) << "the sound plays in any case";
    }
    // On a menu page the arrows still reach the slider.
    menus.pages = 1;
    forms->SetKeyboardHighlight(true);
    // The last case left a step of -5; the range is still 0 to 100, so the right arrow moves by 5.
    slider->step = -1;
    slider->SetValueFromFloat(50);
    QueueKey(135, true);
    UIFrame();
    EXPECT_FLOAT_EQ(slider->GetValueAsFloat(), 55);
    EXPECT_TRUE(slider->IsFocused());
    menus.pages = 0;
}

TEST_F(SliderTest, APressInTheBandJumpsAndTheKnobThenFollowsTheMouse)
{
    slider->maximum = 100;
    UIFrame();
    const Vec2 origin = slider->GetScreenPosition();
    const float k = slider->knobSize, t = slider->trackLength;
    ASSERT_GT(t, 0.0f);
    const float y = slider->bandTop + 2.0f;
    // The knob sits at the left end (value 0); press right of it.
    const float pressX = k * 0.5f + t * 0.25f;
    // Pointer position, button event and held state are all set before one frame: the event causes
    // the jump, and the held state lets the drag go on.
    QueueMove(origin + Vec2(pressX, y));
    QueueKey(164, true);
    input.keysDown = {164};
    UIFrame();
    // The knob's centre runs from k / 2 at the minimum to k / 2 + t at the maximum, so a quarter
    // of the track is 25 of 100.
    EXPECT_FLOAT_EQ(slider->GetValueAsFloat(), 25.0f);
    EXPECT_TRUE(slider->IsDragging()) << "the draw after the jump starts the drag";
    EXPECT_FLOAT_EQ(slider->knobPosition, pressX);
    // Half a track further gives 25 + 50 = 75. The pointer is now 30 lower than at the press,
    // which shows that a running drag ignores the height.
    QueueMove(origin + Vec2(pressX + t * 0.5f, y + 30.0f));
    UIFrame();
    EXPECT_FLOAT_EQ(slider->GetValueAsFloat(), 75.0f);
    QueueMove(origin + Vec2(pressX + t * 10.0f, y));
    UIFrame();
    EXPECT_FLOAT_EQ(slider->GetValueAsFloat(), 100.0f) << "the knob stops at the end";
    QueueKey(164, false);
    input.keysDown.clear();
    UIFrame();
    EXPECT_FALSE(slider->IsDragging());
    // One each for 25, 75 and 100; the release adds none.
    EXPECT_EQ(log.Count("value"), 3);

    // A press above the band changes nothing and plays nothing.
    sound.played.clear();
    // The press is consumed although it lies outside the band, so the return value alone doesn't
    // tell whether the slider reacted.
    EXPECT_TRUE(slider->OnMouseButton(Vec2(pressX, slider->bandTop - 1.0f), true));
    EXPECT_TRUE(sound.played.empty());
    EXPECT_FLOAT_EQ(slider->GetValueAsFloat(), 100.0f);
    // A press on the knob starts a drag without a jump.
    EXPECT_TRUE(slider->OnMouseButton(Vec2(slider->knobPosition, y), true));
    EXPECT_TRUE(slider->IsDragging());
    EXPECT_FLOAT_EQ(slider->GetValueAsFloat(), 100.0f);
}

TEST_F(SliderTest, EveryDrawPullsABoundValueIntoTheRange)
{
    float variable = 250.0f;
    slider->BindFloat(&variable);
    log.log.clear();
    // The variable was changed behind the slider's back, so the draw is where 250 is pulled to
    // 100, written back and told to observers.
    UIFrame();
    EXPECT_EQ(variable, 100.0f);
    EXPECT_EQ(log.Count("value"), 1);
    UIFrame();
    EXPECT_EQ(log.Count("value"), 1) << "in range: nothing more";

    // A FLOAT slider over an INT variable writes the rounded value.
    int32_t whole = -3;
    slider->BindInt(&whole);
    UIFrame();
    EXPECT_EQ(whole, 0);
}

TEST_F(SliderTest, AnIntSliderShowsTheKnobAtTheRoundedValue)
{
    // The constructor cuts 2.9 to 2, whereas a drag rounds to the nearest whole number, as the
    // rest of the test shows.
    Ptr<CUIControlSlider> steps = Add(Ptr<CUIControlSlider>(new CUIControlSlider(CONTROL_VALUE_INT, 2.9f, 0, 10)));
    Settle();
    EXPECT_EQ(steps->GetValueInt(), 2) << "constructed truncated";
    const float t = steps->trackLength, k = steps->knobSize;
    // Drag from the knob by 3.4 units of value.
    const float y = steps->bandTop + 1.0f;
    EXPECT_TRUE(steps->OnMouseButton(Vec2(steps->knobPosition, y), true));
    input.keysDown = {164};
    // The second argument is the movement since the last call. A move of 0.34 of the track over a
    // range of 10 adds 3.4 to the starting 2, which makes 5.4.
    EXPECT_TRUE(steps->OnMouseMove(Vec2(), Vec2(t * 0.34f, 0)));
    EXPECT_EQ(steps->GetValueInt(), 5) << "5.4 rounds to 5";
    UIFrame();
    // After the draw the knob sits at the stored 5, not at the 5.4 where the mouse left it.
    EXPECT_FLOAT_EQ(steps->knobPosition, 5.0f * t / 10.0f + k * 0.5f);
    // Without the left button held a move only shows the hint.
    input.keysDown.clear();
    EXPECT_FALSE(steps->OnMouseMove(Vec2(), Vec2(t, 0)));
    EXPECT_EQ(steps->GetValueInt(), 5);
}

TEST_F(SliderTest, DegenerateRangesTracksAndStepsDrawFiniteAndStoreNothing)
{
    struct SCase
    {
        const char* name;
        float minimum, maximum, value;
        Vec2 size;
    };
    const SCase cases[] = {
        {"no range", 5, 5, 5, {200, 26}},
        {"inverted range", 10, 0, 3, {200, 26}},
        {"knob wider than the track", 0, 100, 40, {10, 26}},
        {"no track at all", 0, 100, 40, {20, 26}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        slider->minimum = c.minimum;
        slider->maximum = c.maximum;
        slider->SetValueFromFloat(c.value);
        NextFrame();
        // Rendering directly with a chosen size goes round the layout, which makes it possible to
        // test widths too small for the knob.
        slider->Render(Vec2(10, 10), c.size, Vec4());
        EXPECT_TRUE(AllDrawnFinite());
        EXPECT_EQ(slider->knobPosition, slider->knobSize * 0.5f) << "the knob at the left end";
        log.log.clear();
        const float y = slider->bandTop + 1.0f;
        input.keysDown = {164};
        // A press and a drag at the right end, then the same at the left, would move the value if
        // a zero or negative length were used as a divisor or a bound. The events are still
        // consumed.
        EXPECT_TRUE(slider->OnMouseButton(Vec2(c.size.x - 1.0f, y), true));
        EXPECT_TRUE(slider->OnMouseMove(Vec2(), Vec2(50, 0)));
        EXPECT_TRUE(slider->OnMouseButton(Vec2(1, y), true));
        EXPECT_TRUE(slider->OnMouseMove(Vec2(), Vec2(-50, 0)));
        input.keysDown.clear();
        EXPECT_TRUE(slider->OnMouseButton(Vec2(1, y), false));
        // Compared exactly: even the value 3 of the inverted range 10 to 0 must stay, since there
        // is no valid range to clamp it into.
        EXPECT_EQ(slider->GetValueAsFloat(), c.value);
        EXPECT_TRUE(log.log.empty() || log.Count("value") == 0);
        NextFrame();
        // A second render shows that the presses left no state behind that turns into a bad
        // coordinate later.
        slider->Render(Vec2(10, 10), c.size, Vec4());
        EXPECT_TRUE(AllDrawnFinite());
        EXPECT_EQ(slider->GetValueAsFloat(), c.value);
    }
}

TEST_F(SliderTest, ADisabledSliderSwallowsButtonsAndRefusesKeysAndValues)
{
    slider->SetDisabled(true);
    EXPECT_FALSE(slider->SetValue(50));
    EXPECT_TRUE(slider->OnMouseButton(Vec2(30, slider->bandTop + 1), true));
    // Unlike the button, the key is not consumed while disabled.
    EXPECT_FALSE(slider->OnKey(135, true));
    EXPECT_EQ(slider->GetValueAsFloat(), 0.0f);
    EXPECT_TRUE(log.log.empty());
    slider->SetDisabled(false);
    // NaN is refused even while enabled; no clamp could bring it into the range, because
    // comparisons with it are false.
    EXPECT_FALSE(slider->SetValue(std::nanf("")));
    // -5 is clamped to 0, which is the current value, so the call succeeds without a notification.
    EXPECT_TRUE(slider->SetValue(-5)) << "clamped, and already there";
    EXPECT_EQ(log.Count("value"), 0);
    EXPECT_TRUE(slider->SetValue(30));
    EXPECT_EQ(log.Count("value"), 1);
}
