// The settings files: the shipped files and the snapshot at start-up, the
// texts of what differs from it, their round trip through the command
// language, and their writing whole or not at all.
#include "SaveFixture.h"

#include "console/CCommands.h"
#include "core/QNSysCopy.h"
#include "support/RecordingMessageSink.h"

#include <functional>

namespace
{
int g_probeRuns = 0;

bool Probe(int32_t, const TDynArray<String>&, SCommandResult&)
{
    ++g_probeRuns;
    return true;
}

// A command a written value must never run.
void RegisterProbe()
{
    CCommands::Global().Register(String("t_save_probe"), &Probe, 3);
    g_probeRuns = 0;
}

bool g_failCheckpoint = false;
bool Checkpoint()
{
    return !g_failCheckpoint;
}
} // namespace

TEST_F(SaveTest, StartRunsTheShippedFilesInOrderTakesTheSnapshotAndWritesNothing)
{
    saves->Start(String("local"));
    EXPECT_EQ(console->ran, (std::vector<std::string>{"data\\default.cfg", "data\\binds.cfg"}));
    EXPECT_EQ(saves->GetShippedLinesRun(), 5u) << "the comment line is not a command";
    EXPECT_STREQ(fov.GetPChar(), "70");
    EXPECT_EQ(input.bindings.GetBinding(input.bindings.FindKeyCode(String("w"))).pressLines[0],
              String("+move_forward"));
    // Writable variables only; every shipped binding line.
    EXPECT_EQ(saves->GetVariableSnapshotCount(), 6u);
    EXPECT_EQ(saves->GetBindingSnapshotCount(), 3u);
    EXPECT_TRUE(saves->GetActiveProfileName().IsEmpty());
    EXPECT_TRUE(saves->GetSavePath().IsEmpty());
    EXPECT_STREQ(saves->GetProfilesFolder().GetText(), "local\\profiles");
    EXPECT_TRUE(FilesBelow(root / "local").empty());

    TDynArray<String> names;
    saves->GetProfileFileNames(names);
    ASSERT_EQ(names.Count(), 2u);
    EXPECT_STREQ(names[0].GetText(), "config.cfg");
    EXPECT_STREQ(names[1].GetText(), "binds.cfg");
    EXPECT_STREQ(saves->GetDefaultFileFor(names[0]).GetText(), "data\\default.cfg");
    EXPECT_STREQ(saves->GetDefaultFileFor(names[1]).GetText(), "data\\binds.cfg");
    EXPECT_TRUE(saves->GetDefaultFileFor(String("profile.bin")).IsEmpty());
    saves->Shutdown();
}

