// The input every control shares, through a window and the frame driver:
// Tab and the arrow keys move the focus by the menu-page rules, a control
// without a parent lets the key travel on, a disabled control hands its
// focus on, keys go up the parent chain first, and hints follow the pointer
// and the pad focus.
#include "ControlKit.h"

class ControlInput : public ControlTest
{
protected:
    ControlInput()
    {
        for (auto& control : controls)
        {
            control = Add(Ptr<CPlainControl>(new CPlainControl(CONTROL_VALUE_INT)));
            control->AddObserver(&log);
        }
        Settle();
    }
    ~ControlInput() override
    {
        for (auto& control : controls)
            control->RemoveObserver(&log);
        menus.pages = 0;
    }
    int Focused() const
    {
        for (int i = 0; i < 3; ++i)
            if (controls[i]->IsFocused())
                return i;
        return -1;
    }
    void Focus(int index)
    {
        controls[index]->GrabFocus();
        ASSERT_EQ(Focused(), index);
    }

    Ptr<CPlainControl> controls[3];
    CControlLog log;
};

TEST_F(ControlInput, TabMovesTheFocusOnlyWithoutAMenuPageAndShiftGoesBack)
{
    Focus(1);
    QueueChar(9);
    UIFrame();
    EXPECT_EQ(Focused(), 2);
    EXPECT_EQ(routed, std::vector<bool>{true});
    EXPECT_EQ(sound.played.size(), 0u) << "the test skin has no sounds";

    input.keysDown = {139};
    QueueChar(9);
    UIFrame();
    EXPECT_EQ(Focused(), 1) << "shift moves backward";
    input.keysDown.clear();

    menus.pages = 1;
    QueueChar(9);
    UIFrame();
    EXPECT_EQ(Focused(), 1) << "a menu page moves the focus by arrows, not Tab";
    EXPECT_EQ(routed, std::vector<bool>{false});
    EXPECT_EQ(log.Count("char 9"), 3) << "observers hear every character";
}

TEST_F(ControlInput, ArrowsMoveTheFocusOnAMenuPageByThePadNavigationFlags)
{
    struct SCase
    {
        const char* name;
        int32_t key;
        bool vertical, horizontal;
        int from, to;
        bool heardByObservers;
    };
    const SCase cases[] = {
        {"down, vertical allowed", 133, true, true, 0, 1, false},
        {"up, vertical allowed", 132, true, true, 1, 0, false},
        {"down, vertical off", 133, false, true, 0, 0, true},
        {"right, horizontal allowed", 135, true, true, 0, 1, false},
        {"left, horizontal allowed", 134, true, true, 2, 1, false},
        {"left, horizontal off", 134, true, false, 2, 2, true},
        {"right, vertical off only", 135, false, true, 1, 2, false},
    };
    menus.pages = 1;
    forms->SetKeyboardHighlight(true);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (auto& control : controls)
        {
            control->verticalPadNavigation = c.vertical;
            control->horizontalPadNavigation = c.horizontal;
        }
        Focus(c.from);
        log.log.clear();
        QueueKey(c.key, true);
        UIFrame();
        EXPECT_EQ(Focused(), c.to);
        EXPECT_EQ(log.Count("key " + std::to_string(c.key) + " down"), c.heardByObservers ? 1 : 0);
    }
    // Without a menu page the arrows are plain keys for the observers.
    menus.pages = 0;
    Focus(0);
    log.log.clear();
    QueueKey(133, true);
    UIFrame();
    EXPECT_EQ(Focused(), 0);
    EXPECT_EQ(log.Count("key 133 down"), 1);
}

TEST_F(BareControlTest, AControlWithoutAParentLetsTabAndArrowsTravelOn)
{
    Ptr<CPlainControl> control(new CPlainControl(CONTROL_VALUE_TEXT));
    CControlLog log;
    control->AddObserver(&log);
    EXPECT_FALSE(control->OnChar(9));
    menus.pages = 1;
    EXPECT_FALSE(control->OnKey(133, true));
    EXPECT_FALSE(control->OnKey(134, true));
    EXPECT_EQ(log.log, (std::vector<std::string>{"char 9", "key 133 down", "key 134 down"}));
    menus.pages = 0;
    control->RemoveObserver(&log);
}

