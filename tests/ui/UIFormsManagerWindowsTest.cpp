// The forms manager's window bookkeeping, driven through the windows'
// operations as their users drive them: one table of operation sequences on
// three windows, each checked for the stack, the shown set, the minimised
// boxes, the active window and the operations' results, with the modal
// rules on and off. Then the events, Clear and SetEnabled.
#include "UIWindowKit.h"

#include "app/EventManager.h"
#include "ui/UIGeometry.h"

#include <sstream>

namespace
{
// Plays short scripts of window operations and compares what the manager holds afterwards with
// plain strings. A row's ops are cut at the semicolons, each step goes through Run to a window or
// straight to the manager, and the stack, the shown set, the minimised boxes and the active window
// are read back as names. The later tests call the manager directly for the top window, points,
// skin and viewport events, and Clear. ui_enable_modal is shared state: the table sets it before
// each row, and changing it alters the answers about windows that already exist.
struct SBookkeepingCase
{
    const char* name;
    bool modal;       // ui_enable_modal
    // The verbs are those Run knows. The window is A, B or C, and is left out for first+ and
    // first-, which act on the manager.
    const char* ops;  // "op W; op W; ..."
    const char* stack; // bottom first
    const char* shown;
    // The order counts from 0 in a fresh manager and is not renumbered: after minimize A; minimize
    // B, restoring A leaves "B#1".
    const char* minimized; // "W#order" by name
    const char* active;
    // A 1 does not prove that the state changed: with modal on, activating A over an active modal
    // B gives 1 and B stays active.
    const char* results; // one per operation: 1, 0, or - for none
};

// Two rows traced. show C; show A; show B stacks "C A B", activate A makes it "C B A", and next A
// picks B, the next in registration order, giving "C A B". With modal on, modal A; modal B stacks
// "A B"; deactivate B hands over to A, which moves to the top: "B A".
const SBookkeepingCase kBookkeeping[] = {
    {"show two, activate the first", true, "show A; show B; activate A", "B A", "A B", "", "A", "1 1 1"},
    {"register twice, unregister twice", true, "register A; unregister A; unregister A; show A", "", "", "", "",
     "0 1 0 1"},
    {"a hidden window still active stays in the stack", true, "show A; activate A; hide-quietly A; forms-hide A",
     "A", "", "", "", "1 1 1 1"},
    {"the hide after its own deactivation removes it", true,
     "show A; activate A; deactivate A; hide-quietly A; forms-hide A", "", "", "", "", "1 1 1 1 1"},
    {"minimise and restore", true, "show A; show B; activate B; minimize A; minimize B; restore A", "A", "A",
     "B#1", "", "1 1 1 1 1 1"},
    {"showing a minimised window gives a box on the stack", true, "minimize A; show A", "A", "", "A#0", "", "1 1"},
    {"the next window after the last wraps to the first", true, "show A; show B; show C; activate C; next C",
     "B C A", "A B C", "", "A", "1 1 1 1 -"},
    {"the next window in registration order", true, "show C; show A; show B; activate A; next A", "C A B",
     "A B C", "", "B", "1 1 1 1 -"},
    {"the first window both ways", true, "show B; show A; first+; first-", "B A", "A B", "", "", "1 1 1 1"},
    {"modal: shows, activates", true, "show A; activate A; modal B", "A B", "A B", "", "B", "1 1 -"},
    {"modal off: shows, activates", false, "show A; activate A; modal B", "A B", "A B", "", "B", "1 1 -"},
    {"modal: no plain window over an active modal one", true, "show A; modal B; activate A", "A B", "A B", "", "B",
     "1 - 1"},
    {"modal off: any window activates", false, "show A; modal B; activate A", "B A", "A B", "", "A", "1 - 1"},
    {"modal: deactivation hands over to the topmost modal", true, "modal A; modal B; deactivate B", "B A", "A B",
     "", "A", "- - 1"},
    {"modal off: deactivation leaves none active", false, "modal A; modal B; deactivate B", "A B", "A B", "", "",
     "- - 1"},
    {"modal: a modal window hiding hands over, not to itself", true, "modal A; modal B; hide B", "A", "A", "", "A",
     "- - 1"},
    {"modal: a closed modal window is not handed over", true, "modal A; modal B; close A; deactivate B", "B", "B",
     "", "", "- - - 1"},
    {"modal: the first window stays when modal", true, "show A; modal B; first-", "A B", "A B", "", "B", "1 - 1"},
    {"modal: a modal window does not minimise", true, "modal A; minimize A", "A", "A", "", "A", "- 0"},
    {"modal off: a modal window minimises", false, "modal A; minimize A", "", "", "A#0", "", "- 1"},
    {"modal restores a minimised window", true, "show A; minimize A; modal A", "A", "A", "", "A", "1 1 -"},
};

class UIFormsManagerWindows : public UIWindowTest
{
protected:
    std::string Name(const Ptr<CUIWindow>& window) const { return CLoggingWindowObserver::Name(window); }

