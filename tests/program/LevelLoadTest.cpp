// Levels in the program: the "map" command's stand-in loader over a running
// world, and corv loading the generated sample level by "map sample" and by
// "-benchmark", seen in its report.
#include "CorvRun.h"
#include "ServiceFakes.h"

#include "support/RecordingMessageSink.h"
#include "program/EntityKindsStandIn.h"
#include "program/LevelLoaderStandIn.h"
#include "program/ProgramReport.h"
#include "program/WorldService.h"
#include "support/ScriptRecorder.h"
#include "support/WorldFakes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

using ::testing::HasSubstr;

namespace
{
class CLoadMapScripts : public IConsoleScripts
{
public:
    std::vector<std::string> loads;
    bool LoadMap(const String& name, SCommandResult&) override
    {
        loads.push_back(name.GetText());
        return true;
    }
};

class ProgramLevels : public testing::Test
{
protected:
    ProgramLevels()
    {
        SSystemServices services = fakes.Record();
        services.world = &worldService;
        worldService.GetServices().entityKinds = &kinds;
        system.SetServices(services);
        system.InitEntry(nullptr, "");
    }
    ~ProgramLevels() override { system.Shutdown(); }
    void WriteDescription(const std::string& level, const std::string& text)
    {
        const auto folder = recorder.GetFolder() / "data" / "levels" / level;
        std::filesystem::create_directories(folder);
        std::ofstream(folder / (level + ".nut")) << text;
    }

    CScriptRecorder recorder;
    ManualCounter counter;
    CSystem system{&counter};
    FakeServices fakes;
    CJobManager jobs;
    CEntityKindsStandIn kinds;
    CWorldService worldService{system, jobs, SWorldServices()};
    CLevelLoaderStandIn loader{worldService};
    CLoadMapScripts scripts;
    CMapCommandScripts command{scripts, loader};
    CRecordingMessageSink sink;
};
} // namespace

TEST_F(ProgramLevels, TheSampleNamesBuildTheLevelOthersGoToTheScripts)
{
    system.Start();
    CWorld& world = *worldService.GetWorld();
    SCommandResult result;
    EXPECT_TRUE(command.LoadMap(String("castle"), result));
    EXPECT_THAT(scripts.loads, testing::ElementsAre("castle"));

    // A description whose areas have no mesh: the level stands with its
    // map states, the areas fail.
    WriteDescription("sample", "return { Areas = [\"data/levels/sample/floor\", \"data/levels/sample/roof\"],"
                               " MapStates = { open = [0, 1], shut = [0] }, InitialMapState = \"shut\" };");
    EXPECT_TRUE(command.LoadMap(String("sample"), result));
    EXPECT_EQ(scripts.loads.size(), 1u);
    EXPECT_EQ(loader.GetLoadCount(), 1u);
    EXPECT_STREQ(world.GetLevelName().GetText(), "data/levels/sample/sample");
    EXPECT_STREQ(world.GetCurrentMapStateName().GetText(), "shut");
    EXPECT_TRUE(world.FindLayer(String("shut"))->loaded);
    EXPECT_EQ(world.GetAreaGeometry().Count(), 2u);

    // The benchmark's name without a description: one message, no level.
    EXPECT_FALSE(command.LoadMap(String("level2benchmark"), result));
    EXPECT_STREQ(result.message.GetText(), "Level level2benchmark was not loaded");
    EXPECT_EQ(loader.GetFailedCount(), 1u);
    EXPECT_TRUE(world.GetAreaNames().Empty());
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_THAT(sink.lines[0], HasSubstr("no description at data/levels/level2benchmark/level2benchmark.nut"));

    // A description that fails: one message, no level.
    WriteDescription("sample", "return { Areas = [ ;");
    EXPECT_FALSE(command.LoadMap(String("sample"), result));
    EXPECT_EQ(loader.GetFailedCount(), 2u);
    EXPECT_TRUE(world.GetAreaNames().Empty());
    EXPECT_EQ(sink.lines.size(), 2u);
}

TEST_F(ProgramLevels, WithoutAWorldTheLoadIsRefusedWithAMessage)
{
    SCommandResult result;
    EXPECT_FALSE(loader.Load(String("sample"), result));
    EXPECT_EQ(loader.GetFailedCount(), 1u);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_THAT(sink.lines[0], HasSubstr("no world"));
    EXPECT_FALSE(CLevelLoaderStandIn::IsSampleLevel(String("castle")));
}

TEST(ProgramLevelRun, MapSampleLoadsTheGeneratedLevelAndTicksIt)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-map-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "map sample\n";
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "10"}},
                                 "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("report: world: level data/levels/sample/sample: 4 areas, 4 loaded, map state day"))
        << run.output;
    for (const char* area : {"0 data/levels/sample/floor", "1 data/levels/sample/ramp", "2 data/levels/sample/walls",
                             "3 data/levels/sample/basin"})
        EXPECT_TRUE(run.Has(std::string("report: world: area ") + area + ": loaded")) << area;
    // The world ticked every running frame, and the sound job with it.
    const std::string ticks = run.After("report: world: ticks: running ");
    ASSERT_FALSE(ticks.empty());
    EXPECT_GT(std::stoi(ticks), 0);
    EXPECT_EQ(run.After("report: media: sound: frame updates "), ticks.substr(0, ticks.find(',')));
    // Start-up built the type registry and loaded the sample lens-flare
    // definitions from the scripts folder; the level named the sun's flare,
    // which then was queued every frame.
    EXPECT_TRUE(run.Has("report: scene: types 49, classes 10")) << run.output;
    EXPECT_TRUE(run.Has("report: scene: lens-flare definitions 1 from "
                        "data/scriptsbin64/gameplay/const/LensFlareDefinitions.nut: sun"));
    const std::string sun = run.After("report: scene: lens flare sun: 6 elements, 1 users, drawn ");
    ASSERT_FALSE(sun.empty()) << run.output;
    EXPECT_GT(std::stoi(sun), 0);
}

TEST(ProgramLevelRun, TheBenchmarkLoadsTheSameLevelUnderItsName)
{
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "20"}},
                                 "-benchmark");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("report: world: level data/levels/level2benchmark/level2benchmark: 4 areas, 4 loaded, "
                        "map state day"))
        << run.output;
}
