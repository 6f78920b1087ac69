/*
 * Drives the system commands through the real tokeniser and dispatcher, with fakes in place of the
 * services they act on. The fixture builds a fresh registry, file system and set of fakes for a
 * test, and hands the services to the commands through one process-wide pointer. Most behaviour is
 * covered by a table in which a row adjusts the fakes, runs one line and compares the result, the
 * message and the complete call log. Separate tests cover what a row cannot express, such as
 * changed variables, several commands in sequence, version text and script name rules.
 */
#include "FakeConsoleServices.h"

#include "console/CCommands.h"
#include "console/CConsole.h"
#include "console/CVar.h"
#include "console/SystemCommands.h"
#include "console/definitions/GameVars.h"
#include "console/definitions/SystemVars.h"
#include "core/QNSys.h"
#include "filesystem/FileSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
using Strings = std::vector<std::string>;
using Setup = std::function<void(FakeConsoleServices&)>;

// Owns what the commands reach through pointers: the service record points at registry and
// fileSystem, and the commands point at the service record. The objects must therefore outlive a
// Run, and the process-wide pointer must be cleared before the fixture is destroyed.
class SystemCommandsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time out of each other's folders,
        // and the test name separates tests within one program. A parameterised test's name
        // contains a slash, so root is then nested one folder deeper and create_directories has to
        // make both levels.
        root = std::filesystem::temp_directory_path() /
               ("corv_syscmd_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root);
        fileSystem = std::make_unique<CFileSystem>(String(root.string().c_str()));
        fakes.services.commands = &registry;
        fakes.services.fileSystem = fileSystem.get();
        RegisterSystemCommands(registry);
        SetSystemCommandServices(&fakes.services);
        // These variables are globals that outlive the fixture, and start_level and some table
        // rows change them. Their text is saved here so TearDown can put it back and no test
        // depends on which ran before it.
        difficulty = g_difficulty.GetString();
        arrow = g_enable_arrow.GetString();
        saveAI = g_save_AI_data.GetString();
    }
    void TearDown() override
    {
        // Comes first because the record it points at is a member of this fixture and is about to
        // go away.
        SetSystemCommandServices(nullptr);
        g_difficulty.SetString(difficulty);
        g_enable_arrow.SetString(arrow);
        g_save_AI_data.SetString(saveAI);
        // The file system object goes before the folder it was built on is deleted.
        fileSystem.reset();
        std::error_code ignored;
        // The error_code overload reports a failed removal instead of throwing, so leftover files
        // cannot fail a test.
        std::filesystem::remove_all(root, ignored);
    }

    // Runs one command line's first command; the result and its message.
    bool Run(const char* line, std::string* message = nullptr)
    {
        CCommands::CParsedLine parsed;
        CCommands::Tokenise(String(line), parsed);
        SCommandResult result;
        // The line must hold at least one command, because the iterator is read without asking
        // whether it is at the end. The key is taken from it rather than assumed to be 0: ";quit"
        // parses to a single command with key 1.
        TMap<int32_t, TDynArray<String>>::Iterator first(parsed.commands);
        bool ok = CCommands::DispatchCommand(registry, COMMAND_EXECUTE, parsed, first->key, result);
        if (message)
            *message = result.message.GetText();
        return ok;
    }

    FakeConsoleServices fakes;
    CCommands registry;
    std::filesystem::path root;
    std::unique_ptr<CFileSystem> fileSystem;
    String difficulty, arrow, saveAI;
};

