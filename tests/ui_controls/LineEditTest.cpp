// The line edit: editing as one table of start state, configuration and
// inputs against the resulting text, cursor, selection, answer and sounds
// (typing filters, deleting at both ends, insertion over a selection, the
// maximum length, selection keys, select all, copy and paste through the
// scripted clipboard, with pastes that fail the number check, carry line
// breaks or lie outside the basic plane); committing through the frame
// driver (Enter, focus loss, range and decimals, bound variables); the
// displays; the cursor blink, the scroll that keeps the cursor in view,
// drag selection and the case modes.
#include "ControlKit.h"

#include "platform/win/ScriptedBackend.h"
#include "platform/win/WinApi.h"
#include "ui/UIFormsManager.h"
#include "ui/controls/UIControlLineEdit.h"

#include <optional>

namespace
{
// These codes go into input.keysDown to mark a key or the mouse button as held. No press event is
// sent for them.
constexpr int32_t kShift = 138;
constexpr int32_t kCtrl = 137;
constexpr int32_t kMouseLeft = 164;

// One step of a table row. Key presses and characters are kept apart because the control answers
// them differently: Key(118) with Ctrl pastes, while Ch(22) is left unhandled.
struct SInput
{
    bool key;
    int32_t code;
    // Replaces the whole held set before this step, so a modifier must be repeated on every step
    // that needs it.
    std::vector<int32_t> held;
};
SInput Ch(int32_t c, std::vector<int32_t> held = {})
{
    return {false, c, std::move(held)};
}
SInput Key(int32_t k, std::vector<int32_t> held = {})
{
    return {true, k, std::move(held)};
}
} // namespace

// The tests work mainly on edit; other takes the focus away from it or holds a second binding. The
// log hears edit alone.
class LineEditTest : public ControlTest
{
protected:
    // clipboard is already constructed when its address is passed here, because it is declared
    // before m_before. The backend that was in use is kept for the destructor.
    LineEditTest() : m_before(win::InstallBackend(&clipboard))
    {
        testSkin->sounds.Insert(String("sndLineEditKeys"))->value = String("ui_key");
        edit = Add(Ptr<CUIControlLineEdit>(new CUIControlLineEdit(UniString(), 30)));
        other = Add(Ptr<CUIControlLineEdit>(new CUIControlLineEdit(UniString(), 30)));
        edit->AddObserver(&log);
        Settle();
    }
    // The body runs before the members are destroyed: edit lets go of log while log still exists,
    // and the earlier backend is back in place before clipboard is gone.
    ~LineEditTest() override
    {
        edit->RemoveObserver(&log);
        win::InstallBackend(m_before);
    }
    int Sounds() const { return int(std::count(sound.played.begin(), sound.played.end(), "ui_key")); }
    std::string ClipboardText()
    {
        std::u16string text;
        clipboard.GetClipboardText(text);
        return Narrow(UniString(text.c_str()));
    }
    // The width of the prefix is the offset of the boundary behind its last character, counted
    // from the start of the text. A pointer position needs the left margin added.
    float CharX(const char16_t* prefix) { return CUIFormsManager::MeasureUIText(prefix, edit->GetSkinFontName()); }

    win::ScriptedBackend clipboard;
    Ptr<CUIControlLineEdit> edit;
    Ptr<CUIControlLineEdit> other;
    CControlLog log;

private:
    win::WinBackend* m_before;
};

