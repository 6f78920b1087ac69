/*
 * Exercises the script system on a live Squirrel VM: start-up, script folders, per-frame calls,
 * variable listeners, errors, call stack dumps, exported constants and garbage collection. Fixture
 * tests share m_system, its VM and the settings in m_vars; scripts leave results in the root
 * table, and the tests read them back from C++. The VM's last error and the host's error counter
 * are separate records and are checked apart. The plain TEST cases need no VM or start their own,
 * since a second system cannot start while one runs.
 */
#include "ScriptTestFixture.h"
#include <cstring>
#include "support/BuildPaths.h"

TEST_F(ScriptTest, StartOpensVmWithLibraries)
{
    EXPECT_NE(vm, nullptr);
    EXPECT_EQ(Eval("typeof blob").ToStringConverted(), String("class"));
    EXPECT_EQ(Eval("typeof file").ToStringConverted(), String("class"));
    EXPECT_EQ(Eval("typeof loadfileVirtual").ToStringConverted(), String("function"));
    EXPECT_EQ(Eval("typeof format").ToStringConverted(), String("function"));
    EXPECT_EQ(Eval("typeof sqrt").ToStringConverted(), String("function"));
    // Asks for the key, because typeof on a missing name would raise an error instead of giving an
    // answer.
    EXPECT_EQ(Eval("\"system\" in getroottable()").ToBool(), false);
    EXPECT_EQ(Eval("EPhysicsLayer.EPL_Player").ToInteger(), 256);
}

TEST_F(ScriptTest, ScriptPathFollowsCompiledSetting)
{
    struct SCase
    {
        const char* compiled;
        const char* path;
        bool binary;
    };
    const SCase cases[] = {{"1", "data/scriptsbin64/", true}, {"0", "data/scripts/", false}};
    for (const SCase& c : cases)
    {
        // Init reads the setting again on each call, so the same system moves from the binary
        // folder to the plain one in the second round.
        m_vars.values["s_scripts_compiled_use"] = c.compiled;
        EXPECT_FALSE(m_system->Init()) << "no start file";
        const CScriptObject root = CScriptObject::GetRootTable();
        EXPECT_STREQ(root.GetString("SCRIPT_PATH"), c.path);
        EXPECT_EQ(root.GetBool("SCRIPT_BINARY"), c.binary);
        EXPECT_STREQ(root.GetString("MODS_PATH"), "data/mods/");
        // The false result of Init comes from the absent start file alone; the paths are set and
        // the system counts as initialised all the same.
        EXPECT_TRUE(m_system->IsInitialised());
    }
}

TEST_F(ScriptTest, InitRunsStartFileFromScriptFolder)
{
    // The file copies SCRIPT_PATH while it runs, so the match below proves that the path is
    // published before the start file executes.
    AddFile("data/scriptsbin64/init.nut", "started <- SCRIPT_PATH");
    EXPECT_TRUE(m_system->Init());
    EXPECT_STREQ(CScriptObject::GetRootTable().GetString("started"), "data/scriptsbin64/");
    CScriptObject result;
    AddFile("data/scriptsbin64/value.nut", "return 12");
    EXPECT_TRUE(m_system->RunScriptFile("value.nut", false, &result));
    EXPECT_EQ(result.ToInteger(), 12);
    EXPECT_FALSE(m_system->RunScriptFile("none.nut", false));
}

TEST_F(ScriptTest, PerFrameCallsOnWorldLackingFunctions)
{
    // This class has Update and PostPhysics but no function for the warm-up, paused or camera
    // calls, which must pass without effect.
    Run("class World { updates = 0; total = 0.0; post = 0\n"
        "  function Update(dt) { updates++; total += dt }\n"
        "  function PostPhysics() { post++ } }\n"
        "world <- World()");
    const CScriptObject world = CScriptObject::GetRootTable().GetValue("world");
    m_system->Update(0.5f);  // before a world is registered: nothing
    m_system->RegisterWorld(world);
    // The calls below must leave the VM stack at this height; a value left behind by a missing
    // function would pile up frame after frame.
    const SQInteger top = sq_gettop(vm);
    m_system->Update(0.25f);
    m_system->WarmupUpdate(0.25f);
    m_system->PostPhysics();
    m_system->PausedUpdate();
    m_system->CameraDependentUpdate();
    EXPECT_EQ(sq_gettop(vm), top);
    // One update and a total of 0.25 show that neither the earlier 0.5 step nor the warm-up
    // reached Update.
    EXPECT_EQ(world.GetInt("updates"), 1);
    EXPECT_FLOAT_EQ(world.GetFloat("total"), 0.25f);
    EXPECT_EQ(world.GetInt("post"), 1);
    m_system->Shutdown();
    EXPECT_TRUE(m_system->GetWorld().IsNull());
}

