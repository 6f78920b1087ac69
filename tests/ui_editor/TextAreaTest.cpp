// The text areas: the editing model over keys, characters, the clipboard
// and the mouse; the lines and their starts; one value change per focus
// period; the scrolling text area around the editing surface and the clear
// hooks that break their cycle.
#include "ui_controls/ControlKit.h"

#include "platform/win/ScriptedBackend.h"
#include "ui/UIKeys.h"
#include "ui/editor/UIControlNoScrollTextArea.h"
#include "ui/editor/UIControlTextArea.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using namespace ui_keys;
// The first fixture drives the inner editing surface alone: text is split into lines, then keys,
// characters and mouse events move a caret and two selection ends, all held as (column, line)
// pairs. The second covers the outer text area, which owns such a surface, hands it text, hint and
// disabled state, and takes the edited text back when focus leaves. Held keys come from
// input.keysDown and presses come as events, so a test of a modifier or a drag has to supply both.
// Text must be split before positions in it mean anything.
constexpr int32_t kPageDown = 142;
constexpr int32_t kPageUp = 143;
// Backspace is delivered as a character through OnChar, while Delete is a key and goes through
// OnKey.
constexpr int32_t kBackspace = 8;

class TextAreaTest : public ControlTest
{
protected:
    // InstallBackend returns the backend it replaces, which is kept for the destructor. m_before
    // is declared after clipboard, so the clipboard is already built when its address is handed
    // over.
    TextAreaTest() : m_before(win::InstallBackend(&clipboard))
    {
        // The empty handle leaves the surface without an owner, so nothing but the test pushes
        // text into it.
        area = Add(Ptr<CUIControlNoScrollTextArea>(new CUIControlNoScrollTextArea(false, Ptr<CUIControlTextArea>())));
        Settle();
    }
    // The body runs before the members are destroyed, so the old backend is back in place while
    // the clipboard still exists.
    ~TextAreaTest() override { win::InstallBackend(m_before); }
    // Splits the new text at once instead of waiting for a frame, so a caret or selection set next
    // refers to the new lines.
    void SetText(const char* text)
    {
        area->SetBoundText(UniString(text));
        area->UpdateLines();
    }
    std::string Text() const { return Narrow(area->GetValueText()); }
    // Taken from the skin's font, so the expected positions follow the font instead of fixed pixel
    // values.
    Vec2 Cell() const
    {
        const String font = area->GetSkinFontName();
        return Vec2(CUIFormsManager::GetUICharWidth(font), CUIFormsManager::GetUILineHeight(font));
    }
    // The point of a (column, line) inside the control.
    Vec2 PointOf(int32_t column, int32_t line) const
    {
        const Vec2 cell = Cell();
        return Vec2(4.0f + float(column) * cell.x + 1.0f, 4.0f + float(line) * (cell.y + 2.0f) + 2.0f);
    }

    win::ScriptedBackend clipboard;
    Ptr<CUIControlNoScrollTextArea> area;

private:
    win::WinBackend* m_before;
};

using P = STextPosition;

// One step of input: character decides whether code goes to OnChar or to OnKey as a press.
struct SEvent
{
    bool character;
    int32_t code;
};
constexpr SEvent Key(int32_t code) { return {false, code}; }
constexpr SEvent Char(int32_t code) { return {true, code}; }

// A row holds the state to set up, the events to send and the state expected afterwards. Rows are
// filled by position, so a new field in the middle shifts every row; answer comes last with a
// default, so only the refused characters spell it out.
struct SEditCase
{
    const char* name;
    const char* text;
    P caret;
    P selectionStart;
    P selectionEnd;
    // Keys the input reports as down for the whole row. Holding Shift here is separate from its
    // press in events, and the selecting rows use both.
    std::vector<int32_t> held;
    const char16_t* clipboard;
    std::vector<SEvent> events;
    const char* expectText;
    P expectCaret;
    P expectStart;
    P expectEnd;
    // The last event's answer.
    bool answer = true;
};

