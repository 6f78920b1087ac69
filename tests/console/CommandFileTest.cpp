#include "console/CCommands.h"
#include "console/CVar.h"

#include <gtest/gtest.h>

namespace
{
class CommandFile : public ::testing::Test
{
protected:
    CVar a{String("test_file_a"), String("0"), 0, CVarDescriptor(UniString(), CVT_INT)};
    CVar b{String("test_file_b"), String("0"), 0, CVarDescriptor(UniString(), CVT_INT)};
    CVar text{String("test_file_text"), String(""), 0, CVarDescriptor(UniString(), CVT_TEXT)};
    CVar notSaved{String("test_file_not_saved"), String("0"), CVF_NOT_SAVED, CVarDescriptor(UniString(), CVT_INT)};
    CVar readOnly{String("test_file_ro"), String("0"), CVF_READONLY, CVarDescriptor(UniString(), CVT_INT)};
};

TEST_F(CommandFile, RunsEveryLineSkippingCommentsAndFailures)
{
    const char* file = "# settings\r\n"
                       "test_file_a 5\r\n"
                       "   \r\n"
                       "\t# indented comment\r\n"
                       "no_such_command 1\r\n"
                       "test_file_ro 3\r\n"
                       "test_file_text \"x # not a comment\"\r\n"
                       "test_file_b 9";
    EXPECT_TRUE(CCommands::Global().ExecFileLines(String(file)));
    EXPECT_EQ(a.GetInt(), 5);
    EXPECT_EQ(b.GetInt(), 9);
    EXPECT_EQ(readOnly.GetInt(), 0);
    EXPECT_STREQ(text.GetPChar(), "x # not a comment");
}

TEST_F(CommandFile, LinesNamingANotSavedVariableAreSkipped)
{
    EXPECT_TRUE(CCommands::Global().ExecFileLines(String("test_file_not_saved 4\ntest_file_a 1; test_file_not_saved 8\n")));
    EXPECT_EQ(notSaved.GetInt(), 8);
    EXPECT_EQ(a.GetInt(), 1);

    EXPECT_TRUE(CCommands::Global().ExecFileLines(String("  test_file_not_saved 2  \n")));
    EXPECT_EQ(notSaved.GetInt(), 8);

    EXPECT_TRUE(CCommands::Global().ExecuteLine(String("test_file_not_saved 4"), COMMAND_EXECUTE));
    EXPECT_EQ(notSaved.GetInt(), 4);
}

TEST_F(CommandFile, EmptyTextAndOddLines)
{
    EXPECT_FALSE(CCommands::Global().ExecFileLines(String("")));
    EXPECT_TRUE(CCommands::Global().ExecFileLines(String("\n\n")));
    EXPECT_TRUE(CCommands::Global().ExecFileLines(String("\"\n;\n;test_file_a 6\n'\nquit;\n")));
    EXPECT_EQ(a.GetInt(), 6);
}
}
