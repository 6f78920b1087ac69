// The value dialog over its variants (a number without and with a range,
// text, list box, combo box): the control built, live changes, OK and
// Cancel by button and by key, Cancel restoring a changed value, keep-open,
// OK held back for an empty text (also for Enter), the button texts, no
// observer, and the owner window active again afterwards.
#include "DialogKit.h"

#include "ui/controls/UIControlLineEdit.h"
#include "ui/controls/UIDialogValue.h"

namespace
{
// Chooses the Create call in Open and, as an integer, labels the trace of a failing variant.
// Number and Text expect the same control type, so the type alone does not tell the variants
// apart.
enum class EVariant { Number, Ranged, Text, List, Combo };

struct SVariant
{
    EVariant variant;
    // Gives a reference to the type's String, and the test compares addresses. The control must
    // return that very object; an equal copy would fail.
    const String& (*type)();
    // A value the control takes, and its start as text.
    const char* changed;
    // Must agree with the value Open passes for the same variant: 3.0f reads back as "3", and the
    // others start at "old" and "b". Cancel is expected to restore exactly this text.
    const char* start;
};

// Both halves of a pair hold the same string, so the tests read the same text whichever half the
// control reports. The entries must include "b" and "c", the start and changed values of the list
// variants.
TUIValueLabels Items()
{
    TUIValueLabels items;
    for (const char* value : {"a", "b", "c"})
        items.PushBack(TPair<UniString, UniString>(UniString(value), UniString(value)));
    return items;
}

// The position of an entry matters: other tests take kVariants[0] for the number and kVariants[2]
// for the text dialog, so a new variant belongs at the end.
const SVariant kVariants[] = {
    {EVariant::Number, control_type::LineEdit, "7", "3"},
    {EVariant::Ranged, control_type::LineEditWithSlider, "7", "3"},
    {EVariant::Text, control_type::LineEdit, "new", "old"},
    {EVariant::List, control_type::ListBox, "c", "b"},
    {EVariant::Combo, control_type::ComboBox, "c", "b"},
};
} // namespace

class DialogValueTest : public DialogTest
{
protected:
    // The fixture's window becomes the owner, which is why it is expected to be active again after
    // a close. The observer may be null; one case below relies on that.
    Ptr<CUIDialogValue> Open(const SVariant& v, CUIDialogObserver* observer)
    {
        const Ptr<CUIWindow> owner = window;
        switch (v.variant)
        {
        case EVariant::Number:
            // The bounds -1 and -1 give a plain line edit, while the 0 to 10 of the next case add
            // the slider. Title, caption and start value are otherwise the same.
            return CUIDialogValue::Create(owner, UniString("Value"), UniString("Count"), CONTROL_VALUE_INT, 3.0f,
                                          -1.0f, -1.0f, observer, testSkin);
        case EVariant::Ranged:
            return CUIDialogValue::Create(owner, UniString("Value"), UniString("Count"), CONTROL_VALUE_INT, 3.0f,
                                          0.0f, 10.0f, observer, testSkin);
        case EVariant::Text:
            return CUIDialogValue::Create(owner, UniString("Name"), UniString("Name"), CONTROL_VALUE_TEXT,
                                          UniString("old"), observer, testSkin);
        case EVariant::List:
        case EVariant::Combo:
            // One call serves both list variants; the flag comparing the variant with Combo
            // decides between a combo box and a list box.
            return CUIDialogValue::Create(owner, UniString("Pick"), UniString("Entry"), String("b"), Items(),
                                          v.variant == EVariant::Combo, observer, 3, testSkin);
        }
        // Reached only for a value outside the enumeration, since each named case returns.
        return Ptr<CUIDialogValue>();
    }
    // Reads through the dialog's control, so it works only until the dialog is destroyed and lets
    // that control go.
    static std::string Text(const Ptr<CUIDialogValue>& d) { return Narrow(d->GetValueControl()->GetValueText()); }
};