TEST_F(TextAreaTest, KeysAndCharactersEditTheTextCaretAndSelection)
{
    // A cleared selection reads back with both ends at {0, 0}, so the same value means no
    // selection before the events and after them.
    const P none{0, 0};
    const std::vector<SEditCase> cases = {
        {"up to a shorter line ends there", "ab\nabcdef", {5, 1}, none, none, {}, u"", {Key(kKeyUp)}, "ab\nabcdef", {2, 0}, none, none},
        {"down to a shorter line ends there", "abcdef\nab", {5, 0}, none, none, {}, u"", {Key(kKeyDown)}, "abcdef\nab", {2, 1}, none, none},
        {"up on the first line stays", "ab", {1, 0}, none, none, {}, u"", {Key(kKeyUp)}, "ab", {1, 0}, none, none},
        {"left at a line start goes up", "ab\ncd", {0, 1}, none, none, {}, u"", {Key(kKeyLeft)}, "ab\ncd", {2, 0}, none, none},
        {"right at a line end goes down", "ab\ncd", {2, 0}, none, none, {}, u"", {Key(kKeyRight)}, "ab\ncd", {0, 1}, none, none},
        {"right at the text end stays", "ab", {2, 0}, none, none, {}, u"", {Key(kKeyRight)}, "ab", {2, 0}, none, none},
        {"page up from line 2", "a\nb\nc\nd", {0, 2}, none, none, {}, u"", {Key(kPageUp)}, "a\nb\nc\nd", {0, 0}, none, none},
        {"page down stops on the last line", "a\nb\nc", {0, 1}, none, none, {}, u"", {Key(kPageDown)}, "a\nb\nc", {0, 2}, none, none},
        {"home and end", "abc", {1, 0}, none, none, {}, u"", {Key(kKeyEnd)}, "abc", {3, 0}, none, none},
        {"home", "abc", {2, 0}, none, none, {}, u"", {Key(kKeyHome)}, "abc", {0, 0}, none, none},
        {"shift selects from the anchor", "abc", {1, 0}, none, none, {kKeyShiftLeft}, u"", {Key(kKeyShiftLeft), Key(kKeyRight), Key(kKeyRight)}, "abc", {3, 0}, {1, 0}, {3, 0}},
        {"shift selects backwards in order", "ab\ncd", {1, 1}, none, none, {kKeyShiftLeft}, u"", {Key(kKeyShiftLeft), Key(kKeyUp)}, "ab\ncd", {1, 0}, {1, 0}, {1, 1}},
        {"a move without shift clears", "abc", {1, 0}, {0, 0}, {2, 0}, {}, u"", {Key(kKeyRight)}, "abc", {2, 0}, none, none},
        {"ctrl+a to the last line", "ab\n", {1, 0}, none, none, {kKeyCtrl}, u"", {Key(kKeyA)}, "ab\n", {1, 0}, {0, 0}, {0, 1}},
        {"select all then typing replaces all", "ab\n", {1, 0}, none, none, {}, u"", {Key(kKeyDoubleClick), Char('x')}, "x", {1, 0}, none, none},
        {"a without ctrl does nothing", "ab", {1, 0}, none, none, {}, u"", {Key(kKeyA)}, "ab", {1, 0}, none, none},
        {"ctrl+c keeps the selection", "abc", {1, 0}, {1, 0}, {2, 0}, {kKeyCtrl}, u"", {Key(kKeyC)}, "abc", {1, 0}, {1, 0}, {2, 0}},
        {"ctrl+v with an empty clipboard", "abc", {1, 0}, {1, 0}, {2, 0}, {kKeyCtrl}, u"", {Key(kKeyV)}, "abc", {1, 0}, {1, 0}, {2, 0}},
        {"ctrl+v pastes unchanged", "abc", {1, 0}, {1, 0}, {2, 0}, {kKeyCtrl}, u"~\u00e9\n", {Key(kKeyV)}, "a~\xe9\nc", {0, 1}, none, none},
        {"typing inserts", "ac", {1, 0}, none, none, {}, u"", {Char('b')}, "abc", {2, 0}, none, none},
        {"enter splits the line", "ac", {1, 0}, none, none, {}, u"", {Char(13)}, "a\nc", {0, 1}, none, none},
        {"tilde is refused", "ac", {1, 0}, none, none, {}, u"", {Char('~')}, "ac", {1, 0}, none, none, false},
        {"above 125 is refused", "ac", {1, 0}, none, none, {}, u"", {Char(0xe9)}, "ac", {1, 0}, none, none, false},
        {"backspace at the start changes nothing", "ab", {0, 0}, {0, 0}, {1, 0}, {}, u"", {Char(kBackspace)}, "ab", {0, 0}, {0, 0}, {1, 0}},
        {"backspace joins lines", "ab\ncd", {0, 1}, none, none, {}, u"", {Char(kBackspace)}, "abcd", {2, 0}, none, none},
        {"backspace removes the selection", "abcd", {3, 0}, {1, 0}, {3, 0}, {}, u"", {Char(kBackspace)}, "ad", {1, 0}, none, none},
        {"del at the end clears the selection only", "ab", {2, 0}, {0, 0}, {1, 0}, {}, u"", {Key(kKeyDelete)}, "b", {0, 0}, none, none},
        {"del at the text end", "ab", {2, 0}, none, none, {}, u"", {Key(kKeyDelete)}, "ab", {2, 0}, none, none},
        {"del joins lines", "ab\ncd", {2, 0}, none, none, {}, u"", {Key(kKeyDelete)}, "abcd", {2, 0}, none, none},
        {"a selection over lines is replaced", "abc\nde", {0, 0}, {1, 0}, {1, 1}, {}, u"", {Char('X')}, "aXe", {2, 0}, none, none},
        {"a reversed selection is replaced once", "abc\nde", {0, 0}, {1, 1}, {1, 0}, {}, u"", {Char('X')}, "aXe", {2, 0}, none, none},
        {"a stale selection falls inside the text", "ab", {0, 0}, {5, 3}, {9, 7}, {}, u"", {Char('X')}, "abX", {3, 0}, none, none},
        {"a stale caret falls inside the text", "ab", {9, 4}, none, none, {}, u"", {Char('X')}, "abX", {3, 0}, none, none},
    };
    for (const SEditCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetText(c.text);
        area->SetCaret(c.caret);
        area->SetSelection(c.selectionStart, c.selectionEnd);
        // One area, input and clipboard serve all rows, so each row sets all of them again and
        // nothing carries over from the row before.
        input.keysDown = std::set<int32_t>(c.held.begin(), c.held.end());
        clipboard.SetClipboardText(c.clipboard);
        bool answer = false;
        for (const SEvent& e : c.events)
            answer = e.character ? area->OnChar(e.code) : area->OnKey(e.code, true);
        // Releases come after all the presses, so Shift stays down while the arrows move, and no
        // press is left over for the next row. Characters have no release.
        for (const SEvent& e : c.events)
            if (!e.character)
                area->OnKey(e.code, false);
        input.keysDown.clear();
        EXPECT_EQ(Text(), c.expectText);
        EXPECT_EQ(area->GetCaret(), c.expectCaret);
        EXPECT_EQ(area->GetSelectionStart(), c.expectStart);
        EXPECT_EQ(area->GetSelectionEnd(), c.expectEnd);
        EXPECT_EQ(answer, c.answer);
    }
}

