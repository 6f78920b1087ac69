// The combo box: stepping (no match, disabled options, every option
// disabled, disabled values of no option), the drop-down opened, picked
// from and closed through the frame driver (modal window, the list showing
// the value and the notes, a press outside, Escape and pad B, picking the
// current row), the reopen blocked until the next draw, arrows in the list
// changing nothing until accepted, the text-less square, the fallback
// arrow inside its box, a label too wide cut or drawn smaller, and a combo
// box destroyed with its drop-down open.
#include "ControlKit.h"

#include "ui/UIFormsManager.h"
#include "ui/controls/UIControlComboBox.h"

namespace
{
// Keeps the pairs in the order given, which is the order of stepping and of the rows that ListRow
// counts. The first text of a pair is the value, the second the label drawn.
TUIValueLabels ValueLabels(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    TUIValueLabels out;
    for (const auto& [value, label] : pairs)
        out.PushBack(TPair<UniString, UniString>(UniString(value), UniString(label)));
    return out;
}

// Counts changes and closings apart, so a test can tell a pick (one of each) from a closing that
// changed nothing.
class CDropDownLog : public CUIItemObserver
{
public:
    void OnValueChanged(const Ptr<CUIControl>& control) override { ++values; }
    void OnDropDownClosed(const Ptr<CUIControl>& control) override { ++closed; }
    int values = 0;
    int closed = 0;
};
} // namespace

// The fixture starts on the middle of three options, so a step either way has a neighbour to reach
// before it must wrap.
class ComboBoxTest : public ControlTest
{
protected:
    ComboBoxTest()
    {
        testSkin->sounds.Insert(String("sndComboBoxClicked"))->value = String("ui_combo");
        combo = Add(Ptr<CUIControlComboBox>(new CUIControlComboBox(
            ValueLabels({{"lo", "Low"}, {"mid", "Medium"}, {"hi", "High"}}), UniString("mid"))));
        combo->AddObserver(&log);
        Settle();
    }
    ~ComboBoxTest() override
    {
        // The last test sets the combo box to null, hence the check.
        if (combo)
            combo->RemoveObserver(&log);
        Settle();
    }
    // The centre of option row i of the open drop-down's list, on screen.
    Vec2 ListRow(int i)
    {
        // Rows follow each other at L + P after a first gap of P, and half a line leads to the
        // centre: row 2 lies at 3P + 2.5L below the list's top. The drop-down must be open, since
        // the position and font come from its list.
        const Ptr<CUIControlListBox>& list = combo->GetDropDownList();
        const float P = testSkin->gap, L = CUIFormsManager::GetUILineHeight(list->GetSkinFontName());
        return list->GetScreenPosition() + Vec2(P + 4.0f, P + float(i) * (L + P) + L * 0.5f);
    }
    // Opens by Space, as a user would, and settles before ListRow reads the list's position. It
    // returns void because the ASSERT macros need that.
    void Open()
    {
        ASSERT_TRUE(combo->GrabFocus());
        QueueChar(32);
        UIFrame();
        ASSERT_TRUE(combo->IsDropDownOpen());
        Settle();
    }

    Ptr<CUIControlComboBox> combo;
    CDropDownLog log;
};

