// The edit combo: what commits the edit's text, picks from the list, the
// history it keeps and its disabled row.
#include "ui_controls/ControlKit.h"

#include "console/CVar.h"
#include "ui/editor/UIControlEditCombo.h"

#include <gtest/gtest.h>

namespace
{
// Drives an edit combo built from a fixed item list or from a history variable, and checks that
// its edit, its list box and its own value stay in step. Tests create the combo through Make,
// which adds it to the layout and attaches the shared log before settling. Input then comes as
// queued keys run by UIFrame, as SetValue on the box, which stands for a pick, or as direct calls
// on the combo. The log shows which of these the observers heard, and in what order.
class EditComboTest : public ControlTest
{
protected:
    Ptr<CUIControlEditCombo> Make(Ptr<CUIControlEditCombo> combo)
    {
        Add(combo);
        combo->AddObserver(&log);
        Settle();
        return combo;
    }
    TDynArray<UniString> Items(std::initializer_list<const char*> texts)
    {
        TDynArray<UniString> items;
        for (const char* text : texts)
            items.PushBack(UniString(text));
        return items;
    }
    CControlLog log;
};

TEST_F(EditComboTest, EnterCommitsOnceAndLeavingTheEditChangesNothingMore)
{
    const Ptr<CUIControlEditCombo> combo = Make(new CUIControlEditCombo(Items({"a", "b"}), UniString()));
    EXPECT_FALSE(combo->GetBox()->showText);
    EXPECT_FALSE(combo->GetBox()->focusable);
    ASSERT_TRUE(combo->GetEdit()->GrabFocus());
    QueueChar('x');
    QueueKey(13, true);
    QueueKey(13, false);
    UIFrame();
    EXPECT_EQ(Narrow(combo->GetEdit()->GetEditText()), "x");
    EXPECT_EQ(Narrow(combo->GetValueText()), "x");
    EXPECT_EQ(log.Count("value"), 1);
    EXPECT_EQ(log.Count("key 13 down"), 1) << "the edit's keys reach the combo's observers";
    EXPECT_EQ(Narrow(combo->GetBox()->GetValueText()), "x");
    // The focus loss is delivered by hand, with the edit as the item left. Enter has already
    // committed "x", so the count stays at 1; a second commit of the same text would make it 2.
    combo->OnFocusLost(Ptr<CUIItem>(combo->GetEdit().Get()));
    EXPECT_EQ(log.Count("value"), 1);
}

TEST_F(EditComboTest, APickOfAnotherEntryReplacesTheEditAndReportsEnter)
{
    const Ptr<CUIControlEditCombo> combo = Make(new CUIControlEditCombo(Items({"a", "b"}), UniString("a")));
    EXPECT_EQ(Narrow(combo->GetEdit()->GetValueText()), "a");
    // Drops whatever building and settling logged, so the comparisons below see the picks alone.
    log.log.clear();
    combo->GetBox()->SetValue(UniString("a"));
    EXPECT_TRUE(log.log.empty()) << "the same text as the edit's";
    combo->GetBox()->SetValue(UniString("b"));
    EXPECT_EQ(Narrow(combo->GetEdit()->GetValueText()), "b");
    EXPECT_EQ(Narrow(combo->GetValueText()), "b");
    EXPECT_TRUE(combo->GetEdit()->IsFocused());
    // The order is part of the contract: the value is reported before the Enter, so an observer
    // acting on key 13 has already heard of the change.
    EXPECT_EQ(log.log, (std::vector<std::string>{"value", "key 13 down"}));
}

TEST_F(EditComboTest, CommittedValuesGoFirstInTheHistoryButEmptyOnesDoNot)
{
    // The variable must exist before the combo, which is given just its name and finds it by that.
    CVar history("test_edit_combo_history", "old,older");
    const Ptr<CUIControlEditCombo> combo =
        Make(new CUIControlEditCombo(UniString(), String("test_edit_combo_history")));
    EXPECT_EQ(combo->GetBox()->GetOptions().Count(), 2u);
    combo->SetValueFromText(UniString("new"));
    EXPECT_STREQ(history.GetString().GetText(), "new,old,older");
    EXPECT_EQ(String(combo->GetBox()->GetOptions()[0].first), String("new"));
    // An empty commit adds no entry, so the list keeps the three it had.
    combo->SetValueFromText(UniString());
    EXPECT_STREQ(history.GetString().GetText(), "new,old,older");
    // A name that names no variable: no suggestions, nothing recorded.
    const Ptr<CUIControlEditCombo> loose = Make(new CUIControlEditCombo(UniString("t"), String("no_such_history")));
    EXPECT_EQ(loose->GetBox()->GetOptions().Count(), 0u);
    loose->SetValueFromText(UniString("u"));
    EXPECT_EQ(Narrow(loose->GetEdit()->GetValueText()), "u");
}

TEST_F(EditComboTest, WhileDisabledTheButtonLeavesTheRowAndTheEditIsDisabled)
{
    const Ptr<CUIControlEditCombo> combo = Make(new CUIControlEditCombo(Items({"a"}), UniString()));
    // Holds its own reference to the box, because disabling takes the box out of the row and
    // HasChild still needs the item to ask about.
    const Ptr<CUIItem> box(combo->GetBox().Get());
    combo->SetDisabled(true);
    EXPECT_FALSE(combo->HasChild(box));
    EXPECT_TRUE(combo->GetEdit()->IsDisabled());
    combo->SetDisabled(false);
    EXPECT_TRUE(combo->HasChild(box));
    EXPECT_FALSE(combo->GetEdit()->IsDisabled());
    // Detached twice: the children are gone the first time.
    combo->Detach();
    EXPECT_FALSE(combo->GetBox());
    combo->Detach();
}

TEST_F(EditComboTest, WhileDisabledAPressStillReachesTheEdit)
{
    const Ptr<CUIControlEditCombo> combo = Make(new CUIControlEditCombo(Items({"a"}), UniString("abcdef")));
    combo->SetDisabled(true);
    Settle();
    const Ptr<CUIControlLineEdit>& edit = combo->GetEdit();
    // Puts the cursor behind the last of the six characters, so the 0 expected below can come from
    // the press alone.
    edit->SetCursor(6);
    // The difference of the two offsets is the edit's corner in the combo's own coordinates, which
    // the press uses. The combo is both a control and a container; the cast picks the container
    // side as the item to look up.
    const Vec2 offset = combo->GetChildOffset(Ptr<CUIItem>(edit.Get())) -
                        grid->GetChildOffset(Ptr<CUIItem>(static_cast<CUIContainerOrder*>(combo.Get())));
    combo->OnMouseButton(offset + Vec2(testSkin->gap + 0.5f, edit->GetScreenSize().y * 0.5f), true);
    EXPECT_EQ(edit->GetCursor(), 0) << "the press went to the edit, not into the disabled row";
}
} // namespace