// One control runs through all rows, and each row rewrites its configuration, text, cursor and
// selection. The clipboard is the exception: a row without clipboard text inherits what an earlier
// row left, so a row that pastes has to bring its own.
TEST_F(LineEditTest, EditingTable)
{
    struct SCase
    {
        const char* name;
        std::u16string start;
        // Positions count UTF-16 units, and selEnd lies one past the last selected unit. In
        // "abcd", 1 and 3 select "bc", so typing x leaves "axd". 0 and 0 mean no selection.
        int32_t cursor, selStart, selEnd;
        EControlValueType type;
        const char16_t* allowed;
        // -1 means no limit. The limit counts UTF-16 units and does not split a surrogate pair:
        // "ab" with a limit of 3 has room for one unit, so a pasted pair is dropped whole.
        int32_t maxLength;
        const char16_t* clipboardText;
        std::vector<SInput> inputs;
        // A paste is cut to the room left before the number check runs. "12" with a limit of 3 has
        // room for one unit, so "9-" shrinks to "9" and gives "912"; "12a" without a limit fails
        // as a whole.
        std::u16string text;
        // A selection made with Shift grows from a fixed anchor. With the cursor at 5 and 3 to 5
        // selected, the anchor is 3, so Shift and Home give 0 to 3 and not 0 to 5.
        int32_t toCursor, toStart, toEnd;
        // The answer to the last step only. Two points into FLOAT end in false although the first
        // went in. A true answer does not prove a change: backspace at 0 is answered and does
        // nothing.
        bool handled;
        // The total over all steps of the row. It does not strictly follow the text: delete at the
        // end plays a sound without a change, while backspace at 0 stays silent.
        int sounds;
    };
    const char16_t* const none = nullptr;
    const SCase cases[] = {
        {"typing", u"ab", 2, 0, 0, CONTROL_VALUE_TEXT, none, -1, none, {Ch('c')}, u"abc", 3, 0, 0, true, 1},
        {"a letter into INT", u"12", 2, 0, 0, CONTROL_VALUE_INT, none, -1, none, {Ch('a')}, u"12", 2, 0, 0, false, 0},
        {"minus at 0 once", u"5", 0, 0, 0, CONTROL_VALUE_INT, none, -1, none, {Ch('-')}, u"-5", 1, 0, 0, true, 1},
        {"a second minus", u"-5", 0, 0, 0, CONTROL_VALUE_INT, none, -1, none, {Ch('-')}, u"-5", 0, 0, 0, false, 0},
        {"minus away from 0", u"5", 1, 0, 0, CONTROL_VALUE_INT, none, -1, none, {Ch('-')}, u"5", 1, 0, 0, false, 0},
        {"minus into UINT", u"5", 0, 0, 0, CONTROL_VALUE_UINT, none, -1, none, {Ch('-')}, u"5", 0, 0, 0, false, 0},
        {"one point into FLOAT", u"1", 1, 0, 0, CONTROL_VALUE_FLOAT, none, -1, none, {Ch('.'), Ch('.')}, u"1.", 2, 0, 0,
         false, 1},
        {"a point into INT", u"1", 1, 0, 0, CONTROL_VALUE_INT, none, -1, none, {Ch('.')}, u"1", 1, 0, 0, false, 0},
        {"backspace at 0", u"ab", 0, 0, 0, CONTROL_VALUE_TEXT, none, -1, none, {Ch(8)}, u"ab", 0, 0, 0, true, 0},
        {"backspace", u"abc", 2, 0, 0, CONTROL_VALUE_TEXT, none, -1, none, {Ch(8)}, u"ac", 1, 0, 0, true, 1},
        {"backspace over a selection", u"abcd", 3, 1, 3, CONTROL_VALUE_TEXT, none, -1, none, {Ch(8)}, u"ad", 1, 0, 0,
         true, 1},
        {"delete at the end", u"ab", 2, 0, 0, CONTROL_VALUE_TEXT, none, -1, none, {Key(141)}, u"ab", 2, 0, 0, true, 1},
        {"delete", u"abc", 0, 0, 0, CONTROL_VALUE_TEXT, none, -1, none, {Key(141)}, u"bc", 0, 0, 0, true, 1},
        {"typing over a selection", u"abcd", 3, 1, 3, CONTROL_VALUE_TEXT, none, -1, none, {Ch('x')}, u"axd", 2, 0, 0,
         true, 1},
        {"a full field refuses the character", u"abcde", 2, 0, 0, CONTROL_VALUE_TEXT, none, 5, none, {Ch('x')},
         u"abcde", 2, 0, 0, true, 0},
        {"a full field takes a character over a selection", u"abcde", 3, 1, 3, CONTROL_VALUE_TEXT, none, 5, none,
         {Ch('x')}, u"axde", 2, 0, 0, true, 1},
        {"a paste keeps what fits", u"abc", 1, 0, 0, CONTROL_VALUE_TEXT, none, 5, u"xyz", {Key(118, {kCtrl})},
         u"axybc", 3, 0, 0, true, 1},
        {"a fitted paste still passes the number check", u"12", 0, 0, 0, CONTROL_VALUE_INT, none, 3, u"9-",
         {Key(118, {kCtrl})}, u"912", 1, 0, 0, true, 1},
        {"shift right twice", u"abcdef", 2, 0, 0, CONTROL_VALUE_TEXT, none, -1, none,
         {Key(135, {kShift}), Key(135, {kShift})}, u"abcdef", 4, 2, 4, true, 2},
        {"then shift left", u"abcdef", 2, 0, 0, CONTROL_VALUE_TEXT, none, -1, none,
         {Key(135, {kShift}), Key(135, {kShift}), Key(134, {kShift})}, u"abcdef", 3, 2, 3, true, 3},
        {"left clears the selection", u"abcdef", 4, 2, 4, CONTROL_VALUE_TEXT, none, -1, none, {Key(134)}, u"abcdef", 3,
         0, 0, true, 1},
        {"shift home", u"abcdef", 5, 3, 5, CONTROL_VALUE_TEXT, none, -1, none, {Key(144, {kShift})}, u"abcdef", 0, 0, 3,
         true, 1},
        {"shift end", u"abcdef", 1, 0, 0, CONTROL_VALUE_TEXT, none, -1, none, {Key(145, {kShift})}, u"abcdef", 6, 1, 6,
         true, 1},
        {"home keeps the selection", u"abcdef", 4, 2, 4, CONTROL_VALUE_TEXT, none, -1, none, {Key(144)}, u"abcdef", 0,
         2, 4, true, 1},
        {"ctrl A", u"abc", 1, 0, 0, CONTROL_VALUE_TEXT, none, -1, none, {Key(97, {kCtrl})}, u"abc", 1, 0, 3, true, 0},
        {"double click", u"abc", 1, 0, 0, CONTROL_VALUE_TEXT, none, -1, none, {Key(165)}, u"abc", 1, 0, 3, true, 0},
        {"paste", u"ab", 1, 0, 0, CONTROL_VALUE_TEXT, none, -1, u"xy", {Key(118, {kCtrl})}, u"axyb", 3, 0, 0, true, 1},
        {"a paste loses its line breaks", u"ab", 1, 0, 0, CONTROL_VALUE_TEXT, none, -1, u"x\r\n\ty\x1b",
         {Key(118, {kCtrl})}, u"axyb", 3, 0, 0, true, 1},
        {"a paste of line breaks only", u"ab", 1, 0, 0, CONTROL_VALUE_TEXT, none, -1, u"\r\n", {Key(118, {kCtrl})},
         u"ab", 1, 0, 0, true, 0},
        {"an empty clipboard", u"ab", 1, 0, 0, CONTROL_VALUE_TEXT, none, -1, u"", {Key(118, {kCtrl})}, u"ab", 1, 0, 0,
         true, 0},
        {"a paste failing the number check", u"3", 1, 0, 0, CONTROL_VALUE_INT, none, -1, u"12a", {Key(118, {kCtrl})},
         u"3", 1, 0, 0, true, 0},
        {"a paste in front of a number", u"3", 0, 0, 0, CONTROL_VALUE_INT, none, -1, u"-7", {Key(118, {kCtrl})}, u"-73",
         2, 0, 0, true, 1},
        {"a paste over a selection", u"123", 3, 0, 3, CONTROL_VALUE_UINT, none, -1, u"45", {Key(118, {kCtrl})}, u"45", 2,
         0, 0, true, 1},
        {"a letter outside the allowed", u"1", 1, 0, 0, CONTROL_VALUE_TEXT, u"0123456789", -1, none, {Ch('a')}, u"1", 1,
         0, 0, false, 0},
        {"a paste outside the allowed", u"1", 1, 0, 0, CONTROL_VALUE_TEXT, u"0123456789", -1, u"4a", {Ch('v', {kCtrl})},
         u"1", 1, 0, 0, false, 0},
        {"a paste outside the basic plane", u"a", 1, 0, 0, CONTROL_VALUE_TEXT, none, -1, u"\U0001F600",
         {Key(118, {kCtrl})}, u"a\U0001F600", 3, 0, 0, true, 1},
        {"backspace takes the pair", u"a\U0001F600", 3, 0, 0, CONTROL_VALUE_TEXT, none, -1, none, {Ch(8)}, u"a", 1, 0,
         0, true, 1},
        {"left steps over the pair", u"\U0001F600", 2, 0, 0, CONTROL_VALUE_TEXT, none, -1, none, {Key(134)},
         u"\U0001F600", 0, 0, 0, true, 1},
        {"the fit keeps pairs whole", u"ab", 2, 0, 0, CONTROL_VALUE_TEXT, none, 3, u"\U0001F600", {Key(118, {kCtrl})},
         u"ab", 2, 0, 0, true, 0},
        {"control V as a character travels on", u"ab", 1, 0, 0, CONTROL_VALUE_TEXT, none, -1, u"zz", {Ch(22)}, u"ab", 1,
         0, 0, false, 0},
        {"a tilde is never typed", u"ab", 1, 0, 0, CONTROL_VALUE_TEXT, none, -1, none, {Ch('~')}, u"ab", 1, 0, 0, false,
         0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        edit->editType = c.type;
        edit->allowedChars = c.allowed != nullptr ? UniString(c.allowed) : UniString();
        edit->maxLength = c.maxLength;
        // The text goes in before the cursor and the selection, which are positions in it.
        edit->SetBoundText(UniString(c.start.c_str()));
        edit->SetCursor(c.cursor);
        edit->SetSelection(c.selStart, c.selEnd);
        if (c.clipboardText != nullptr)
            clipboard.SetClipboardText(c.clipboardText);
        // Cleared after the set-up, so that the count covers the row's steps alone.
        sound.played.clear();
        bool handled = false;
        for (const SInput& input : c.inputs)
        {
            // The loop variable hides the fixture's member of the same name, hence this->.
            // Assigning a fresh set also releases what the step before held.
            this->input.keysDown = std::set<int32_t>(input.held.begin(), input.held.end());
            handled = input.key ? edit->OnKey(input.code, true) : edit->OnChar(input.code);
        }
        input.keysDown.clear();
        EXPECT_EQ(std::u16string(edit->GetEditText().GetText()), c.text);
        EXPECT_EQ(edit->GetCursor(), c.toCursor);
        EXPECT_EQ(edit->GetSelectionStart(), c.toStart);
        EXPECT_EQ(edit->GetSelectionEnd(), c.toEnd);
        EXPECT_EQ(handled, c.handled);
        EXPECT_EQ(Sounds(), c.sounds);
    }
}

TEST_F(LineEditTest, CtrlCCopiesTheSelectionOnly)
{
    // Seeded so that a copy without a selection would show as a changed text.
    clipboard.SetClipboardText(u"before");
    edit->SetBoundText(UniString("abcd"));
    input.keysDown = {kCtrl};
    edit->OnKey(99, true);
    EXPECT_EQ(ClipboardText(), "before") << "no selection, nothing copied";
    edit->SetSelection(1, 3);
    edit->OnKey(99, true);
    input.keysDown.clear();
    EXPECT_EQ(ClipboardText(), "bc");
}

// The counts of "value" run on through the whole test, so each expected number includes the
// notifications before it: two from Enter, the third from losing the focus after an edit.
TEST_F(LineEditTest, EnterCommitsAlwaysAndFocusLossOnlyOnAChange)
{
    int32_t bound = 0;
    edit->editType = CONTROL_VALUE_INT;
    edit->BindInt(&bound);
    ASSERT_TRUE(edit->GrabFocus());
    EXPECT_EQ(Narrow(edit->GetEditText()), "0") << "the focus reads the variable";
    // Selecting the "0" lets the 4 replace it, so the two digits end up as "42".
    edit->SetSelection(0, 1);
    QueueChar('4');
    QueueChar('2');
    QueueChar(13);
    UIFrame();
    EXPECT_EQ(bound, 42);
    EXPECT_EQ(log.Count("value"), 1);
    QueueChar(13);
    UIFrame();
    EXPECT_EQ(log.Count("value"), 2) << "Enter notifies also without a change";

    ASSERT_TRUE(other->GrabFocus());
    UIFrame();
    EXPECT_EQ(log.Count("value"), 2) << "focus loss without a change";
    ASSERT_TRUE(edit->GrabFocus());
    // Position 2 is the end of "42", so the 7 makes "427".
    edit->SetCursor(2);
    QueueChar('7');
    UIFrame();
    EXPECT_EQ(bound, 42) << "typing alone commits nothing";
    ASSERT_TRUE(other->GrabFocus());
    UIFrame();
    EXPECT_EQ(log.Count("value"), 3);
    EXPECT_EQ(bound, 427);
}

TEST_F(LineEditTest, RangeAndDecimalsOnCommit)
{
    struct SCase
    {
        EControlValueType type;
        // A minimum and maximum that are both 0 switch the range off: 99 stays 99 there, while 15
        // in the range 0 to 10 becomes 10. TEXT ignores the range.
        float minimum, maximum;
        // -1 keeps the digits as typed; 2 rounds 3.456 to 3.46. It is an upper limit and not a
        // fixed width, since 3.10 is committed as 3.1.
        int32_t decimals;
        const char* text;
        const char* committed;
        // Set for the empty texts: they are replaced by "0", which is then selected, so the next
        // digit types over it. A lone minus also ends as 0 but without the selection.
        bool selectedAll;
    };
    const SCase cases[] = {
        {CONTROL_VALUE_INT, 0, 10, -1, "15", "10", false},
        {CONTROL_VALUE_INT, 0, 10, -1, "10", "10", false},
        {CONTROL_VALUE_INT, 0, 10, -1, "-3", "0", false},
        {CONTROL_VALUE_INT, 0, 10, -1, "7", "7", false},
        {CONTROL_VALUE_INT, 0, 10, -1, "", "0", true},
        {CONTROL_VALUE_INT, 0, 10, -1, "-", "0", false},
        {CONTROL_VALUE_UINT, 1, 5, -1, "9", "5", false},
        {CONTROL_VALUE_UINT, 1, 5, -1, "0", "1", false},
        {CONTROL_VALUE_FLOAT, 0, 10, 2, "3.", "3.", false},
        {CONTROL_VALUE_FLOAT, 0, 10, 2, "3.456", "3.46", false},
        {CONTROL_VALUE_FLOAT, 0, 10, 2, "3.10", "3.1", false},
        {CONTROL_VALUE_FLOAT, 0, 10, 2, "11", "10", false},
        {CONTROL_VALUE_FLOAT, 0, 10, 2, "-1", "0", false},
        {CONTROL_VALUE_FLOAT, 0, 10, 2, "", "0", true},
        {CONTROL_VALUE_FLOAT, 0, 0, 2, "3.456", "3.46", false},
        {CONTROL_VALUE_FLOAT, 0, 0, -1, "3.456", "3.456", false},
        {CONTROL_VALUE_INT, 0, 0, -1, "99", "99", false},
        {CONTROL_VALUE_TEXT, 0, 10, -1, "abc", "abc", false},
    };
    // The focus is taken once for the whole table, because Enter leaves it on the edit and the
    // queued characters need it there.
    ASSERT_TRUE(edit->GrabFocus());
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        edit->editType = c.type;
        edit->minimum = c.minimum;
        edit->maximum = c.maximum;
        edit->decimals = c.decimals;
        edit->SetBoundText(UniString(c.text));
        edit->SetCursor(0);
        QueueChar(13);
        UIFrame();
        EXPECT_EQ(Narrow(edit->GetEditText()), c.committed);
        EXPECT_EQ(edit->GetSelectionEnd(), c.selectedAll ? edit->GetEditText().Length() : 0);
    }
}