    // Runs one operation; its result as "1", "0" or "-".
    std::string Run(const std::string& op, const Ptr<CUIWindow>& window)
    {
        auto result = [](bool value) { return std::string(value ? "1" : "0"); };
        if (op == "show")
            return result(window->Show(true, true));
        if (op == "hide")
            return result(window->Show(false, true));
        // The second flag is off here, and the rows that use this step then call the manager
        // themselves with forms-hide. Whether A was deactivated beforehand decides if it stays in
        // the stack.
        if (op == "hide-quietly")
            return result(window->Show(false, false));
        if (op == "forms-hide")
            return result(forms->ShowWindow(window, false));
        if (op == "activate")
            return result(window->Activate(true, true));
        if (op == "deactivate")
            return result(window->Activate(false, true));
        if (op == "minimize")
            return result(window->Minimize(true));
        if (op == "restore")
            return result(window->Minimize(false));
        if (op == "register")
            return result(forms->RegisterWindow(window));
        if (op == "unregister")
            return result(forms->UnregisterWindow(window));
        // What this did is read from the active window and the stack, since the window it moves to
        // comes to the top.
        if (op == "next")
        {
            forms->MoveFocusToNextWindow(window, true, UI_FOCUS_TAB);
            return "-";
        }
        if (op == "modal")
        {
            window->SetModal(true);
            return "-";
        }
        if (op == "close")
        {
            window->Close();
            return "-";
        }
        // These two steps carry no name, so window is null here and must not be used.
        if (op == "first+")
            return result(forms->ActivateFirstWindow(true));
        if (op == "first-")
            return result(forms->ActivateFirstWindow(false));
        // The failure is not fatal, so the remaining steps still run; the "?" matches no expected
        // result either.
        ADD_FAILURE() << "unknown operation " << op;
        return "?";
    }

    std::string Stack() const
    {
        std::string out;
        for (const Ptr<CUIWindow>& window : forms->GetStack())
            out += (out.empty() ? "" : " ") + Name(window);
        return out;
    }
    // Walks the list passed in, so the text does not depend on the order of showing. It is
    // independent of the stack too: after minimize A; show A the window is on the stack but not
    // shown.
    std::string Shown(const std::vector<Ptr<CUIWindow>>& windows) const
    {
        std::string out;
        for (const Ptr<CUIWindow>& window : windows)
            if (forms->IsShownWindow(window))
                out += (out.empty() ? "" : " ") + Name(window);
        return out;
    }
    std::string Minimized(const std::vector<Ptr<CUIWindow>>& windows) const
    {
        std::string out;
        for (const Ptr<CUIWindow>& window : windows)
            if (const CUIFormsManager::CWindowMinimized* box = forms->FindMinimized(window))
                out += (out.empty() ? "" : " ") + Name(window) + "#" + std::to_string(box->order);
        return out;
    }
};
} // namespace