TEST_F(SystemCommandsFixture, RegistersTheTwentyFourWordsOnce)
{
    // The count and the lookups below work together: 24 registered and 24 different words found
    // leave no room for an unlisted one. A new command needs both the number and the list changed.
    EXPECT_EQ(registry.Count(), 24u);
    const char* words[] = {"quit", "menu", "ingame_stats", "start_level", "menu_objectives", "menu_upgrades",
                           "menu_pda", "menu_achievements", "vid_restart", "vid_restart_full", "exec", "save",
                           "load", "quicksave", "quickload", "restart", "help", "_version", "toggle", "benchmark",
                           "map", "sqrun", "s_time_multiplier", "unstream_textures"};
    for (const char* word : words)
    {
        const CCommands::CRegisteredFunction* function = registry.Find(String(word));
        ASSERT_NE(function, nullptr) << word;
        EXPECT_EQ(function->modeMask, COMMAND_EXECUTE | COMMAND_HELP);
        // Comparing two truth values checks both directions: help must have this handler and no
        // other listed word may have it.
        EXPECT_EQ(function->handler == HelpCommandHandler, std::string(word) == "help") << word;
    }
}

// HelpCommandHandler serves here as a handler that quit would not normally get, so finding it
// afterwards shows that the earlier binding was not replaced. The count is still 24 because quit
// was already there and the other 23 words were added around it.
TEST_F(SystemCommandsFixture, AWordBoundElsewhereKeepsItsHandler)
{
    CCommands other;
    other.Register(String("quit"), HelpCommandHandler, COMMAND_EXECUTE);
    RegisterSystemCommands(other);
    EXPECT_EQ(other.Find(String("quit"))->handler, HelpCommandHandler);
    EXPECT_EQ(other.Count(), 24u);
}

TEST_F(SystemCommandsFixture, EveryCommandFailsSilentlyBeforeTheFrontEnd)
{
    // help is left out because it works before the front end, as the check after the loops shows.
    // The bare exec is useful here: once started it answers with a usage message, so an empty
    // message shows that the startup state is checked before the arguments.
    const char* lines[] = {"quit", "menu", "ingame_stats", "start_level 2", "menu_objectives", "menu_upgrades",
                           "menu_pda", "menu_achievements", "vid_restart", "vid_restart_full", "exec", "save",
                           "load", "quicksave", "quickload", "restart", "_version", "toggle g_difficulty",
                           "benchmark", "map m", "sqrun s", "s_time_multiplier 2", "unstream_textures"};
    // Counts through the states as integers, ending just before STARTUP_FRONT_END, so a state
    // added between the two bounds is covered without a change here.
    for (int32_t state = STARTUP_STARTING; state < STARTUP_FRONT_END; ++state)
    {
        fakes.application.state = state;
        for (const char* line : lines)
        {
            std::string message;
            EXPECT_FALSE(Run(line, &message)) << line << " in state " << state;
            EXPECT_EQ(message, "") << line;
        }
    }
    // The log is not cleared between runs, so one check covers all the lines in all the states.
    EXPECT_TRUE(fakes.log.calls.empty());
    EXPECT_TRUE(Run("help"));

    // With the pointer cleared a command has to fail instead of reading through null. TearDown
    // clears it again, which changes nothing.
    SetSystemCommandServices(nullptr);
    EXPECT_FALSE(Run("quit")) << "no services yet";
}

// Passes the words straight to Dispatch, without the tokeniser. Help mode on quit succeeds, yet
// the empty log shows that no quit was requested.
TEST_F(SystemCommandsFixture, HelpModeDoesNothing)
{
    TDynArray<String> words;
    words.PushBack(String("quit"));
    SCommandResult result;
    EXPECT_TRUE(CCommands::Dispatch(registry, COMMAND_HELP, words, result));
    EXPECT_TRUE(fakes.log.calls.empty());
}

// One table entry: setup changes the fakes before line is run, and the remaining fields are what
// must come out. The calls are the entire log in order, so an empty list asserts that no logged
// service call was made. The name becomes part of the test's name, so it must be unique and use
// only letters, digits and underscores.
struct CommandRow
{
    const char* name;
    const char* line;
    Setup setup;
    bool result;
    const char* message;
    Strings calls;
};

// Adds the row parameter to the fixture; SetUp and TearDown run anew for each row, so one row's
// setup cannot leak into the next.
class SystemCommandTable : public SystemCommandsFixture, public ::testing::WithParamInterface<CommandRow>
{
};

