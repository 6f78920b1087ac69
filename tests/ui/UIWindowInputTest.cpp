// A window's input: the caption's squares and dragging, the coordinates
// presses, releases and moves reach the content in, entering and leaving,
// disabled and closing windows, the keys a window wants and the first
// navigation key on a menu page.
#include "UIWindowKit.h"

namespace
{
// Checks how a window splits mouse, character and key input between its own frame and the content
// inside it, and what it answers to the caller. The helper builds, shows, activates and draws a
// window; the tests then feed it input and read back the window's state and what the spy content
// recorded. Presses and releases are given in window coordinates but moves in screen coordinates,
// so the two differ once a test moves the window away from (0, 0). Drawing must come before the
// input, because the size that places the squares and the content settles over the drawn frames.
class UIWindowInput : public UIWindowTest
{
protected:
    // A shown, active window at (0, 0), 320 x 160 with its caption bar
    // (content 300 x 100).
    Ptr<CUIWindow> Placed(int32_t flags, float borderFactor = 0.0f)
    {
        // The factor lives on the test skin, not on the window, so a call without an argument also
        // sets it back to 0.
        testSkin->borderFactor = borderFactor;
        Ptr<CUIWindow> window = Window("W", flags);
        window->SetPosition(Vec2(0, 0));
        window->Show(true, true);
        window->Activate(true, true);
        Draw(window);
        return window;
    }
};

// Comparing the rows shows what the bits do here: 8 gives the caption bar, 4 the close square, 2
// the minimise square and 1 dragging. With 8 and 2 but no 4, minimising moves into the right
// square.
struct SCaptionCase
{
    const char* name;
    int32_t flags;
    float x;
    bool shown;
    bool minimized;
    bool dragging;
    size_t contentPresses;
};

// Squares for a window 320 wide with a caption bar 40 high and buttons
// inset by 7: the right one spans 287..313, the second 247..280.
const SCaptionCase kCaptionCases[] = {
    {"the right square closes", 8 | 4 | 2, 300, false, false, false, 0},
    {"the right square minimises without a close button", 8 | 2, 300, true, true, false, 0},
    {"the second square minimises beside a close button", 8 | 4 | 2, 260, true, true, false, 0},
    {"the second square does nothing without a close button", 8 | 2, 260, true, false, false, 0},
    {"the second square does nothing without a minimise button", 8 | 4, 260, true, false, false, 0},
    {"elsewhere the caption drags", 8 | 1, 100, true, false, true, 0},
    {"without a caption bar the content gets it", 1 | 2 | 4, 300, true, false, false, 1},
};
} // namespace

TEST_F(UIWindowInput, CaptionSquaresFollowTheStyleFlags)
{
    for (const SCaptionCase& c : kCaptionCases)
    {
        SCOPED_TRACE(c.name);
        Ptr<CUIWindow> window = Placed(c.flags);
        // The x values in the table assume this width. At another width 300 and 260 could miss
        // their squares, so a mismatch ends the test.
        ASSERT_EQ(window->GetSize().x, 320.0f);
        EXPECT_TRUE(window->OnMouseButton(Vec2(c.x, 20), true));
        EXPECT_EQ(window->IsShown(), c.shown);
        EXPECT_EQ(window->IsMinimized(), c.minimized);
        EXPECT_EQ(window->IsDragging(), c.dragging);
        EXPECT_EQ(Content(window).buttons.size(), c.contentPresses);
        window->Close();
    }
}

