// The application's script host over a temporary data folder: start, the
// start file from the script folder, world calls, shutdown, and the script
// call stack the crash report receives.
#include "program/ScriptService.h"
#include "program/SoundRestartScripts.h"
#include "console/CConsole.h"
#include "console/CConsoleServices.h"
#include "console/SystemCommands.h"
#include "filesystem/FileSystem.h"
#include "script/ScriptObject.h"
#include "script/ScriptVM.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace
{

// What the crash hook wrote when the script called capture_call_stack(),
// into a large and into a small buffer.
std::string g_captured;
// Keeps all 24 bytes of the small buffer, terminator included, so a test can check both where the
// text was cut and what the last byte is.
std::string g_capturedSmall;

// Bound to a script name as a native closure, so it runs while the calling script functions are
// still on the VM's call stack. The VM argument stays unnamed because the static hook is given
// only a buffer and its size.
SQInteger CaptureCallStack(HSQUIRRELVM)
{
    char buffer[2048] = {};
    CScriptService::WriteScriptCallStack(buffer, sizeof(buffer));
    g_captured = buffer;
    char small[24];
    // The filler makes untouched bytes visible: if the hook did not terminate the text at the end
    // of the buffer, an 'x' or a text character would stand in the last place.
    std::memset(small, 'x', sizeof(small));
    small[0] = '\0';
    CScriptService::WriteScriptCallStack(small, sizeof(small));
    // The explicit length copies past the first zero byte; a plain assignment would stop there and
    // lose the terminator the test looks for.
    g_capturedSmall.assign(small, sizeof(small));
    return 0;
}

} // namespace

// Gives each test its own folder, file system and script host. The host is built but not started,
// so a test can first check what the calls do before Start.
class ScriptServiceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::random_device random;
        // The random number keeps test processes that run at the same time out of each other's
        // folders.
        m_folder = std::filesystem::temp_directory_path() / ("corv_script_service_" + std::to_string(random()));
        std::filesystem::create_directories(m_folder);
        m_files = std::make_unique<CFileSystem>(String(m_folder.string().c_str()));
        m_service = std::make_unique<CScriptService>(*m_files);
        // The captures are globals and outlive a test, so text from an earlier one must not pass
        // for a fresh result.
        g_captured.clear();
        g_capturedSmall.clear();
    }
    void TearDown() override
    {
        // The host was built over the file system, so it goes first, then the file system, then
        // the folder beneath it.
        m_service.reset();
        m_files.reset();
        std::error_code error;
        // With the error code argument a failed removal is ignored instead of throwing out of the
        // teardown.
        std::filesystem::remove_all(m_folder, error);
    }
    // Adds a script as a virtual file; the name is relative to the script folder, so "init.nut"
    // becomes "data/scriptsbin64/init.nut". The tests must call this before the run that is to
    // find the script.
    void AddScript(const char* name, const std::string& text)
    {
        const String path = String("data/scriptsbin64/") + String(name);
        m_files->CreateVirtualFile(path, text.data(), uint32_t(text.size()));
    }
    // The tests read the root table only after Start, once there is a VM to own it.
    static CScriptObject Root() { return CScriptObject::GetRootTable(); }

    std::filesystem::path m_folder;
    std::unique_ptr<CFileSystem> m_files;
    std::unique_ptr<CScriptService> m_service;
};

TEST_F(ScriptServiceTest, StartThenStartFileFromScriptFolder)
{
    m_service->CallWorld("Initialize"); // before Start: nothing
    EXPECT_FALSE(m_service->IsInitialised());
    m_service->Start(1);
    ASSERT_TRUE(m_service->GetScriptSystem().IsStarted());
    // Start brings up the VM only; the host counts as initialised after RunStartFile.
    EXPECT_FALSE(m_service->IsInitialised());

    // Storing SCRIPT_PATH proves two things at once: the file ran, and the path was already
    // defined when it did.
    AddScript("init.nut", "q_StartFileRan <- SCRIPT_PATH");
    m_service->RunStartFile();
    EXPECT_TRUE(m_service->IsInitialised());
    EXPECT_STREQ(Root().GetString("q_StartFileRan"), "data/scriptsbin64/");

    m_service->Shutdown();
    m_service->CallWorld("Release"); // no world object: nothing
}

