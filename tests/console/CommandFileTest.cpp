/*
 * Runs console command files, from text in memory and from disk, and checks which lines take
 * effect, which are reported and which wait. The fixtures' variables register by name when
 * constructed, so a line such as "test_file_a 5" reaches a member whose value shows what ran.
 * CCommands::Global() outlives a test, so handlers and the line hold set on it have to be taken
 * off again before the test ends.
 */
#include "console/CCommands.h"
#include "console/CVar.h"
#include "support/RecordingMessageSink.h"
#include "filesystem/FileSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Google Test makes a new fixture for each test, so the variables start at their defaults every
// time.
class CommandFile : public ::testing::Test
{
protected:
    CVar a{String("test_file_a"), String("0"), 0, CVarDescriptor(UniString(), CVT_INT)};
    CVar b{String("test_file_b"), String("0"), 0, CVarDescriptor(UniString(), CVT_INT)};
    CVar text{String("test_file_text"), String(""), 0, CVarDescriptor(UniString(), CVT_TEXT)};
    CVar notSaved{String("test_file_not_saved"), String("0"), CVF_NOT_SAVED, CVarDescriptor(UniString(), CVT_INT)};
    CVar readOnly{String("test_file_ro"), String("0"), CVF_READONLY, CVarDescriptor(UniString(), CVT_INT)};
};

// Failing lines do not stop the file, and the result is still true. A # starts a comment only as
// the first character after blanks, so the quoted one stays in the value, and the last line runs
// without a line end.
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

TEST_F(CommandFile, ADamagedFileIsSaidByLineWithItsBytesEscapedAndACutLineNotRun)
{
    CRecordingMessageSink messages;
    // A settings file cut in its last value, with garbage on line 3 (its
    // leading control byte trimmed as blanks are).
    const std::string file = std::string("test_file_a 2\r\n# comment\r\n") + "\x01\xff\x1b[2Jbad\x80 1\r\n" +
                             "test_file_b 3\r\n" + "test_file_text \"half a val";
    EXPECT_TRUE(CCommands::Global().ExecFileLines(String(file.c_str()), String("profiles\\p\\config.cfg")));
    EXPECT_EQ(a.GetInt(), 2);
    EXPECT_EQ(b.GetInt(), 3);
    EXPECT_STREQ(text.GetPChar(), "") << "the cut value is not taken";
    ASSERT_EQ(messages.lines.size(), 2u) << ::testing::PrintToString(messages.lines);
    // Searching with rfind from position 0 tests for a prefix, so the reason after "failed: " is
    // left open. The number 3 counts the comment line too.
    EXPECT_EQ(messages.lines[0].rfind("Command file \"profiles/p/config.cfg\" line 3: \"\\xFF\\x1B[2Jbad\\x80 1\" failed: ", 0),
              0u)
        << messages.lines[0];
    EXPECT_EQ(messages.lines[1], "Command file \"profiles/p/config.cfg\" line 5: \"test_file_text \"half a val\" not "
                                 "run: it ends inside a quote (the file is cut?)");
    for (const std::string& line : messages.lines)
        for (const char c : line)
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "printable only: " << line;

    // A quote left open before a line end is the writer's form of a value
    // ending in a backslash: it runs.
    messages.lines.clear();
    EXPECT_TRUE(CCommands::Global().ExecFileLines(String("test_file_text \"ends in\\\r\ntest_file_b 4\r\n"),
                                                  String("config.cfg")));
    EXPECT_STREQ(text.GetPChar(), "ends in\\");
    EXPECT_EQ(b.GetInt(), 4);
    EXPECT_TRUE(messages.lines.empty()) << ::testing::PrintToString(messages.lines);
}

// A line is skipped when its first command names the not-saved variable: 4 is ignored, but 8 is
// taken because that line starts with test_file_a. Blanks around the line do not hide the name,
// and ExecuteLine, which runs no file, does set it.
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

