/*
 * Checks what the console does with keys, characters, pasted text and entered commands. Editing
 * cases are table rows: each sets up history, output and typed text, replays a list of events,
 * then compares input, cursor, browse position, scroll and the last return value. A second table
 * asks only which keys the console would claim. The command tests register small handlers in the
 * global CCommands registry and read back the printed lines with their colours, the input line or
 * the stored history.
 */
#include "ConsoleFixture.h"

#include "console/CCommands.h"
#include "support/RecordingMessageSink.h"

#include <string>
#include <vector>

namespace
{
// One event of a row. The two kinds enter the console by separate paths: isChar sends code to
// OnChar, otherwise it goes to OnKey as a press. Backspace is therefore Char(8) in the table,
// while del is a key.
struct Op
{
    bool isChar;
    int32_t code;
};
Op Key(int32_t code)
{
    return Op{false, code};
}
Op Char(int32_t code)
{
    return Op{true, code};
}

struct EditRow
{
    const char* name;
    std::vector<std::string> history;  // oldest first
    int printedLines;
    std::string typed;
    int leftMoves;  // arrow_left presses after typing
    std::vector<Op> ops;
    std::string input;
    int32_t cursor;
    // This is -1 while the user's own text is shown, 0 for the newest history entry and 1 for the
    // one before it.
    int32_t browse;
    int32_t scroll;
    // Return value of the last op, or of the released arrow key when ops is empty.
    bool lastConsumed;
};

class ConsoleEditTest : public ConsoleFixture, public ::testing::WithParamInterface<EditRow>
{
protected:
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        CCommands::Global().Register(String("edit_probe"), AcceptAnything, COMMAND_EXECUTE | COMMAND_HELP);
        OpenInstantly();
    }
};

