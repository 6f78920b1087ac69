// The forms manager's frame pass and input routing, driven through the kit's
// frame driver: the draw order over the stack with the modal windows last
// and the animated frames' order numbers, the forced activation, closing
// frames finished, the minimised bar and the debug line; the keys, the
// characters, the left button and pointer moves with user resizing.
#include "UIWindowKit.h"

#include "console/definitions/DebugVars.h"
#include "ui/UIContainer.h"

#include <algorithm>
#include <sstream>

namespace
{
// A content that logs its window's name when it draws.
class COrderedContent : public CSpyContainer
{
public:
    COrderedContent(std::string windowName, std::vector<std::string>& drawn)
        : CSpyContainer(Vec2(200, 100)), name(std::move(windowName)), log(drawn)
    {
    }
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override
    {
        CSpyContainer::Render(position, size, clip);
        log.push_back(name);
    }
    std::string name;
    std::vector<std::string>& log;
};

// Every variable the pass reads back to its default after each test.
struct SVariablesBack
{
    ~SVariablesBack()
    {
        ui_windows_visible.SetInt(1);
        ui_force_window_focus.SetInt(1);
        ui_enable_modal.SetInt(1);
        d_ui_forms.SetInt(0);
    }
};
} // namespace

class UIFormsManagerFrame : public UIWindowTest
{
protected:
    SVariablesBack variablesBack;
    std::vector<std::string> drawn;

    // A shown window whose content logs its drawing; '*' after the name
    // makes it modal, '~' gives it an animated frame.
    Ptr<CUIWindow> Make(const std::string& shape)
    {
        const std::string name = shape.substr(0, 1);
        Ptr<COrderedContent> content(new COrderedContent(name, drawn));
        Ptr<CUIWindow> window(
            new CUIWindow(Ptr<CUIContainer>(content.Get()), UniString(name.c_str()), -1, -1));
        window->SetSkin(testSkin);
        if (shape.find('~') != std::string::npos)
        {
            PlayableFrame("frame", Vec2(0, 0), Vec2(200, 100), 1.0f);
            window->SetFrameName(String("frame"));
        }
        window->Show(true, true);
        if (shape.find('*') != std::string::npos)
            window->SetModal(true);
        return window;
    }
    // The names drawn by the last frame, each once, in first-drawn order.
    std::string DrawnOnce() const
    {
        std::vector<std::string> seen;
        for (const std::string& name : drawn)
            if (std::find(seen.begin(), seen.end(), name) == seen.end())
                seen.push_back(name);
        std::string out;
        for (const std::string& name : seen)
            out += (out.empty() ? "" : " ") + name;
        return out;
    }
    bool HasText(const std::string& text) const
    {
        for (const SUIText& drawnText : Texts())
            if (drawnText.text == text)
                return true;
        return false;
    }
};

struct SDrawOrderCase
{
    const char* name;
    bool modal;           // ui_enable_modal
    const char* windows;  // shown in this order, bottom first
    const char* drawn;    // windows and framed windows' frames, in draw order
    const char* orders;   // framed windows' order numbers: "A1000 ..."
};

const SDrawOrderCase kDrawOrder[] = {
    {"stack order", true, "A B C", "A B C", ""},
    {"a modal window in the middle is drawn last", true, "A B* C", "A C B", ""},
    {"modal off: stack order", false, "A B* C", "A B C", ""},
    {"frames numbered, modal ones continuing", true, "A~ B*~ C~", "A C B", "A1000 B1002 C1001"},
    {"frames among plain windows", true, "A B~ C", "A B C", "B1000"},
    // The frame draws with the forms, not in the animations' earlier pass.
    {"a framed modal dialog over a plain page", true, "A B*~", "A B", "B1000"},
};

TEST_F(UIFormsManagerFrame, WindowsDrawInStackOrderWithModalOnesLast)
{
    for (const SDrawOrderCase& c : kDrawOrder)
    {
        SCOPED_TRACE(c.name);
        FreshManager();
        animatix.onDrawFrame = [this](CFakeUIAnimatix::SPlay& play) {
            if (play.window)
                drawn.push_back(String(play.window->GetCaption()).GetText());
        };
        ui_enable_modal.SetInt(c.modal ? 1 : 0);
        std::vector<Ptr<CUIWindow>> windows;
        std::istringstream shapes(c.windows);
        for (std::string shape; shapes >> shape;)
            windows.push_back(Make(shape));
        UIFrame();
        drawn.clear();
        UIFrame();
        EXPECT_EQ(DrawnOnce(), c.drawn);
        std::string orders;
        for (const Ptr<CUIWindow>& window : windows)
            if (!window->GetFrameName().IsEmpty())
                orders += (orders.empty() ? "" : " ") + std::string(String(window->GetCaption()).GetText()) +
                          std::to_string(int(window->GetFrameOrder()));
        EXPECT_EQ(orders, c.orders);
        if (!windows.empty() && windows[0]->GetPlayId() != -1)
        {
            EXPECT_EQ(animatix.Play(windows[0]->GetPlayId()).currentOrder, windows[0]->GetFrameOrder());
        }
        forms->Clear();
    }
}