// Empty text returns false, while text of line ends alone returns true. The lone quotes and the
// bare semicolon do not stop the file, and in ";test_file_a 6" the command after the empty one
// still runs.
TEST_F(CommandFile, EmptyTextAndOddLines)
{
    EXPECT_FALSE(CCommands::Global().ExecFileLines(String("")));
    EXPECT_TRUE(CCommands::Global().ExecFileLines(String("\n\n")));
    EXPECT_TRUE(CCommands::Global().ExecFileLines(String("\"\n;\n;test_file_a 6\n'\nquit;\n")));
    EXPECT_EQ(a.GetInt(), 6);
}

class CommandFileOnDisk : public CommandFile
{
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() /
                 ("corv_console_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        // Creates the parent folder as well; Write makes no folders itself, so a file can go only
        // into these two.
        std::filesystem::create_directories(folder / "cfg");
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    void Write(const char* name, const char* text)
    {
        // Binary mode keeps "\r\n" and "\n" exactly as the test spells them on any platform.
        std::ofstream out(folder / name, std::ios::binary);
        out << text;
    }

    std::filesystem::path folder;
};

TEST_F(CommandFileOnDisk, RunsALooseFile)
{
    Write("cfg/autoexec.cfg", "# start-up\r\ntest_file_a 3\r\ntest_file_not_saved 5\r\n#test_file_b 4\r\ntest_file_b 7");
    CFileSystem fileSystem(String(folder.string().c_str()));
    EXPECT_TRUE(CCommands::Global().ExecFile(String("cfg\\autoexec.cfg"), fileSystem));
    EXPECT_EQ(a.GetInt(), 3);
    EXPECT_EQ(b.GetInt(), 7);
    EXPECT_EQ(notSaved.GetInt(), 0);
}

TEST_F(CommandFileOnDisk, MissingOrEmptyFileRunsNothing)
{
    Write("empty.cfg", "");
    CFileSystem fileSystem(String(folder.string().c_str()));
    EXPECT_FALSE(CCommands::Global().ExecFile(String("missing.cfg"), fileSystem));
    EXPECT_FALSE(CCommands::Global().ExecFile(String("empty.cfg"), fileSystem));
}

TEST_F(CommandFileOnDisk, InMemoryFileComesFirst)
{
    Write("config.cfg", "test_file_a 1");
    CFileSystem fileSystem(String(folder.string().c_str()));
    const char text[] = "test_file_a 2";
    // The size leaves out the closing zero byte. The file of the same name on disk would set 1, so
    // a 2 shows which was read.
    ASSERT_TRUE(fileSystem.CreateVirtualFile(String("config.cfg"), text, sizeof(text) - 1));
    EXPECT_TRUE(CCommands::Global().ExecFile(String("config.cfg"), fileSystem));
    EXPECT_EQ(a.GetInt(), 2);
}

TEST_F(CommandFileOnDisk, ProgramFileSystemIsUsedWhenThereIsOne)
{
    Write("config.cfg", "test_file_a 4");
    ASSERT_EQ(GetFileSystem(), nullptr);
    EXPECT_FALSE(CCommands::Global().ExecFile(String("config.cfg")));
    CFileSystem fileSystem(String(folder.string().c_str()));
    SetFileSystem(&fileSystem);
    EXPECT_TRUE(CCommands::Global().ExecFile(String("config.cfg")));
    // Cleared before the local file system is destroyed, so the global pointer does not outlive
    // it.
    SetFileSystem(nullptr);
    EXPECT_EQ(a.GetInt(), 4);
}

namespace
{
// The handlers are plain functions without captures, so ExecNested gets its file system from here;
// a test points it at its own local one before running a file.
CFileSystem* g_execFileSystem = nullptr;
int g_selfRuns = 0;

bool CountRun(int32_t, const TDynArray<String>&, SCommandResult&)
{
    ++g_selfRuns;
    return true;
}

// args[1] is the file name after the command, so the line has to carry one; the nested file's
// result becomes the command's.
bool ExecNested(int32_t, const TDynArray<String>& args, SCommandResult&)
{
    return CCommands::Global().ExecFile(args[1], *g_execFileSystem);
}
} // namespace

TEST_F(CommandFileOnDisk, AFileThatRunsItselfStopsAtTheNestingBound)
{
    // A level counts once before and once after running the file again: 16 levels give 32 counts,
    // and the 17th is refused.
    Write("self.cfg", "test_file_count\ntest_file_exec self.cfg\ntest_file_count\n");
    CFileSystem fileSystem(String(folder.string().c_str()));
    g_execFileSystem = &fileSystem;
    g_selfRuns = 0;
    CCommands::Global().Register(String("test_file_count"), &CountRun, COMMAND_EXECUTE);
    CCommands::Global().Register(String("test_file_exec"), &ExecNested, COMMAND_EXECUTE);
    CRecordingMessageSink messages;

    EXPECT_TRUE(CCommands::Global().ExecFile(String("self.cfg"), fileSystem));
    // Every level ran its lines before and after the nested run.
    EXPECT_EQ(g_selfRuns, 2 * CCommands::kMaxFileDepth);
    // The refusal is reported once, not again by the levels above it as they return.
    ASSERT_EQ(messages.lines.size(), 1u);
    EXPECT_EQ(messages.lines[0], "Command file \"self.cfg\" not run: command files nest at most 16 deep");
    // The bound is per nesting, not per run: the file runs again afterwards.
    g_selfRuns = 0;
    // Reaching the full count again shows that the depth was given back as the nested runs
    // returned.
    EXPECT_TRUE(CCommands::Global().ExecFile(String("self.cfg"), fileSystem));
    EXPECT_EQ(g_selfRuns, 2 * CCommands::kMaxFileDepth);
    CCommands::Global().UnregisterHandler(&CountRun);
    CCommands::Global().UnregisterHandler(&ExecNested);
}

// A line that starts a hold (here: test_file_a 1, as "map" starts a load)
// leaves the rest of its file, and of the files that ran it, waiting; the
// waiting lines run in file order once the hold ends, and a second hold
// among them waits again.
TEST_F(CommandFileOnDisk, LinesWaitWhileTheHoldLasts)
{
    // The second line of inner.cfg sets test_file_a to 1 and so starts the hold; its third line
    // and the rest of outer.cfg then wait.
    Write("inner.cfg", "test_file_text \"inner\"\ntest_file_a 1\ntest_file_text \"inner after\"\n");
    Write("outer.cfg", "test_file_exec inner.cfg\ntest_file_b 2\ntest_file_a 1\ntest_file_b 3\n");
    CFileSystem fileSystem(String(folder.string().c_str()));
    g_execFileSystem = &fileSystem;
    CCommands& commands = CCommands::Global();
    commands.Register(String("test_file_exec"), &ExecNested, COMMAND_EXECUTE);
    commands.SetLineHold([this] { return a.GetInt() != 0; });

    EXPECT_TRUE(commands.ExecFile(String("outer.cfg"), fileSystem));
    EXPECT_STREQ(text.GetPChar(), "inner");
    EXPECT_EQ(b.GetInt(), 0);
    EXPECT_TRUE(commands.HasHeldLines());
    commands.RunHeldLines();
    EXPECT_STREQ(text.GetPChar(), "inner") << "the hold lasts";

    a.SetInt(0);
    commands.RunHeldLines();
    // The inner file's rest, then the outer's up to its second hold.
    EXPECT_STREQ(text.GetPChar(), "inner after");
    EXPECT_EQ(b.GetInt(), 2);
    EXPECT_TRUE(commands.HasHeldLines());
    // The run above executed outer.cfg's own "test_file_a 1", so the hold is on again and
    // "test_file_b 3" needs another release.
    a.SetInt(0);
    commands.RunHeldLines();
    EXPECT_EQ(b.GetInt(), 3);
    EXPECT_FALSE(commands.HasHeldLines());

    // Without a hold nothing waits.
    a.SetInt(1);
    commands.ExecFile(String("outer.cfg"), fileSystem);
    // The lambda captures the fixture, so it has to go before the test ends. test_file_a can be 1
    // from here on without holding anything.
    commands.SetLineHold(nullptr);
    commands.RunHeldLines();
    EXPECT_FALSE(commands.HasHeldLines());
    // Zeroed so that the 3 below can only come from the run that follows.
    b.SetInt(0);
    EXPECT_TRUE(commands.ExecFile(String("outer.cfg"), fileSystem));
    EXPECT_EQ(b.GetInt(), 3);
    EXPECT_STREQ(text.GetPChar(), "inner after");
    commands.UnregisterHandler(&ExecNested);
}
}
