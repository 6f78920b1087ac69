/*
 * Runs commands through a table built anew for each test and checks the results, the messages and
 * which handlers ran. Each handler appends an entry to g_calls, which the tests share, so SetUp
 * clears it before registering three words. Dispatch takes words already split, while ExecuteLine
 * first splits a text line into commands and returns only success or failure.
 */
#include "console/CCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_calls;

// The words include the command itself, so rec a b in mode 1 is logged as "1 rec a b".
bool Record(int32_t mode, const TDynArray<String>& args, SCommandResult& result)
{
    std::string call = std::to_string(mode);
    for (const String& word : args)
        call += std::string(" ") + word.GetText();
    g_calls.push_back(call);
    result.message = String("done");
    return true;
}

bool Fail(int32_t, const TDynArray<String>&, SCommandResult& result)
{
    g_calls.push_back("fail");
    result.message = String("failed");
    return false;
}

bool Other(int32_t, const TDynArray<String>&, SCommandResult&)
{
    g_calls.push_back("other");
    return true;
}

class Dispatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_calls.clear();
        ASSERT_TRUE(commands.Register(String("rec"), Record, COMMAND_EXECUTE | COMMAND_HELP));
        ASSERT_TRUE(commands.Register(String("fail"), Fail, COMMAND_EXECUTE | COMMAND_HELP));
        ASSERT_TRUE(commands.Register(String("helponly"), Record, COMMAND_HELP));
    }

    // Skips the tokeniser, so a case can pass an empty list or an empty word. The message is
    // handed back on failure as well.
    bool Run(std::vector<const char*> words, int32_t mode, std::string& message)
    {
        TDynArray<String> args;
        for (const char* word : words)
            args.PushBack(String(word));
        SCommandResult result;
        bool ok = CCommands::Dispatch(commands, mode, args, result);
        message = result.message.GetText();
        return ok;
    }

    CCommands commands;
};

TEST_F(Dispatch, Messages)
{
    // The cases cover no words, an unknown word, then a mode outside the command's mask. Case
    // counts in words, so REC is unknown. A handler's own message comes through whether it
    // succeeds or fails.
    struct Case
    {
        std::vector<const char*> words;
        int32_t mode;
        bool ok;
        const char* message;
    } cases[] = {
        {{}, COMMAND_EXECUTE, false, "Parse error"},
        {{"nothing"}, COMMAND_EXECUTE, false, "Unknown function: nothing"},
        {{""}, COMMAND_EXECUTE, false, "Unknown function: "},
        {{"REC"}, COMMAND_EXECUTE, false, "Unknown function: REC"},
        {{"rec"}, COMMAND_ACTION, false, "Unsupported call mode: Help"},
        {{"helponly"}, COMMAND_EXECUTE, false, "Unsupported call mode: Execute"},
        {{"rec", "a", "b"}, COMMAND_EXECUTE, true, "done"},
        {{"helponly"}, COMMAND_HELP, true, "done"},
        {{"fail"}, COMMAND_EXECUTE, false, "failed"},
    };
    for (const Case& c : cases)
    {
        std::string message;
        EXPECT_EQ(Run(c.words, c.mode, message), c.ok) << (c.words.empty() ? "" : c.words[0]);
        EXPECT_EQ(message, c.message);
    }
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1 rec a b", "2 helponly", "fail"}));
}

TEST_F(Dispatch, RegisteringAWordTwiceKeepsTheFirstHandler)
{
    EXPECT_FALSE(commands.Register(String("rec"), Other, COMMAND_EXECUTE));
    EXPECT_FALSE(commands.Register(String("new"), nullptr, COMMAND_EXECUTE));
    EXPECT_EQ(commands.Find(String("new")), nullptr);
    // The refused registration must leave both the handler and the mode mask alone; g_calls would
    // hold "other" if it had replaced the first.
    EXPECT_TRUE(commands.ExecuteLine(String("rec"), COMMAND_EXECUTE));
    EXPECT_EQ(g_calls, std::vector<std::string>{"1 rec"});
    EXPECT_EQ(commands.Find(String("rec"))->modeMask, COMMAND_EXECUTE | COMMAND_HELP);
}

TEST_F(Dispatch, UnregisterHandlerRemovesEveryWordOfIt)
{
    ASSERT_TRUE(commands.Register(String("rec2"), Record, COMMAND_EXECUTE));
    // Removal goes by function, not by word: of the four words, rec, rec2 and helponly share
    // Record, and fail is left.
    EXPECT_TRUE(commands.UnregisterHandler(Record));
    EXPECT_EQ(commands.Find(String("rec")), nullptr);
    EXPECT_EQ(commands.Find(String("rec2")), nullptr);
    EXPECT_EQ(commands.Find(String("helponly")), nullptr);
    EXPECT_NE(commands.Find(String("fail")), nullptr);
    EXPECT_EQ(commands.Count(), 1u);
}

TEST_F(Dispatch, ExecuteLineRunsInOrderAndStopsAtTheFirstFailure)
{
    EXPECT_FALSE(commands.ExecuteLine(String("rec 1; fail; rec 2"), COMMAND_EXECUTE));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1 rec 1", "fail"}));

    g_calls.clear();
    // The quotes keep b c as one word and are removed. Record joins with blanks, so the log shows
    // the same text as for two words.
    EXPECT_TRUE(commands.ExecuteLine(String("rec a;rec \"b c\""), COMMAND_EXECUTE));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1 rec a", "1 rec b c"}));

    g_calls.clear();
    // A semicolon at the end adds an empty command that fails after rec has run, whereas one at
    // the start is passed over.
    EXPECT_FALSE(commands.ExecuteLine(String("rec;"), COMMAND_EXECUTE));
    EXPECT_EQ(g_calls, std::vector<std::string>{"1 rec"});

    g_calls.clear();
    EXPECT_TRUE(commands.ExecuteLine(String(";rec"), COMMAND_EXECUTE));
    EXPECT_EQ(g_calls, std::vector<std::string>{"1 rec"});
}

TEST_F(Dispatch, EmptyAndBlankLines)
{
    // None of these lines reaches a handler, yet the results differ: an empty line and an empty
    // word in double quotes fail, blanks and an empty pair of single quotes succeed.
    EXPECT_FALSE(commands.ExecuteLine(String(""), COMMAND_EXECUTE));
    EXPECT_TRUE(commands.ExecuteLine(String("   "), COMMAND_EXECUTE));
    EXPECT_TRUE(commands.ExecuteLine(String("''"), COMMAND_EXECUTE));
    EXPECT_FALSE(commands.ExecuteLine(String("\"\""), COMMAND_EXECUTE));
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(Dispatch, OverlongWordFailsItsCommandWithAMessage)
{
    std::string line = "rec first; rec " + std::string(5000, 'z') + "; rec third";
    EXPECT_FALSE(commands.ExecuteLine(String(line.c_str()), COMMAND_EXECUTE));
    EXPECT_EQ(g_calls, std::vector<std::string>{"1 rec first"});

    // ExecuteLine gives no message, so the line is tokenised again and its second command, index
    // 1, dispatched directly. Tokenising still yields that command although its word passes the
    // limit.
    CCommands::CParsedLine parsed;
    CCommands::Tokenise(String(line.c_str()), parsed);
    SCommandResult result;
    EXPECT_FALSE(CCommands::DispatchCommand(commands, COMMAND_EXECUTE, parsed, 1, result));
    EXPECT_STREQ(result.message.GetText(), "Word too long: more than 4095 characters");
}
}