TEST_F(TextAreaTest, CopyTakesTheSelectedTextAndDisabledAreasDoNotEdit)
{
    SetText("ab\ncd");
    area->SetSelection(P{1, 0}, P{1, 1});
    input.keysDown = {kKeyCtrl};
    area->OnKey(kKeyC, true);
    std::u16string copied;
    clipboard.GetClipboardText(copied);
    EXPECT_EQ(copied, u"b\nc");
    input.keysDown.clear();

    area->SetDisabled(true);
    // The two answers differ: a disabled area refuses the character but still answers true to the
    // key, and neither changes the text.
    EXPECT_FALSE(area->OnChar('x'));
    EXPECT_TRUE(area->OnKey(kKeyDelete, true));
    EXPECT_EQ(Text(), "ab\ncd");
}

TEST_F(TextAreaTest, LinesAndTheirStartsFollowTheText)
{
    struct SCase
    {
        const char* text;
        std::vector<int32_t> starts;
    };
    for (const SCase& c : {SCase{"", {0}}, SCase{"a\n", {0, 2}}, SCase{"abc\nde", {0, 4}}, SCase{"\n\n", {0, 1, 2}}})
    {
        SetText(c.text);
        const TDynArray<int32_t>& starts = area->GetLineStarts();
        EXPECT_EQ(std::vector<int32_t>(starts.begin(), starts.end()), c.starts) << c.text;
        EXPECT_EQ(area->GetLines().Count(), c.starts.size()) << c.text;
    }
    // A caret past the lines is pulled back to the last line's end.
    SetText("abc\nde");
    area->SetCaret(P{7, 9});
    area->ScrollToCursor();
    EXPECT_EQ(area->GetCaret(), (P{2, 1}));
    area->SetCaretFromPosition(5);
    EXPECT_EQ(area->GetCaret(), (P{1, 1}));
    EXPECT_FALSE(area->ReplaceSelection(UniString("x"))) << "no selection";
    EXPECT_EQ(Text(), "abc\nde");
}