// Returns a callable that does nothing rather than an empty Setup, because calling an empty
// std::function throws.
Setup None()
{
    return [](FakeConsoleServices&) {};
}

// Result and calls are independent. A command whose conditions are not met usually succeeds and
// does nothing, while false marks bad arguments or a failing script; a script call that fails is
// still logged first. For start_level the first argument picks the page and the second the
// difficulty: "3 2" gives SetDifficulty(2) and page 3 + 1 = 4, no arguments give difficulty 1 and
// page 1, and text that is not a number counts as 0. An open page blocks save and quickload but
// not a load with a name.
const std::vector<CommandRow> kRows = {
    {"quit", "quit", None(), true, "", {"RequestQuit(true)"}},
    {"menu", "menu", None(), true, "", {"ShowMenu(ingame,0)"}},
    {"menu_while_saving", "menu", [](FakeConsoleServices& f) { f.saveSystem.saving = true; }, true, "", {}},
    {"menu_briefing_paused", "menu", [](FakeConsoleServices& f) { f.scripts.briefingPaused = true; }, true, "", {}},
    {"menu_page_pending", "menu", [](FakeConsoleServices& f) { f.menus.pendingPage = "pda"; }, true, "", {}},
    {"menu_save_active", "menu", [](FakeConsoleServices& f) { f.menus.menuSaveActive = true; }, true, "", {}},
    {"menu_ignores_page_argument", "menu pda", None(), true, "", {"ShowMenu(ingame,0)"}},
    {"ingame_stats", "ingame_stats", None(), true, "", {"ShowIngameStats()"}},
    {"start_level_defaults", "start_level", None(), true, "", {"SetDifficulty(1)", "ShowMenu(new_game,1)"}},
    {"start_level_arguments", "start_level 3 2", None(), true, "", {"SetDifficulty(2)", "ShowMenu(new_game,4)"}},
    {"start_level_not_numbers", "start_level x y", None(), true, "", {"SetDifficulty(0)", "ShowMenu(new_game,1)"}},
    // A script function that does not exist fails the command with its line.
    {"start_level_without_function", "start_level", [](FakeConsoleServices& f) { f.scripts.functionsExist = false; },
     false, "no such function", {"SetDifficulty(1)"}},
    {"menu_objectives", "menu_objectives", None(), true, "", {"ShowMenu(objectives,0)"}},
    {"menu_objectives_no_area", "menu_objectives", [](FakeConsoleServices& f) { f.scripts.hasArea = false; }, true,
     "", {}},
    {"menu_pda", "menu_pda", None(), true, "", {"ShowMenu(pda,0)"}},
    {"menu_pda_no_area", "menu_pda", [](FakeConsoleServices& f) { f.scripts.hasArea = false; }, true, "", {}},
    {"menu_pda_empty", "menu_pda", [](FakeConsoleServices& f) { f.scripts.missionPDASize = 0; }, true, "", {}},
    {"menu_achievements", "menu_achievements", None(), true, "", {"ShowMenu(achievements,0)"}},
    {"menu_achievements_on_itself", "menu_achievements",
     [](FakeConsoleServices& f) {
         // A single open page does not block the command when it is the command's own page.
         f.menus.stackSize = 1;
         f.menus.topMenu = "achievements";
     },
     true, "", {"ShowMenu(achievements,0)"}},
    {"menu_achievements_over_other_page", "menu_achievements",
     [](FakeConsoleServices& f) {
         // The same stack size with a different page on top blocks it, so the name matters as well
         // as the count.
         f.menus.stackSize = 1;
         f.menus.topMenu = "pda";
     },
     true, "", {}},
    {"menu_achievements_two_pages", "menu_achievements",
     [](FakeConsoleServices& f) {
         // Two open pages block it even with its own page on top.
         f.menus.stackSize = 2;
         f.menus.topMenu = "achievements";
     },
     true, "", {}},
    {"menu_achievements_no_area", "menu_achievements", [](FakeConsoleServices& f) { f.scripts.hasArea = false; },
     true, "", {}},
    {"menu_upgrades", "menu_upgrades", None(), true, "", {"ShowMenu(upgrades,0)"}},
    {"menu_upgrades_on_itself", "menu_upgrades",
     [](FakeConsoleServices& f) {
         // Follows the same rule as menu_achievements: its own page, alone on the stack, does not
         // block it.
         f.menus.stackSize = 1;
         f.menus.topMenu = "upgrades";
     },
     true, "", {"ShowMenu(upgrades,0)"}},
    {"menu_upgrades_not_allowed", "menu_upgrades", [](FakeConsoleServices& f) { f.scripts.allowUpgrades = false; },
     true, "", {}},
    {"menu_upgrades_no_area", "menu_upgrades", [](FakeConsoleServices& f) { f.scripts.hasArea = false; }, true, "",
     {}},
    {"menu_upgrades_while_saving", "menu_upgrades", [](FakeConsoleServices& f) { f.saveSystem.saving = true; }, true,
     "", {}},
    {"menu_upgrades_briefing", "menu_upgrades", [](FakeConsoleServices& f) { f.scripts.briefingPaused = true; }, true,
     "", {}},
    {"vid_restart", "vid_restart", None(), true, "", {"RequestRestart(1)"}},
    {"vid_restart_full", "vid_restart_full", None(), true, "", {"RequestRestart(2)"}},
    {"exec_without_file", "exec", None(), false, "Usage: exec <file>", {}},
    {"exec_runs_file", "exec test.cfg", None(), true, "", {"RequestQuit(true)", "RequestRestart(1)"}},
    {"exec_missing_file", "exec missing.cfg", None(), true, "", {}},
    {"save", "save", None(), true, "",
     {"AddGlobalEvent(0,::q_World.TrySaveGame(\"checkpoint_manual\",true,true),save command)"}},
    {"save_without_ai_data", "save", [](FakeConsoleServices&) { g_save_AI_data.SetInt(0); }, true, "",
     {"AddGlobalEvent(0,::q_World.TrySaveGame(\"checkpoint_manual\",true,false),save command)"}},
    {"save_after_front_end", "save", [](FakeConsoleServices& f) { f.application.state = 6; }, true, "", {}},
    {"save_while_loading", "save", [](FakeConsoleServices& f) { f.menus.loadingState = 1; }, true, "", {}},
    {"save_page_open", "save", [](FakeConsoleServices& f) { f.menus.stackSize = 1; }, true, "", {}},
    {"save_survival", "save", [](FakeConsoleServices& f) { f.menus.survival = true; }, true, "", {}},
    {"save_benchmark", "save", [](FakeConsoleServices& f) { f.menus.benchmark = true; }, true, "", {}},
    {"save_not_compiling", "save", [](FakeConsoleServices& f) { f.scripts.compiles = false; }, false, "",
     {"AddGlobalEvent(0,::q_World.TrySaveGame(\"checkpoint_manual\",true,true),save command)"}},
    {"quicksave", "quicksave", None(), true, "",
     {"AddGlobalEvent(0,::q_World.TrySaveGame(\"checkpoint_manual\",true,true),save command)"}},
    {"quicksave_hardest", "quicksave", [](FakeConsoleServices& f) { f.menus.difficulty = 4; }, true, "", {}},
    {"quicksave_benchmark", "quicksave", [](FakeConsoleServices& f) { f.menus.benchmark = true; }, true, "", {}},
    {"load_named", "load slot3", None(), true, "", {"Load(slot3,true)"}},
    {"load_newest", "load", None(), true, "", {"LoadNewestSave()"}},
    {"load_no_saves", "load", [](FakeConsoleServices& f) { f.saveSystem.hasSaves = false; }, true, "", {}},
    {"load_while_loading", "load x", [](FakeConsoleServices& f) { f.menus.loadingState = 2; }, true, "", {}},
    {"load_after_front_end", "load x", [](FakeConsoleServices& f) { f.application.state = 6; }, true, "", {}},
    {"load_with_page_open", "load x", [](FakeConsoleServices& f) { f.menus.stackSize = 1; }, true, "",
     {"Load(x,true)"}},
    {"quickload", "quickload", None(), true, "", {"Load(save_quicksave,true)"}},
    {"quickload_page_open", "quickload", [](FakeConsoleServices& f) { f.menus.stackSize = 1; }, true, "", {}},
    {"quickload_while_loading", "quickload", [](FakeConsoleServices& f) { f.menus.loadingState = 1; }, true, "", {}},
    {"restart", "restart", None(), true, "", {"ClearScriptMenus()", "ShowLoadingScreen()"}},
    {"restart_no_area", "restart", [](FakeConsoleServices& f) { f.scripts.hasArea = false; }, true, "", {}},
    {"benchmark", "benchmark other", None(), true, "", {"SetBenchmark()", "LoadMap(level2benchmark)"}},
    {"map", "map level7", None(), true, "", {"LoadMap(level7)"}},
    {"map_without_name", "map", None(), false, "", {}},
    {"map_without_function", "map level7", [](FakeConsoleServices& f) { f.scripts.functionsExist = false; }, false,
     "no such function", {"LoadMap(level7)"}},
    {"benchmark_without_function", "benchmark", [](FakeConsoleServices& f) { f.scripts.functionsExist = false; },
     false, "no such function", {"SetBenchmark()", "LoadMap(level2benchmark)"}},
    {"save_without_function", "save", [](FakeConsoleServices& f) { f.scripts.functionsExist = false; }, false,
     "no such function", {"AddGlobalEvent(0,::q_World.TrySaveGame(\"checkpoint_manual\",true,true),save command)"}},
    {"sqrun_without_function", "sqrun probe", [](FakeConsoleServices& f) { f.scripts.functionsExist = false; }, false,
     "no such function", {"ExternalSetParams()"}},
    {"sqrun", "sqrun tests/probe a 2", None(), true, "",
     {"ExternalSetParams(a,2)", "RunScriptFile(gameplay/debug/tests/probe.nut)"}},
    {"sqrun_no_params", "sqrun probe", None(), true, "",
     {"ExternalSetParams()", "RunScriptFile(gameplay/debug/probe.nut)"}},
    {"sqrun_without_file", "sqrun", None(), false, "", {}},
    {"sqrun_parent", "sqrun ../../save/x", None(), false,
     "sqrun: refused script name (it must name a script inside gameplay/debug/ in at most 236 characters)", {}},
    {"sqrun_absolute", "sqrun /etc/x", None(), false,
     "sqrun: refused script name (it must name a script inside gameplay/debug/ in at most 236 characters)", {}},
    {"s_time_multiplier", "s_time_multiplier 0.25", None(), true, "", {"SetTimeMultiplier(0.25)"}},
    {"s_time_multiplier_zero", "s_time_multiplier 0", None(), false, "", {}},
    {"s_time_multiplier_negative", "s_time_multiplier -2", None(), false, "", {}},
    {"s_time_multiplier_text", "s_time_multiplier fast", None(), false, "", {}},
    {"s_time_multiplier_missing", "s_time_multiplier", None(), false, "", {}},
    {"unstream_textures", "unstream_textures", None(), true, "", {"RequestUnstreamTextures()"}},
    {"toggle_without_variable", "toggle", None(), true, "", {}},
    {"toggle_unknown", "toggle no_such_variable", None(), false, "Unknown variable: no_such_variable", {}},
    {"toggle_int_nonzero", "toggle systest_int", None(), true, "systest_int=\"0\"", {}},
    {"toggle_int_zero", "toggle systest_zero", None(), true, "systest_zero=\"1\"", {}},
    {"toggle_float_half", "toggle systest_float", None(), true, "systest_float=\"1\"", {}},
    {"toggle_readonly", "toggle systest_readonly", None(), false, "systest_readonly is readonly", {}},
};