TEST_F(DialogValueTest, EveryVariantReportsEditsAcceptsAndCancelsByButtonsAndKeys)
{
    for (const SVariant& v : kVariants)
    {
        SCOPED_TRACE(int(v.variant));
        const std::string changed = std::string("changed ") + v.changed;
        const std::string accepted = std::string("accepted ") + v.changed;

        // The control, a live change and OK by the button.
        log.log.clear();
        Ptr<CUIDialogValue> dialog = Open(v, &log);
        EXPECT_EQ(&dialog->GetValueControl()->GetControlType(), &v.type());
        EXPECT_EQ(Text(dialog), v.start);
        EXPECT_EQ(OpenDialogs(), 1);
        UIFrame();
        EXPECT_TRUE(dialog->IsActive());
        dialog->GetValueControl()->SetValueFromText(UniString(v.changed));
        // The count of open dialogs drops within the press itself, but the form is checked as
        // unregistered only after the next frame.
        dialog->GetOkButton()->Press();
        EXPECT_EQ(log.log, (std::vector<std::string>{changed, accepted}));
        EXPECT_EQ(OpenDialogs(), 0);
        UIFrame();
        EXPECT_FALSE(forms->IsRegistered(Ptr<CUIWindow>(dialog.Get())));
        EXPECT_TRUE(window->IsActive()) << "the owner window is active again";

        // Enter and pad A accept, Escape and pad B cancel; a changed value
        // is put back and reported before the cancellation.
        for (int32_t key : {13, 182, 27, 183})
        {
            SCOPED_TRACE(key);
            log.log.clear();
            dialog = Open(v, &log);
            // Set before the edit so that every report carries the "4 " prefix. The dialogs of the
            // other steps keep their default id, and their reports have no prefix.
            dialog->dialogId = 4;
            UIFrame();
            // Holds the control itself, because the dialog has dropped it by the time the restored
            // text is read after the key.
            const Ptr<CUIControl> control = dialog->GetValueControl();
            control->SetValueFromText(UniString(v.changed));
            Key(key);
            const bool ok = key == 13 || key == 182;
            // For the ranged number, Enter gives "4 changed 7", "4 accepted 7"; Escape gives "4
            // changed 7", "4 changed 3", "4 cancelled".
            EXPECT_EQ(log.log, ok ? (std::vector<std::string>{"4 " + changed, "4 " + accepted})
                                  : (std::vector<std::string>{"4 " + changed, "4 changed " + std::string(v.start),
                                                              "4 cancelled"}));
            EXPECT_EQ(Narrow(control->GetValueText()), ok ? v.changed : v.start);
            EXPECT_FALSE(dialog->GetValueControl()) << "let go when destroyed";
            EXPECT_EQ(OpenDialogs(), 0);
            EXPECT_FALSE(forms->IsRegistered(Ptr<CUIWindow>(dialog.Get())));
        }

        // Cancel by the button after changing the value back: only the
        // cancellation (the current value is compared, not the edits).
        log.log.clear();
        dialog = Open(v, &log);
        dialog->GetValueControl()->SetValueFromText(UniString(v.changed));
        dialog->GetValueControl()->SetValueFromText(UniString(v.start));
        // Drops the reports of the two edits, so what remains is what Cancel itself sends.
        log.log.clear();
        dialog->GetCancelButton()->Press();
        EXPECT_EQ(log.log, std::vector<std::string>{"cancelled"});
        UIFrame();

        // No observer: closes, nothing restored.
        dialog = Open(v, nullptr);
        dialog->GetValueControl()->SetValueFromText(UniString(v.changed));
        dialog->GetCancelButton()->Press();
        // Must come before the frame below, while the dialog still has its control to read from.
        EXPECT_EQ(Text(dialog), v.changed);
        EXPECT_EQ(OpenDialogs(), 0);
        UIFrame();
    }
}

TEST_F(DialogValueTest, KeepOpenHoldsTheDialogForOneOkAndTheCountDropsOnce)
{
    Ptr<CUIDialogValue> dialog = Open(kVariants[2], &log);
    // The log gets a pointer into the dialog, which the local Ptr keeps alive through both
    // presses.
    log.keepOpenOnce = &dialog->keepOpen;
    dialog->GetOkButton()->Press();
    UIFrame();
    EXPECT_TRUE(forms->IsRegistered(Ptr<CUIWindow>(dialog.Get()))) << "kept open";
    EXPECT_EQ(OpenDialogs(), 0) << "counted out at the first OK";
    EXPECT_FALSE(dialog->keepOpen) << "the flag was consumed";
    dialog->GetOkButton()->Press();
    UIFrame();
    EXPECT_FALSE(forms->IsRegistered(Ptr<CUIWindow>(dialog.Get())));
    EXPECT_EQ(OpenDialogs(), 0) << "not counted out twice";
    // Nothing was edited, so no "changed" entry appears, and the second OK reports its acceptance
    // again although the count has already dropped.
    EXPECT_EQ(log.log, (std::vector<std::string>{"accepted old", "accepted old"}));
}