TEST_F(UIFormsManagerFrame, ForcedFocusActivatesTheTopmostNonModalWindowUnlessAModalOneIsThere)
{
    Ptr<CUIWindow> a = Make("A");
    Ptr<CUIWindow> b = Make("B");
    a->Activate(false, true);
    b->Activate(false, true);
    ASSERT_FALSE(forms->HasActiveWindow());
    ui_force_window_focus.SetInt(0);
    UIFrame();
    EXPECT_FALSE(forms->HasActiveWindow()) << "not asked for";
    ui_force_window_focus.SetInt(1);
    UIFrame();
    EXPECT_EQ(forms->GetActiveWindow(), b);

    Ptr<CUIWindow> modal = Make("M*");
    modal->Activate(false, true);
    b->Activate(false, true);
    ASSERT_FALSE(forms->HasActiveWindow());
    UIFrame();
    EXPECT_FALSE(forms->HasActiveWindow()) << "a modal window is in the stack";
}

TEST_F(UIFormsManagerFrame, ClosingFramesFinishWhenTheirWindowObjectIsGoneHiddenOrTransparent)
{
    const std::pair<const char*, std::function<void(SUIAnimatixObject*, CFakeUIAnimatix::SPlay&)>> cases[] = {
        {"still playing", [](SUIAnimatixObject* object, CFakeUIAnimatix::SPlay&) { object->alpha = 0.5f; }},
        {"alpha 0", [](SUIAnimatixObject* object, CFakeUIAnimatix::SPlay&) { object->alpha = 0.0f; }},
        {"invisible", [](SUIAnimatixObject* object, CFakeUIAnimatix::SPlay&) { object->visible = false; }},
        {"object missing", [](SUIAnimatixObject*, CFakeUIAnimatix::SPlay& play) { play.objects.erase("window"); }},
    };
    for (const auto& [name, change] : cases)
    {
        SCOPED_TRACE(name);
        Ptr<CUIWindow> window = Make("A~");
        window->SetAnimatedClose(true);
        window->Close();
        ASSERT_TRUE(window->IsClosing());
        CFakeUIAnimatix::SPlay& play = animatix.Play(window->GetPlayId());
        change(&play.objects["window"], play);
        if (std::string(name) == "object missing")
            play.objects.erase("window");
        UIFrame();
        EXPECT_EQ(window->IsClosed(), std::string(name) != "still playing");
        window->SetAnimatedClose(false);
        window->Close();
    }
}

TEST_F(UIFormsManagerFrame, WindowsHiddenByTheVariableAreNotDrawnButTheDebugLineIs)
{
    Ptr<CUIWindow> a = Make("A");
    a->Activate(true, true);
    ui_windows_visible.SetInt(0);
    d_ui_forms.SetInt(1);
    input.mouse = Vec2(12, 34);
    UIFrame();
    EXPECT_TRUE(drawn.empty());
    EXPECT_TRUE(HasText("mouse=(12,34) focus=caption:'A', modal:0")) << (Texts().empty() ? "" : Texts()[0].text);
    EXPECT_EQ(forms->GetDebugLinesDrawn(), 1u);
    a->Activate(false, true);
    UIFrame();
    EXPECT_TRUE(HasText("mouse=(12,34) focus=none"));
    forms->SetEnabled(false);
    EXPECT_FALSE(forms->Update());
}

