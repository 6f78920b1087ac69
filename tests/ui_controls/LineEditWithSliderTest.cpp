// The line edit with slider and the composite rules it follows: the
// shared variable for INT, UINT and FLOAT (initial value, a drag shown in
// the edit only while it is not focused, a typed value out of range clamped
// in both children, observers told with the composite, an outside
// binding), TEXT and BOOL composites whose children are not connected, the
// hint and the disabled flag passed on, the focus given to the first
// child, and the clear hook run twice.
#include "ControlKit.h"

#include "ui/controls/UIControlLineEditWithSlider.h"

namespace
{
// Remembers the control every value change named.
class CValueSource : public CUIItemObserver
{
public:
    // The pointers are kept for comparison and not followed, so no reference to the control is
    // held.
    void OnValueChanged(const Ptr<CUIControl>& control) override { sources.push_back(control.Get()); }
    std::vector<CUIControl*> sources;
};
} // namespace

class LineEditWithSliderTest : public ControlTest
{
protected:
    // The default of 42.7 tells the types apart: integers show 42, FLOAT shows 42.7. The clamping
    // checks rely on the range of 0 to 100 set here. The observer is added before Settle, so a
    // test that looks at its sources clears them first.
    Ptr<CUIControlLineEditWithSlider> Make(EControlValueType type, float initial = 42.7f, bool editDisabled = false)
    {
        Ptr<CUIControlLineEditWithSlider> composite(
            new CUIControlLineEditWithSlider(type, initial, 0.0f, 100.0f, false, 6, 1, editDisabled));
        Add(composite);
        composite->AddObserver(&observer);
        Settle();
        return composite;
    }
    // added holds plain pointers, so each composite in it must still exist here; a test that takes
    // one apart empties the list first.
    ~LineEditWithSliderTest() override
    {
        for (CUIItem* child : added)
            child->RemoveObserver(&observer);
    }
    // Hides ControlTest::Add so that the destructor knows which items to remove the observer from;
    // the qualified call inside reaches the base and avoids calling itself.
    template <class T>
    Ptr<T> Add(Ptr<T> control)
    {
        added.push_back(control.Get());
        return ControlTest::Add(control);
    }

    CValueSource observer;
    std::vector<CUIItem*> added;
};

TEST_F(LineEditWithSliderTest, SharedVariableByType)
{
    struct SCase
    {
        EControlValueType type;
        const char* initialText;
        float initialSlider;
        const char* draggedText;
        // 60.4 set on the slider is stored as 60 by the integer types, and this is what the
        // composite then reports; FLOAT keeps 60.4.
        float draggedValue;
    };
    const SCase cases[] = {
        {CONTROL_VALUE_INT, "42", 42.0f, "60", 60.0f},
        {CONTROL_VALUE_UINT, "42", 42.0f, "60", 60.0f},
        {CONTROL_VALUE_FLOAT, "42.7", 42.7f, "60.4", 60.4f},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.initialText);
        const Ptr<CUIControlLineEditWithSlider> composite = Make(c.type);
        const Ptr<CUIControlSlider> slider = composite->GetSlider();
        const Ptr<CUIControlLineEdit> edit = composite->GetEdit();
        EXPECT_EQ(Narrow(edit->GetEditText()), c.initialText) << "the initial value, truncated for integers";
        EXPECT_FLOAT_EQ(slider->GetValueAsFloat(), c.initialSlider);

        observer.sources.clear();
        slider->SetValue(60.4f);
        UIFrame();
        EXPECT_EQ(Narrow(edit->GetEditText()), c.draggedText) << "the drag shows in the edit";
        EXPECT_FLOAT_EQ(composite->GetValueAsFloat(), c.draggedValue);
        // The loop below would pass without a single check if nothing had been notified.
        ASSERT_FALSE(observer.sources.empty());
        for (CUIControl* source : observer.sources)
            EXPECT_EQ(source, static_cast<CUIControl*>(composite.Get())) << "observers hear the composite";

        ASSERT_TRUE(edit->GrabFocus());
        // With the old text selected, the digits replace it and give "250", above the maximum of
        // 100.
        edit->SetSelection(0, edit->GetEditText().Length());
        // Writes 10 to the shared variable behind the focused edit, so the 100 expected later must
        // come from the typed text.
        slider->SetValue(10.0f);
        UIFrame();
        EXPECT_EQ(Narrow(edit->GetEditText()), c.draggedText) << "a focused edit keeps its text";
        QueueChar('2');
        QueueChar('5');
        QueueChar('0');
        QueueChar(13);
        UIFrame();
        UIFrame();
        EXPECT_EQ(Narrow(edit->GetEditText()), "100") << "clamped in the edit";
        EXPECT_FLOAT_EQ(slider->GetValueAsFloat(), 100.0f) << "and in the slider";
        EXPECT_FLOAT_EQ(composite->GetValueAsFloat(), 100.0f);
    }
}