TEST_F(ComboBoxTest, StepOptionTable)
{
    struct SCase
    {
        const char* name;
        std::initializer_list<const char*> disabled;
        const char* from;
        bool forward;
        const char* to;
    };
    // Unmatched values enter at the end they step from: "zz" goes forward to "lo" and backward to
    // "hi". With every option disabled the value must stay put. The last case disables three
    // values that are no options, as many as there are options, so comparing the two counts cannot
    // tell whether every option is disabled.
    const SCase cases[] = {
        {"forward", {}, "mid", true, "hi"},
        {"wraps", {}, "hi", true, "lo"},
        {"no match forward", {}, "zz", true, "lo"},
        {"no match backward", {}, "zz", false, "hi"},
        {"over a disabled option", {"hi"}, "mid", true, "lo"},
        {"every option disabled", {"lo", "mid", "hi"}, "mid", true, "mid"},
        {"disabled values of no option", {"x", "y", "z"}, "mid", true, "hi"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share one combo box, so the disabled values of the case before must go.
        combo->disabledOptions.Clear();
        for (const char* value : c.disabled)
            combo->disabledOptions.Insert(UniString(value));
        combo->SetValue(UniString(c.from));
        combo->StepOption(c.forward);
        EXPECT_EQ(Narrow(combo->GetValueText()), c.to);
        EXPECT_FALSE(combo->IsDropDownOpen());
    }
    combo->disabledOptions.Clear();
    combo->SetValue(UniString("mid"));
    ASSERT_TRUE(combo->GrabFocus());
    QueueKey(134, true);
    UIFrame();
    EXPECT_EQ(Narrow(combo->GetValueText()), "lo") << "left steps back";
    // Key 133 is the down arrow, which steps forward again from "lo" to "mid".
    QueueKey(133, true);
    UIFrame();
    EXPECT_EQ(Narrow(combo->GetValueText()), "mid");
}

TEST_F(ComboBoxTest, OpenPickAndCloseThroughTheFrameDriver)
{
    // The note belongs to an option that is not the current one, so finding "loud" among the drawn
    // texts points to the list's row, not the bar.
    combo->optionNotes.Insert(UniString("hi"))->value = UniString("loud");
    Open();
    const Ptr<CUIWindow> dropDown = combo->GetDropDownWindow();
    const Ptr<CUIControlListBox> list = combo->GetDropDownList();
    EXPECT_TRUE(dropDown->IsModal());
    EXPECT_TRUE(dropDown->IsShown());
    // The focus leaves the combo box on opening, so that keys go to the drop-down.
    EXPECT_FALSE(combo->IsFocused());
    EXPECT_EQ(Narrow(list->GetValueText()), "mid");
    EXPECT_TRUE(list->dropDownMode);
    bool note = false;
    for (const SUIText& text : Texts())
        note = note || text.text == "loud";
    EXPECT_TRUE(note) << "the option notes show in the list";

    // Row 2 is "hi". A single frame takes the click, changes the value, closes the drop-down and
    // destroys its window; the local pointer lets the window be asked afterwards.
    QueueClick(ListRow(2));
    UIFrame();
    EXPECT_EQ(Narrow(combo->GetValueText()), "hi");
    EXPECT_EQ(log.values, 1);
    EXPECT_EQ(log.closed, 1);
    EXPECT_FALSE(combo->IsDropDownOpen());
    EXPECT_TRUE(dropDown->IsClosed()) << "destroyed at the frame's drain";
}

TEST_F(ComboBoxTest, PickingTheCurrentRowClosesWithoutAChange)
{
    Open();
    // Row 1 is "mid", already the value: the closing is reported, a change is not.
    QueueClick(ListRow(1));
    UIFrame();
    EXPECT_FALSE(combo->IsDropDownOpen());
    EXPECT_EQ(Narrow(combo->GetValueText()), "mid");
    EXPECT_EQ(log.values, 0);
    EXPECT_EQ(log.closed, 1);
}

TEST_F(ComboBoxTest, ClosedThisFrameStopsAReopen)
{
    // The calls are made directly, with no frame between them, so nothing is drawn until UIFrame
    // below. The third call would reopen the drop-down if the closing were not remembered.
    combo->ToggleDropDown();
    ASSERT_TRUE(combo->IsDropDownOpen());
    combo->ToggleDropDown();
    EXPECT_FALSE(combo->IsDropDownOpen());
    combo->ToggleDropDown();
    EXPECT_FALSE(combo->IsDropDownOpen()) << "not before the combo box is drawn again";
    UIFrame();
    combo->ToggleDropDown();
    EXPECT_TRUE(combo->IsDropDownOpen());
    combo->ToggleDropDown();
}

TEST_F(ComboBoxTest, ArrowsInTheListWaitForAcceptance)
{
    for (const int32_t accept : {13, 32, 182})
    {
        SCOPED_TRACE(accept);
        // The round before left "hi" behind, from which the two arrow presses below would show
        // nothing.
        combo->SetValue(UniString("lo"));
        UIFrame();
        Open();
        const Ptr<CUIControlListBox> list = combo->GetDropDownList();
        // Two presses of the down arrow lead from "lo" over "mid" to "hi" in the list.
        list->OnKey(133, true);
        list->OnKey(133, true);
        EXPECT_EQ(Narrow(list->GetValueText()), "hi");
        EXPECT_EQ(Narrow(combo->GetValueText()), "lo") << "the list only";
        list->OnChar(accept);
        EXPECT_EQ(Narrow(combo->GetValueText()), "hi");
        EXPECT_FALSE(combo->IsDropDownOpen());
        UIFrame();
    }
}

TEST_F(ComboBoxTest, EscapePadBackAndAPressOutsideClose)
{
    for (const int32_t back : {27, 183})
    {
        SCOPED_TRACE(back);
        Open();
        combo->GetDropDownList()->OnChar(back);
        EXPECT_FALSE(combo->IsDropDownOpen());
        // The next round's Open needs this frame, because the combo box will not open again until
        // it has been drawn.
        UIFrame();
    }
    Open();
    // The result tells the caller whether the key was used up: true while there is a drop-down to
    // close, false afterwards.
    EXPECT_TRUE(combo->OnChar(27)) << "Escape on the combo box closes";
    EXPECT_FALSE(combo->IsDropDownOpen());
    EXPECT_FALSE(combo->OnChar(27)) << "and travels on when nothing is open";
    UIFrame();

    Open();
    const Ptr<CUIWindow> dropDown = combo->GetDropDownWindow();
    QueueClick(Vec2(1200.0f, 700.0f));
    UIFrame();
    EXPECT_FALSE(combo->IsDropDownOpen());
    EXPECT_TRUE(dropDown->IsClosed());
    EXPECT_EQ(Narrow(combo->GetValueText()), "mid");

    Open();
    // This one press both counts as outside the list and lands on the bar, where a press normally
    // toggles the drop-down. The block until the next draw keeps it closed.
    QueueClick(At(Ptr<CUIItem>(combo.Get()), Vec2(4.0f, combo->GetScreenSize().y * 0.5f)));
    UIFrame();
    EXPECT_FALSE(combo->IsDropDownOpen()) << "the press on the bar that closed it does not reopen it";
}

TEST_F(ComboBoxTest, WithoutTextASquareAndTheFallbackArrowInItsBox)
{
    const float M = CUIControlComboBox::GetComboMargin();
    const float L = CUIFormsManager::GetUILineHeight(combo->GetSkinFontName());
    // A is a line with a margin on both sides: the side of the arrow's box, and the whole control
    // when no text is shown.
    const float A = 2.0f * M + L;
    combo->showText = false;
    // The flag is a plain field, so a change to it needs the layout invalidated before measuring.
    combo->InvalidateLayout();
    combo->Measure();
    EXPECT_FLOAT_EQ(combo->GetPreferredSize().x, A);
    EXPECT_FLOAT_EQ(combo->GetPreferredSize().y, A);
    combo->showText = true;
    combo->InvalidateLayout();
    Settle();

    const Vec2 at = combo->GetScreenPosition(), size = combo->GetScreenSize();
    // The bar may be taller than the box, which is centred in it.
    const float top = at.y + (size.y - A) * 0.5f;
    // The triangle's two slanted sides (the outlines are all straight).
    std::vector<SUILineDraw> slanted;
    // Dropping the horizontal and vertical lines removes the outlines, and the position test keeps
    // to lines starting at the bar.
    for (const SUILineDraw& line : Draws().Lines())
        if (line.from.x != line.to.x && line.from.y != line.to.y && line.from.x >= at.x && line.from.y >= at.y &&
            line.from.y <= at.y + size.y)
            slanted.push_back(line);
    ASSERT_EQ(slanted.size(), 2u);
    for (const SUILineDraw& line : slanted)
        for (const Vec2& p : {line.from, line.to})
        {
            EXPECT_GE(p.x, at.x + size.x - A);
            EXPECT_LE(p.x, at.x + size.x);
            EXPECT_GE(p.y, top);
            EXPECT_LE(p.y, top + A);
        }
    bool label = false;
    for (const SUIText& text : Texts())
        label = label || text.text == "Medium";
    EXPECT_TRUE(label);
}

// A label too wide for the bar: cut in the skin's font, or, with fitText,
// whole in a smaller font, centred on the bar's line; too wide even in the
// smallest font, its start and end around "..." in that one.
TEST_F(ComboBoxTest, ALabelTooWideIsCutOrDrawnSmallerToFit)
{
    // Sixteen different letters, so that a piece of the label can match at one place only. The 16
    // in the checks below is this length.
    combo->SetOptions(ValueLabels({{"0", "abcdefghijklmnop"}}));
    combo->SetValue(UniString("0"));
    const float M = CUIControlComboBox::GetComboMargin();
    const float L = CUIFormsManager::GetUILineHeight(combo->GetSkinFontName());
    // The rooms below are fractions of the measured width, so the cases do not depend on the
    // font's metrics.
    const float full = CUIFormsManager::MeasureUIText(u"abcdefghijklmnop", combo->GetSkinFontName());
    // The bar's text room is the width less the arrow box and three margins.
    const auto draw = [&](float room) {
        // Each draw gets its own frame, so that the first text read back belongs to this draw and
        // not to an earlier one.
        NextFrame();
        combo->Render(Vec2(10, 10), Vec2(room + 3.0f * M + L, 2.0f * M + L), Vec4());
        const std::vector<SUIText> texts = Texts();
        return texts.empty() ? SUIText() : texts[0];
    };
    const SUIText cut = draw(full * 0.75f);
    EXPECT_LT(cut.text.size(), 16u);
    // Searching backward from position 0 can match only there, so this is a test for a prefix:
    // "abc" gives 0, "bcd" gives npos.
    EXPECT_EQ(std::string("abcdefghijklmnop").rfind(cut.text, 0), 0u) << cut.text;
    const int skinSize = cut.size;

    combo->fitText = true;
    const SUIText fitted = draw(full * 0.75f);
    EXPECT_EQ(fitted.text, "abcdefghijklmnop");
    EXPECT_LT(fitted.size, skinSize);
    EXPECT_GT(fitted.position.y, cut.position.y) << "a smaller font stands centred on the line";
    // Twice the needed room: the font shrinks only when the label does not fit.
    EXPECT_EQ(draw(full * 2.0f).size, skinSize) << "a label that fits keeps the skin's font";
    const SUIText smallest = draw(full * 0.3f);
    // The dots and one letter on each side already make five characters, so more than five means
    // that at least one side keeps several letters.
    ASSERT_GT(smallest.text.size(), 5u) << smallest.text;
    EXPECT_LT(smallest.text.size(), 16u) << smallest.text;
    const size_t dots = smallest.text.find("...");
    ASSERT_NE(dots, std::string::npos) << smallest.text;
    EXPECT_GT(dots, 0u) << smallest.text;
    EXPECT_EQ(std::string("abcdefghijklmnop").rfind(smallest.text.substr(0, dots), 0), 0u) << smallest.text;
    const std::string end = smallest.text.substr(dots + 3);
    EXPECT_FALSE(end.empty()) << smallest.text;
    // The remainder must be the label's own ending: for "ab...op" the dots are at 2, the end is
    // "op", and the label from 16 - 2 = 14 on is "op" too.
    EXPECT_EQ(std::string("abcdefghijklmnop").substr(16 - end.size()), end) << smallest.text;
}

TEST_F(ComboBoxTest, DestroyedWithTheDropDownOpen)
{
    Open();
    const Ptr<CUIWindow> dropDown = combo->GetDropDownWindow();
    const Ptr<CUIControlListBox> list = combo->GetDropDownList();
    combo->RemoveObserver(&log);
    // The log is registered again, so a report made after the destruction would be counted.
    combo->AddObserver(&log);
    CUIItem::DestroyDeferred(Ptr<CUIItem>(combo.Get()));
    // The destruction is deferred, so a frame must run before the checks. The fixture's pointer
    // still holds the combo box, which can therefore be asked about its state.
    UIFrame();
    EXPECT_TRUE(combo->IsDetached());
    EXPECT_FALSE(combo->GetParent());
    EXPECT_FALSE(grid->GetChildren().Contains(Ptr<CUIItem>(combo.Get()))) << "detached from its parent";
    EXPECT_TRUE(dropDown->IsClosed());
    EXPECT_FALSE(combo->IsDropDownOpen());
    // With the window's observer gone, accepting a row or setting the list's value below has no
    // way back to the detached combo box.
    EXPECT_EQ(dropDown->GetObserver(), nullptr);
    list->OnChar(13);
    list->SetValue(UniString("hi"));
    EXPECT_EQ(log.values, 0) << "no observer called afterwards";
    EXPECT_EQ(Narrow(combo->GetValueText()), "mid");
    // Lets go of the combo box while the log still exists, and makes the destructor skip it.
    combo = nullptr;
    UIFrame();
}