TEST_F(ScriptTest, ListenToCVarKeepsOneEntryAndOneCallback)
{
    m_vars.values["g_test"] = "1";
    Run("calls <- []\nfunction first() { calls.append(1) }\nfunction second() { calls.append(2) }");
    const CScriptObject root = CScriptObject::GetRootTable();
    m_system->ListenToCVar("g_test", root.GetValue("first"));
    m_system->ListenToCVar("g_test", root.GetValue("second"));
    // Entries are keyed by variable name: the second listen replaces the function of the first and
    // registers no further callback.
    EXPECT_EQ(m_system->GetListenerCount(), 1u);
    EXPECT_EQ(m_vars.callbacks.size(), 1u);
    CScriptSystem::OnCVarChanged(String("g_test"));
    CScriptSystem::OnCVarChanged(String("g_enable_blood"));
    const CScriptObject calls = root.GetValue("calls");
    // One element, the 2 from second(), shows that the replaced function is not called and that
    // the other variable's change adds nothing.
    ASSERT_EQ(calls.GetSize(), 1);
    EXPECT_EQ(calls.GetInt(0), 2);

    // A name that is no variable keeps its entry and gets no callback.
    m_system->ListenToCVar("g_nothing", root.GetValue("first"));
    EXPECT_EQ(m_system->GetListenerCount(), 2u);
    EXPECT_EQ(m_vars.callbacks.count("g_nothing"), 0u);
}

TEST_F(ScriptTest, LastErrorIsKeptAndBounded)
{
    EXPECT_FALSE(m_system->RunString("this is not squirrel"));
    EXPECT_STRNE(m_system->GetLastError(), "");
    Run("function fail() { throw \"custom failure\" }");
    {
        // There is no explicit Call() here: the function has run by the time this block closes, so
        // the error is read after it.
        CScriptCall call;
        CScriptCall::Begin(CScriptObject::GetRootTable(), call, "fail");
    }
    EXPECT_STREQ(m_system->GetLastError(), "custom failure");
    EXPECT_STREQ(m_system->GetLastError(), "custom failure") << "reading does not clear it";
    Run("function failLong() { local s = \"\"; for (local i = 0; i < 2000; i++) s += \"x\"; throw s }");
    {
        CScriptCall call;
        CScriptCall::Begin(CScriptObject::GetRootTable(), call, "failLong");
    }
    // The 2000 thrown characters are cut to the limit, which, like strlen, leaves out the
    // terminating zero.
    EXPECT_EQ(std::strlen(m_system->GetLastError()), CScriptSystem::kLastErrorMax);
    Run("function failObject() { throw {} }");
    {
        CScriptCall call;
        CScriptCall::Begin(CScriptObject::GetRootTable(), call, "failObject");
    }
    // A thrown table has no text, so the result is empty and the long text of the previous error
    // does not linger.
    EXPECT_STREQ(m_system->GetLastError(), "");
}

// The host counts the script errors its handlers see, which the VM's last
// error cannot tell apart from a host look-up of a missing key.
TEST_F(ScriptTest, ScriptErrorsCountWhatScriptsRaiseNotFailedLookUps)
{
    const CSquirrelHost& host = *m_system->GetHost();
    EXPECT_TRUE(CScriptObject::GetRootTable().GetValue("nothingHere").IsNull());
    EXPECT_STREQ(m_system->GetLastError(), "the index doesn't exist");
    Run("try { throw \"caught\" } catch (e) {}");
    // The error leaves the new thread and is caught by the code that called it, so it counts as
    // handled.
    Run("try { ::newthread(function() { throw \"caught from a thread\" }).call() } catch (e) {}");
    EXPECT_EQ(host.GetScriptErrorCount(), 0u);
    EXPECT_EQ(host.GetLastScriptError(), "");

    Run("function fail() { throw \"custom failure\" }\nfunction failObject() { throw {} }\n"
        "function failInThread() { ::newthread(function() { throw \"in a thread\" }).call() }");
    // For the thrown table the host records "unknown", where GetLastError gives an empty string.
    const struct
    {
        const char* function;
        const char* text;
    } uncaught[] = {{"fail", "custom failure"}, {"failObject", "unknown"}, {"failInThread", "in a thread"}};
    // Running total: 1 to 3 for the throws, then 4 for the compile error. Each failure must add
    // exactly one.
    uint32_t count = 0;
    for (const auto& failing : uncaught)
    {
        CScriptCall call;
        CScriptCall::Begin(CScriptObject::GetRootTable(), call, failing.function);
        // Calling here lets the counter be checked inside the block; the end of the call object
        // must not run the function again, or the next count would be off.
        call.Call();
        EXPECT_EQ(host.GetScriptErrorCount(), ++count) << failing.function;
        EXPECT_EQ(host.GetLastScriptError(), failing.text);
    }
    EXPECT_FALSE(m_system->RunString("this is not squirrel"));
    EXPECT_EQ(host.GetScriptErrorCount(), ++count);
    // A search from position 0 can match only at the start, so this is a prefix test that leaves
    // the column and message open.
    EXPECT_EQ(host.GetLastScriptError().rfind("unknown c++ buffer line = (1) column = (", 0), 0u)
        << host.GetLastScriptError();
}

