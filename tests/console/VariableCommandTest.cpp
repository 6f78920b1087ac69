/*
 * Checks how console variables answer when their names are typed as commands, and how a registry
 * resets them. A test constructs a variable, which makes it reachable through the global command
 * registry, then sends lines through RunLine and compares the answer with the variable's state.
 * The exact message texts are part of what is checked, so a change of wording has to be made here
 * too. The last test works on a registry of its own.
 */
#include "console/CCommands.h"
#include "console/CVar.h"
#include "console/CVarRegistry.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct SLineAnswer
{
    bool ok;
    std::string message;
};

// Runs a line as the console does: command by command, stopping at the
// first failure, keeping the last command's message.
SLineAnswer RunLine(const char* line)
{
    CCommands::CParsedLine parsed;
    CCommands::Tokenise(String(line), parsed);
    // A line without commands never enters the loop and so answers ok with an empty message.
    SLineAnswer answer{true, ""};
    for (TMap<int32_t, TDynArray<String>>::Iterator it(parsed.commands); !it.AtEnd(); it.Next())
    {
        SCommandResult result;
        answer.ok = CCommands::DispatchCommand(CCommands::Global(), COMMAND_EXECUTE, parsed, it->key, result);
        answer.message = result.message.GetText();
        if (!answer.ok)
            break;
    }
    return answer;
}

TEST(VariableCommands, ShowSetAndDefault)
{
    CVar variable(String("test_cmd_float"), String("0.5"), 0,
                  CVarDescriptor(UniString("A test float"), CVT_FLOAT, 0.0f, 2.0f));
    const char* shown = "A test float\ntest_cmd_float = \"0.5\"\nfloat [0,2]\ndefault = \"0.5\"";
    SLineAnswer a = RunLine("test_cmd_float");
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.message, shown);
    // Without a value the default: form shows the variable just as the plain name does.
    EXPECT_EQ(RunLine("default:test_cmd_float").message, shown);

    a = RunLine("test_cmd_float 1.2");
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.message, "test_cmd_float=\"1.2\"");
    EXPECT_EQ(variable.GetFloat(), 1.2f);

    // Changes only the default: the value stays 1.2, and the next display shows 1.2 beside a
    // default of 2.
    a = RunLine("default:test_cmd_float 2");
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.message, "default test_cmd_float=\"2\"");
    EXPECT_EQ(variable.GetFloat(), 1.2f);
    EXPECT_EQ(RunLine("test_cmd_float").message,
              "A test float\ntest_cmd_float = \"1.2\"\nfloat [0,2]\ndefault = \"2\"");

    a = RunLine("test_cmd_float 1 2");
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.message, "Too many parameters");
    // The trailing blank counts as a second, empty parameter, so this is refused just like "1 2".
    a = RunLine("test_cmd_float 1 ");
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.message, "Too many parameters");
}

TEST(VariableCommands, AnswerShowsTheValueAfterNormalising)
{
    CVar flag(String("test_cmd_bool"), String("0"), 0, CVarDescriptor(UniString(), CVT_BOOL));
    SLineAnswer a = RunLine("test_cmd_bool 7");
    EXPECT_EQ(a.message, "test_cmd_bool=\"1\"");
    // The description is empty but its line is still written, so the answer starts with a newline.
    EXPECT_EQ(RunLine("test_cmd_bool").message, "\ntest_cmd_bool = \"1\"\nbool\ndefault = \"0\"");

    CVar text(String("test_cmd_text"), String("abc"), 0, CVarDescriptor(UniString("Text"), CVT_TEXT));
    // Here the trailing blank is the point: it supplies one empty word, which sets the text to
    // empty. Without it the line would only show the variable.
    a = RunLine("test_cmd_text ");
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.message, "test_cmd_text=\"\"");
    EXPECT_STREQ(text.GetPChar(), "");
    RunLine("test_cmd_text \"two words\"");
    EXPECT_STREQ(text.GetPChar(), "two words");
}

TEST(VariableCommands, HelpModeShowsTheVariable)
{
    CVar variable(String("test_cmd_help"), String("2"), 0, CVarDescriptor(UniString("Helpful"), CVT_INT));
    TDynArray<String> words;
    words.PushBack(String("test_cmd_help"));
    // Help mode ignores this value: the answer is the usual display, and the variable still holds
    // 2 at the end.
    words.PushBack(String("9"));
    SCommandResult result;
    EXPECT_TRUE(CCommands::Dispatch(CCommands::Global(), COMMAND_HELP, words, result));
    EXPECT_STREQ(result.message.GetText(), "Helpful\ntest_cmd_help = \"2\"\nint\ndefault = \"2\"");
    EXPECT_EQ(variable.GetInt(), 2);
}

