// The button through a window on a real event bus: mouse presses released
// over it or elsewhere (the window disabled meanwhile), keys completing in
// the next frame, toggles at once, presses whose button is hidden or torn
// down (the window enabled again), caption cuts down to no room, the
// colours of each state, and icons with their fallbacks.
#include "ControlKit.h"

#include "app/EventManager.h"
#include "resources/TextureRes.h"
#include "ui/controls/ControlDraw.h"
#include "ui/controls/UIControlButton.h"

#include <algorithm>

class ButtonTest : public ControlTest
{
protected:
    ButtonTest()
    {
        // The kit's manager has no bus; the button's click travels on one.
        window->Close();
        services.events = &bus;
        forms = std::make_unique<CUIFormsManager>(services, SUIDrawing{lines.get(), fonts.get(), &resources->textures});
        forms->MakeCurrent();
        forms->Init();
        grid = new CUIContainerGrid(0.0f, -1);
        window = new CUIWindow(Ptr<CUIContainer>(grid.Get()), UniString("Buttons"));
        window->SetSkin(testSkin);
        window->Show(true, true);
        window->Activate(true, true);
        button = Add(Ptr<CUIControlButton>(new CUIControlButton(UniString("OK"))));
        other = Add(Ptr<CUIControlButton>(new CUIControlButton(UniString("Other"))));
        button->AddObserver(&log);
        Settle();
    }
    ~ButtonTest() override
    {
        button->RemoveObserver(&log);
        window->Close();
        window = nullptr;
        forms.reset();
        services.events = nullptr;
    }
    Vec2 Over(const Ptr<CUIControlButton>& b) { return b->GetScreenPosition() + b->GetScreenSize() * 0.5f; }
    // A press of the left button over the point, held into the next frame.
    void PressAt(Vec2 point)
    {
        QueueMove(point);
        QueueKey(164, true);
        input.keysDown = {164};
        UIFrame();
    }
    void ReleaseAt(Vec2 point)
    {
        QueueMove(point);
        QueueKey(164, false);
        input.keysDown.clear();
        UIFrame();
    }

    CEventManager bus;
    Ptr<CUIControlButton> button, other;
    CControlLog log;
};

TEST_F(ButtonTest, AMousePressCompletesAfterTheReleaseOverTheButtonOnly)
{
    PressAt(Over(button));
    EXPECT_EQ(log.log, std::vector<std::string>{"button down"});
    EXPECT_TRUE(window->IsDisabled()) << "nothing else in the window reacts while it is held";
    EXPECT_TRUE(button->IsPressed());
    UIFrame();
    EXPECT_TRUE(window->IsDisabled()) << "still held";

    ReleaseAt(Over(button));
    EXPECT_EQ(log.Count("click"), 0) << "the click is posted, not delivered yet";
    UIFrame();
    EXPECT_EQ(log.log, (std::vector<std::string>{"button down", "click", "value"}));
    EXPECT_FALSE(window->IsDisabled());

    // Released elsewhere: no click, the window enabled all the same.
    log.log.clear();
    PressAt(Over(button));
    ReleaseAt(Over(other));
    UIFrame();
    EXPECT_EQ(log.Count("click"), 0);
    EXPECT_FALSE(window->IsDisabled());
    EXPECT_FALSE(button->IsPressed());
}

TEST_F(ButtonTest, EnterSpaceAndPadAcceptCompleteInTheNextFrameAndAToggleAtOnce)
{
    for (int32_t key : {13, 32, 182})
    {
        SCOPED_TRACE(key);
        button->GrabFocus();
        log.log.clear();
        QueueKey(key, true);
        UIFrame();
        EXPECT_EQ(routed, std::vector<bool>{true});
        EXPECT_EQ(log.Count("click"), 0);
        UIFrame();
        EXPECT_EQ(log.Count("click"), 1);
        EXPECT_FALSE(window->IsDisabled()) << "a key press never disables the window";
    }
    // Every key is consumed while enabled; a disabled button swallows keys
    // and buttons without acting.
    EXPECT_TRUE(button->OnKey('x', true));
    button->SetDisabled(true);
    log.log.clear();
    EXPECT_TRUE(button->OnKey(32, true));
    EXPECT_TRUE(button->OnMouseButton(Vec2(2, 2), true));
    UIFrame();
    EXPECT_TRUE(log.log.empty());
    EXPECT_FALSE(button->CanTakeFocus(true, true));
    button->SetDisabled(false);

    Ptr<CUIControlButton> toggle(new CUIControlButton(UniString("T"), true));
    CControlLog toggleLog;
    toggle->AddObserver(&toggleLog);
    EXPECT_TRUE(toggle->OnKey(32, true));
    EXPECT_TRUE(toggle->IsPressed());
    EXPECT_EQ(toggleLog.Count("click"), 1) << "at once";
    EXPECT_TRUE(toggle->OnMouseButton(Vec2(1, 5), true));
    EXPECT_FALSE(toggle->IsPressed());
    EXPECT_EQ(toggleLog.Count("click"), 2);
    toggle->RemoveObserver(&toggleLog);
}