TEST_F(TextAreaTest, AnEmptyTextMeasuresItsMarginsAndOneLine)
{
    SetText("");
    area->InvalidateLayout();
    ASSERT_TRUE(area->Measure());
    // The width is the two margins of 4 and nothing else. The height adds one font height, without
    // the gap of 2 that separates lines.
    EXPECT_EQ(area->GetPreferredSize(), Vec2(8.0f, Cell().y + 8.0f));
    EXPECT_EQ(area->GetMinimumSize(), area->GetPreferredSize());
}

TEST_F(TextAreaTest, TheMousePlacesTheCaretAndDragsASelection)
{
    SetText("abcd\nef");
    // Starts away from the pressed column, so the press has to move the caret for the check to
    // pass.
    area->SetCaret(P{1, 0});
    area->OnMouseButton(PointOf(3, 0), true);
    EXPECT_EQ(area->GetCaret(), (P{3, 0}));
    // The press above was only an event; for the drag the input must also report the button as
    // held.
    input.keysDown = {kKeyMouseLeft};
    area->OnMouseMove(PointOf(1, 1), Vec2());
    EXPECT_EQ(area->GetCaret(), (P{1, 1}));
    // The pressed position stays as the anchor, and the other end follows the caret.
    EXPECT_EQ(area->GetSelectionStart(), (P{3, 0}));
    EXPECT_EQ(area->GetSelectionEnd(), (P{1, 1}));
    // A press left of the margin leaves the caret and ends the drag.
    area->OnMouseButton(Vec2(1.0f, PointOf(0, 0).y), true);
    area->OnMouseMove(PointOf(0, 0), Vec2());
    EXPECT_EQ(area->GetCaret(), (P{1, 1}));
    // Below the last line likewise.
    area->OnMouseButton(PointOf(0, 4), true);
    EXPECT_EQ(area->GetCaret(), (P{1, 1}));
    input.keysDown.clear();
}

TEST_F(TextAreaTest, ObserversHearOneChangePerFocusPeriod)
{
    CControlLog log;
    area->AddObserver(&log);
    ASSERT_TRUE(area->GrabFocus());
    area->OnChar('a');
    area->OnChar('b');
    EXPECT_EQ(log.Count("value"), 0) << "typing tells nobody";
    // The change is reported when focus leaves, so the two characters typed count as one.
    area->SetFocus(false, false);
    EXPECT_EQ(log.Count("value"), 1);
    // A second focus period without typing: losing focus alone must not notify.
    ASSERT_TRUE(area->GrabFocus());
    area->SetFocus(false, false);
    EXPECT_EQ(log.Count("value"), 1) << "an unchanged text";
    // The log is a local that the area outlives, so it has to be taken off before the test ends.
    area->RemoveObserver(&log);
}