TEST_F(UIWindowInput, DraggingMovesByTheMovementSinceThePress)
{
    Ptr<CUIWindow> window = Placed(-1);
    // Away from the origin the two coordinate systems differ: the press at (60, 20) in the window
    // is (160, 70) on the screen, and moving by (15, -5) brings the pointer to (175, 65).
    window->SetPosition(Vec2(100, 50));
    ASSERT_TRUE(window->OnMouseButton(Vec2(60, 20), true));
    EXPECT_FALSE(window->OnMouseMove(Vec2(175, 65), Vec2(15, -5)));
    EXPECT_EQ(window->GetPosition(), Vec2(115, 45));
    // The second argument is the whole way since the press: 100 + 30 and 50 + 10 give (130, 60).
    // Added to the last position (115, 45) it would give (145, 55).
    EXPECT_FALSE(window->OnMouseMove(Vec2(190, 80), Vec2(30, 10))) << "from the start, not the last move";
    EXPECT_EQ(window->GetPosition(), Vec2(130, 60));
    EXPECT_FALSE(window->OnMouseMove(Vec2(), Vec2(std::nanf(""), 0)));
    EXPECT_EQ(window->GetPosition(), Vec2(130, 60)) << "not a number: no move";
    EXPECT_FALSE(window->IsAutomaticPosition());
    EXPECT_FALSE(window->OnMouseButton(Vec2(60, 20), false)) << "a release on the caption";
    EXPECT_FALSE(window->IsDragging());
    EXPECT_TRUE(Content(window).moves.empty());
}

TEST_F(UIWindowInput, PressesAndDrawingApplyTheBorderFactorMovesDoNot)
{
    struct SCase
    {
        float borderFactor;
        float pressY; // the content's y of a press at window y 60
    };
    // For presses the content's top lies at 40 + 10 * factor, so 40, 45 and 50, and y 60 becomes
    // 20, 15 and 10. The x loses the margin of 10 whatever the factor.
    for (const SCase& c : {SCase{0.0f, 20.0f}, SCase{0.5f, 15.0f}, SCase{1.0f, 10.0f}})
    {
        SCOPED_TRACE(c.borderFactor);
        Ptr<CUIWindow> window = Placed(-1, c.borderFactor);
        window->SetPosition(Vec2(200, 100));
        CSpyContainer& content = Content(window);
        EXPECT_TRUE(window->OnMouseButton(Vec2(50, 60), true));
        ASSERT_EQ(content.buttons.size(), 1u);
        EXPECT_EQ(content.buttons[0].position, Vec2(40, c.pressY));
        EXPECT_TRUE(window->OnMouseButton(Vec2(50, 60), false));
        EXPECT_EQ(content.buttons[1].position, Vec2(40, c.pressY));
        // The same point as the press: (250, 160) less the window's (200, 100) is (50, 60). A move
        // then takes off 10 and 50, so it agrees with the press only at factor 1.
        EXPECT_TRUE(window->OnMouseMove(Vec2(250, 160), Vec2()));
        EXPECT_EQ(content.moves.back(), Vec2(40, 10)) << "always the plain margin";
        // A release far outside still reaches the content: it took the press.
        EXPECT_TRUE(window->OnMouseButton(Vec2(-100, 500), false));
        // The y loses the same top as the press did: at factor 0.5 it is 500 - 45 = 455, which is
        // 15 + 440.
        EXPECT_EQ(content.buttons.back().position, Vec2(-110, c.pressY + 440));
        window->Close();
    }
}

TEST_F(UIWindowInput, ThePointerEntersAndLeavesTheContent)
{
    Ptr<CUIWindow> window = Placed(-1);
    CSpyContainer& content = Content(window);
    EXPECT_FALSE(window->OnMouseMove(Vec2(5, 5), Vec2())) << "on the frame";
    EXPECT_EQ(content.enters, 0);
    EXPECT_TRUE(window->OnMouseMove(Vec2(20, 60), Vec2()));
    EXPECT_TRUE(window->OnMouseMove(Vec2(30, 60), Vec2()));
    EXPECT_EQ(content.enters, 1);
    // 400 lies past the window's width of 320 and no button is held, so the content is left and
    // the move is refused.
    EXPECT_FALSE(window->OnMouseMove(Vec2(400, 60), Vec2()));
    EXPECT_EQ(content.leaves, 1);
    // A press inside keeps the moves coming while the button is down.
    window->OnMouseButton(Vec2(20, 60), true);
    // The press itself enters the content; no move has to come first.
    EXPECT_EQ(content.enters, 2);
    EXPECT_TRUE(window->OnMouseMove(Vec2(400, 60), Vec2(380, 0)));
    EXPECT_EQ(content.leaves, 1);
    // Deactivating leaves the content.
    window->Activate(false, true);
    EXPECT_EQ(content.leaves, 2);
    window->Close();
}