// Typed characters end at '}' (125): 126 and 127 insert nothing. In down_restores_typed_text, six
// characters less two left moves put the cursor at 4, and coming back from history must restore
// that 4, not the end of the text. In wheel_up_bounded, six steps of three lines ask for 18 and
// stop at 17.
const EditRow kEditRows[] = {
    {"insert_at_cursor", {}, 0, "bc", 2, {Char('a')}, "abc", 1, -1, 0, true},
    {"insert_blank_and_last_printable", {}, 0, "", 0, {Char(' '), Char('}')}, " }", 2, -1, 0, true},
    {"above_printable_ignored", {}, 0, "x", 0, {Char('~'), Char(127)}, "x", 1, -1, 0, true},
    {"control_character_ignored", {}, 0, "x", 0, {Char(31)}, "x", 1, -1, 0, true},
    {"grave_accent_not_typed", {}, 0, "x", 0, {Char(96)}, "x", 1, -1, 0, false},
    {"backspace_inside", {}, 0, "abc", 1, {Char(8)}, "ac", 1, -1, 0, true},
    {"backspace_at_start", {}, 0, "abc", 3, {Char(8)}, "abc", 0, -1, 0, true},
    {"backspace_to_empty", {}, 0, "a", 0, {Char(8)}, "", 0, -1, 0, true},
    {"del_inside", {}, 0, "abc", 2, {Key(CONSOLE_KEY_DEL)}, "ac", 1, -1, 0, true},
    {"del_at_end", {}, 0, "abc", 0, {Key(CONSOLE_KEY_DEL)}, "abc", 3, -1, 0, true},
    {"left_stops_at_start", {}, 0, "ab", 0, {Key(CONSOLE_KEY_HOME), Key(CONSOLE_KEY_ARROW_LEFT)}, "ab", 0, -1, 0, true},
    {"right_stops_at_end", {}, 0, "ab", 1, {Key(CONSOLE_KEY_ARROW_RIGHT), Key(CONSOLE_KEY_ARROW_RIGHT)}, "ab", 2, -1, 0,
     true},
    {"home_and_end", {}, 0, "abcd", 0, {Key(CONSOLE_KEY_HOME), Key(CONSOLE_KEY_END)}, "abcd", 4, -1, 0, true},
    {"release_consumed_without_effect", {}, 0, "ab", 0, {}, "ab", 2, -1, 0, true},
    {"other_key_consumed", {}, 0, "ab", 0, {Key(200)}, "ab", 2, -1, 0, true},
    {"up_shows_newest", {"edit_probe 1", "edit_probe 2"}, 0, "typing", 2, {Key(CONSOLE_KEY_ARROW_UP)},
     "edit_probe 2", 12, 0, 0, true},
    {"up_goes_back", {"edit_probe 1", "edit_probe 2"}, 0, "", 0,
     {Key(CONSOLE_KEY_ARROW_UP), Key(CONSOLE_KEY_ARROW_UP)}, "edit_probe 1", 12, 1, 0, true},
    {"up_stops_at_oldest", {"edit_probe 1", "edit_probe 2"}, 0, "", 0,
     {Key(CONSOLE_KEY_ARROW_UP), Key(CONSOLE_KEY_ARROW_UP), Key(CONSOLE_KEY_ARROW_UP)}, "edit_probe 1", 12, 1, 0,
     true},
    {"down_restores_typed_text", {"edit_probe 1"}, 0, "typing", 2,
     {Key(CONSOLE_KEY_ARROW_UP), Key(CONSOLE_KEY_ARROW_DOWN)}, "typing", 4, -1, 0, true},
    {"down_after_two_up", {"edit_probe 1", "edit_probe 2"}, 0, "", 0,
     {Key(CONSOLE_KEY_ARROW_UP), Key(CONSOLE_KEY_ARROW_UP), Key(CONSOLE_KEY_ARROW_DOWN)}, "edit_probe 2", 12, 0, 0,
     true},
    {"up_without_history", {}, 0, "typing", 0, {Key(CONSOLE_KEY_ARROW_UP)}, "typing", 6, -1, 0, true},
    {"typing_ends_browsing", {"edit_probe 1"}, 0, "", 0, {Key(CONSOLE_KEY_ARROW_UP), Char('x')}, "edit_probe 1x", 13,
     -1, 0, true},
    {"page_up", {}, 40, "", 0, {Key(CONSOLE_KEY_PAGE_UP)}, "", 0, -1, 1, true},
    {"wheel_up", {}, 40, "", 0, {Key(CONSOLE_KEY_MOUSE_WHEEL_UP)}, "", 0, -1, 3, true},
    {"wheel_up_bounded", {}, 40, "", 0,
     {Key(CONSOLE_KEY_MOUSE_WHEEL_UP), Key(CONSOLE_KEY_MOUSE_WHEEL_UP), Key(CONSOLE_KEY_MOUSE_WHEEL_UP),
      Key(CONSOLE_KEY_MOUSE_WHEEL_UP), Key(CONSOLE_KEY_MOUSE_WHEEL_UP), Key(CONSOLE_KEY_MOUSE_WHEEL_UP)},
     "", 0, -1, 17, true},  // 41 lines - 25 visible + 1
    {"page_down_after_wheel", {}, 40, "", 0, {Key(CONSOLE_KEY_MOUSE_WHEEL_UP), Key(CONSOLE_KEY_PAGE_DOWN)}, "", 0, -1, 2,
     true},
    {"wheel_down_bounded", {}, 40, "", 0, {Key(CONSOLE_KEY_PAGE_UP), Key(CONSOLE_KEY_MOUSE_WHEEL_DOWN)}, "", 0, -1, 0,
     true},
    {"no_scroll_with_few_lines", {}, 10, "", 0, {Key(CONSOLE_KEY_PAGE_UP)}, "", 0, -1, 0, true},
    {"typing_returns_to_newest", {}, 40, "", 0, {Key(CONSOLE_KEY_PAGE_UP), Char('a')}, "a", 1, -1, 0, true},
};