TEST_F(LineEditTest, BoundVariablesWrittenOnCommitAndReadWhileNotFocused)
{
    float ratio = 0.25f;
    edit->editType = CONTROL_VALUE_FLOAT;
    edit->BindFloat(&ratio);
    UIFrame();
    EXPECT_EQ(Narrow(edit->GetEditText()), "0.25");
    ratio = 0.5f;
    UIFrame();
    EXPECT_EQ(Narrow(edit->GetEditText()), "0.5") << "read back while not focused";
    ASSERT_TRUE(edit->GrabFocus());
    UIFrame();
    // Changed from outside while the edit has the focus; the later Enter writes the edited text
    // over this 0.75.
    ratio = 0.75f;
    UIFrame();
    EXPECT_EQ(Narrow(edit->GetEditText()), "0.5") << "a focused field keeps its text";
    edit->SetCursor(3);
    QueueChar('1');
    QueueChar(13);
    UIFrame();
    EXPECT_FLOAT_EQ(ratio, 0.51f);

    UniString name("old");
    other->BindText(&name);
    ASSERT_TRUE(other->GrabFocus());
    other->SetCursor(3);
    QueueChar('x');
    UIFrame();
    EXPECT_EQ(Narrow(name), "oldx") << "a bound text is the edited text";
    // The variable goes before the fixture closes the window, whose focus
    // change would read it.
    other->Unbind(false);
}