TEST_F(UIFormsManagerFrame, TheMinimisedBarCutsLongCaptionsAndKeepsMinimiseOrder)
{
    Ptr<CUIWindow> exact = Window("FifteenLetters!");
    Ptr<CUIWindow> longer = Window("SixteenLetters!!");
    for (const Ptr<CUIWindow>& window : {longer, exact})
    {
        window->Show(true, true);
        window->Minimize(true);
    }
    UIFrame();
    EXPECT_TRUE(HasText("FifteenLetters!"));
    EXPECT_TRUE(HasText("SixteenLette..."));
    const CUIFormsManager::CWindowMinimized* first = forms->FindMinimized(longer);
    const CUIFormsManager::CWindowMinimized* second = forms->FindMinimized(exact);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    EXPECT_LT(first->position.x, second->position.x) << "minimised first, drawn first";
    EXPECT_EQ(first->position.y, second->position.y);

    // A click on a box restores and activates its window.
    QueueClick(second->position + Vec2(1, 1));
    UIFrame();
    EXPECT_FALSE(exact->IsMinimized());
    EXPECT_EQ(forms->GetActiveWindow(), exact);
}

TEST_F(UIFormsManagerFrame, KeysAndCharactersGoToTheActiveWindowOnly)
{
    Ptr<CUIWindow> a = Make("A");
    Ptr<CUIWindow> b = Make("B");
    b->Activate(true, true);
    UIFrame();
    for (int32_t key : {9, 27, 13, int32_t('a')})
    {
        QueueKey(key, true);
        QueueKey(key, false);
    }
    QueueChar('x');
    UIFrame();
    EXPECT_TRUE(Content(a).keys.empty() && Content(a).chars.empty());
    // Escape is not wanted by a window; Tab, Enter and letters are.
    EXPECT_EQ(Content(b).keys, (std::vector<int32_t>{9, 9, 13, 13, 'a', 'a'}));
    EXPECT_EQ(Content(b).chars, std::vector<int32_t>{'x'});
    EXPECT_EQ(forms->GetKeysRouted(), 7u);
}

struct SWantsKeyCase
{
    const char* name;
    bool active;
    bool visible;  // ui_windows_visible
    bool captured; // the mouse captured for looking
    int32_t key;
    bool wanted;
};

const SWantsKeyCase kWantsKey[] = {
    {"no window: the left button", false, true, false, 164, true},
    {"no window: a letter", false, true, false, 'a', false},
    {"no window: the right button", false, true, false, 166, false},
    {"active: the window's answer", true, true, false, 'a', true},
    {"active: escape is the window's no", true, true, false, 27, false},
    {"hidden windows: the double click", true, false, false, 165, true},
    {"hidden windows: a letter", true, false, false, 'a', false},
    {"mouse captured", true, true, true, 164, false},
};

TEST_F(UIFormsManagerFrame, WantsKey)
{
    Ptr<CUIWindow> a = Make("A");
    for (const SWantsKeyCase& c : kWantsKey)
    {
        SCOPED_TRACE(c.name);
        a->Activate(c.active, true);
        ui_windows_visible.SetInt(c.visible ? 1 : 0);
        input.mouseCaptured = c.captured;
        EXPECT_EQ(forms->WantsKey(c.key), c.wanted);
    }
}