TEST_F(LineEditWithSliderTest, AnOutsideBindingIsEditedByBothChildren)
{
    const Ptr<CUIControlLineEditWithSlider> composite = Make(CONTROL_VALUE_FLOAT, 5.0f);
    float outside = 12.5f;
    // The composite now works on this local, so its initial 5 gives way to 12.5. It has to be
    // unbound before the local goes out of scope, because the window still holds the composite.
    composite->BindFloat(&outside);
    UIFrame();
    EXPECT_EQ(Narrow(composite->GetEdit()->GetEditText()), "12.5");
    composite->GetSlider()->SetValue(30.0f);
    // The slider writes through at once, without a frame in between.
    EXPECT_FLOAT_EQ(outside, 30.0f);
    composite->Unbind(false);
}

TEST_F(LineEditWithSliderTest, TextAndBoolChildrenAreNotConnected)
{
    for (const EControlValueType type : {CONTROL_VALUE_TEXT, CONTROL_VALUE_BOOL})
    {
        SCOPED_TRACE(int(type));
        const Ptr<CUIControlLineEditWithSlider> composite = Make(type, 3.0f);
        const std::string before = Narrow(composite->GetEdit()->GetEditText());
        // The slider still moves by itself; the unchanged edit text shows that the two share no
        // variable.
        composite->GetSlider()->SetValue(70.0f);
        UIFrame();
        EXPECT_EQ(Narrow(composite->GetEdit()->GetEditText()), before);
        EXPECT_FLOAT_EQ(composite->GetSlider()->GetValueAsFloat(), 70.0f);
    }
}

TEST_F(LineEditWithSliderTest, HintAndDisabledFlagGoToTheChildren)
{
    const Ptr<CUIControlLineEditWithSlider> composite = Make(CONTROL_VALUE_INT, 1.0f, true);
    composite->SetHint(UniString("How loud"));
    EXPECT_EQ(Narrow(composite->GetSlider()->GetHint()), "How loud");
    EXPECT_EQ(Narrow(composite->GetEdit()->GetHint()), "How loud");
    // Changing the child alone leaves the composite's own hint equal to the next one set, so a
    // shortcut for equal hints would leave "other" in place.
    composite->GetEdit()->SetHint(UniString("other"));
    composite->SetHint(UniString("How loud"));
    EXPECT_EQ(Narrow(composite->GetEdit()->GetHint()), "How loud") << "passed on also when unchanged";

    // The edit starts disabled; the slider, focused, gives its focus away
    // when the composite's flag reaches it.
    ASSERT_TRUE(composite->GetSlider()->GrabFocus());
    composite->SetDisabled(true);
    EXPECT_TRUE(composite->GetSlider()->IsDisabled());
    EXPECT_FALSE(composite->GetSlider()->IsFocused());
    EXPECT_TRUE(composite->GetEdit()->IsDisabled());
    // Enabling reaches both children alike, so the edit that was built disabled becomes enabled
    // too.
    composite->SetDisabled(false);
    EXPECT_FALSE(composite->GetSlider()->IsDisabled());
    EXPECT_FALSE(composite->GetEdit()->IsDisabled());
}

TEST_F(LineEditWithSliderTest, FocusGoesToTheFirstChildAndTheWindowReportsTheComposite)
{
    const Ptr<CUIControlLineEditWithSlider> composite = Make(CONTROL_VALUE_INT);
    EXPECT_TRUE(composite->IsFocusable());
    ASSERT_TRUE(composite->GrabFocus());
    EXPECT_TRUE(composite->GetEdit()->IsFocused()) << "the edit comes first";
    EXPECT_TRUE(composite->IsFocused());
    EXPECT_EQ(window->GetFocusedItem().Get(), static_cast<CUIItem*>(composite.Get()));
    // End puts the cursor behind "42", so the backspace takes the 2.
    QueueKey(145, true);
    QueueChar(8);
    UIFrame();
    EXPECT_EQ(Narrow(composite->GetEdit()->GetEditText()), "4") << "characters reach the focused child";
}

TEST_F(LineEditWithSliderTest, TheClearHookTwice)
{
    const Ptr<CUIControlLineEditWithSlider> composite = Make(CONTROL_VALUE_INT);
    // The destructor would otherwise reach for this composite after it has been taken apart, so
    // the observer and the entry in added go first.
    composite->RemoveObserver(&observer);
    added.clear();
    composite->Detach();
    composite->Detach();
    EXPECT_TRUE(composite->IsDetached());
    // The composite keeps its own references to the slider and the edit, so both can still be
    // asked after the child list is empty.
    EXPECT_TRUE(composite->GetSlider()->IsDetached());
    EXPECT_TRUE(composite->GetEdit()->IsDetached());
    EXPECT_FALSE(composite->GetParent());
    EXPECT_EQ(composite->GetChildren().Count(), 0u);
}