TEST_F(LineEditTest, DisplaysAndReadOnly)
{
    struct SCase
    {
        const char* text;
        int32_t decimals;
        // The value is multiplied by 100 and rounded down, not towards zero. 0.29 is stored
        // slightly too small in binary, so it falls short of 29 and shows 28%; -0.001 gives -0.1
        // and shows -1%.
        bool percent;
        const char* shown;
    };
    const SCase cases[] = {
        {"3.1", 2, false, "3.10"},
        {"3", 3, false, "3.000"},
        {"0.29", -1, true, "28%"},
        {"0.5", -1, true, "50%"},
        {"-0.001", -1, true, "-1%"},
    };
    edit->editType = CONTROL_VALUE_FLOAT;
    // Set before the focus is asked for, since a read-only edit turns it down. Without the focus
    // no cursor is drawn either.
    edit->readOnly = true;
    EXPECT_FALSE(edit->GrabFocus());
    EXPECT_FALSE(edit->IsFocused());
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        edit->decimals = c.decimals;
        edit->percent = c.percent;
        edit->SetBoundText(UniString(c.text));
        UIFrame();
        bool found = false;
        for (const SUIText& text : Texts())
            found = found || text.text == c.shown;
        EXPECT_TRUE(found);
        EXPECT_EQ(Narrow(edit->GetEditText()), c.text) << "the stored text is kept";
    }
    EXPECT_TRUE(Draws().FilledRects(TestSkinColor("Cursor")).empty());
}