TEST_F(ButtonTest, APressWhoseButtonIsHiddenOrTornDownLeavesTheWindowEnabled)
{
    // Hidden while held: the container updates it instead of drawing it,
    // and the release check runs there.
    PressAt(Over(button));
    button->SetVisible(false);
    ReleaseAt(Over(button));
    UIFrame();
    EXPECT_FALSE(window->IsDisabled());
    button->SetVisible(true);

    // Torn down while held: its clear hook enables the window, and the
    // click queued for it is never delivered.
    PressAt(Over(button));
    ASSERT_TRUE(window->IsDisabled());
    log.log.clear();
    button->RemoveObserver(&log);
    grid->RemoveItem(Ptr<CUIItem>(button.Get()));
    CUIItem::DestroyDeferred(Ptr<CUIItem>(button.Get()));
    button = new CUIControlButton(UniString("Again"));
    ReleaseAt(Over(other));
    UIFrame();
    EXPECT_FALSE(window->IsDisabled());
    EXPECT_TRUE(log.log.empty());
}

TEST_F(ButtonTest, CaptionCutsDownToNoRoomAtTheEndOrInTheMiddle)
{
    // "abcdefghijkl" (12 x 11 wide) with margins 4: room for k characters
    // at a width of 8 + 11k.
    struct SCase
    {
        float width;
        const char* atEnd;
        const char* inMiddle;
    };
    const SCase cases[] = {
        {8 + 140, "abcdefghijkl", "abcdefghijkl"},
        {8 + 88, "abcde...", "abc...kl"},
        {8 + 33, "...", "a..."},
        {8 + 22, "...", "..."},
        {8 + 5, "...", "..."},
        {0, "...", "..."},
    };
    Ptr<CUIControlButton> cut(new CUIControlButton(UniString("abcdefghijkl")));
    cut->fitText = false;
    Add(cut);
    Settle();
    for (const SCase& c : cases)
    {
        for (bool middle : {false, true})
        {
            SCOPED_TRACE(std::to_string(c.width) + (middle ? " middle" : " end"));
            cut->ellipsisInMiddle = middle;
            NextFrame();
            cut->Render(Vec2(10, 10), Vec2(c.width, 40), Vec4());
            EXPECT_EQ(String(cut->GetShownCaption()).GetText(), std::string(middle ? c.inMiddle : c.atEnd));
            const std::vector<SUIText> texts = Texts();
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0].text, middle ? c.inMiddle : c.atEnd);
        }
    }
    // With fit text the caption stays whole in a smaller font.
    cut->fitText = true;
    NextFrame();
    cut->Render(Vec2(10, 10), Vec2(8 + 100, 40), Vec4());
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].text, "abcdefghijkl");
    EXPECT_LT(Texts()[0].size, 20);
    // Even the smallest font is too wide: the caption is cut in it.
    cut->ellipsisInMiddle = false;
    NextFrame();
    cut->Render(Vec2(10, 10), Vec2(8 + 50, 40), Vec4());
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].text, "abc...");
    EXPECT_EQ(Texts()[0].size, 15);
}

TEST_F(ButtonTest, MeasuresTheCaptionWithinItsLimits)
{
    struct SCase
    {
        const char* caption;
        int32_t maxWidth, minWidth;
        bool fit;
        float preferred, minimum, maximum;
    };
    // Line height d = 20, margins 4. Two characters count 22 + 2d = 62, a
    // long caption its first ten (110); fit text takes 0.75 of that.
    const SCase cases[] = {
        {"OK", 9999, 0, true, 8 + 46.5f, 8 + 46.5f, -1},
        {"OK", 9999, 0, false, 8 + 62, 8 + 62, -1},
        {"", 9999, 0, true, 8, 8, -1},
        {"abcdefghijkl", 9999, 0, true, 8 + 132, 8 + 82.5f, -1},
        {"abcdefghijkl", 5, 0, true, 8 + 100, 8 + 82.5f, 108},
        {"OK", 9999, 6, true, 8 + 120, 8 + 120, -1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.caption + std::string(" ") + std::to_string(c.maxWidth));
        Ptr<CUIControlButton> b(new CUIControlButton(UniString(c.caption)));
        b->maxWidth = c.maxWidth;
        b->minWidth = c.minWidth;
        b->fitText = c.fit;
        Add(b);
        b->InvalidateLayout();
        ASSERT_TRUE(b->Measure());
        EXPECT_EQ(b->GetPreferredSize(), Vec2(c.preferred, 28));
        EXPECT_EQ(b->GetMinimumSize().x, c.minimum);
        EXPECT_EQ(b->GetMaximumSize().x, c.maximum);
    }
}