TEST_F(DialogValueTest, AnEmptyTextHoldsOkAndEnterBackUntilACharacterIsTyped)
{
    Ptr<CUIDialogValue> dialog = CUIDialogValue::Create(window, UniString("Profile"), UniString("Name"),
                                                        CONTROL_VALUE_TEXT, UniString(), &log, testSkin);
    // Writing the field alone is followed by a frame before the button is checked. SetAllowEmpty,
    // used in the last test, updates the button without one.
    dialog->allowEmpty = false;
    UIFrame();
    EXPECT_TRUE(dialog->GetOkButton()->IsDisabled());
    Key(13);
    Key(182);
    EXPECT_TRUE(log.log.empty()) << "Enter accepts only what OK would";
    EXPECT_EQ(OpenDialogs(), 1);

    // The character is only queued here; the frame delivers it to the edit and enables OK again.
    QueueChar('x');
    UIFrame();
    EXPECT_FALSE(dialog->GetOkButton()->IsDisabled());
    Key(13);
    // Only the last entry is compared, as typing the character may have put a report of its own
    // before it.
    EXPECT_EQ(log.log.back(), "accepted x");
    EXPECT_EQ(OpenDialogs(), 0);

    // Accept-on-Enter cleared: Enter goes on to the window.
    dialog = Open(kVariants[2], &log);
    dialog->acceptOnEnter = false;
    log.log.clear();
    Key(13);
    EXPECT_TRUE(log.log.empty());
    EXPECT_EQ(OpenDialogs(), 1);
    // Enter did nothing, so the dialog is still open and has to be cleared away here.
    forms->Clear();
}

TEST_F(DialogValueTest, TheButtonsReadOkAndCancelUntilReplaced)
{
    Ptr<CUIDialogValue> dialog = Open(kVariants[0], &log);
    // The blanks around "Ok" are part of the button's text, not of the drawing.
    EXPECT_EQ(Narrow(dialog->GetOkButton()->GetValueText()), "  Ok  ");
    EXPECT_EQ(Narrow(dialog->GetCancelButton()->GetValueText()), "Cancel");
    dialog->SetTexts(UniString("Accept"), UniString("Back"));
    EXPECT_EQ(Narrow(dialog->GetOkButton()->GetValueText()), "Accept");
    EXPECT_EQ(Narrow(dialog->GetCancelButton()->GetValueText()), "Back");
    EXPECT_TRUE(dialog->WantsKey(27));
    EXPECT_STREQ(dialog->GetClassName(), "CUIDialogValue");
    forms->Clear();
    // Clearing the forms must also count the dialog out, although neither button was pressed.
    EXPECT_EQ(OpenDialogs(), 0);
}

TEST_F(DialogValueTest, ANewLengthCutsTheTextAndRefusingEmptyTextsTakesEffectAtOnce)
{
    Ptr<CUIDialogValue> dialog = CUIDialogValue::Create(window, UniString("Profile"), UniString("Name"),
                                                        CONTROL_VALUE_TEXT, UniString(), &log, testSkin);
    // The edit text and the length limit belong to the line edit, not to the general control the
    // dialog returns.
    auto* edit = dynamic_cast<CUIControlLineEdit*>(dialog->GetValueControl().Get());
    ASSERT_NE(edit, nullptr);
    // Without a draw in between.
    dialog->SetAllowEmpty(false);
    EXPECT_TRUE(dialog->GetOkButton()->IsDisabled());
    dialog->SetAllowEmpty(true);
    EXPECT_FALSE(dialog->GetOkButton()->IsDisabled());

    edit->SetValueFromText(UniString("abcdefgh"));
    const struct
    {
        int32_t length;
        const char* text;
    } cases[] = {{-1, "abcdefgh"}, {10, "abcdefgh"}, {4, "abcd"}, {4, "abcd"}, {-1, "abcd"}, {0, ""}};
    for (const auto& c : cases)
    {
        dialog->SetMaxLength(c.length);
        EXPECT_EQ(Narrow(edit->GetEditText()), c.text) << c.length;
        // The limit is stored as given, including -1.
        EXPECT_EQ(edit->maxLength, c.length);
    }
    forms->Clear();
}