TEST_P(SystemCommandTable, ConditionsCallsAndAnswer)
{
    // Constructing these is enough for toggle to find them by name, so they must stay alive until
    // Run returns. Their values pick the cases: 5 turns to 0, 0 turns to 1, and 0.5 turns to 1,
    // which means that the fraction counts as off. The read-only one must be refused.
    CVar intVar(String("systest_int"), String("5"), 0, CVarDescriptor(UniString(), CVT_INT));
    CVar zeroVar(String("systest_zero"), String("0"), 0, CVarDescriptor(UniString(), CVT_INT));
    CVar floatVar(String("systest_float"), String("0.5"), 0, CVarDescriptor(UniString(), CVT_FLOAT));
    CVar readOnly(String("systest_readonly"), String("1"), CVF_READONLY, CVarDescriptor(UniString(), CVT_INT));
    // The file behind the exec_runs_file row, whose two lines give the quit and restart calls in
    // that order. The size is 4 + 1 + 11 + 1 = 17 bytes and has to follow the text if it changes.
    fileSystem->CreateVirtualFile(String("test.cfg"), "quit\nvid_restart\n", 17);
    // Fixes the last argument of TrySaveGame to true whatever the variable held before. It must
    // precede the row's setup, since save_without_ai_data sets the variable to 0 and expects
    // false.
    g_save_AI_data.SetInt(1);

    const CommandRow& row = GetParam();
    row.setup(fakes);
    std::string message;
    EXPECT_EQ(Run(row.line, &message), row.result);
    EXPECT_EQ(message, row.message);
    // Compares whole lists, so an extra call or a different order fails as well as a missing one.
    EXPECT_EQ(fakes.log.calls, row.calls);
}