TEST_F(UIFormsManagerWindows, OperationSequencesKeepTheSetsTheStackAndTheActiveWindow)
{
    for (const SBookkeepingCase& c : kBookkeeping)
    {
        SCOPED_TRACE(c.name);
        ui_enable_modal.SetInt(c.modal ? 1 : 0);
        // Minimise order numbers only grow over a manager's life.
        FreshManager();
        // Registered in the order A, B, C: the order the sets walk.
        const std::vector<Ptr<CUIWindow>> windows = {Window("A"), Window("B"), Window("C")};
        std::vector<std::string> results;
        std::istringstream ops(c.ops);
        std::string step;
        while (std::getline(ops, step, ';'))
        {
            std::istringstream words(step);
            std::string op, name;
            words >> op >> name;
            // The letter is the index: 'A' gives 0 and 'C' gives 2, so a row may name no other
            // window. A step without a name passes null.
            results.push_back(Run(op, name.empty() ? Ptr<CUIWindow>() : windows[size_t(name[0] - 'A')]));
        }
        std::string joined;
        for (const std::string& r : results)
            joined += (joined.empty() ? "" : " ") + r;
        // Expectations rather than assertions: a failing row reports all its columns, and the rows
        // after it still run.
        EXPECT_EQ(Stack(), c.stack);
        EXPECT_EQ(Shown(windows), c.shown);
        EXPECT_EQ(Minimized(windows), c.minimized);
        EXPECT_EQ(forms->GetActiveWindow() ? Name(forms->GetActiveWindow()) : "", c.active);
        EXPECT_EQ(joined, c.results);
        // At most one window holds the active (focused) flag, and it is the
        // manager's.
        for (const Ptr<CUIWindow>& window : windows)
            if (window->IsActive())
            {
                EXPECT_EQ(window, forms->GetActiveWindow()) << Name(window);
            }
        for (const Ptr<CUIWindow>& window : windows)
            window->Close();
    }
}

TEST_F(UIFormsManagerWindows, TheTopWindowIsTheTopmostModalOneWhileModalIsOn)
{
    EXPECT_FALSE(forms->GetTopWindow());
    Ptr<CUIWindow> a = Window("A"), b = Window("B"), c = Window("C");
    // SetModal also shows the window, so B enters the stack first and ends up at the bottom, below
    // two plain windows.
    b->SetModal(true);
    a->Show(true, true);
    c->Show(true, true);
    ASSERT_EQ(Stack(), "B A C");
    EXPECT_EQ(forms->GetTopWindow(), b);
    // This is not a question about the window GetTopWindow has just returned: B is modal, yet the
    // answer is false while the plain C ends the stack.
    EXPECT_FALSE(forms->IsTopWindowModal());
    // No window is touched. With the setting off the same stack answers C, and B's debug text
    // reads modal:0 until the setting is back on.
    ui_enable_modal.SetInt(0);
    EXPECT_EQ(forms->GetTopWindow(), c);
    EXPECT_STREQ(b->GetDebugText().GetText(), "caption:'B', modal:0");
    ui_enable_modal.SetInt(1);
    EXPECT_STREQ(b->GetDebugText().GetText(), "caption:'B', modal:1");
}

TEST_F(UIFormsManagerWindows, WindowsAtAPointAnswerOnlyWhileEnabled)
{
    Ptr<CUIWindow> a = Window("A");
    a->SetPosition(Vec2(100, 100));
    a->Show(true, true);
    Draw(a);
    // Enabled twice but disabled once below: the state is a flag, not a count, so a single
    // SetEnabled(false) is enough.
    forms->SetEnabled(true);
    forms->SetEnabled(true);
    EXPECT_TRUE(forms->IsEnabled());
    EXPECT_EQ(forms->GetWindowAt(Vec2(100, 100)), a) << "edges included";
    EXPECT_FALSE(forms->GetWindowAt(Vec2(99, 100)));
    forms->SetEnabled(false);
    EXPECT_FALSE(forms->GetWindowAt(Vec2(150, 150))) << "a disabled manager answers nothing";
}

TEST_F(UIFormsManagerWindows, ASkinChangeRedoesTheLayoutOfItsWindowsOnly)
{
    Ptr<CUIWindow> skinned = Window("A"), plain = Window("B");
    plain->SetSkin(forms->GetDefaultSkin());
    // Read after plain has changed its skin, so that a layout caused by SetSkin is not counted
    // against the event.
    const int skinnedBefore = Content(skinned).GetLayoutCounter();
    const int plainBefore = Content(plain).GetLayoutCounter();
    // The result is false even though a layout was redone, so it does not tell whether the event
    // had an effect.
    EXPECT_FALSE(forms->OnEvent(String("GEventSkinChanged"), testSkin.Get(), 0, 0.0f));
    EXPECT_EQ(Content(skinned).GetLayoutCounter(), skinnedBefore + 1) << "deep: the content too";
    EXPECT_EQ(Content(plain).GetLayoutCounter(), plainBefore);
    Ptr<CUIWindowSkin> unused(new CUIWindowSkin());
    EXPECT_FALSE(forms->OnEvent(String("GEventSkinChanged"), unused.Get(), 0, 0.0f));
    EXPECT_EQ(Content(skinned).GetLayoutCounter(), skinnedBefore + 1) << "a skin no window uses changes nothing";
    EXPECT_EQ(Content(plain).GetLayoutCounter(), plainBefore);
    EXPECT_FALSE(forms->OnEvent(String("eventSomethingElse"), nullptr, 0, 0.0f));
    EXPECT_TRUE(forms->OnEvent(String("eventAddClipboardObserver"), nullptr, 0, 0.0f));
}