TEST_P(ConsoleEditTest, KeysAndCharacters)
{
    const EditRow& row = GetParam();
    // The true flag records the line in history. Rows list the oldest first because browsing
    // starts from the last one run.
    for (const std::string& line : row.history)
        console->ExecuteText(String(line.c_str()), true);
    for (int i = 0; i < row.printedLines; ++i)
        console->Printf(1, "line %d\n", i);
    Type(row.typed);
    for (int i = 0; i < row.leftMoves; ++i)
        console->OnKey(CONSOLE_KEY_ARROW_LEFT, true);
    // A release must be consumed yet leave the cursor alone. It runs in every row, so a release
    // that moved the cursor would also upset rows such as backspace_inside, which would then
    // delete the a instead of the b.
    bool consumed = console->OnKey(CONSOLE_KEY_ARROW_LEFT, false);
    for (const Op& op : row.ops)
        consumed = op.isChar ? console->OnChar(op.code) : console->OnKey(op.code, true);
    EXPECT_EQ(std::string(console->GetInput().GetText()), row.input);
    EXPECT_EQ(console->GetCursor(), row.cursor);
    EXPECT_EQ(console->GetBrowse(), row.browse);
    EXPECT_EQ(console->GetScroll(), row.scroll);
    EXPECT_EQ(consumed, row.lastConsumed);
}

// The row's name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Table, ConsoleEditTest, ::testing::ValuesIn(kEditRows),
                         [](const ::testing::TestParamInfo<EditRow>& info) { return info.param.name; });

TEST_F(ConsoleFixture, ClosedConsoleTakesNothingButItsToggle)
{
    EXPECT_FALSE(console->OnChar('a'));
    EXPECT_FALSE(console->OnKey(CONSOLE_KEY_HOME, true));
    EXPECT_FALSE(console->OnKey(CONSOLE_KEY_GRAVE, true)) << "without ctrl";
    EXPECT_TRUE(console->GetInput().IsEmpty());

    // The console learns of ctrl from the input service when the grave key arrives, so holding it
    // in the fake is enough; no ctrl key event is sent.
    fakes.input.held.insert(CONSOLE_KEY_CTRL);
    EXPECT_TRUE(console->OnKey(CONSOLE_KEY_GRAVE, false) == false) << "a release does not toggle";
    EXPECT_TRUE(console->OnKey(CONSOLE_KEY_GRAVE, true));
    EXPECT_TRUE(console->IsOpen());
    // One keystroke can arrive both as a key and as a character, so the toggle could otherwise
    // leave an accent in the input line.
    EXPECT_FALSE(console->OnChar(CONSOLE_KEY_GRAVE)) << "the accent's character is never typed";
    EXPECT_TRUE(console->OnKey(CONSOLE_KEY_GRAVE, true));
    EXPECT_FALSE(console->IsOpen());
}

struct ConsumeRow
{
    bool open;
    bool ctrl;
    int32_t key;
    bool consumed;
};

class ConsoleConsumesKeyTest : public ConsoleFixture, public ::testing::WithParamInterface<ConsumeRow>
{
};

// Closed, the console claims the grave key with ctrl and none of the other keys tried. Open, 32
// and 125 are claimed while their neighbours 31 and 126 are not. OnChar returns true for 31 in the
// editing table, so its result and ConsumesKey are not interchangeable.
const ConsumeRow kConsumeRows[] = {
    {false, true, CONSOLE_KEY_GRAVE, true},        {true, true, CONSOLE_KEY_GRAVE, true},
    {false, false, CONSOLE_KEY_GRAVE, false},      {true, false, CONSOLE_KEY_GRAVE, true},
    {false, false, 'a', false},                    {false, false, CONSOLE_KEY_ENTER, false},
    {true, false, CONSOLE_KEY_BACKSPACE, true},    {true, false, CONSOLE_KEY_ENTER, true},
    {true, false, 31, false},                      {true, false, 32, true},
    {true, false, 125, true},                      {true, false, 126, false},
    {true, false, CONSOLE_KEY_ARROW_UP, true},     {true, false, CONSOLE_KEY_ARROW_DOWN, true},
    {true, false, CONSOLE_KEY_ARROW_LEFT, true},   {true, false, CONSOLE_KEY_ARROW_RIGHT, true},
    {true, false, CONSOLE_KEY_DEL, true},          {true, false, CONSOLE_KEY_PAGE_DOWN, true},
    {true, false, CONSOLE_KEY_PAGE_UP, true},      {true, false, CONSOLE_KEY_HOME, true},
    {true, false, CONSOLE_KEY_END, true},          {true, false, CONSOLE_KEY_MOUSE_LEFT, true},
    {true, false, CONSOLE_KEY_MOUSE_WHEEL_DOWN, true}, {true, false, CONSOLE_KEY_MOUSE_WHEEL_UP, true},
    {true, false, CONSOLE_KEY_CTRL, false},        {true, false, 165, false},
};