TEST_F(TextAreaTest, FocusedDrawingShowsTheSelectionBandsAndABlinkingCaret)
{
    SetText("abc\nde\nfgh");
    ASSERT_TRUE(area->GrabFocus());
    area->SetSelection(P{1, 0}, P{2, 2});
    NextFrame();
    UIFrame();
    const Vec2 at = area->GetScreenPosition();
    const Vec2 cell = Cell();
    // There is one band per line touched. The selection runs from column 1 of "abc" to column 2 of
    // "fgh", so the bands cover columns 1 to 3, 0 to 2 and 0 to 2.
    const std::vector<SUIRectDraw> bands = Draws().FilledRects(TestSkinColor("Selection"));
    ASSERT_EQ(bands.size(), 3u);
    EXPECT_FLOAT_EQ(bands[0].min.x, at.x + 4.0f + cell.x);
    EXPECT_FLOAT_EQ(bands[0].max.x, at.x + 4.0f + 3.0f * cell.x);
    EXPECT_FLOAT_EQ(bands[1].max.x, at.x + 4.0f + 2.0f * cell.x);
    EXPECT_FLOAT_EQ(bands[2].max.x, at.x + 4.0f + 2.0f * cell.x);
    EXPECT_EQ(Draws().FilledRects(TestSkinColor("Cursor")).size(), 1u) << "shown at once";
    // The caret is visible for the first 0.4 s of a 0.6 s cycle, and 0.5 s falls in the hidden
    // part.
    UIFrame(0.5f);
    EXPECT_TRUE(Draws().FilledRects(TestSkinColor("Cursor")).empty()) << "hidden past 0.4 s";
    // The total is now 0.7 s, past the cycle's end, but this frame still draws the caret hidden;
    // the restart shows in the next one.
    UIFrame(0.2f);
    EXPECT_TRUE(Draws().FilledRects(TestSkinColor("Cursor")).empty()) << "the cycle ends at 0.6 s";
    // A frame of no length shows the restarted cycle without adding time to it.
    UIFrame(0.0f);
    EXPECT_EQ(Draws().FilledRects(TestSkinColor("Cursor")).size(), 1u) << "and starts again";
}

TEST_F(TextAreaTest, OnlyTheLinesInTheClipAreDrawn)
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "line" + std::to_string(i) + "\n";
    SetText(text.c_str());
    const float pitch = Cell().y + 2.0f;
    NextFrame();
    // The view shows lines 50 to 54 of a text starting far above it.
    const Vec2 at(10.0f, 100.0f - 4.0f - 50.0f * pitch);
    // The clip is given as left, top, right and bottom, and is five lines high.
    area->Render(at, Vec2(300.0f, 100.0f * pitch + 8.0f), Vec4(10.0f, 100.0f, 310.0f, 100.0f + 5.0f * pitch));
    std::vector<std::string> drawn;
    for (const SUIText& t : Texts())
        drawn.push_back(t.text);
    EXPECT_TRUE(std::find(drawn.begin(), drawn.end(), "line50") != drawn.end());
    EXPECT_TRUE(std::find(drawn.begin(), drawn.end(), "line54") != drawn.end());
    // Five lines fit the clip, and the limit leaves room for a few partly visible neighbours while
    // staying far below the 100 lines of text.
    EXPECT_LE(drawn.size(), 9u) << "the view and a line around it";
}

// Adds nothing to its base; it gives the outer text area tests a suite without the bare surface
// and the scripted clipboard.
class ScrollingTextAreaTest : public ControlTest
{
};