TEST_F(ScriptServiceTest, MissingOrBrokenStartFileLeavesHostInitialised)
{
    m_service->Start(1);
    m_service->RunStartFile();
    // Initialised means that the start file step is over, not that a script ran: here there is no
    // file at all.
    EXPECT_TRUE(m_service->IsInitialised());
    EXPECT_TRUE(Root().IsNullMember("q_StartFileRan"));

    // The missing value makes this a compile error, so no part of the file runs and the slot is
    // never created.
    AddScript("init.nut", "q_StartFileRan <- ;");
    m_service->RunStartFile();
    EXPECT_TRUE(Root().IsNullMember("q_StartFileRan"));
}

TEST_F(ScriptServiceTest, WorldCallsReachOnlyExistingFunctions)
{
    m_service->Start(1);
    AddScript("init.nut", "class World { calls = \"\"\n"
                          "  function Initialize() { calls += \"I\" }\n"
                          "  function Release() { calls += \"R\" } }\n"
                          "q_World <- World()");
    m_service->RunStartFile();
    HSQUIRRELVM vm = SqPlus::CurrentVM;
    // The stack height is compared after the calls: a missing function and a null name must leave
    // the VM's stack as balanced as a successful call does.
    const SQInteger top = sq_gettop(vm);
    m_service->CallWorld("StopGame"); // lacking: silent
    // Release goes before Initialize on purpose, so the expected "RI" shows that the calls arrive
    // in the order made.
    m_service->CallWorld("Release");
    m_service->CallWorld("Initialize");
    m_service->CallWorld(nullptr);
    EXPECT_EQ(sq_gettop(vm), top);
    EXPECT_STREQ(Root().GetValue("q_World").GetString("calls"), "RI");
}

// The sound engine's restart reaches the world object and the menu page
// stack through the script host; without a page stack only the world's
// calls run, and nothing is said.
TEST_F(ScriptServiceTest, SoundRestartCallsTheWorldAndTheMenuPageStack)
{
    // The restart needs an engine that exists; the other members of the interface keep their
    // defaults.
    struct Engine : ISoundService
    {
        bool Exists() override { return true; }
    } engine;
    CSoundRestartScripts restartScripts(*m_service);
    RestartSoundEngine(engine, restartScripts); // before Start: nothing
    m_service->Start(1);
    // Each function appends one letter, so the string records the order across both objects. The
    // "::" is needed because inside these functions a plain name is looked up in the table they
    // are called on first.
    AddScript("init.nut", "q_calls <- \"\"\n"
                          "q_World <- { PurgeCache = function() { ::q_calls += \"P\" }\n"
                          "             SoundInit = function() { ::q_calls += \"W\" } }\n"
                          "q_menuManager <- { SoundInit = function() { ::q_calls += \"M\" } }");
    m_service->RunStartFile();
    RestartSoundEngine(engine, restartScripts);
    // The world purges its cache, then sets up its sound, and the menu page stack follows last.
    EXPECT_STREQ(Root().GetString("q_calls"), "PWM");
    m_service->GetScriptSystem().RunString("delete q_menuManager");
    RestartSoundEngine(engine, restartScripts);
    // The second restart adds only "PW" to the earlier "PWM", as the menu object is gone.
    EXPECT_STREQ(Root().GetString("q_calls"), "PWMPW");
}