TEST_F(UIFormsManagerFrame, TheLeftButtonPicksFromTheTopOfTheStack)
{
    CLoggingWindowObserver observer;
    Ptr<CUIWindow> a = Make("A");
    Ptr<CUIWindow> b = Make("B");
    a->SetPosition(Vec2(100, 100));
    b->SetPosition(Vec2(150, 150));
    UIFrame();
    // Below B's caption bar, so that the press reaches its content.
    const Vec2 overlap(170, 210);
    // B is on top: a click in the overlap stays with B, delivered relative.
    b->Activate(true, true);
    QueueClick(overlap);
    UIFrame();
    EXPECT_EQ(forms->GetActiveWindow(), b);
    ASSERT_FALSE(Content(b).buttons.empty());
    // A's own area activates A.
    QueueClick(Vec2(105, 105));
    UIFrame();
    EXPECT_EQ(forms->GetActiveWindow(), a);
    EXPECT_EQ(forms->GetStack()[forms->GetStack().Count() - 1], a);

    // Empty space: kept with forced focus, else deactivated.
    QueueClick(Vec2(5, 5));
    UIFrame();
    EXPECT_EQ(routed, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(forms->GetActiveWindow(), a);
    ui_force_window_focus.SetInt(0);
    QueueClick(Vec2(5, 5));
    UIFrame();
    EXPECT_FALSE(forms->HasActiveWindow());

    // A modal window stays active and its observer hears of the press
    // outside it.
    Ptr<CUIWindow> modal = Make("M*");
    modal->SetObserver(&observer);
    modal->SetPosition(Vec2(600, 400));
    UIFrame();
    observer.log.clear();
    QueueClick(Vec2(105, 105));
    UIFrame();
    EXPECT_EQ(forms->GetActiveWindow(), modal);
    EXPECT_EQ(observer.log, std::vector<std::string>{"M deactivated"});
    modal->SetObserver(nullptr);
}

TEST_F(UIFormsManagerFrame, AFramedWindowHandsTheButtonItsContentRefusesToThePlayer)
{
    Ptr<CUIWindow> a = Make("A~");
    a->SetPosition(Vec2(100, 100));
    a->Activate(true, true);
    Content(a).answersInput = false;
    animatix.handlesInput = true;
    // The player draws a framed window; here the test lays it out.
    Draw(a);
    // Low in the window, below any caption.
    QueueClick(a->GetPosition() + Vec2(20, a->GetSize().y - 10));
    UIFrame();
    const std::string play = std::to_string(a->GetPlayId());
    // The window takes every press inside itself; the release its content
    // refused goes on to the player, as does the move.
    EXPECT_EQ(animatix.handled, (std::vector<std::string>{"move " + play, "button " + play + " 164 up"}));
    EXPECT_EQ(routed, (std::vector<bool>{true, true, true}));
}

struct SEdgeCase
{
    const char* name;
    Vec2 point;
    Vec2 edges;
};

// The window stands at (100, 100), 200 x 100.
const SEdgeCase kEdges[] = {
    {"inside", {200, 150}, {0, 0}},
    {"left edge, outer bound", {97, 150}, {-1, 0}},
    {"left edge, inner bound", {103, 150}, {-1, 0}},
    {"past the left grab", {96, 150}, {0, 0}},
    {"right edge", {302, 150}, {1, 0}},
    {"top edge", {200, 97}, {0, -1}},
    {"bottom edge", {200, 203}, {0, 1}},
    {"top-left corner inside", {102, 102}, {-1, -1}},
    {"bottom-right corner", {300, 200}, {1, 1}},
    {"top-right corner", {299, 101}, {1, -1}},
    {"just outside the corner", {98, 98}, {0, 0}},
};

TEST_F(UIFormsManagerFrame, ResizeEdges)
{
    Ptr<CUIWindow> a = Make("A");
    a->SetPosition(Vec2(100, 100));
    a->Activate(true, true);
    ASSERT_TRUE(a->SetUserSize(Vec2(200, 100)));
    a->SetPosition(Vec2(100, 100));
    ASSERT_EQ(a->GetSize(), Vec2(200, 100));
    for (const SEdgeCase& c : kEdges)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(forms->GetResizeEdges(c.point), c.edges);
    }
    // Narrower than twice the margin: left and top win.
    ASSERT_TRUE(a->SetUserSize(Vec2(4, 4)) || a->GetSize() != Vec2(4, 4));
    if (a->GetSize() == Vec2(4, 4))
    {
        EXPECT_EQ(forms->GetResizeEdges(Vec2(102, 102)), Vec2(-1, -1));
    }
    a->SetStyleFlags(a->GetStyleFlags() & ~UI_WINDOW_RESIZABLE);
    EXPECT_EQ(forms->GetResizeEdges(Vec2(97, 150)), Vec2(0, 0)) << "not resizable";
}

TEST_F(UIFormsManagerFrame, ADragResizesUntilTheMinimumWithoutMovingTheWindow)
{
    Ptr<CUIWindow> a = Make("A");
    a->Activate(true, true);
    UIFrame();
    a->SetPosition(Vec2(100, 100));
    const Vec2 start = a->GetSize();
    // Grab the left edge and drag 20 pixels left: wider, moved left.
    QueueMove(Vec2(100, 150));
    QueueKey(164, true);
    QueueMove(Vec2(80, 150));
    UIFrame();
    EXPECT_TRUE(forms->IsResizing());
    EXPECT_EQ(forms->GetCurrentCursor(), UI_CURSOR_SIZE_WE);
    EXPECT_EQ(a->GetSize(), Vec2(start.x + 20, start.y));
    EXPECT_EQ(a->GetPosition(), Vec2(80, 100));
    EXPECT_FALSE(a->IsAutomaticPosition());
    // Far past the minimum: size and position stay at the last accepted.
    QueueMove(Vec2(5000, 150));
    UIFrame();
    EXPECT_EQ(a->GetSize(), Vec2(start.x + 20, start.y));
    EXPECT_EQ(a->GetPosition(), Vec2(80, 100));
    QueueKey(164, false);
    UIFrame();
    EXPECT_FALSE(forms->IsResizing());
}
