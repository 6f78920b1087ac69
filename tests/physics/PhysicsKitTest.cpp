// Kit start-up: the worker rule, memory on the kit's tag, routers, the
// error handler, the debug commands and the skinned-mesh cast.
#include "PhysicsFixture.h"

#include "console/CCommands.h"
#include "filesystem/FileSystem.h"
#include "physics/PhysicsKit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace
{
// The count the next kit sees. It lives at file level so a plain function can hand it over, so set
// it before the kit is constructed.
uint32_t s_processors = 0;
uint32_t InjectedProcessors() { return s_processors; }

// Sends the words through the global command table, with the command's own name as the first word.
// The returned text is the command's message; whether the dispatch succeeded comes back separately
// through ok, which may be null when a test cares about the text alone.
std::string RunCommand(int32_t mode, const std::vector<std::string>& words, bool* ok = nullptr)
{
    TDynArray<String> args;
    for (const std::string& w : words)
        args.PushBack(String(w.c_str()));
    SCommandResult result;
    const bool done = CCommands::Dispatch(CCommands::Global(), mode, args, result);
    if (ok != nullptr)
        *ok = done;
    return result.message.GetText();
}
} // namespace

TEST(PhysicsKit, TheWorkerRuleDecidesTheStepMode)
{
    // processors, workers counted
    const std::pair<uint32_t, uint32_t> cases[] = {{1, 0}, {2, 0}, {3, 0}, {4, 2}, {8, 6}, {13, 11}, {16, 11}, {64, 11}};
    for (const auto& [processors, workers] : cases)
    {
        // The expected counts are two fewer than the processors from 4 on, up to a ceiling of 11.
        // 13 processors is where the two meet (13 - 2 = 11), and 16 and 64 stay there. With 3 or
        // fewer there are no workers.
        s_processors = processors;
        CPhysicsKit kit(&InjectedProcessors);
        ASSERT_TRUE(kit.Init()) << processors;
        EXPECT_EQ(kit.GetWorkerCount(), workers) << processors;
        EXPECT_EQ(kit.IsMultithreaded(), workers > 0) << processors;
        // Each pass starts a new kit, so this one has to shut down first: the error handler it
        // installs is global to the physics library.
        EXPECT_TRUE(kit.Quit());
    }
}

TEST(PhysicsKit, StartsOnceKeepsBlocksOnItsTagAndRoutersPerThread)
{
    // Two processors means no workers, so the thread names below come from this thread and the one
    // the test starts.
    s_processors = 2;
    CPhysicsKit kit(&InjectedProcessors);
    EXPECT_FALSE(kit.Quit()) << "not running";
    ASSERT_TRUE(kit.Init());
    EXPECT_FALSE(kit.Init()) << "once";
    ASSERT_NE(kit.GetErrorHandler(), nullptr);
    EXPECT_EQ(kit::GetErrorHandler(), kit.GetErrorHandler());

    // The baseline is taken after Init, so the kit's own blocks are in both readings and the
    // difference belongs to the fixture alone.
    const kit::MemoryStatistics before = kit::MemorySystem::GetStatistics();
    {
        SPhysicsFixture f;
        f.Physics().Init();
        f.Floor();
        EXPECT_GT(kit::MemorySystem::GetStatistics().liveBytes, before.liveBytes);
    }
    EXPECT_EQ(kit::MemorySystem::GetStatistics().liveBytes, before.liveBytes) << "the world gave everything back";

    std::thread worker([&kit] {
        // A thread installs its router itself and removes it before it ends. The main thread waits
        // in join meanwhile, so the two don't read the name list at the same time.
        kit.InstallThread("job thread");
        EXPECT_EQ(kit.GetThreadNames(), (std::vector<std::string>{"main", "job thread"}));
        kit.RemoveThread();
    });
    worker.join();
    EXPECT_EQ(kit.GetThreadNames(), (std::vector<std::string>{"main"}));
    // This counts installations so far, not routers in place: it stays at 2 although the job
    // thread's router is gone.
    EXPECT_EQ(kit.GetRoutersInstalled(), 2u);
    EXPECT_TRUE(kit.Quit());
    EXPECT_EQ(kit::GetErrorHandler(), nullptr);
}