// While one host is started, a second one's Start leaves it unstarted, and its destruction at the
// end of the block must not take the first one's VM along. Once the first is shut down and
// destroyed, a new host can start.
TEST_F(ScriptServiceTest, OneHostAtATimeAndAnotherAfterwards)
{
    m_service->Start(1);
    {
        CScriptService second(*m_files);
        second.Start(1);
        EXPECT_FALSE(second.GetScriptSystem().IsStarted());
    }
    EXPECT_TRUE(m_service->GetScriptSystem().IsStarted());
    m_service->Shutdown();
    m_service.reset();
    EXPECT_EQ(SqPlus::CurrentVM, nullptr);

    CScriptService next(*m_files);
    next.Start(1);
    EXPECT_TRUE(next.GetScriptSystem().IsStarted());
}

TEST_F(ScriptServiceTest, CrashHookWritesTheRunningScriptsCallStack)
{
    char idle[64] = {};
    CScriptService::WriteScriptCallStack(idle, sizeof(idle));
    EXPECT_STREQ(idle, "EMPTY\n");

    m_service->Start(1);
    HSQUIRRELVM vm = SqPlus::CurrentVM;
    sq_pushroottable(vm);
    sq_pushstring(vm, "capture_call_stack", -1);
    sq_newclosure(vm, &CaptureCallStack, 0);
    // The index -3 is the root table, which lies below the name and the closure. The call pops
    // those two, and the next line removes the table, leaving the stack as it was.
    sq_newslot(vm, -3, SQFalse);
    sq_poptop(vm);

    AddScript("init.nut", "function Inner()\n"
                          "{\n"
                          "  capture_call_stack()\n"
                          "}\n"
                          "function Outer() { Inner() }\n"
                          "Outer()\n");
    m_service->RunStartFile();
    const std::string path = "data/scriptsbin64/init.nut";
    const std::string expected = "*FUNCTION [Inner()] " + path + " line [3]\n" + "*FUNCTION [Outer()] " + path +
                                 " line [5]\n";
    // Only the first two entries are compared, so what the trace says about the frames below Outer
    // is left open.
    EXPECT_EQ(g_captured.substr(0, expected.size()), expected) << g_captured;
    // Cut at the buffer, still terminated.
    ASSERT_EQ(g_capturedSmall.size(), 24u);
    // Of the 24 bytes, 23 hold text and the last the terminator, so the copy ends within the path,
    // at "*FUNCTION [Inner()] dat".
    EXPECT_EQ(g_capturedSmall, expected.substr(0, 23) + std::string(1, '\0'));

    char after[64] = {};
    CScriptService::WriteScriptCallStack(after, sizeof(after));
    EXPECT_STREQ(after, "EMPTY\n") << "no script runs once the start file returned";
}

TEST_F(ScriptServiceTest, TheShellsQuestionsAreAnsweredByTheScripts)
{
    TDynArray<String> levels;
    m_service->GetLevels(levels); // before Start: nothing
    EXPECT_EQ(levels.Count(), 0u);
    EXPECT_FALSE(m_service->HasArea());
    m_service->Start(1);
    // The number between the two names tests the filter of GetLevels, and q_area starts as null so
    // that GetArea exists but has nothing to answer.
    AddScript("init.nut", "q_levels <- [\"sample\", 7, \"level2benchmark\"]\n"
                          "q_area <- null\n"
                          "q_paused <- []\n"
                          "function GetArea() { return q_area }\n"
                          "function SetPaused(paused) { q_paused.append(paused) }\n"
                          "class User { function IsPlayerActive() { return true }\n"
                          "  function AllowMove() { return 1 } }\n"
                          "q_World <- { qm_User = User() }\n");
    m_service->RunStartFile();

    m_service->GetLevels(levels);
    ASSERT_EQ(levels.Count(), 2u) << "elements that are no strings are skipped";
    EXPECT_STREQ(levels[0].GetText(), "sample");
    EXPECT_STREQ(levels[1].GetText(), "level2benchmark");

    EXPECT_FALSE(m_service->HasArea()) << "GetArea answered null";
    // GetArea reads the slot on each call, so the changed answer shows that HasArea asks the
    // scripts again.
    Root().SetValue("q_area", "area one");
    EXPECT_TRUE(m_service->HasArea());

    m_service->SetPaused(true);
    m_service->SetPaused(false);
    // Two entries mean that each call reached the script once; the first must be the true that was
    // passed first.
    EXPECT_EQ(Root().GetValue("q_paused").GetSize(), 2);
    EXPECT_TRUE(Root().GetValue("q_paused").GetValue(0).ToBool());

    EXPECT_TRUE(m_service->IsPlayerActive());
    // AllowMove returns the integer 1, which a script would treat as true; the host accepts only a
    // real bool.
    EXPECT_FALSE(m_service->CallUser("AllowMove")) << "an answer that is no bool counts as false";
    EXPECT_FALSE(m_service->CallUser("NoSuchFunction"));
}