namespace
{
std::string g_dump;
size_t g_dumpSize = 0;
// Scripts call this as dump(), so the stack is captured while their functions are still active.
// The copy through c_str() stops at the first zero, which makes the size of g_dump the length of
// the text. Returning 0 tells Squirrel that there is no return value.
SQInteger DumpNative(HSQUIRRELVM)
{
    std::string buffer(g_dumpSize, '\0');
    CScriptSystem::DumpCallStack(buffer.data(), g_dumpSize);
    g_dump = buffer.c_str();
    EXPECT_EQ(buffer[g_dumpSize - 1], '\0');
    return 0;
}
}

TEST_F(ScriptTest, DumpCallStack)
{
    char empty[64] = {};
    CScriptSystem::DumpCallStack(empty, sizeof empty);
    EXPECT_STREQ(empty, "EMPTY\n");

    // The table lies at -3, below the key and the closure; sq_newslot pops those two, and
    // sq_poptop then removes the table.
    sq_pushroottable(vm);
    sq_pushstring(vm, "dump", -1);
    sq_newclosure(vm, DumpNative, 0);
    sq_newslot(vm, -3, SQFalse);
    sq_poptop(vm);
    Run("function inner() { dump() }\nfunction outer() { inner() }");
    g_dumpSize = 4096;
    Run("outer()");
    // Frames are listed innermost first, and the native dump() itself does not appear.
    EXPECT_EQ(g_dump.rfind("*FUNCTION [inner()] unknown c++ buffer line [1]\n*FUNCTION [outer()]", 0), 0u) << g_dump;

    g_dumpSize = 2048;
    Run("function deep(n) { if (n == 0) dump(); else deep(n - 1) }\ndeep(100)");
    // The 101 frames, n from 100 down to 0, overflow the buffer, so the text is cut to 2047
    // characters plus the terminator.
    EXPECT_EQ(g_dump.size(), 2047u);
}

TEST_F(ScriptTest, CaptureCallStackText)
{
    std::string text = "old";
    m_system->CaptureCallStackText(text);
    EXPECT_EQ(text.find("old"), std::string::npos);
}

TEST_F(ScriptTest, EverySymbolIsItsName)
{
    for (size_t i = 0; i < kScriptSymbolCount; ++i)
    {
        const CScriptObject& handle = GetScriptSymbol(EScriptSymbol(i));
        ASSERT_TRUE(handle.IsString());
        EXPECT_STREQ(handle.ToString(), GetScriptSymbolName(EScriptSymbol(i)));
    }
    // The loop compares two results for the same index, so a shift common to both would pass;
    // these literals pin two enumerators to their spelling.
    EXPECT_STREQ(GetScriptSymbol(EScriptSymbol::qm_ID).ToString(), "qm_ID");
    EXPECT_STREQ(GetScriptSymbol(EScriptSymbol::GetAchievementTier).ToString(), "GetAchievementTier");
}

// Without the fixture no system is running here. If other tests ran earlier in the process, their
// shutdown must have cleared the handles.
TEST(ScriptSymbols, NullBeforeStart)
{
    EXPECT_TRUE(GetScriptSymbol(EScriptSymbol::Update).IsNull());
}