// The generator names tests after their rows instead of by index, so a failure points at its row
// and reordering the table renames nothing.
INSTANTIATE_TEST_SUITE_P(Table, SystemCommandTable, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<CommandRow>& info) { return info.param.name; });

TEST_F(SystemCommandsFixture, StartLevelSetsTheDifficultyVariables)
{
    // Starts from 1 so that the 0 read at the end can only come from start_level. TearDown
    // restores both variables.
    g_enable_arrow.SetInt(1);
    EXPECT_TRUE(Run("start_level 0 3"));
    EXPECT_EQ(g_difficulty.GetInt(), 3);
    EXPECT_EQ(g_enable_arrow.GetInt(), 0);
}

// The old value is not remembered: 5 goes to 0, and the second toggle gives 1 rather than 5.
TEST_F(SystemCommandsFixture, ToggleChangesTheVariable)
{
    CVar intVar(String("systest_toggle"), String("5"), 0, CVarDescriptor(UniString(), CVT_INT));
    EXPECT_TRUE(Run("toggle systest_toggle"));
    EXPECT_EQ(intVar.GetInt(), 0);
    EXPECT_TRUE(Run("toggle systest_toggle"));
    EXPECT_EQ(intVar.GetInt(), 1);
}

// Unlike the benchmark rows of the table, which set the flag on the fake, this has the command set
// it and checks that the later saves respect it.
TEST_F(SystemCommandsFixture, BenchmarkFlagStopsLaterSaves)
{
    EXPECT_TRUE(Run("benchmark"));
    // Drops the entries that benchmark itself logged, so the empty log at the end speaks for the
    // two saves only. Both still succeed, as a blocked save is not a failure.
    fakes.log.calls.clear();
    EXPECT_TRUE(Run("save"));
    EXPECT_TRUE(Run("quicksave"));
    EXPECT_TRUE(fakes.log.calls.empty());
}

