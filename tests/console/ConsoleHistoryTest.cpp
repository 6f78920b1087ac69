/*
 * Sends command lines to an open console, by typing or through ExecuteText, and checks what is
 * kept in two places: the text of the history variable and the ring behind GetHistoryEntry. The
 * text lists the newest entry first and GetHistoryEntry counts from the newest at 0, while
 * GetNewestHistory gives a slot, with the oldest entry in slot 0 after a load. Setting the
 * variable makes a live console reload its ring, so some tests feed it text directly.
 */
#include "ConsoleFixture.h"

#include "console/CCommands.h"

#include <string>

namespace
{
class ConsoleHistoryTest : public ConsoleFixture
{
protected:
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        // If the word is still registered from an earlier test, Register refuses it and keeps the
        // first handler, which is this same function, so the result can be ignored.
        CCommands::Global().Register(String("history_probe"), AcceptAnything, COMMAND_EXECUTE | COMMAND_HELP);
        OpenInstantly();
    }
    std::string Saved() const { return s_console_commands_history.GetString().GetText(); }
};

TEST_F(ConsoleHistoryTest, EnterAddsAndSavesNewestFirst)
{
    Enter("history_probe 1");
    Enter("history_probe 2");
    EXPECT_EQ(Saved(), "{history_probe 2}{history_probe 1}");
    EXPECT_EQ(std::string(console->GetHistoryEntry(0).GetText()), "history_probe 2");
    EXPECT_EQ(std::string(console->GetHistoryEntry(1).GetText()), "history_probe 1");
    EXPECT_EQ(console->GetNewestHistory(), 1) << "the save reloads, oldest in slot 0";
}

TEST_F(ConsoleHistoryTest, DuplicateOfNewestIsNotAdded)
{
    Enter("history_probe a");
    Enter("history_probe a");
    EXPECT_EQ(Saved(), "{history_probe a}");
    Enter("history_probe b");
    Enter("history_probe a");
    EXPECT_EQ(Saved(), "{history_probe a}{history_probe b}{history_probe a}") << "only the newest is compared";
}

TEST_F(ConsoleHistoryTest, InputIsTrimmedBeforeItIsKept)
{
    Enter("   history_probe x\t ");
    EXPECT_EQ(Saved(), "{history_probe x}");
}

TEST_F(ConsoleHistoryTest, OnlyTheThirtyNewestAreKept)
{
    // Of the 31 commands, number 0 is dropped. The save reloads the ring, so 1 sits in slot 0 and
    // 30 in slot 29, which is why entry 29, counted from the newest, is 1.
    for (int i = 0; i < 31; ++i)
        console->ExecuteText(String::Format("history_probe %d", i), true);
    std::string expected;
    for (int i = 30; i >= 1; --i)
        expected += "{history_probe " + std::to_string(i) + "}";
    EXPECT_EQ(Saved(), expected);
    EXPECT_EQ(console->GetNewestHistory(), 29);
    EXPECT_STREQ(console->GetHistoryEntry(29).GetText(), "history_probe 1");
    EXPECT_TRUE(console->GetHistoryEntry(30).IsEmpty()) << "nothing older is reachable";
}

TEST_F(ConsoleHistoryTest, BracesInEntriesSurviveSaveAndLoad)
{
    const char* entries[] = {"history_probe {a}", "history_probe x}{y", "history_probe \\{z\\}", "history_probe }"};
    for (const char* entry : entries)
        console->ExecuteText(String(entry), true);
    // Each brace gains one backslash and a backslash already there is left as it is: \{z\} is
    // saved as \\{z\\}. Loading drops only the backslash directly before a brace, which gives
    // \{z\} back.
    EXPECT_EQ(Saved(), "{history_probe \\}}{history_probe \\\\{z\\\\}}{history_probe x\\}\\{y}{history_probe \\{a\\}}");

    CConsole other(fakes.services);
    other.LoadHistory();
    // The array is oldest first and GetHistoryEntry newest first, hence the index 3 - i.
    ASSERT_EQ(other.GetNewestHistory(), 3);
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(other.GetHistoryEntry(3 - i).GetText(), entries[i]);
}

TEST_F(ConsoleHistoryTest, OldTextsThatEscapeOnlyTheOpeningBraceLoad)
{
    // In the first piece the closing brace after x is part of the text and the one after it ends
    // the piece, although neither is escaped.
    s_console_commands_history.SetString(String("{newest \\{x}}{ padded }{}{oldest}"));
    ASSERT_EQ(console->GetNewestHistory(), 2) << "the change callback reloaded; the empty piece is skipped";
    EXPECT_STREQ(console->GetHistoryEntry(0).GetText(), "newest {x}");
    EXPECT_STREQ(console->GetHistoryEntry(1).GetText(), "padded");
    EXPECT_STREQ(console->GetHistoryEntry(2).GetText(), "oldest");
}

TEST_F(ConsoleHistoryTest, MoreThanAHundredPiecesKeepTheHundredNewest)
{
    std::string text;
    for (int i = 150; i >= 1; --i)
        text += "{e" + std::to_string(i) + "}";
    s_console_commands_history.SetString(String(text.c_str()));
    EXPECT_EQ(console->GetNewestHistory(), 99);
    EXPECT_STREQ(console->GetHistoryEntry(0).GetText(), "e150");
    EXPECT_STREQ(console->GetHistoryEntry(99).GetText(), "e51");

    // Browsing a full ring stops at its oldest entry instead of running round.
    for (int i = 0; i < 150; ++i)
        console->OnKey(CONSOLE_KEY_ARROW_UP, true);
    EXPECT_EQ(console->GetBrowse(), 99);
    EXPECT_STREQ(console->GetInput().GetText(), "e51");
}

TEST_F(ConsoleHistoryTest, HistorySurvivesARestartThroughTheVariable)
{
    Enter("history_probe kept");
    String saved = s_console_commands_history.GetString();
    console->Shutdown();
    // With no console alive, the variable alone carries the entry. The new console has to go into
    // the same member, since the fixture's TearDown shuts down the one it finds there.
    console.reset();
    s_console_commands_history.SetString(String());
    s_console_commands_history.SetString(saved);  // as the profile's configuration does

    console = std::make_unique<CConsole>(fakes.services);
    console->Init();
    EXPECT_STREQ(console->GetHistoryEntry(0).GetText(), "history_probe kept");
}

TEST_F(ConsoleHistoryTest, ExecuteTextWithoutRecordKeepsNoHistory)
{
    Type("half typed");
    console->ExecuteText(String("history_probe from script"), false);
    EXPECT_EQ(Saved(), "");
    EXPECT_TRUE(console->GetInput().IsEmpty()) << "the typed text was replaced";
    EXPECT_EQ(console->GetCursor(), 0);
}
}  // namespace