TEST_F(ScrollingTextAreaTest, ShowsAtLeastThreeRowsAndSixteenColumns)
{
    // Asking for 0 rows and 0 columns gets the minimums instead.
    const Ptr<CUIControlTextArea> text = Add(Ptr<CUIControlTextArea>(new CUIControlTextArea(0, 0)));
    Settle();
    EXPECT_EQ(text->GetVisibleRows(), 3);
    EXPECT_EQ(text->GetVisibleColumns(), 16);
    const String font = text->GetSkinFontName();
    const float w = CUIFormsManager::GetUICharWidth(font), h = CUIFormsManager::GetUILineHeight(font);
    // Here every row counts with its gap of 2, and the margins add 8 each way. With w = 8 and h =
    // 12 that is 16 * 8 + 8 = 136 by 14 * 3 + 8 = 50.
    EXPECT_EQ(text->GetMinimumSize(), Vec2(16.0f * w + 8.0f, (h + 2.0f) * 3.0f + 8.0f));
    const Ptr<CUIControlTextArea> larger(new CUIControlTextArea(4, 17));
    EXPECT_EQ(larger->GetVisibleRows(), 4);
    EXPECT_EQ(larger->GetVisibleColumns(), 17);
    // This one was never added to a parent, so the test itself has to break the cycle between it
    // and its inner area.
    larger->Detach();
}

TEST_F(ScrollingTextAreaTest, TheOuterTextReachesTheInnerAreaAndEditsComeBackOnce)
{
    const Ptr<CUIControlTextArea> text = Add(Ptr<CUIControlTextArea>(new CUIControlTextArea(3, 16)));
    CControlLog log;
    text->AddObserver(&log);
    Settle();
    UniString outside(u"one\ntwo");
    // Binds by address: the control reads and writes this local until Unbind.
    text->BindText(&outside);
    // The frame carries the bound text to the inner area.
    UIFrame();
    EXPECT_EQ(Narrow(text->GetInner()->GetValueText()), "one\ntwo");
    EXPECT_EQ(log.Count("value"), 1) << "the pushed text comes back as the text area's change";

    ASSERT_TRUE(text->GetInner()->GrabFocus());
    UIFrame();
    text->GetInner()->SetCaret(P{3, 1});
    text->GetInner()->OnChar('!');
    // The bound text changes while the inner area has focus. The edit wins: the frame leaves the
    // inner text alone, and losing focus writes "one\ntwo!" over this value.
    outside = UniString(u"changed meanwhile");
    UIFrame();
    EXPECT_EQ(Narrow(text->GetInner()->GetValueText()), "one\ntwo!") << "not overwritten while edited";
    text->GetInner()->SetFocus(false, false);
    EXPECT_EQ(Narrow(outside), "one\ntwo!");
    EXPECT_EQ(log.Count("value"), 2);
    text->RemoveObserver(&log);
    // Needed before outside goes out of scope, or the control would keep the address of a
    // destroyed string.
    text->Unbind(false);
}

TEST_F(ScrollingTextAreaTest, TheClearHooksBreakTheOwnerCycle)
{
    const Ptr<CUIControlTextArea> text(new CUIControlTextArea(3, 16));
    // A handle of its own keeps the inner area alive after the detach, so its state can still be
    // checked.
    const Ptr<CUIControlNoScrollTextArea> inner = text->GetInner();
    EXPECT_EQ(inner->GetOwner().Get(), text.Get());
    // The inner area answers with the outer control's class name, not its own.
    EXPECT_STREQ(inner->GetClassName(), "CUIControlTextArea");
    EXPECT_STREQ(text->GetClassName(), "CUIControlTextArea");
    text->SetHint(UniString("hint"));
    EXPECT_EQ(Narrow(inner->GetHint()), "hint");
    text->SetDisabled(true);
    EXPECT_TRUE(inner->IsDisabled());
    text->Detach();
    EXPECT_FALSE(inner->GetOwner());
    EXPECT_TRUE(inner->IsDetached());
    // Detaching again, from either side, has to be tolerated.
    text->Detach();
    inner->Detach();
    EXPECT_FALSE(inner->GetOwner());
    // With the cycle broken both go with their last handles (the leak
    // checker of the sanitizer build reports otherwise).
}
} // namespace