// The gameplay recorder's two questions: the templates' level name from the
// root table, the user object's record text from the world object; a null
// record, a missing object or a failing call gives nothing to write.
TEST_F(ScriptServiceTest, TheRecorderAsksTheTemplatesAndTheUserObject)
{
    // The text is a marker that lets the later checks tell a written record from an untouched one.
    String data("untouched");
    EXPECT_TRUE(m_service->GetCurrentLevelName().IsEmpty()) << "before Start";
    EXPECT_FALSE(m_service->GetRecordingData(data));
    m_service->Start(1);
    AddScript("init.nut", "q_record <- \"x=1\"\n"
                          "q_Templates <- { GetCurrentLevelName = function() { return \"sample\" } }\n"
                          "q_World <- { qm_User = { GetRecordingData = function() { return ::q_record } } }\n");
    m_service->RunStartFile();
    EXPECT_STREQ(m_service->GetCurrentLevelName().GetText(), "sample");
    ASSERT_TRUE(m_service->GetRecordingData(data));
    EXPECT_STREQ(data.GetText(), "x=1");

    Root().SetValue("q_record", 42);
    ASSERT_TRUE(m_service->GetRecordingData(data));
    EXPECT_STREQ(data.GetText(), "42") << "written as text";
    // A fresh marker replaces "42", so the last comparison proves that neither the null record nor
    // the throwing function wrote to the output.
    data = String("kept");
    m_service->GetScriptSystem().RunString("q_record = null");
    EXPECT_FALSE(m_service->GetRecordingData(data)) << "a null record is skipped";
    m_service->GetScriptSystem().RunString("q_World.qm_User.GetRecordingData = function() { throw \"broken\" }");
    EXPECT_FALSE(m_service->GetRecordingData(data));
    EXPECT_STREQ(data.GetText(), "kept");
    m_service->GetScriptSystem().RunString("delete q_Templates");
    EXPECT_TRUE(m_service->GetCurrentLevelName().IsEmpty());
}

