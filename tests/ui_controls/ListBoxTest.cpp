// The list box: the measure against minRows and maxRows, stepping (wrap,
// disabled rows, equal values, every row disabled and disabled values of
// no row, which must end), presses with a scroll with and without a bar,
// the wheel, Enter and Escape in and out of drop-down mode, notes, colour
// mode and equal values drawn selected; the disabled set by value, shared
// with the combo box.
#include "ControlKit.h"

#include "ui/UIFormsManager.h"
#include "ui/controls/UIControlComboBox.h"
#include "ui/controls/UIControlListBox.h"

namespace
{
TDynArray<UniString> Rows(std::initializer_list<const char*> texts)
{
    TDynArray<UniString> out;
    for (const char* text : texts)
        out.PushBack(UniString(text));
    return out;
}

// A count of 10 yields "row 0" up to "row 9"; a count of 0 gives an empty array, which the measure
// test uses.
TDynArray<UniString> Numbered(int count)
{
    TDynArray<UniString> out;
    for (int i = 0; i < count; ++i)
        out.PushBack(UniString(("row " + std::to_string(i)).c_str()));
    return out;
}
} // namespace

class ListBoxTest : public ControlTest
{
protected:
    // The list metric goes into the width of the scroll bar, and the sound name into the counts of
    // ui_click. P and L must be set before Row() is used, which builds its points from them.
    ListBoxTest()
    {
        testSkin->listMetric = 12.0f;
        testSkin->sounds.Insert(String("sndListBoxClicked"))->value = String("ui_click");
        list = Add(Ptr<CUIControlListBox>(new CUIControlListBox(Numbered(10), UniString("row 0"))));
        // Takes the focus when Enter leaves the first list. It also draws a selection of its own,
        // which one test has to leave out of its count.
        next = Add(Ptr<CUIControlListBox>(new CUIControlListBox(Rows({"x", "y"}), UniString("x"))));
        list->AddObserver(&log);
        Settle();
        P = testSkin->gap;
        L = CUIFormsManager::GetUILineHeight(list->GetSkinFontName());
    }
    ~ListBoxTest() override { list->RemoveObserver(&log); }
    // A point inside row i of the list (element coordinates) at scroll 0.
    Vec2 Row(int i, float x = 10.0f) const { return Vec2(x, P + float(i) * (L + P) + L * 0.5f); }

    Ptr<CUIControlListBox> list;
    Ptr<CUIControlListBox> next;
    CControlLog log;
    float P = 0.0f, L = 0.0f;
};

TEST_F(ListBoxTest, MeasureAgainstTheRowLimits)
{
    struct SCase
    {
        int32_t minRows, rows;
        float lines, margins;
        bool bar;
    };
    // The heights fit the larger of two sums: minRows lines with minRows + 2 gaps, and the shown
    // rows with one gap more than their number. At a minimum of 2, two rows give 2 lines and 4
    // gaps, four rows give 4 lines and 5 gaps. The maximum is 4, so a fifth row adds the bar and
    // no height.
    const SCase cases[] = {
        {2, 0, 2, 4, false}, {2, 1, 2, 4, false}, {2, 2, 2, 4, false}, {2, 3, 3, 4, false},
        {2, 4, 4, 5, false}, {2, 5, 4, 5, true},  {0, 0, 0, 2, false}, {0, 1, 1, 2, false},
    };
    const float C = CUIFormsManager::GetUICharWidth(list->GetSkinFontName());
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.minRows << " " << c.rows);
        Ptr<CUIControlListBox> box(new CUIControlListBox(UniString()));
        box->SetItems(Numbered(c.rows));
        box->SetRowLimits(c.minRows, 4);
        grid->AddItem(Ptr<CUIItem>(box.Get()), 5, 0, 1, 1, UniString(), -1);
        box->Measure();
        EXPECT_FLOAT_EQ(box->GetPreferredSize().y, c.lines * L + c.margins * P);
        const float bar = c.bar ? P + testSkin->listMetric + P : 0.0f;
        EXPECT_FLOAT_EQ(box->GetMinimumSize().x, 3.0f * P + 6.0f * C + bar);
        grid->RemoveItem(Ptr<CUIItem>(box.Get()));
    }
}