TEST_F(ScriptTest, ExportedConstantsAtRunTime)
{
    EXPECT_EQ(CScriptObject::GetRootTable().GetInt("CONST_VERSION_RUNTIME"), 2);
    // These two ids are unsigned 32-bit values, 2^32 - 1, and must not turn into -1 on the way to
    // the script, whereas INVALID_ID is a true -1.
    EXPECT_EQ(Eval("TRANSFORM_INVALID_ID").ToInteger(), 4294967295LL);
    EXPECT_EQ(Eval("ANIMATION_INVALID").ToInteger(), 4294967295LL);
    EXPECT_EQ(Eval("INVALID_ID").ToInteger(), -1);
    EXPECT_EQ(Eval("EButton.SPRINT").ToInteger(), 16);
    EXPECT_EQ(Eval("EBlendTreeClasses.CUTSCENE").ToInteger(), 2064);
    EXPECT_STREQ(Eval("TEXTURE_EXT").ToString(), "*.jpg;*.tga;*.png;*.dds;*.anim;");
    EXPECT_FLOAT_EQ(Eval("AGENT_MAX_VISIBILITY_RANGE").ToFloat(), 150.0f);
    EXPECT_EQ(Eval("IS_EDITOR_SUPPORTED").ToBool(), false);
}

TEST_F(ScriptTest, ExportedConstantsFileMatchesGolden)
{
    ASSERT_TRUE(m_system->ExportConstantsFile());
    const String written = m_fs->ReadTextFile(String("data/scripts/main/common/cppConst.nut"));
    // Binary mode keeps line endings as stored, so the comparison is exact; a changed constant
    // needs the golden file updated too.
    FILE* golden = std::fopen((std::string(build_paths::kTestSourceFolder) + "/data/cppConst.nut").c_str(), "rb");
    ASSERT_NE(golden, nullptr);
    std::string expected;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, golden)) > 0)
        expected.append(chunk, n);
    std::fclose(golden);
    EXPECT_EQ(std::string(written.GetText()), expected);
}

TEST(ScriptCompilerTool, CommandQuotesEveryPath)
{
    EXPECT_EQ(CScriptSystem::BuildCompilerCommand("/opt/my game/", "sqcompile.x64.exe", "/opt/my game/data/scripts/",
                                                  "/opt/my game/data/scriptsbin64/"),
              "\"/opt/my game/../tools/sqcompile.x64.exe\" -r -i \"/opt/my game/data/scripts/\" -o "
              "\"/opt/my game/data/scriptsbin64/\" -x -d \"/opt/my game/data/scripts/main/common/const.nut\" -d "
              "\"/opt/my game/data/scripts/main/common/cppConst.nut\"");
    // A path that contains a quote would break out of its own quoting, so no command is built at
    // all.
    EXPECT_EQ(CScriptSystem::BuildCompilerCommand("/a\"b/", "t", "s", "o"), "");
}

TEST(ScriptSystemLifecycle, CreateTwiceAndOnlyOneStarted)
{
    CFileSystem fs(String("/tmp"));
    // The second round proves that Shutdown frees the place for a new system in the same process.
    for (int round = 0; round < 2; ++round)
    {
        CScriptSystem first(&fs);
        CScriptSystem second(&fs);
        EXPECT_TRUE(first.Start());
        EXPECT_FALSE(second.Start());
        EXPECT_TRUE(first.RunString("x <- 1"));
        first.Shutdown();
    }
    EXPECT_EQ(SqPlus::CurrentVM, nullptr);
    EXPECT_EQ(CSquirrelAllocator::GetInstalled(), nullptr);
}

// Cycles die only by the collector: on the host's request (the level load) and
// once the VM's memory passes the threshold, checked every frame.
TEST_F(ScriptTest, HostCollectsCyclesOnRequestAndPastTheThreshold)
{
    CSquirrelHost* host = m_system->GetHost();
    ASSERT_NE(host, nullptr);
    // The two tables refer to each other, so their reference counts never reach zero. W holds a
    // weak reference, which watches the cycle without keeping it alive.
    const char* makeCycle =
        "function mkcycle() { local a = {}, b = {a = a}; a.b <- b; return a.weakref(); } W <- mkcycle();";
    ASSERT_TRUE(host->RunBuffer(makeCycle));
    EXPECT_FALSE(Eval("W == null").ToBool());
    EXPECT_FALSE(host->CollectIfPastThreshold()) << "far below the threshold";
    // At least the two tables are collected; the bound leaves room for other garbage.
    EXPECT_GE(host->CollectGarbage(), 2);
    EXPECT_TRUE(Eval("W == null").ToBool());

    // a big cycle passes the threshold; the next frame's check frees it
    ASSERT_TRUE(host->RunBuffer("function mkbig() { local a = array(3000000, 0); a.append(a); return a.weakref(); }"
                                " W <- mkbig();"));
    EXPECT_FALSE(Eval("W == null").ToBool());
    // The array contains itself, and its 3,000,000 slots pass the threshold. No world is
    // registered, so Update makes this check even without one.
    m_system->Update(0.f);
    EXPECT_TRUE(Eval("W == null").ToBool());
    EXPECT_FALSE(host->CollectIfPastThreshold());
}