TEST(PhysicsKit, ErrorHandlerBreaksOnlyOnEnabledErrors)
{
    CPhysicsErrorHandler handler;
    EXPECT_EQ(CPhysicsErrorHandler::GetSilencedMessageIds().size(), 12u);
    const uint32_t silenced = CPhysicsErrorHandler::GetSilencedMessageIds().front();
    EXPECT_FALSE(handler.IsEnabled(silenced));
    EXPECT_FALSE(handler.Message(kit::MESSAGE_ERROR, silenced, "", "", 0));
    // A true result asks for a break. An id outside the silenced list starts out enabled, but the
    // same id sent as a warning doesn't break.
    EXPECT_TRUE(handler.Message(kit::MESSAGE_ERROR, 0x1234, "", "", 0));
    EXPECT_FALSE(handler.Message(kit::MESSAGE_WARNING, 0x1234, "", "", 0));
    handler.SetEnabled(0x1234, false);
    EXPECT_FALSE(handler.Message(kit::MESSAGE_ERROR, 0x1234, "", "", 0));
    handler.EnableAll();
    // EnableAll lifts the built-in silencing as well as the id switched off by hand above.
    EXPECT_TRUE(handler.Message(kit::MESSAGE_ERROR, silenced, "", "", 0));
}

TEST(PhysicsKit, DebugCommands)
{
    CPhysicsKit::RegisterCommands();
    EXPECT_EQ(RunCommand(COMMAND_HELP, {"p_debug_memory"}), "p_debug_memory");
    EXPECT_EQ(RunCommand(COMMAND_EXECUTE, {"p_debug_memory"}), "") << "the log writer keeps nothing";
    EXPECT_EQ(RunCommand(COMMAND_HELP, {"p_debug_ragdoll"}), "p_debug_ragdoll");
    EXPECT_EQ(RunCommand(COMMAND_HELP, {"p_debug_world_snapshot"}), "Usage: p_debug_world_snapshot <file.xml>");
    EXPECT_EQ(RunCommand(COMMAND_EXECUTE, {"p_debug_world_snapshot"}), "Usage: p_debug_world_snapshot <file.xml>");

    std::random_device random;
    // The random suffix keeps test runs that share the temporary directory out of each other's
    // folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("corv_snapshot_" + std::to_string(random()));
    std::filesystem::create_directories(folder);
    CFileSystem files(String(folder.string().c_str()));
    // Kept so it can be put back before the local file system is destroyed; otherwise the global
    // pointer would dangle.
    CFileSystem* previous = GetFileSystem();
    SetFileSystem(&files);
    {
        SPhysicsFixture f;
        f.Physics().Init();
        kit::RigidBody* floor = f.Floor();
        floor->SetName("floor");
        // The command's words name a file but no world, so the world has to be the current one. It
        // is reset to null before the fixture destroys it.
        CPhysicsWorld::SetCurrent(&f.Physics());

        bool ok = true;
        // An absolute path, a parent step with a backslash, a path that goes one folder down and
        // two up, and a drive letter: each would lead out of the folder.
        for (const char* refused : {"/tmp/x.xml", "..\\x.xml", "a/../../x.xml", "c:\\x.xml"})
        {
            const std::string message = RunCommand(COMMAND_EXECUTE, {"p_debug_world_snapshot", refused}, &ok);
            EXPECT_FALSE(ok) << refused;
            EXPECT_NE(message.find("Refused"), std::string::npos) << refused;
        }
        EXPECT_EQ(RunCommand(COMMAND_EXECUTE, {"p_debug_world_snapshot", "snap.xml"}, &ok),
                  "Physics snapshot written to snap.xml");
        EXPECT_TRUE(ok);
        std::ifstream in(folder / "snap.xml");
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(xml.find("<body name=\"floor\""), std::string::npos) << xml;
        EXPECT_NE(xml.find("filterWord=\"0x00000003\" layer=\"stic\""), std::string::npos) << xml;
        CPhysicsWorld::SetCurrent(nullptr);
    }
    SetFileSystem(previous);
    std::filesystem::remove_all(folder);
}

TEST(PhysicsKit, AsSkinnedMeshNeedsBothFlags)
{
    CWorldFixture f;
    std::unique_ptr<CWorld> world = f.MakeWorld();
    auto* staticMesh = new CTestEntity(*world, TYPE_MESH | TYPE_STATICMESH);
    auto* skinned = new CTestEntity(*world, TYPE_MESH | TYPE_SKINNEDMESH);
    auto* bare = new CTestEntity(*world, TYPE_SKINNEDMESH);
    // 12 is 4 + 8 and 20 is 4 + 16, so the shared mesh bit is 4. The bare entity carries 16
    // without it and is refused.
    EXPECT_EQ(staticMesh->GetTypeFlags(), 12u);
    EXPECT_EQ(AsSkinnedMesh(staticMesh), nullptr);
    EXPECT_EQ(skinned->GetTypeFlags(), 20u);
    EXPECT_EQ(AsSkinnedMesh(skinned), skinned);
    EXPECT_EQ(AsSkinnedMesh(bare), nullptr);
    EXPECT_EQ(AsSkinnedMesh(nullptr), nullptr);
}