TEST_F(ListBoxTest, MoveSelectionTable)
{
    struct SCase
    {
        const char* name;
        std::initializer_list<const char*> rows, disabled;
        // May name no row: stepping from "zz" lands on the first row going forward and on the last
        // row going backward.
        const char* from;
        bool forward;
        const char* to;
    };
    // The disabled values cannot be judged by their number. Three values that match no row leave
    // all three rows open, while two values close three rows when two rows are equal; stepping has
    // to end in both cases. With "b" twice, the current row is the first of them, so a step
    // forward lands on the second and the value stays "b".
    const SCase cases[] = {
        {"forward", {"a", "b", "c"}, {}, "a", true, "b"},
        {"wraps forward", {"a", "b", "c"}, {}, "c", true, "a"},
        {"wraps backward", {"a", "b", "c"}, {}, "a", false, "c"},
        {"skips a disabled row", {"a", "b", "c"}, {"b"}, "a", true, "c"},
        {"no match forward", {"a", "b", "c"}, {}, "zz", true, "a"},
        {"no match backward", {"a", "b", "c"}, {}, "zz", false, "c"},
        {"every row disabled", {"a", "b"}, {"a", "b"}, "a", true, "a"},
        {"disabled values of no row", {"a", "b", "c"}, {"x", "y", "z"}, "a", true, "b"},
        {"equal values, all disabled", {"a", "b", "b"}, {"a", "b"}, "a", true, "a"},
        {"equal values start at the first", {"a", "b", "b", "c"}, {}, "b", true, "b"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        list->SetItems(Rows(c.rows));
        // The set belongs to the list and would otherwise carry over from the case before.
        list->disabled.Clear();
        for (const char* value : c.disabled)
            list->disabled.Insert(UniString(value));
        list->SetValue(UniString(c.from));
        list->MoveSelection(c.forward);
        EXPECT_EQ(Narrow(list->GetValueText()), c.to);
    }
}

TEST_F(ListBoxTest, PressesPickRowsAndScroll)
{
    ASSERT_TRUE(list->IsScrollBarShown());
    const int visible = list->GetVisibleRows();
    ASSERT_LT(visible, 10);
    list->OnMouseButton(Row(2), true);
    list->OnMouseButton(Row(2), false);
    EXPECT_EQ(Narrow(list->GetValueText()), "row 2");
    EXPECT_EQ(log.Count("value"), 1);

    // Scrolled to the end, the top of the view is row 10 - visible (give or
    // take the partial row).
    list->SetScroll(1.0f);
    list->OnMouseButton(Row(1), true);
    // With 4 visible rows, for example, both row 7 and row 6 are accepted, depending on how much
    // of a partial row the view shows at the top.
    const std::string picked = Narrow(list->GetValueText());
    EXPECT_TRUE(picked == "row " + std::to_string(10 - visible + 1) || picked == "row " + std::to_string(10 - visible))
        << picked;

    // On the track, away from the thumb: the scroll jumps there, clamped.
    const float x = list->GetScreenSize().x - P - 2.0f;
    // This press and the next lie outside the list's height, so the scroll is held at 1 and then
    // at 0. The last one, near the lower end of the track, starts from 0 and must exceed half.
    list->OnMouseButton(Vec2(x, 1000.0f), true);
    EXPECT_FLOAT_EQ(list->GetScroll(), 1.0f);
    list->OnMouseButton(Vec2(x, -50.0f), true);
    EXPECT_FLOAT_EQ(list->GetScroll(), 0.0f);
    list->OnMouseButton(Vec2(x, list->GetScreenSize().y - P - 1.0f), true);
    EXPECT_GT(list->GetScroll(), 0.5f);
}

TEST_F(ListBoxTest, WithoutABarAPressAtTheRightPicksARow)
{
    list->SetItems(Rows({"a", "b"}));
    list->SetValue(UniString("a"));
    Settle();
    ASSERT_FALSE(list->IsScrollBarShown()) << list->GetVisibleRows() << " " << list->GetScreenSize().y;
    // So close to the right edge the press would meet the bar if one were shown; without it the
    // row takes the press.
    list->OnMouseButton(Row(1, list->GetScreenSize().x - 2.0f), true);
    EXPECT_EQ(Narrow(list->GetValueText()), "b");
    EXPECT_FLOAT_EQ(list->GetScroll(), 0.0f);
}

TEST_F(ListBoxTest, DisabledRowsAreNotPicked)
{
    list->disabled.Insert(UniString("row 1"));
    list->OnMouseButton(Row(1), true);
    EXPECT_EQ(Narrow(list->GetValueText()), "row 0");
    EXPECT_EQ(log.Count("value"), 0);
    UIFrame();
    bool grey = false;
    for (const SUIText& text : Texts())
        grey = grey || (text.text == "row 1" && text.colour == TestSkinColor("PrimaryROListBox"));
    EXPECT_TRUE(grey);
}

TEST_F(ListBoxTest, TheWheelScrollsByTwoRowsOfTheList)
{
    ASSERT_TRUE(list->GrabFocus());
    // Two rows out of ten make a step of 0.2. Six more steps would reach 1.4 and are held at 1, so
    // the step back starts from 1 and ends at 0.8.
    QueueKey(170, true);
    UIFrame();
    EXPECT_FLOAT_EQ(list->GetScroll(), 0.2f);
    for (int i = 0; i < 6; ++i)
        QueueKey(170, true);
    UIFrame();
    EXPECT_FLOAT_EQ(list->GetScroll(), 1.0f);
    QueueKey(171, true);
    UIFrame();
    EXPECT_FLOAT_EQ(list->GetScroll(), 0.8f);
}

TEST_F(ListBoxTest, ArrowsStepAndEnterMovesTheFocusOutsideDropDownMode)
{
    ASSERT_TRUE(list->GrabFocus());
    QueueKey(133, true);
    UIFrame();
    EXPECT_EQ(Narrow(list->GetValueText()), "row 1");
    EXPECT_EQ(std::count(sound.played.begin(), sound.played.end(), "ui_click"), 1);
    // Enter is answered in both modes; the mode decides whether the focus moves on to the next
    // list.
    list->dropDownMode = true;
    EXPECT_TRUE(list->OnKey(13, true));
    EXPECT_TRUE(list->IsFocused()) << "drop-down mode keeps the focus";
    list->dropDownMode = false;
    EXPECT_TRUE(list->OnKey(13, true));
    EXPECT_TRUE(next->IsFocused());
}

TEST_F(ListBoxTest, OnAMenuPageTheArrowsGoRoundTheListAndEnterLeavesIt)
{
    // The second list: "x", "y", with "y" selected; the first lies above.
    ASSERT_TRUE(next->GrabFocus());
    // Starting on the last of two rows makes one step enough to wrap in either direction.
    next->SetValue(UniString("y"));
    menus.pages = 1;
    sound.played.clear();
    EXPECT_TRUE(next->OnKey(133, true));
    EXPECT_EQ(Narrow(next->GetValueText()), "x") << "down past the last row: round to the first";
    EXPECT_TRUE(next->IsFocused());
    EXPECT_TRUE(next->OnKey(132, true));
    EXPECT_EQ(Narrow(next->GetValueText()), "y") << "up past the first row: round to the last";
    EXPECT_TRUE(next->IsFocused());
    EXPECT_EQ(std::count(sound.played.begin(), sound.played.end(), "ui_click"), 2);
    // The keyboard leaves the list by Enter for the page's other rows.
    EXPECT_TRUE(next->OnKey(13, true));
    EXPECT_FALSE(next->IsFocused());
}

TEST_F(ListBoxTest, EscapeInDropDownModeClosesTheWindow)
{
    EXPECT_FALSE(list->OnChar(27)) << "outside drop-down mode Escape travels on";
    list->dropDownMode = true;
    EXPECT_TRUE(list->OnChar(183));
    UIFrame();
    EXPECT_TRUE(window->IsClosed());
    // The window is closed by now, so the fixture must not go on using it. list holds its own
    // reference, which lets the destructor still remove the observer.
    window = nullptr;
}

TEST_F(ListBoxTest, NotesColoursAndEqualValues)
{
    list->SetItemNote(UniString("row 1"), UniString("note"));
    UIFrame();
    bool note = false;
    for (const SUIText& text : Texts())
        note = note || text.text == "note";
    EXPECT_TRUE(note);

    TUIValueLabels rows;
    // In colour mode the second half of the pair is read as eight hex digits with alpha first, so
    // this row is filled with 0xFF00FF00.
    rows.PushBack(TPair<UniString, UniString>(UniString("a"), UniString("FF00FF00")));
    rows.PushBack(TPair<UniString, UniString>(UniString("b"), UniString("not a colour")));
    list->SetItems(rows);
    list->colourMode = true;
    UIFrame();
    EXPECT_EQ(Draws().FilledRects(0xFF00FF00u).size(), 1u);
    EXPECT_EQ(Draws().FilledRects(0xFF000000u).size(), 1u) << "an unreadable colour is opaque black";
    list->colourMode = false;

    list->SetItems(Rows({"a", "b", "b"}));
    list->SetValue(UniString("b"));
    UIFrame();
    int selected = 0;
    // The second list draws its own selected row in the same colour, so fills that start below the
    // lower edge of this list are left out; the comparison adds 1 or 0.
    for (const SUIRectDraw& fill : Draws().FilledRects(TestSkinColor("Selection")))
        selected += fill.min.y < list->GetScreenPosition().y + list->GetScreenSize().y;
    EXPECT_EQ(selected, 2) << "both rows of the value";
    list->SetValue(UniString("a"));
    list->OnMouseButton(Row(1), true);
    EXPECT_EQ(Narrow(list->GetValueText()), "a") << "only the lower row of equal values is picked";
    list->OnMouseButton(Row(2), true);
    EXPECT_EQ(Narrow(list->GetValueText()), "b");
    EXPECT_EQ(Narrow(list->GetSelectedText()), "b");
    EXPECT_TRUE(list->HasValue(UniString("a")));
    EXPECT_FALSE(list->HasValue(UniString("q")));
}

TEST_F(ListBoxTest, ValuesOfRowsAloneJoinAndLeaveTheDisabledSet)
{
    // This box is not placed in a window, so the test detaches it itself at the end.
    Ptr<CUIControlComboBox> combo(new CUIControlComboBox(Rows({"low", "high"}), UniString("low")));
    struct SCase
    {
        const char* value;
        bool disabled;
        bool inSet;
        // Disabling the same value twice keeps one entry, and "nothing", which is no row, is not
        // entered, so the count stays 1 until "row 3" is enabled again.
        uint32_t count;
    };
    // In order: each row works on the sets the rows before it left.
    const SCase cases[] = {
        {"row 3", true, true, 1}, {"row 3", true, true, 1}, {"nothing", true, false, 1}, {"row 3", false, false, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.value) + (c.disabled ? " on" : " off"));
        list->SetValueDisabled(UniString(c.value), c.disabled);
        EXPECT_EQ(list->disabled.Contains(UniString(c.value)), c.inSet);
        EXPECT_EQ(list->disabled.Count(), c.count);
    }
    combo->SetValueDisabled(UniString("high"), true);
    // "row 3" belongs to the list above and is no option of this box, so it is not entered either.
    combo->SetValueDisabled(UniString("row 3"), true);
    EXPECT_EQ(combo->disabledOptions.Count(), 1u);
    EXPECT_TRUE(combo->disabledOptions.Contains(UniString("high")));
    combo->Detach();
}