TEST_F(SystemCommandsFixture, VersionAnswersWithVersionBuildStampAndDigest)
{
    fakes.application.version = "4.5.6";
    // The path is built from the data folder and the variable's current value, so the test follows
    // a changed file name. The digest expected below is the MD5 of these three bytes.
    fileSystem->CreateVirtualFile(fileSystem->GetDataFolder() + "\\" + s_scripts_compiled_file.GetString(), "abc", 3);
    std::string message;
    EXPECT_TRUE(Run("_version", &message));
    EXPECT_EQ(message, "Version: Final 4.5.6 (Jul 26 2016 10:04:26)\n"
                       "Binary scripts md5: 900150983cd24fb0d6963f7d28e17f72\n");
}

TEST_F(SystemCommandsFixture, VersionWithoutDigestFileAndALongVersion)
{
    // Of the 400 characters 255 are kept, as many as a 256-byte buffer holds beside its
    // terminator. No scripts file is created here, so the digest stays empty and the command still
    // succeeds.
    fakes.application.version = std::string(400, '9');
    std::string message;
    EXPECT_TRUE(Run("_version", &message));
    EXPECT_EQ(message, "Version: Final " + std::string(255, '9') + " (Jul 26 2016 10:04:26)\nBinary scripts md5: \n");

    // With an empty application version the command falls back to the one QNSys reports.
    fakes.application.version.clear();
    char version[256];
    QNSys::GetVersionString(version, sizeof(version));
    EXPECT_TRUE(Run("_version", &message));
    // "Version: Final " is 15 characters long, so this compares the prefix and the version and
    // leaves out the stamp and digest.
    EXPECT_EQ(message.substr(0, 15 + std::strlen(version)), std::string("Version: Final ") + version);
}