TEST_P(ConsoleConsumesKeyTest, Table)
{
    const ConsumeRow& row = GetParam();
    if (row.open)
        console->SetOpen(true, true);
    if (row.ctrl)
        fakes.input.held.insert(CONSOLE_KEY_CTRL);
    EXPECT_EQ(console->ConsumesKey(row.key), row.consumed);
}

INSTANTIATE_TEST_SUITE_P(Table, ConsoleConsumesKeyTest, ::testing::ValuesIn(kConsumeRows));

TEST_F(ConsoleFixture, PasteInsertsAMultiLineClipboardAsOneLine)
{
    OpenInstantly();
    Type("[]");
    console->OnKey(CONSOLE_KEY_ARROW_LEFT, true);
    fakes.input.clipboard = u"first line\r\nsecond\tthird\n";
    EXPECT_TRUE(console->OnChar(CONSOLE_KEY_PASTE));
    // Each control character becomes one blank, so the carriage return and line feed give two. The
    // 25 pasted characters after the "[" put the cursor at 26.
    EXPECT_STREQ(console->GetInput().GetText(), "[first line  second third ]");
    EXPECT_EQ(console->GetCursor(), 26);

    fakes.input.clipboard = u"\u20ac";
    console->OnChar(CONSOLE_KEY_PASTE);
    EXPECT_STREQ(console->GetInput().GetText(), "[first line  second third ?]") << "narrowed to 8 bits";
}

// --- Running the input line ---------------------------------------------

bool FailWithMessage(int32_t mode, const TDynArray<String>& args, SCommandResult& result)
{
    result.message = String("it broke");
    return false;
}
// Leaves the message empty, which makes the console print its own "Unknown error".
bool FailSilently(int32_t mode, const TDynArray<String>& args, SCommandResult& result)
{
    return false;
}
// The command word is args[0], so args[1] is its first argument. Repeating it in the answer shows
// which commands of a line ran.
bool AnswerArgument(int32_t mode, const TDynArray<String>& args, SCommandResult& result)
{
    result.message = String("answer ") + (args.Count() > 1 ? args[1] : String());
    return true;
}
bool OfferInput(int32_t mode, const TDynArray<String>& args, SCommandResult& result)
{
    result.newInput = String("suggested input");
    return true;
}

class ConsoleExecuteTest : public ConsoleFixture
{
protected:
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        CCommands& commands = CCommands::Global();
        commands.Register(String("run_probe_fail"), FailWithMessage, COMMAND_EXECUTE | COMMAND_HELP);
        commands.Register(String("run_probe_silent"), FailSilently, COMMAND_EXECUTE | COMMAND_HELP);
        commands.Register(String("run_probe_answer"), AnswerArgument, COMMAND_EXECUTE | COMMAND_HELP);
        commands.Register(String("run_probe_offer"), OfferInput, COMMAND_EXECUTE | COMMAND_HELP);
        OpenInstantly();
    }
    // Every line written so far with its colour, "<colour> text".
    std::vector<std::string> Output() const
    {
        std::vector<std::string> out;
        // GetCurrentLine is the index of the newest line and -1 before any output, so the bound is
        // inclusive and an unused console gives an empty list.
        for (int32_t i = 0; i <= console->GetCurrentLine(); ++i)
        {
            char colour[16];
            std::snprintf(colour, sizeof(colour), "%08X ", console->GetLineColour(i));
            out.push_back(colour + std::string(console->GetLineText(i)));
        }
        return out;
    }
};

TEST_F(ConsoleExecuteTest, EchoAndMessagesInOrderUntilTheFirstFailure)
{
    // The whole line is echoed once, ahead of any result. The failing second command stops the
    // line, so "answer 2" never appears. The last entry is the empty line opened after the error,
    // still in the error's colour.
    EXPECT_FALSE(console->ExecuteText(String("run_probe_answer 1; run_probe_fail; run_probe_answer 2"), true));
    EXPECT_EQ(Output(), (std::vector<std::string>{"FF99FFFF > run_probe_answer 1; run_probe_fail; run_probe_answer 2",
                                                  "FFFFFFFF answer 1", "FFFFFFFE it broke", "FFFFFFFE "}));
}