TEST_F(ScriptServiceTest, ConsoleCommandsCallTheirScriptFunctionsOrFailWithALine)
{
    m_service->Start(1);
    // The host is initialised but the root table lacks the game's functions, so each command below
    // must fail with a line naming what it missed.
    m_service->RunStartFile(); // no start file: no functions at all
    CConsoleServices services;
    services.scripts = m_service.get();
    CConsole console(services);
    struct FrontEnd : IConsoleApplication
    {
        int32_t GetStartupState() override { return 5; }
    } application;
    services.application = &application;
    SetSystemCommandServices(&services);
    RegisterSystemCommands(services.GetCommands());
    // The console's current line is the one still to be filled, so the last message stands one
    // before it; a null line is read as empty text.
    auto lastLine = [&console] {
        const char* line = console.GetLineText(console.GetCurrentLine() - 1);
        return std::string(line != nullptr ? line : "");
    };

    EXPECT_FALSE(console.ExecuteText(String("map sample"), false));
    EXPECT_EQ(lastLine(), "The scripts have no function LoadMap");
    // This command also goes through LoadMap, with a fixed level name, and so fails with the same
    // line as "map".
    EXPECT_FALSE(console.ExecuteText(String("benchmark"), false));
    EXPECT_EQ(lastLine(), "The scripts have no function LoadMap");
    EXPECT_FALSE(console.ExecuteText(String("sqrun probe"), false));
    EXPECT_EQ(lastLine(), "The scripts have no q_Common");
    EXPECT_FALSE(console.ExecuteText(String("start_level 0 2"), false));
    EXPECT_EQ(lastLine(), "The scripts have no q_World");
    EXPECT_FALSE(console.ExecuteText(String("save"), false));
    EXPECT_EQ(lastLine(), "The scripts have no q_World");

    AddScript("gameplay/debug/probe.nut", "q_probe_ran <- true");
    AddScript("init.nut", "q_maps <- []\n"
                          "function LoadMap(name) { q_maps.append(name) }\n"
                          "q_Common <- { params = null, function ExternalSetParams(...) { params = vargc } }\n"
                          "q_World <- { difficulty = 0, events = 0,\n"
                          "  function SetDifficulty(d) { difficulty = d }\n"
                          "  function AddGlobalEvent(delay, closure) { events++ } }\n");
    // Running the start file again fills the same VM, and the commands registered earlier now find
    // their functions, as they look them up when executed.
    m_service->RunStartFile();
    EXPECT_TRUE(console.ExecuteText(String("map sample"), false));
    EXPECT_TRUE(console.ExecuteText(String("benchmark"), false));
    const CScriptObject maps = Root().GetValue("q_maps");
    ASSERT_EQ(maps.GetSize(), 2);
    EXPECT_STREQ(maps.GetValue(0).ToString(), "sample");
    EXPECT_STREQ(maps.GetValue(1).ToString(), "level2benchmark");
    EXPECT_TRUE(console.ExecuteText(String("start_level 0 2"), false));
    // The second argument of "start_level 0 2" is the one that arrives as the difficulty.
    EXPECT_EQ(Root().GetValue("q_World").GetValue("difficulty").ToInteger(), 2);
    EXPECT_TRUE(console.ExecuteText(String("save"), false));
    // The command hands the world one event with a delay and a closure; this AddGlobalEvent counts
    // it without running the closure.
    EXPECT_EQ(Root().GetValue("q_World").GetValue("events").ToInteger(), 1);
    EXPECT_TRUE(console.ExecuteText(String("sqrun probe a b"), false)) << lastLine();
    EXPECT_TRUE(Root().GetBool("q_probe_ran"));
    // Only "a" and "b" are counted: the script's name is not passed on as a parameter.
    EXPECT_EQ(Root().GetValue("q_Common").GetValue("params").ToInteger(), 2);
    // A missing file is told as missing, not by the VM's last error, which
    // an earlier failure left.
    AddScript("gameplay/debug/thrower.nut", "local no_such = {}\nno_such.index\n");
    // The result is not checked, because this run is here only to leave an error behind in the VM.
    console.ExecuteText(String("sqrun thrower"), false);
    EXPECT_FALSE(console.ExecuteText(String("sqrun missing"), false));
    EXPECT_EQ(lastLine(), "Script gameplay/debug/missing.nut did not run: there is no such file");
    AddScript("gameplay/debug/broken.nut", "q_half <- (");
    EXPECT_FALSE(console.ExecuteText(String("sqrun broken"), false));
    // Finding the text at position 0 is a test for the beginning only, since the rest of the line
    // depends on the error.
    EXPECT_EQ(lastLine().rfind("Script gameplay/debug/broken.nut did not run: ", 0), 0u) << lastLine();
    EXPECT_EQ(lastLine().find("no such file"), std::string::npos) << lastLine();
    // The commands were given a pointer to a local object, so it is withdrawn before that object
    // goes out of scope.
    SetSystemCommandServices(nullptr);
}
