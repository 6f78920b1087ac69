// The check box: presses hit only the centred square (edges inside), the
// typed codes 32, 13 and 182 toggle it with the skin's sound, a disabled
// one draws read-only and refuses changes, and a bound variable changed
// elsewhere shows without any notification.
#include "ControlKit.h"

#include "ui/controls/UIControlCheckBox.h"

class CheckBoxTest : public ControlTest
{
protected:
    CheckBoxTest()
    {
        testSkin->sounds.Insert(String("sndCheckBoxClicked"))->value = String("ui_check");
        box = Add(Ptr<CUIControlCheckBox>(new CUIControlCheckBox(false)));
        box->AddObserver(&log);
        Settle();
    }
    ~CheckBoxTest() override { box->RemoveObserver(&log); }

    Ptr<CUIControlCheckBox> box;
    CControlLog log;
};

TEST_F(CheckBoxTest, OnlyPressesInsideTheCentredSquareToggleIt)
{
    // Side 20 + 2 x 4 = 28, centred in 100 x 60: the square spans
    // (36, 16)..(64, 44) of the element.
    NextFrame();
    box->Render(Vec2(100, 100), Vec2(100, 60), Vec4());
    EXPECT_EQ(box->boxOffset, Vec2(36, 16));
    EXPECT_EQ(Draws().Outlines(TestSkinColor("Primary")).size(), 1u);
    struct SCase
    {
        Vec2 at;
        bool toggles;
    };
    const SCase cases[] = {
        {{36, 16}, true}, {{64, 44}, true},   {{50, 30}, true},   {{35.5f, 30}, false},
        {{64.5f, 30}, false}, {{50, 15.5f}, false}, {{50, 44.5f}, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.at.x) + ", " + std::to_string(c.at.y));
        const bool before = box->IsChecked();
        EXPECT_TRUE(box->OnMouseButton(c.at, true));
        EXPECT_EQ(box->IsChecked() != before, c.toggles);
        EXPECT_TRUE(box->OnMouseButton(c.at, false)) << "a release is consumed and changes nothing";
        EXPECT_EQ(box->IsChecked() != before, c.toggles);
    }
    EXPECT_EQ(log.Count("value"), 3);
    EXPECT_EQ(sound.played.size(), 3u);

    // Checked, the mark fills the square inset by the margin.
    ASSERT_TRUE(box->IsChecked());
    NextFrame();
    box->Render(Vec2(100, 100), Vec2(100, 60), Vec4());
    const std::vector<SUIRectDraw> mark = Draws().FilledRects(TestSkinColor("Primary"));
    ASSERT_EQ(mark.size(), 1u);
    EXPECT_EQ(mark[0].min, Vec2(140, 120));
    EXPECT_EQ(mark[0].max, Vec2(160, 140));
}

TEST_F(CheckBoxTest, SpaceEnterAndPadAcceptToggleAndOtherCharactersPassOn)
{
    box->GrabFocus();
    for (int32_t code : {32, 13, 182})
    {
        SCOPED_TRACE(code);
        const bool before = box->IsChecked();
        QueueChar(code);
        UIFrame();
        EXPECT_EQ(routed, std::vector<bool>{true});
        EXPECT_NE(box->IsChecked(), before);
    }
    EXPECT_EQ(sound.played, (std::vector<std::string>{"ui_check", "ui_check", "ui_check"}));
    QueueChar('a');
    UIFrame();
    EXPECT_EQ(routed, std::vector<bool>{false});
    EXPECT_EQ(log.Count("value"), 3);
    // Keys do not toggle it.
    const bool before = box->IsChecked();
    QueueKey(32, true);
    UIFrame();
    EXPECT_EQ(box->IsChecked(), before);
}

TEST_F(CheckBoxTest, ADisabledCheckBoxDrawsReadOnlyAndRefusesChanges)
{
    box->GrabFocus();
    box->SetDisabled(true);
    EXPECT_FALSE(box->SetChecked(true));
    EXPECT_FALSE(box->OnMouseButton(Vec2(14, 14), true));
    EXPECT_FALSE(box->OnChar(32));
    EXPECT_FALSE(box->IsChecked());
    EXPECT_TRUE(log.log.empty());
    EXPECT_FALSE(box->CanTakeFocus(true, true));
    NextFrame();
    box->Render(Vec2(0, 0), Vec2(28, 28), Vec4());
    EXPECT_EQ(Draws().Outlines(TestSkinColor("PrimaryRO")).size(), 1u);
    // An owner's colour wins over the state's.
    box->SetColorOverride(0xFF0000FFu);
    NextFrame();
    box->Render(Vec2(0, 0), Vec2(28, 28), Vec4());
    EXPECT_EQ(Draws().Outlines(0xFF0000FFu).size(), 1u);
}

TEST_F(CheckBoxTest, AnOutsideChangeShowsAtTheNextFrameWithoutNotifying)
{
    bool variable = false;
    box->BindBool(&variable);
    EXPECT_TRUE(box->SetChecked(true));
    EXPECT_TRUE(variable);
    EXPECT_FALSE(box->SetChecked(true)) << "the same value again";
    EXPECT_EQ(log.Count("value"), 1);

    // Bound to a text variable, the value converts both ways.
    UniString text("0");
    box->BindText(&text);
    EXPECT_FALSE(box->IsChecked());
    text = UniString("yes");
    log.log.clear();
    UIFrame();
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(Draws().FilledRects(TestSkinColor("Primary")).size(), 1u) << "the mark shows";
    EXPECT_TRUE(log.log.empty());
    box->GrabFocus();
    QueueChar(32);
    UIFrame();
    EXPECT_EQ(text, UniString("0"));
}