// Neither the value nor the default may change, and the refusal message is the same for both
// forms. Showing the variable by its bare name is still allowed.
TEST(VariableCommands, ReadOnlyIsRefusedInBothForms)
{
    CVar variable(String("test_cmd_ro"), String("3"), CVF_READONLY, CVarDescriptor(UniString("Fixed"), CVT_INT));
    for (const char* line : {"test_cmd_ro 5", "default:test_cmd_ro 5"})
    {
        SLineAnswer a = RunLine(line);
        EXPECT_FALSE(a.ok) << line;
        EXPECT_EQ(a.message, "test_cmd_ro is readonly") << line;
    }
    EXPECT_EQ(variable.GetInt(), 3);
    EXPECT_STREQ(variable.GetDefault().GetText(), "3");
    EXPECT_TRUE(RunLine("test_cmd_ro").ok);
}

TEST(VariableCommands, TypeDescriptions)
{
    CVarDescriptor options(UniString("Pick"), CVT_OPTIONS);
    options.options.PushBack(CVarOption(UniString("0"), UniString("first")));
    options.options.PushBack(CVarOption(UniString("1"), UniString("second")));
    CVar variable(String("test_cmd_options"), String("1"), 0, options);
    EXPECT_EQ(RunLine("test_cmd_options").message,
              "Pick\ntest_cmd_options = \"1\"\noptions:\n  \"0\" = \"first\"\n  \"1\" = \"second\"\ndefault = \"1\"");

    // A range is shown for floats only, and only when its bounds differ: 0 to 10 on an int and 2
    // to 2 on a float both give the bare type name. The last row passes a type number that has no
    // description of its own.
    struct
    {
        CVarDescriptor descriptor;
        const char* text;
    } cases[] = {
        {CVarDescriptor(UniString(), CVT_TEXT), "text"},
        {CVarDescriptor(UniString(), CVT_INT, 0.0f, 10.0f), "int"},
        {CVarDescriptor(UniString(), CVT_FLOAT), "float"},
        {CVarDescriptor(UniString(), CVT_FLOAT, 0.0f, 2.0f), "float [0,2]"},
        {CVarDescriptor(UniString(), CVT_FLOAT, 0.001f, 90.0f), "float [0.001,90]"},
        {CVarDescriptor(UniString(), CVT_FLOAT, 2.0f, 2.0f), "float"},
        {CVarDescriptor(UniString(), CVT_BOOL), "bool"},
        {CVarDescriptor(UniString(), CVT_COLOR), "color"},
        {CVarDescriptor(UniString(), CVT_COLOR_ALPHA), "color with alpha"},
        {CVarDescriptor(UniString(), CVT_OPTIONS), "options:"},
        {CVarDescriptor(UniString(), 3), "unknown"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(String(c.descriptor.GetTypeDescription()).GetText(), c.text);
}

// Global because the callback is a plain function and has nowhere else to keep its count.
int g_resetNotifications = 0;
void CountReset(String, CVar*) { ++g_resetNotifications; }

TEST(VariableRegistry, ResetToDefaultsSkipsReadOnly)
{
    CVar changed(String("test_reset_changed"), String("1"), 0, CVarDescriptor(UniString(), CVT_INT));
    CVar same(String("test_reset_same"), String("2"), 0, CVarDescriptor(UniString(), CVT_INT));
    CVar fixed(String("test_reset_fixed"), String("3"), CVF_READONLY, CVarDescriptor(UniString(), CVT_INT));
    changed.SetInt(10);
    // Setting from code works on a read-only variable, which gives it a value that differs from
    // its default. The reset must then leave it at 30, not 3.
    fixed.SetInt(30);
    for (CVar* v : {&changed, &same, &fixed})
        v->AddChangeCallback(CountReset);

    // A local registry keeps the reset to these three variables, so the program's own variables
    // are untouched.
    CVarRegistry registry;
    for (CVar* v : {&changed, &same, &fixed})
        registry.Insert(v);
    EXPECT_EQ(registry.Find(String("test_reset_same")), &same);
    g_resetNotifications = 0;
    registry.ResetToDefaults();
    EXPECT_EQ(changed.GetInt(), 1);
    EXPECT_EQ(same.GetInt(), 2);
    EXPECT_EQ(fixed.GetInt(), 30);
    // Only the first variable moves, from 10 back to 1. The second already held its default and
    // the third is skipped, so neither notifies.
    EXPECT_EQ(g_resetNotifications, 1);
}
}
