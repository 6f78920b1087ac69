// The vector edit on a real event bus (the clipboard slot's observers
// register through it): component counts held to 2..4, sliders with and
// without ranges, copy and paste between two vectors, the paste button
// following the slot, a paste of another kind, the disabled state, and a
// detach run twice.
#include "ControlKit.h"

#include "app/EventManager.h"
#include "ui/controls/UIControlVector.h"

#include <memory>

namespace
{
// A payload whose type name is not "Vector", for the paste that has to be turned down.
class COtherData : public CUIClipboardData
{
public:
    String GetTypeName() const override { return String("Text"); }
};

// Without `ranges` the sliders run from 0 to 1. When given, it points to one (minimum, maximum)
// pair per component.
Ptr<CUIControlVector> MakeVector(int32_t count, bool buttons, bool sliders, const Vec2* ranges = nullptr)
{
    return Ptr<CUIControlVector>(new CUIControlVector(count, 6, false, -1, buttons, sliders, ranges));
}
} // namespace

class VectorEditTest : public ControlTest
{
protected:
    VectorEditTest()
    {
        // The window from the base fixture is closed while its forms manager still exists, since
        // the assignment below destroys that manager.
        window->Close();
        // Has to come before the new manager is built, because the services are handed to its
        // constructor.
        services.events = &bus;
        forms = std::make_unique<CUIFormsManager>(services, SUIDrawing{lines.get(), fonts.get(), &resources->textures});
        // The assignment above builds the new manager first and destroys the old one after, so
        // this call comes when only the new one is left.
        forms->MakeCurrent();
        forms->Init();
        grid = new CUIContainerGrid(0.0f, -1);
        window = new CUIWindow(Ptr<CUIContainer>(grid.Get()), UniString("Vectors"));
        window->SetSkin(testSkin);
        window->Show(true, true);
        window->Activate(true, true);
    }
    // `bus` is a member of this class and is destroyed before the base fixture's members. The
    // window and the forms manager are therefore released here, while the bus still exists, and
    // the services drop their pointer to it.
    ~VectorEditTest() override
    {
        window->Close();
        window = nullptr;
        forms.reset();
        services.events = nullptr;
    }
    CEventManager bus;
};

TEST_F(VectorEditTest, ComponentCountsAndSliderRanges)
{
    struct SCase
    {
        int32_t asked, built;
    };
    // Counts outside 2..4 move to the nearest limit: 1 builds 2 components and 7 builds 4.
    for (const SCase c : {SCase{1, 2}, SCase{2, 2}, SCase{3, 3}, SCase{4, 4}, SCase{7, 4}})
    {
        SCOPED_TRACE(c.asked);
        const Ptr<CUIControlVector> vector = MakeVector(c.asked, false, true);
        EXPECT_EQ(vector->GetComponentCount(), c.built);
        EXPECT_EQ(vector->GetEdits().Count(), uint32_t(c.built));
        ASSERT_EQ(vector->GetSliders().Count(), uint32_t(c.built));
        EXPECT_EQ(vector->GetSliders()[0]->minimum, 0.0f);
        EXPECT_EQ(vector->GetSliders()[0]->maximum, 1.0f);
        // This vector was never added to the window, so the test detaches it itself.
        vector->Detach();
    }
    const Vec2 ranges[3] = {Vec2(-1, 1), Vec2(0, 10), Vec2(5, 6)};
    const Ptr<CUIControlVector> ranged = MakeVector(3, false, true, ranges);
    // A range applies to the edit as well as to the slider of its component.
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(ranged->GetSliders()[i]->minimum, ranges[i].x);
        EXPECT_EQ(ranged->GetSliders()[i]->maximum, ranges[i].y);
        EXPECT_EQ(ranged->GetEdits()[i]->minimum, ranges[i].x);
        EXPECT_EQ(ranged->GetEdits()[i]->maximum, ranges[i].y);
    }
    ranged->Detach();
    const Ptr<CUIControlVector> plain = MakeVector(2, false, false);
    EXPECT_TRUE(plain->GetSliders().Empty());
    plain->Detach();
}

TEST_F(VectorEditTest, CopyThenPasteBetweenTwoVectors)
{
    const Ptr<CUIControlVector> from = Add(MakeVector(3, true, false));
    const Ptr<CUIControlVector> to = Add(MakeVector(3, true, false));
    CControlLog fromLog("from "), toLog("to ");
    from->AddObserver(&fromLog);
    to->AddObserver(&toLog);
    Settle();
    EXPECT_TRUE(to->GetPasteButton()->IsDisabled()) << "the slot is empty";

    // The vectors show three components, but the fourth value is set too, so the test can see that
    // a copy and a paste carry all four.
    const float values[4] = {1.5f, -2.0f, 3.25f, 9.0f};
    for (int i = 0; i < 4; ++i)
        from->values[i] = values[i];
    const Ptr<CUIControlButton>& copy = from->GetCopyButton();
    const Vec2 over = copy->GetScreenPosition() + copy->GetScreenSize() * 0.5f;
    QueueMove(over);
    QueueKey(164, true);
    input.keysDown = {164};
    // The press and the release go through separate frames, with the pointer resting on the
    // button's centre.
    UIFrame();
    QueueKey(164, false);
    input.keysDown.clear();
    Settle();
    const Ptr<CUIClipboardData> data = forms->GetClipboardData();
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string(data->GetTypeName().GetText()), "Vector");
    EXPECT_STREQ(data->GetClassName(), "CUIClipboardData") << "the kind, not the class name, tells payloads apart";
    // The static cast checks nothing itself; it relies on the type name "Vector" tested above.
    const auto* vector = static_cast<const CUIClipboardDataVector*>(data.Get());
    EXPECT_EQ(vector->kind, 4) << "own values copy as four floats";
    EXPECT_EQ(vector->values[3], 9.0f);
    EXPECT_TRUE(fromLog.log.empty()) << "a copy tells no one";
    EXPECT_FALSE(to->GetPasteButton()->IsDisabled());
    EXPECT_FALSE(from->GetPasteButton()->IsDisabled());

    to->GetPasteButton()->Press();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(to->values[i], values[i]) << i;
    // One notification for the whole paste, not one for each component.
    EXPECT_EQ(toLog.Count("value"), 1);
    Settle();
    EXPECT_EQ(Narrow(to->GetEdits()[2]->GetValueText()), "3.25") << "the edit shows the pasted value";
    // The logs are locals while the window still holds the vectors, so they are unregistered
    // before they go out of scope.
    from->RemoveObserver(&fromLog);
    to->RemoveObserver(&toLog);
}