TEST_F(ButtonTest, ColoursFollowTheState)
{
    const Vec2 at(10, 10), size(100, 40);
    struct SCase
    {
        const char* name;
        bool disabled, focused, pressedLook;
        const char* caption;
        const char* border;
        float darker;
        bool sunken;
    };
    const SCase cases[] = {
        {"enabled", false, false, false, "Primary", "ButtonBorder", -0.4f, false},
        {"focused", false, true, false, "PrimaryFocus", "ButtonBorder", -0.4f, false},
        {"held-down look", false, false, true, "Primary", "ButtonBorder", -0.4f, true},
        {"disabled and focused", true, true, false, "PrimaryRO", "ButtonBorderRO", -0.2f, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.focused)
            button->GrabFocus();
        else
            other->GrabFocus();
        button->SetDisabled(c.disabled);
        button->heldDownLook = c.pressedLook ? 1.0f : -1.0f;
        NextFrame();
        button->Render(at, size, Vec4());
        ASSERT_EQ(Texts().size(), 1u);
        EXPECT_EQ(Texts()[0].colour, TestSkinColor(c.caption));
        const uint32_t light = TestSkinColor(c.border), dark = AdjustLightness(light, c.darker);
        const std::vector<SUILineDraw> edges = Draws().Lines();
        ASSERT_EQ(edges.size(), 4u);
        // Left and top edges first, then right and bottom.
        EXPECT_EQ(edges[0].colour, c.sunken ? dark : light);
        EXPECT_EQ(edges[2].colour, c.sunken ? light : dark);
        // The background of the active window's buttons is the focus
        // colour, a little darker; disabled, the window's inside.
        const uint32_t background = c.disabled ? TestSkinColor("WindowInside")
                                               : AdjustLightness(TestSkinColor("Focus"), -0.1f);
        EXPECT_EQ(Draws().FilledRects(background).size(), 1u);
        button->SetDisabled(false);
    }
    button->SetColorOverride(0xFF123456u);
    NextFrame();
    button->Render(at, size, Vec4());
    EXPECT_EQ(Texts()[0].colour, 0xFF123456u);
    // The caption is centred unless the owner aligns it ("OK" is 22 wide).
    EXPECT_EQ(Texts()[0].position.x, 10 + (100 - 22) / 2);
    button->SetTextAlignment(1);
    NextFrame();
    button->Render(at, size, Vec4());
    EXPECT_EQ(Texts()[0].position.x, 10 + 4);
    button->SetTextAlignment(4);
    NextFrame();
    button->Render(at, size, Vec4());
    EXPECT_EQ(Texts()[0].position.x, 10 + 100 - 4 - 22);
}

TEST_F(ButtonTest, IconsLoadByNameAndFallBackToTheFirst)
{
    CTextureRes* icon = Texture("icon_ok");
    ASSERT_NE(icon, nullptr);
    const int32_t references = icon->GetRefCount();
    button->SetIconNames(String("icon_ok"), String("icon_missing"), String());
    EXPECT_EQ(button->GetIcon(0), icon);
    EXPECT_EQ(button->GetIcon(1), nullptr) << "a name that does not load leaves the icon empty";
    EXPECT_EQ(icon->GetRefCount(), references + 1);
    button->SetIconNames(String("icon_ok"), String("icon_missing"), String());
    EXPECT_EQ(icon->GetRefCount(), references + 1) << "the same names load nothing again";

    button->InvalidateLayout();
    ASSERT_TRUE(button->Measure());
    const float iconWidth = float(icon->GetWidth());
    EXPECT_EQ(button->GetPreferredSize().x, 8 + iconWidth + 20 + 46.5f) << "the icon and a line height before the caption";
    button->SetDisabled(true);
    NextFrame();
    button->Render(Vec2(10, 10), Vec2(200, 40), Vec4());
    const std::vector<SUIRectDraw> quads = Draws().TexturedQuads();
    ASSERT_EQ(quads.size(), 1u) << "the disabled icon falls back to the first";
    EXPECT_EQ(quads[0].Size(), Vec2(iconWidth, float(icon->GetHeight())));
    button->SetDisabled(false);
    button->Detach();
    EXPECT_EQ(icon->GetRefCount(), references);
}