TEST_F(ControlInput, ADisabledFocusedControlHandsTheFocusOnAndIgnoresInput)
{
    Focus(0);
    controls[0]->SetDisabled(true);
    EXPECT_EQ(Focused(), 1);
    log.log.clear();
    EXPECT_FALSE(controls[0]->OnChar('a'));
    EXPECT_FALSE(controls[0]->OnKey('a', true));
    EXPECT_FALSE(controls[0]->OnMouseButton(Vec2(1, 1), true));
    EXPECT_TRUE(log.log.empty()) << "a disabled control tells no observer";
    // Disabling a control without the focus leaves the focus alone.
    controls[2]->SetDisabled(true);
    EXPECT_EQ(Focused(), 1);
}

TEST_F(BareControlTest, KeysAreOfferedUpTheParentChainBeforeTheControl)
{
    Ptr<CSpyItem> parent(new CSpyItem());
    parent->takesKey = 50;
    Ptr<CPlainControl> control(new CPlainControl(CONTROL_VALUE_TEXT));
    control->SetParent(Ptr<CUIItem>(parent.Get()));
    CControlLog log;
    control->AddObserver(&log);
    EXPECT_TRUE(control->OnKey(50, true));
    EXPECT_TRUE(log.log.empty()) << "the ancestor took it";
    EXPECT_FALSE(control->OnKey(51, true));
    EXPECT_EQ(log.log, std::vector<std::string>{"key 51 down"});
    // A mouse button reaches the observers (and counts as consumed) only
    // when there are any.
    EXPECT_TRUE(control->OnMouseButton(Vec2(3, 4), true));
    control->RemoveObserver(&log);
    EXPECT_FALSE(control->OnMouseButton(Vec2(3, 4), true));
    control->SetParent(Ptr<CUIItem>());
}

TEST_F(ControlInput, HintsShowAtThePointerAndBesideThePadFocus)
{
    controls[0]->SetHint(UniString("first"));
    // Entering shows the hint (even an empty one, which hides); moving shows
    // only a hint that is there; leaving hides.
    controls[0]->OnMouseEnter(Vec2());
    EXPECT_EQ(forms->GetHintText(), UniString("first"));
    controls[0]->OnMouseLeave();
    EXPECT_TRUE(forms->GetHintText().IsEmpty());
    // A move over a control without a hint leaves someone else's hint be
    // (showing its empty hint would hide it).
    forms->ShowHint(UniString("other"), 0.0f, Vec2(1, 1));
    EXPECT_FALSE(controls[1]->OnMouseMove(Vec2(), Vec2())) << "a move travels on";
    EXPECT_EQ(forms->GetHintText(), UniString("other")) << "an empty hint shows nothing on a move";
    EXPECT_FALSE(controls[0]->OnMouseMove(Vec2(), Vec2()));
    EXPECT_EQ(forms->GetHintText(), UniString("first"));
    controls[0]->OnMouseLeave();

    // The pad hint: only in highlight mode, and not while the left button
    // is held.
    Focus(0);
    EXPECT_TRUE(forms->GetHintText().IsEmpty()) << "no highlight mode";
    Focus(1);
    input.padConnected = true;
    input.keysDown = {138};
    QueueChar(9);
    UIFrame();
    input.keysDown.clear();
    ASSERT_EQ(Focused(), 0);
    EXPECT_EQ(forms->GetHintText(), UniString("first"));
    QueueChar(9);
    UIFrame();
    ASSERT_EQ(Focused(), 1);
    EXPECT_TRUE(forms->GetHintText().IsEmpty()) << "the next control's empty hint replaces it";
    QueueMove(At(Ptr<CUIItem>(controls[1].Get())));
    QueueKey(164, true);
    UIFrame();
    ASSERT_TRUE(forms->IsLeftButtonDown());
    ASSERT_EQ(Focused(), 1);
    input.keysDown = {138};
    QueueChar(9);
    UIFrame();
    input.keysDown.clear();
    ASSERT_EQ(Focused(), 0);
    EXPECT_TRUE(forms->GetHintText().IsEmpty()) << "no pad hint while the left button is held";
    input.padConnected = false;
}