TEST_F(VectorEditTest, PasteButtonFollowsTheSlot)
{
    const Ptr<CUIControlVector> early = Add(MakeVector(2, true, false));
    // Dispatches the registration, after which the button follows the slot.
    UIFrame();
    EXPECT_TRUE(early->GetPasteButton()->IsDisabled());

    Ptr<CUIClipboardDataVector> held(new CUIClipboardDataVector());
    forms->SetClipboardData(Ptr<CUIClipboardData>(held.Get()));
    // No frame runs in between: a registered observer hears of new data within SetClipboardData
    // itself.
    EXPECT_FALSE(early->GetPasteButton()->IsDisabled()) << "a vector copied anywhere";
    const Ptr<CUIControlVector> late = Add(MakeVector(2, true, false));
    EXPECT_TRUE(late->GetPasteButton()->IsDisabled()) << "until the registration is dispatched";
    // The slot does not change here. Dispatching the registration is enough to bring the late
    // observer up to date with the data already held.
    UIFrame();
    EXPECT_FALSE(late->GetPasteButton()->IsDisabled());

    // Another kind in the slot: a paste pressed anyway disables the button
    // and still tells the observers.
    CControlLog log;
    late->AddObserver(&log);
    forms->SetClipboardData(Ptr<CUIClipboardData>(new COtherData()));
    EXPECT_TRUE(late->GetPasteButton()->IsDisabled());
    // The change of kind has just disabled the button, so it is enabled by hand to let the press
    // reach the paste code.
    late->GetPasteButton()->SetDisabled(false);
    // A marker value: it has to survive the press, which shows that the other kind wrote nothing.
    late->values[0] = 7.0f;
    late->GetPasteButton()->Press();
    EXPECT_TRUE(late->GetPasteButton()->IsDisabled());
    EXPECT_EQ(late->values[0], 7.0f);
    EXPECT_EQ(log.Count("value"), 1);
    late->RemoveObserver(&log);
}

TEST_F(VectorEditTest, DisablingReachesComponentsNotButtons)
{
    const Ptr<CUIControlVector> vector = Add(MakeVector(3, true, true));
    Settle();
    vector->SetDisabled(true);
    for (const auto& edit : vector->GetEdits())
        EXPECT_TRUE(edit->IsDisabled());
    for (const auto& slider : vector->GetSliders())
        EXPECT_TRUE(slider->IsDisabled());
    // Disabling covers the edits and sliders and leaves the copy button usable.
    EXPECT_FALSE(vector->GetCopyButton()->IsDisabled());
    vector->SetDisabled(false);
    EXPECT_FALSE(vector->GetEdits()[0]->IsDisabled());
}

TEST_F(VectorEditTest, DetachingTwiceUnregistersOnce)
{
    const Ptr<CUIControlVector> vector = MakeVector(2, true, false);
    const Ptr<CUIControlVector> other = MakeVector(2, true, false);
    // Registrations wait for a dispatch, so the observer count is right only after a frame.
    UIFrame();
    ASSERT_EQ(forms->GetClipboardObservers().Count(), 2u);
    vector->Detach();
    vector->Detach();
    // The second Detach must not take the other vector's entry, so exactly one is left.
    ASSERT_EQ(forms->GetClipboardObservers().Count(), 1u);
    // The list holds observer base pointers, so the vector is cast to that base before the
    // comparison.
    EXPECT_EQ(forms->GetClipboardObservers()[0], static_cast<CUIClipboardObserver*>(other.Get()));
    forms->SetClipboardData(Ptr<CUIClipboardData>(new CUIClipboardDataVector()));
    EXPECT_TRUE(vector->GetPasteButton()->IsDisabled()) << "no later change reaches it";
    EXPECT_FALSE(other->GetPasteButton()->IsDisabled());
    other->Detach();

    // Detached before its registration was dispatched: never added.
    const Ptr<CUIControlVector> quick = MakeVector(2, false, false);
    quick->Detach();
    UIFrame();
    // The list was empty after the last Detach, so a registration dispatched late would show up
    // here as one entry.
    EXPECT_TRUE(forms->GetClipboardObservers().Empty());
}