TEST_F(UIWindowInput, DisabledAndClosingWindowsAnswerWithoutTheContent)
{
    Ptr<CUIWindow> window = Placed(-1);
    CSpyContainer& content = Content(window);
    // A disabled window does not give one answer to everything: a key press and a mouse release
    // count as handled, a character and a mouse press do not.
    window->SetDisabled(true);
    EXPECT_FALSE(window->OnChar('a'));
    EXPECT_TRUE(window->OnKey('a', true)) << "swallowed";
    EXPECT_TRUE(window->OnMouseButton(Vec2(50, 60), false)) << "swallowed";
    EXPECT_FALSE(window->OnMouseButton(Vec2(50, 60), true));
    EXPECT_TRUE(content.chars.empty() && content.keys.empty() && content.buttons.empty());
    window->SetDisabled(false);
    EXPECT_TRUE(window->OnChar('a'));
    EXPECT_FALSE(window->OnMouseButton(Vec2(500, 60), true)) << "outside";
    window->Close();

    // A window whose frame plays backwards while it closes refuses all.
    PlayableFrame("frame", Vec2(0, 0), Vec2(320, 160), 1.0f);
    Ptr<CUIWindow> closing = Window("C");
    closing->SetFrameName(String("frame"));
    closing->SetAnimatedClose(true);
    closing->Show(true, true);
    closing->Close();
    ASSERT_TRUE(closing->IsClosing());
    EXPECT_FALSE(closing->OnKey('a', true));
    EXPECT_FALSE(closing->OnChar('a'));
    EXPECT_FALSE(closing->OnMouseButton(Vec2(50, 60), true));
    EXPECT_FALSE(closing->OnMouseMove(Vec2(50, 60), Vec2()));
    // Content() dereferences the window's content pointer, so this line also relies on a closing
    // window still holding its content.
    EXPECT_TRUE(Content(closing).keys.empty());
    closing->SetAnimatedClose(false);
    closing->Close();
}

TEST_F(UIWindowInput, TheWindowWantsEditingNavigationAndPadKeysNotEscape)
{
    const std::set<int32_t> named = {8, 9, 13, 132, 133, 134, 135, 138, 139, 141, 142, 143,
                                     144, 145, 164, 165, 170, 171, 182, 184, 185};
    Ptr<CUIWindow> window = Window();
    // The loop goes one past both ends of a byte, and it covers 31 and 126, the neighbours of the
    // plain range, which must be refused.
    for (int32_t key = -1; key <= 256; ++key)
    {
        const bool wanted = named.count(key) != 0 || (key >= 32 && key <= 125);
        EXPECT_EQ(window->WantsKey(key), wanted) << key;
    }
    EXPECT_FALSE(window->WantsKey(27));
    window->Close();
}

TEST_F(UIWindowInput, OnAMenuPageTheFirstNavigationKeyHighlightsAndActs)
{
    Ptr<CUIWindow> window = Placed(-1);
    CSpyContainer& content = Content(window);
    menus.pages = 1;
    EXPECT_TRUE(window->OnKey(134, false)) << "a key going up reaches the content";
    EXPECT_TRUE(content.keys == std::vector<int32_t>{134});
    EXPECT_TRUE(window->OnKey(134, true));
    EXPECT_TRUE(forms->GetKeyboardHighlight());
    EXPECT_EQ(content.keys, (std::vector<int32_t>{134, 134})) << "the highlight's key reaches the page too";
    EXPECT_TRUE(window->OnKey('x', true)) << "not a navigation key";

    // With a pad, or without a page, every key reaches the content.
    forms->SetKeyboardHighlight(false);
    input.padConnected = true;
    window->OnKey(13, true);
    EXPECT_FALSE(forms->GetKeyboardHighlight());
    input.padConnected = false;
    // The pad is off again, so the missing page alone has to keep the highlight off.
    menus.pages = 0;
    window->OnKey(13, true);
    EXPECT_FALSE(forms->GetKeyboardHighlight());
    // The list has grown since the start: 134 going up and down, then 'x', then 13 once with the
    // pad and once without a page.
    EXPECT_EQ(content.keys, (std::vector<int32_t>{134, 134, 'x', 13, 13}));
    window->Close();
}