TEST_F(ConsoleExecuteTest, FailureWithoutMessageIsAnUnknownError)
{
    EXPECT_FALSE(console->ExecuteText(String("run_probe_silent"), false));
    EXPECT_EQ(Output(), (std::vector<std::string>{"FF99FFFF > run_probe_silent", "FFFFFFFE Unknown error", "FFFFFFFE "}));
}

TEST_F(ConsoleExecuteTest, DispatcherErrorsArePrinted)
{
    EXPECT_FALSE(console->ExecuteText(String("no_such_probe_command"), false));
    EXPECT_EQ(Output()[1], "FFFFFFFE Unknown function: no_such_probe_command");

    std::string longWord(5000, 'w');
    EXPECT_FALSE(console->ExecuteText(String(("run_probe_answer " + longWord).c_str()), false));
    // The last line is the empty one after the error, so the error is second from the end.
    // Counting from there does not depend on how many lines the long echo takes.
    EXPECT_EQ(Output()[Output().size() - 2], "FFFFFFFE Word too long: more than 4095 characters");
}

TEST_F(ConsoleExecuteTest, FailuresAlsoReachTheMessageSinkOnce)
{
    CRecordingMessageSink sink;
    EXPECT_TRUE(console->ExecuteText(String("run_probe_answer 1"), false));
    EXPECT_FALSE(console->ExecuteText(String("no_such_probe_command"), false));
    EXPECT_FALSE(console->ExecuteText(String("run_probe_silent"), false));
    // The successful command sends nothing, and each failure sends one line naming the command; a
    // silent failure gets the same fallback text as in the console.
    EXPECT_EQ(sink.lines, (std::vector<std::string>{
                              "Command \"no_such_probe_command\" failed: Unknown function: no_such_probe_command",
                              "Command \"run_probe_silent\" failed: Unknown error"}));
}

TEST_F(ConsoleExecuteTest, NewInputReplacesTheInputLine)
{
    Enter("run_probe_offer");
    EXPECT_STREQ(console->GetInput().GetText(), "suggested input");
    EXPECT_EQ(console->GetCursor(), 15);
    // History keeps the line that was entered, not the one the command offered.
    EXPECT_STREQ(s_console_commands_history.GetString().GetText(), "{run_probe_offer}");
}

TEST_F(ConsoleExecuteTest, BlankInputRunsNothing)
{
    Type("   ");
    console->OnChar(CONSOLE_KEY_ENTER);
    // The value -1 means that not even an echo was printed, yet the input line is still cleared.
    EXPECT_EQ(console->GetCurrentLine(), -1);
    EXPECT_TRUE(console->GetInput().IsEmpty());
    EXPECT_EQ(console->GetCursor(), 0);
}

TEST_F(ConsoleExecuteTest, PercentSignsAreEchoedAsTyped)
{
    // Typed text has to be printed as data. Used as a format, %s and %n would make printf look for
    // arguments that were not passed.
    console->ExecuteText(String("run_probe_answer %s%n"), false);
    EXPECT_EQ(Output()[0], "FF99FFFF > run_probe_answer %s%n");
    EXPECT_EQ(Output()[1], "FFFFFFFF answer %s%n");
}

TEST_F(ConsoleExecuteTest, EnterRecordsButScriptsDoNot)
{
    // The flag decides: false runs the line without touching history, while Enter records it. The
    // last call checks that a script run also leaves an existing entry alone.
    console->ExecuteText(String("run_probe_answer script"), false);
    EXPECT_TRUE(s_console_commands_history.GetString().IsEmpty());
    Enter("run_probe_answer typed");
    EXPECT_STREQ(s_console_commands_history.GetString().GetText(), "{run_probe_answer typed}");
    console->ExecuteText(String("run_probe_answer script again"), false);
    EXPECT_STREQ(s_console_commands_history.GetString().GetText(), "{run_probe_answer typed}");
}
}  // namespace