TEST_F(SaveTest, TextsHoldExactlyWhatDiffersFromTheSnapshot)
{
    saves->Start(String("local"));
    struct SCase
    {
        const char* what;
        std::function<void()> change;
        std::multiset<std::string> config;
        std::multiset<std::string> binds;
    };
    CInputBindings& bindings = input.bindings;
    const std::vector<SCase> cases = {
        {"nothing changed: both texts empty", [] {}, {}, {}},
        {"a value changed and set back", [&] { fov.SetString(String("80")); fov.SetString(String("70")); }, {}, {}},
        {"a float within 1e-4", [&] { gamma.SetString(String("1.00005")); }, {}, {}},
        {"a changed value", [&] { fov.SetString(String("90")); }, {"t_save_fov \"90\""}, {}},
        {"a changed default",
         [&] { volume.SetDefault(String("0.29")); },
         {"default:t_save_volume \"0.29\""},
         {}},
        {"read-only and not-saved variables",
         [&] {
             readOnly.SetString(String("5"));
             notSaved.SetString(String("5"));
         },
         {},
         {}},
        {"a cleared shipped line, and one bound again as shipped",
         [&] {
             bindings.Bind(String("+w"), String(), true);
             bindings.Bind(String("escape"), String("quit"), true);
             bindings.Bind(String("escape"), String("menu"), true);
         },
         {},
         {"bind +w \"\""}},
        {"a new line with the flag 0 and modifiers",
         [&] { bindings.Bind(String("+shift+ctrl+alt+k"), String("say \"hi\""), false); },
         {},
         {"bind +shift+ctrl+alt+k \"say \\\"hi\\\"\" \"0\""}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.change();
        const STexts texts = Texts();
        ASSERT_TRUE(texts.written);
        EXPECT_EQ(Lines(texts.config), c.config) << texts.config;
        EXPECT_EQ(Lines(texts.binds), c.binds) << texts.binds;
        // Back to the shipped state for the next row.
        for (CVar* variable : {&fov, &gamma, &volume, &readOnly, &notSaved})
            variable->SetString(String(variable == &fov ? "70" : variable == &volume ? "0.3" : "1"));
        volume.SetDefault(String("0.3"));
        bindings.ClearBindings();
        console->ExecFile(String("data\\binds.cfg"));
    }
    EXPECT_EQ(Texts().config, "");
}

TEST_F(SaveTest, AVariableRegisteredAfterTheSnapshotWritesBothLines)
{
    saves->Start(String("local"));
    CVar late(String("t_save_late"), String("4"), 0, TestDescriptor(CVT_INT));
    console->variables.Insert(&late);
    const uint32_t snapshot = saves->GetVariableSnapshotCount();
    const STexts texts = Texts();
    EXPECT_EQ(texts.config, "t_save_late \"4\"\r\ndefault:t_save_late \"4\"\r\n");
    EXPECT_EQ(saves->GetVariableSnapshotCount(), snapshot) << "the writer never adds to the snapshot";
    console->variables.Remove(&late);
}

TEST_F(SaveTest, WrittenSettingsRunBackExactlyAndRunNoOtherCommand)
{
    RegisterProbe();
    saves->Start(String("local"));
    const char* const awkward[] = {
        "say \"hi\"",                         // quotes
        "a\\'b",                              // a quote after a backslash
        "a\\\"b",                             // a double quote after a backslash
        "x; t_save_probe",                    // a command separator
        "  blanks\tand tab  ",                // blanks at both ends, a tab
        "ends in a backslash\\",              // an unclosed quote runs to the end
        "\\\\",                               // only backslashes
        "",                                   // empty
        "\"; t_save_probe; echo \"",          // injection through a quote
        "'; t_save_probe '",                  // injection through a single quote
        "\\\"; t_save_probe",                 // injection through an escaped quote
        "ab\\",                               // a backslash before the end
        "#not a comment",
        "map \"a;b\",say 'x',\"y\"",          // a history of values with quotes and ';'
    };
    CInputBindings& bindings = input.bindings;
    for (const char* value : awkward)
    {
        SCOPED_TRACE(value);
        text.SetString(String(value));
        history.SetDefault(String(value));
        bindings.Bind(String("+k"), String(value), true);
        // The key "'" needs quoting; the flag 0 puts a word after the command.
        bindings.Bind(String("-shift+'"), String("say 'quoted' key"), false);
        const String valueBefore = text.GetString();
        const String defaultBefore = history.GetDefault();
        TMap<String, CCommandBind> linesBefore;
        bindings.CollectBindings(linesBefore, nullptr);

        ASSERT_TRUE(saves->SaveConfigTo(String("local\\profiles\\p")));
        // A new run: built-in defaults, the shipped files, then the profile's.
        text.SetString(String("plain"));
        history.SetDefault(String(""));
        bindings.ClearBindings();
        console->ExecFile(String("data\\default.cfg"));
        console->ExecFile(String("data\\binds.cfg"));
        console->ExecFile(String("local\\profiles\\p\\config.cfg"));
        console->ExecFile(String("local\\profiles\\p\\binds.cfg"));

        EXPECT_EQ(text.GetString(), valueBefore) << "read back: [" << text.GetPChar() << "]";
        EXPECT_EQ(history.GetDefault(), defaultBefore) << "read back: [" << history.GetDefault().GetText() << "]";
        TMap<String, CCommandBind> linesAfter;
        bindings.CollectBindings(linesAfter, nullptr);
        EXPECT_EQ(linesAfter.Count(), linesBefore.Count());
        for (const auto& line : linesBefore)
        {
            const auto* after = linesAfter.Find(line.key);
            ASSERT_NE(after, nullptr) << line.key.GetText();
            EXPECT_EQ(after->value.command, line.value.command) << line.key.GetText();
            EXPECT_EQ(after->value.enabled, line.value.enabled) << line.key.GetText();
        }
        EXPECT_EQ(g_probeRuns, 0);
    }
}

TEST_F(SaveTest, LinesThatCannotBeCarriedBackAreLeftOutAndSaid)
{
    saves->Start(String("local"));
    CRecordingMessageSink messages;
    text.SetString(String("two\nlines"));
    input.bindings.Bind(String("\\"), String("say backslash"), true);
    input.bindings.Bind(String("+k"), String("ends\\"), false);
    input.bindings.Bind(String("+j"), String("ends\\"), true);
    const STexts texts = Texts();
    ASSERT_TRUE(texts.written);
    EXPECT_EQ(texts.config, "");
    EXPECT_EQ(texts.binds, "bind +j \"ends\\\r\n") << "the last word may end in a backslash";
    EXPECT_EQ(messages.Count("left out"), 3u);
}

TEST_F(SaveTest, ATextAtTheBufferSizeFitsAndOneByteMoreWritesNothing)
{
    saves->Start(String("local"));
    // Lines of 4,000-byte values up to exactly the buffer's size: each line is
    // the name, a blank, the quoted value and CR LF.
    std::vector<std::unique_ptr<CVar>> filler;
    size_t total = 0;
    const size_t limit = CSaveSystem::kTextBufferSize;
    for (int i = 0; total < limit; ++i)
    {
        const std::string name = "t_save_fill" + std::to_string(1000 + i);
        const size_t overhead = name.size() + 1 + 2 + 2;
        size_t length = std::min<size_t>(4000, limit - total - overhead);
        if (limit - total - overhead - length < 10 && limit - total - overhead > 4000)
            length -= 100;  // leave room for a last line that fits exactly
        filler.push_back(std::make_unique<CVar>(String(name.c_str()), String(""), 0, TestDescriptor(CVT_TEXT)));
        filler.back()->SetString(String(std::string(length, 'v').c_str()));
        console->variables.Insert(filler.back().get());
        total += overhead + length;
    }
    ASSERT_EQ(total, limit);
    const STexts exact = Texts();
    EXPECT_TRUE(exact.written);
    EXPECT_EQ(exact.config.size(), limit);

    filler.back()->SetString(String((std::string(filler.back()->GetString().Length(), 'v') + "w").c_str()));
    const STexts over = Texts();
    EXPECT_FALSE(over.written);
    EXPECT_EQ(over.config.size(), 0u);
    EXPECT_FALSE(saves->SaveConfigTo(String("local\\profiles\\p")));
    EXPECT_TRUE(FilesBelow(root / "local").empty());
    for (const auto& variable : filler)
        console->variables.Remove(variable.get());
}

TEST_F(SaveTest, FailedWritesKeepThePreviousFilesAndLeaveNoTemporary)
{
    saves->Start(String("local"));
    // No profile and no folder: nothing is written.
    EXPECT_FALSE(saves->SaveConfigAndBinds(String()));
    EXPECT_TRUE(FilesBelow(root / "local").empty());

    const fs::path profile = root / "local" / "profiles" / "p";
    const String folder("local\\profiles\\p");
    WriteText(profile / "config.cfg", "old config\r\n");
    WriteText(profile / "binds.cfg", "old binds\r\n");
    fov.SetString(String("88"));

    // A folder that cannot exist (a file stands in its path).
    WriteText(root / "local" / "blocked", "a file");
    EXPECT_FALSE(saves->SaveConfigAndBinds(String("local\\blocked\\p")));

    // The rename fails after the temporary was written and flushed.
    QNSys::SetFlushedCopyCheckpoint(&Checkpoint);
    g_failCheckpoint = true;
    EXPECT_FALSE(saves->SaveConfigAndBinds(folder));
    g_failCheckpoint = false;
    QNSys::SetFlushedCopyCheckpoint(nullptr);
    EXPECT_EQ(ReadText(profile / "config.cfg"), "old config\r\n");
    EXPECT_EQ(ReadText(profile / "binds.cfg"), "old binds\r\n") << "no binds file after a failed config file";

    // "config.cfg" cannot be replaced (a folder has its name): "binds.cfg"
    // is not touched.
    fs::remove(profile / "config.cfg");
    fs::create_directories(profile / "config.cfg");
    EXPECT_FALSE(saves->SaveConfigAndBinds(folder));
    EXPECT_EQ(ReadText(profile / "binds.cfg"), "old binds\r\n");
    fs::remove_all(profile / "config.cfg");

    EXPECT_EQ(FilesBelow(root / "local"),
              (std::set<std::string>{"blocked", "profiles", "profiles/p", "profiles/p/binds.cfg"}))
        << "no part file or temporary is left";

    // And a write that succeeds replaces both.
    EXPECT_TRUE(saves->SaveConfigAndBinds(folder));
    EXPECT_EQ(ReadText(profile / "config.cfg"), "t_save_fov \"88\"\r\n");
    EXPECT_EQ(ReadText(profile / "binds.cfg"), "");
}