TEST_F(UIFormsManagerWindows, AResizedViewportPlacesEveryWindowInTheNewSafeRegion)
{
    CEventManager bus;
    // Set before the manager is built from services, which is how it gets its bus.
    services.events = &bus;
    CUIFormsManager listening(services, SUIDrawing{lines.get(), fonts.get(), &resources->textures});
    listening.MakeCurrent();
    listening.Init();
    Ptr<CUIWindow> a(new CUIWindow(Ptr<CUIContainer>(new CSpyContainer(Vec2(300, 100))), UniString("A")));
    Ptr<CUIWindow> b(new CUIWindow(Ptr<CUIContainer>(new CSpyContainer(Vec2(100, 300))), UniString("B"), -1,
                                   kAlignRight | kAlignBottom));
    Draw(a);
    Draw(b);
    const Vec2 size = a->GetSize();
    // Centred is the default. The other window keeps 10 from the right and bottom edges: 1280 - 10
    // = 1270 and 720 - 10 = 710.
    EXPECT_EQ(a->GetPosition(), Vec2((1280 - size.x) * 0.5f, (720 - size.y) * 0.5f));
    EXPECT_EQ(b->GetPosition() + b->GetSize(), Vec2(1270, 710));

    // Halves the safe region around the same centre: 1280 x 720 becomes 640 x 360, starting at
    // (320, 180). No event is sent yet, so b has to stay where it was.
    host.ratio = 0.5f;
    renderer->UpdateHudRegion();
    Draw(b);
    EXPECT_EQ(b->GetPosition() + b->GetSize(), Vec2(1270, 710)) << "placed once until told";
    bus.Post(String("eventViewportResized"), nullptr);
    bus.Dispatch();
    Draw(a);
    Draw(b);
    // The centre is (640, 360) in both regions, so this window cannot show that it was placed
    // again; b, which is tied to the edges, does.
    EXPECT_EQ(a->GetPosition(), Vec2((1280 - size.x) * 0.5f, (720 - size.y) * 0.5f)) << "still centred";
    EXPECT_EQ(b->GetPosition() + b->GetSize(), Vec2(960 - 10, 540 - 10)) << "(320, 180, 640, 360) less the margins";
    // The local manager is about to go out of scope: its windows are closed first, then the
    // fixture's manager becomes the current one again.
    listening.Clear();
    forms->MakeCurrent();
}

TEST_F(UIFormsManagerWindows, ClearClosesTheOpenWindowsOnceAndKeepsTheManager)
{
    Ptr<CUIWindow> closed = Window("A"), open = Window("B"), shown = Window("C");
    CLoggingWindowObserver observer;
    closed->SetObserver(&observer);
    shown->SetObserver(&observer);
    closed->Close();
    shown->Show(true, true);
    shown->Activate(true, true);
    // Drops the notices from closing A and from showing and activating C, leaving just what Clear
    // causes.
    observer.log.clear();
    const Ptr<CUIWindowSkin> skin = forms->GetDefaultSkin();
    forms->Clear();
    // C was active, yet no deactivation is reported, and A, closed earlier, is not reported a
    // second time.
    EXPECT_EQ(observer.log, (std::vector<std::string>{"C closed"})) << "no window is active first";
    EXPECT_EQ(forms->GetWindowCount(), 0u);
    EXPECT_TRUE(forms->GetStack().Empty());
    EXPECT_FALSE(forms->HasActiveWindow());
    EXPECT_TRUE(open->IsClosed());
    EXPECT_TRUE(shown->IsClosed());
    EXPECT_FALSE(open->GetContent()) << "the content was released";
    EXPECT_TRUE(forms->IsEnabled());
    EXPECT_EQ(forms->GetDefaultSkin(), skin);
    forms->Clear();
    EXPECT_EQ(observer.log.size(), 1u) << "once";
    // The manager goes on.
    Ptr<CUIWindow> next = Window("D");
    EXPECT_TRUE(next->Show(true, true));
    EXPECT_EQ(forms->GetWindowCount(), 1u);
    EXPECT_EQ(Stack(), "D");
}