// Two dots are refused only as a whole path component, with either kind of slash, so "a..b" passes
// while "x/.." does not. Rooted names, drive letters and the empty name are refused too. The
// longest name allowed is 236 characters: with the 15 of "gameplay/debug/" and the 4 of ".nut" the
// path comes to 255.
TEST_F(SystemCommandsFixture, DebugScriptNamesStayInsideTheDebugFolder)
{
    struct
    {
        std::string name;
        bool allowed;
    } rows[] = {
        {"probe", true},
        {"sub/probe", true},
        {"sub\\probe", true},
        {"a..b", true},
        {"..", false},
        {"../x", false},
        {"sub/../../x", false},
        {"sub\\..\\x", false},
        {"x/..", false},
        {"/abs", false},
        {"\\abs", false},
        {"c:/x", false},
        {"", false},
        {std::string(236, 'n'), true},
        {std::string(237, 'n'), false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(IsDebugScriptNameAllowed(String(row.name.c_str())), row.allowed) << row.name;

    std::string message;
    // Repeats the length rule through the command itself. The empty log shows that the name is
    // refused before the parameters are handed to the scripts.
    std::string tooLong = "sqrun " + std::string(300, 'n');
    EXPECT_FALSE(Run(tooLong.c_str(), &message));
    EXPECT_FALSE(message.empty());
    EXPECT_TRUE(fakes.log.calls.empty());
}

TEST_F(SystemCommandsFixture, ConsoleShowsUnknownErrorBeforeTheFrontEnd)
{
    fakes.application.state = STARTUP_SCRIPTS_READY;
    // Built on the same service record as the fixture, so the console sees the fake's startup
    // state and the registry filled in SetUp.
    CConsole console(fakes.services);
    EXPECT_FALSE(console.ExecuteText(String("quit"), false));
    // The command failed with an empty message, and the console puts this text in its place.
    EXPECT_STREQ(console.GetLineText(1), "Unknown error");

    fakes.application.state = STARTUP_FRONT_END;
    EXPECT_FALSE(console.ExecuteText(String("toggle systest_missing"), false));
    // Lines accumulate over both runs: the first answer is at index 1 and this one two further on.
    // A failure that has its own message is shown unchanged.
    EXPECT_STREQ(console.GetLineText(3), "Unknown variable: systest_missing");
}
}  // namespace