// The frame times add up to 0.1, 0.45 and 0.6 s. The frame that reaches 0.6 s still draws the
// cursor hidden; the restart shows with the next one.
TEST_F(LineEditTest, CursorBlinksFromTheFirstFrame)
{
    const uint32_t cursor = TestSkinColor("Cursor");
    ASSERT_TRUE(edit->GrabFocus());
    UIFrame(0.1f);
    EXPECT_EQ(Draws().FilledRects(cursor).size(), 1u) << "visible at once";
    UIFrame(0.35f);
    EXPECT_TRUE(Draws().FilledRects(cursor).empty()) << "hidden after 0.4 s";
    UIFrame(0.15f);
    EXPECT_TRUE(Draws().FilledRects(cursor).empty()) << "the cycle restarts at 0.6 s";
    UIFrame(0.1f);
    EXPECT_EQ(Draws().FilledRects(cursor).size(), 1u);
}

TEST_F(LineEditTest, ScrollKeepsTheCursorInView)
{
    edit->SetBoundText(UniString("abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz"));
    ASSERT_TRUE(edit->GrabFocus());
    UIFrame();
    EXPECT_EQ(edit->GetFirstVisible(), 0);
    // If the whole text of 62 characters fitted, the End key would have nothing to scroll and the
    // test would prove nothing.
    ASSERT_LT(edit->GetVisibleCount(), 62);
    QueueKey(145, true);
    // The first frame delivers the key; a second one runs before the scroll is read, so that it
    // can follow the cursor to 62.
    UIFrame();
    UIFrame();
    EXPECT_GT(edit->GetFirstVisible(), 0);
    EXPECT_LE(edit->GetCursor(), edit->GetFirstVisible() + edit->GetVisibleCount());
    QueueKey(144, true);
    UIFrame();
    EXPECT_EQ(edit->GetFirstVisible(), 0);
}

TEST_F(LineEditTest, DragSelectsWhileTheLeftButtonIsHeld)
{
    edit->SetBoundText(UniString("abcdef"));
    UIFrame();
    const float y = edit->GetScreenSize().y * 0.5f;
    const float margin = testSkin->gap;
    // The press lands just right of the boundary behind "a", which puts the cursor and the anchor
    // of the drag at 1.
    ASSERT_TRUE(edit->OnMouseButton(Vec2(margin + CharX(u"a") + 1.0f, y), true));
    EXPECT_EQ(edit->GetCursor(), 1);
    edit->OnMouseMove(Vec2(margin + CharX(u"abcd") + 1.0f, y), Vec2());
    EXPECT_EQ(edit->GetSelectionEnd(), 0) << "no drag without the button held";
    // The handlers are called directly, so the held button has to be entered by hand; the press
    // above did not do it.
    input.keysDown = {kMouseLeft};
    edit->OnMouseMove(Vec2(margin + CharX(u"abcd") + 1.0f, y), Vec2());
    EXPECT_EQ(edit->GetSelectionStart(), 1);
    EXPECT_EQ(edit->GetSelectionEnd(), 4);
    // An x of 0 lies left of the text and maps to position 0. The anchor stays at 1, and the ends
    // swap so that the start remains the smaller one.
    edit->OnMouseMove(Vec2(0.0f, y), Vec2());
    EXPECT_EQ(edit->GetSelectionStart(), 0);
    EXPECT_EQ(edit->GetSelectionEnd(), 1) << "back past the anchor";
    input.keysDown.clear();
    EXPECT_FALSE(edit->OnMouseButton(Vec2(margin + 1.0f, y + 100.0f), true)) << "outside the text band";
}

TEST_F(LineEditTest, CaseModesChangeOnlyTheDrawnText)
{
    // Mode 0 draws the text as it is, 1 makes the first letter a capital and the rest small, 2
    // uses capitals throughout.
    const std::pair<int32_t, const char*> modes[] = {{0, "hELLO wORLD"}, {1, "Hello world"}, {2, "HELLO WORLD"}};
    edit->SetBoundText(UniString("hELLO wORLD"));
    for (const auto& [mode, shown] : modes)
    {
        edit->caseMode = mode;
        UIFrame();
        bool found = false;
        for (const SUIText& text : Texts())
            found = found || text.text == shown;
        EXPECT_TRUE(found) << shown;
    }
    EXPECT_EQ(Narrow(edit->GetEditText()), "hELLO wORLD");
}
