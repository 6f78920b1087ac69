// The program run end to end with its switches: the report, the fixed frame
// step, the stand-ins line and the single-instance lock's name.
#include "CorvRun.h"

#include "app/JobManager.h"
#include "app/ProgramEntry.h"
#include "core/QNSys.h"
#include "support/GpuLogReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include "support/BuildPaths.h"

TEST(ProgramRun, ReportAndFixedFrameMakeARepeatableRun)
{
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}});
    ASSERT_EQ(run.status, 0) << run.output;
    // Every frame after the start-up's own load advanced the clocks by
    // exactly 0.02 s; the load's frames (as many as the machine needs)
    // took no time.
    const std::string frames = run.After("report: program: frames ");
    unsigned count = 0, afterStartup = 0;
    float gameTime = 0.0f;
    ASSERT_EQ(std::sscanf(frames.c_str(), "%u (%u after the start-up's load), game time %f", &count, &afterStartup,
                          &gameTime),
              3)
        << run.output;
    EXPECT_GT(afterStartup, 5u);
    EXPECT_LE(afterStartup, count);
    EXPECT_NEAR(gameTime, 0.02f * float(afterStartup), 0.05f) << run.output;
    for (const char* section :
         {"report: filesystem: ", "report: script: initialised yes", "report: console: variables ",
          "report: input: key names 107", "report: resources: ", "report: resources: skin profiles created",
          "report: media: sound: output ",
          // the look curve of s_pad_look_curve rises to 0.75
          "report: input: pad look curve at full deflection 0.75",
          // the icon and the arrows (the dummy video driver makes no cursors)
          "report: pictures: icon made, arrow bitmaps 4"})
        EXPECT_TRUE(run.Has(section)) << section << "\n" << run.output;
    // The stand-ins are listed once at start-up.
    EXPECT_EQ(run.output.find("Stand-ins: "), run.output.rfind("Stand-ins: "));
    // The map command is the scripts' LoadMap, which the menus' loading
    // thread runs.
    EXPECT_EQ(run.After("Stand-ins: ").find("map command"), std::string::npos) << run.output;
    EXPECT_EQ(run.After("Stand-ins: ").find("front end's level load"), std::string::npos) << run.output;
    EXPECT_EQ(run.After("Stand-ins: ").find("decal"), std::string::npos) << "the decals draw through the renderer";
    EXPECT_EQ(run.After("Stand-ins: ").find("frame record"), std::string::npos) << "the world's frame data is drawn";
    // The shader constant tables went to their buffer (the menus' neutral
    // frames send them too).
    unsigned tableUploads = 0;
    ASSERT_EQ(std::sscanf(run.After("report: resources: shader constant tables: uploads ").c_str(), "%u",
                          &tableUploads),
              1)
        << run.output;
    EXPECT_GE(tableUploads, 1u);
}

namespace
{
    struct SSoundLine
    {
        std::string output;
        std::string rest;
        int projects = -1;
        int events = -1;
        int liveEvents = -1;
        float clock = -1.0f;
        unsigned long long blocks = 0;
        float peak = -1.0f;
    };

    // "report: media: sound: output X, device "...", speaker mode M, ..."
    SSoundLine SoundLineOf(const SCorvRun& run)
    {
        SSoundLine line;
        const std::string text = run.After("report: media: sound: output ");
        line.output = text.substr(0, text.find(','));
        const size_t projects = text.find("projects ");
        if (projects != std::string::npos)
            std::sscanf(text.c_str() + projects,
                        "projects %d with %d events, live events %d, clock %f s, blocks mixed %llu, peak %f",
                        &line.projects, &line.events, &line.liveEvents, &line.clock, &line.blocks, &line.peak);
        line.rest = text;
        return line;
    }
}

TEST(ProgramRun, TheSoundEngineMixesToSdlFromStartUpToShutdown)
{
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"SDL_AUDIODRIVER", "dummy"}});
    ASSERT_EQ(run.status, 0) << run.output;
    // Created at start-up with its device open, mixing on SDL's audio thread
    // until shutdown; the global project (its Init), the movie sounds, the
    // interface's and the music's the build made into the program folder
    // loaded at start-up, and the menu theme playing.
    const SSoundLine line = SoundLineOf(run);
    EXPECT_EQ(line.output, "sdl2") << run.output;
    EXPECT_NE(line.rest.find("speaker mode stereo"), std::string::npos) << run.output;
    EXPECT_EQ(line.projects, 4) << run.output;
    EXPECT_TRUE(run.Has("report: media: sound: projects loaded: data/sound/global.fev, data/sound/gui.fev, "
                        "data/sound/movies.fev, data/sound/music.fev"))
        << run.output;
    EXPECT_EQ(line.liveEvents, 1) << "the menu theme";
    EXPECT_GT(line.blocks, 0u) << "SDL's thread pulled blocks from the mixer\n" << run.output;
    EXPECT_GT(line.clock, 0.0f) << "the updates took the time the device played";
    EXPECT_GT(line.peak, 0.0f) << "the intro movie's sound and the menu theme were mixed";
    // The engine ran its update every frame (the forced ones at start-up and
    // shutdown too); the menu theme is its one instance, heard in "music".
    unsigned banks = 0, instances = 0, updates = 0;
    ASSERT_EQ(std::sscanf(run.After("report: media: sound: engine banks ").c_str(), "%u, instances %u, updates %u",
                          &banks, &instances, &updates),
              3)
        << run.output;
    EXPECT_EQ(banks, 4u);
    EXPECT_EQ(instances, 1u);
    EXPECT_GT(updates, 0u);
    EXPECT_NE(run.After("report: media: sound: engine banks ").find("audible music 1"), std::string::npos)
        << run.output;
    EXPECT_TRUE(run.Has("report: media: sound: events playing: music/music/menu audible")) << run.output;
    // Running at the main menu: the categories play at the console volumes;
    // the music level is the console's 0.70 unless the intro's sound still
    // ducks it (its rule takes the music down to a quarter, then releases).
    EXPECT_TRUE(run.Has("report: media: sound: state 0, categories running, master volume 1.00, music level "))
        << run.output;
    const float musicLevel = std::strtof(run.After("master volume 1.00, music level ").c_str(), nullptr);
    EXPECT_GE(musicLevel, 0.70f * 0.25f - 0.01f) << run.output;
    EXPECT_LE(musicLevel, 0.71f) << run.output;
    // The start script plays the menu theme: no stand-in of the program's.
    const std::string standIns = run.After("Stand-ins: ");
    EXPECT_EQ(standIns.substr(0, standIns.find('\n')).find("sound"), std::string::npos) << run.output;
}

// SDL's disk driver writes what it plays into a file: the menu theme's
// samples, not silence.
TEST(ProgramRun, TheMenuThemeReachesTheAudioDevice)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("corv-disk-audio-" + std::to_string(getpid()) + ".raw");
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"},
                                  {"SDL_AUDIODRIVER", "disk"},
                                  {"SDL_DISKAUDIOFILE", file.string()},
                                  {"CORV_AUTO_QUIT_FRAMES", "60"}});
    ASSERT_EQ(run.status, 0) << run.output;
    std::ifstream in(file, std::ios::binary);
    std::vector<float> samples;
    float sample = 0.0f;
    while (in.read(reinterpret_cast<char*>(&sample), sizeof(sample)))
        samples.push_back(sample);
    std::filesystem::remove(file);
    ASSERT_GT(samples.size(), 1000u) << run.output;
    float peak = 0.0f;
    for (float value : samples)
        peak = std::max(peak, std::fabs(value));
    EXPECT_GT(peak, 0.01f) << "the file holds " << samples.size() << " samples\n" << run.output;
    EXPECT_LE(peak, 1.0f);
}

TEST(ProgramRun, TheIntroPlaysInStepWithItsSoundAndStopsAtTheMainMenu)
{
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"SDL_AUDIODRIVER", "dummy"}});
    ASSERT_EQ(run.status, 0) << run.output;
    // "report: media: video: movie "data/cs/intro.lst", segments opened 1,
    // failed 0, frames decoded N, shown M (F..L in order), uploads U,
    // skipped S, sound clocks C, read jobs J, ended E, full screen off"
    char movie[64] = {};
    unsigned opened = 0, failed = 0;
    unsigned long long decoded = 0, shown = 0, uploads = 0, skipped = 0, clocks = 0, jobs = 0;
    long long first = -1, last = -1;
    char order[16] = {}, screen[16] = {};
    ASSERT_EQ(std::sscanf(run.After("report: media: video: movie ").c_str(),
                          "\"%63[^\"]\", segments opened %u, failed %u, frames decoded %llu, shown %llu (%lld..%lld "
                          "%15[^)]), uploads %llu, skipped %llu, sound clocks %llu, read jobs %llu, ended %*u, full screen %15s",
                          movie, &opened, &failed, &decoded, &shown, &first, &last, order, &uploads, &skipped, &clocks,
                          &jobs, screen),
              13)
        << run.output;
    EXPECT_STREQ(movie, "data/cs/intro.lst");
    EXPECT_EQ(opened, 1u);
    EXPECT_EQ(failed, 0u);
    EXPECT_GT(shown, 1u) << run.output;
    EXPECT_EQ(first, 0) << "the first frame is shown first";
    EXPECT_STREQ(order, "in order");
    EXPECT_EQ(uploads + skipped, 3 * shown) << "three planes a picture";
    EXPECT_GT(clocks, 0u) << "the movie's sound started and reported its position";
    EXPECT_GT(jobs, 0u);
    EXPECT_STREQ(screen, "off") << "stopped at the main menu";
}

// Left at the press-any-key screen, the intro plays to its end by itself:
// with frames of a fixed step its clock follows the frames, so a fixed
// number of them covers the whole movie.
TEST(ProgramRun, TheIntroPlaysToItsEndAtThePressAnyKeyScreen)
{
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"},
                                  {"CORV_AUTO_QUIT_FRAMES", ""},
                                  {"CORV_FIXED_FRAME", "0.1"},
                                  {"CORV_QUIT_FRAMES", "60"}});
    ASSERT_EQ(run.status, 0) << run.output;
    // Closed at its frame, which does not count the start-up's own load
    // (as many frames as the machine takes: dozens on a slow or busy one).
    unsigned frames = 0;
    ASSERT_EQ(std::sscanf(run.After("report: program: frames ").c_str(), "%u", &frames), 1) << run.output;
    EXPECT_GE(frames, 60u) << run.output;
    EXPECT_EQ(run.After("report: program: quit switch closed at its frame "), "60") << run.output;
    EXPECT_FALSE(run.Has("report: media: sound: state 0")) << "the screen still waited for a key\n" << run.output;
    unsigned opened = 0, failed = 0, ended = 0;
    unsigned long long decoded = 0, shown = 0, uploads = 0, skipped = 0;
    long long first = -1, last = -1;
    char order[16] = {};
    ASSERT_EQ(std::sscanf(run.After("report: media: video: movie \"data/cs/intro.lst\", ").c_str(),
                          "segments opened %u, failed %u, frames decoded %llu, shown %llu (%lld..%lld %15[^)]), "
                          "uploads %llu, skipped %llu, sound clocks %*u, read jobs %*u, ended %u",
                          &opened, &failed, &decoded, &shown, &first, &last, order, &uploads, &skipped, &ended),
              10)
        << run.output;
    EXPECT_EQ(opened, 1u);
    EXPECT_EQ(failed, 0u);
    EXPECT_EQ(decoded, 75u) << "every picture of the three-second clip";
    // Ten frames a second show about every third picture of 25, from the
    // first to the last.
    EXPECT_GE(shown, 25u);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 74);
    EXPECT_STREQ(order, "in order");
    EXPECT_EQ(uploads + skipped, 3 * shown);
    EXPECT_EQ(ended, 1u) << "it reached its end by itself";
}

TEST(ProgramRun, WithoutAnAudioDriverTheSoundLayerRunsOnTheNullOutput)
{
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"SDL_AUDIODRIVER", "no-such-driver"}});
    ASSERT_EQ(run.status, 0) << run.output;
    const SSoundLine line = SoundLineOf(run);
    EXPECT_EQ(line.output, "null") << run.output;
    EXPECT_NE(line.rest.find("device \"Null output\""), std::string::npos) << run.output;
    EXPECT_EQ(line.blocks, 0u) << "the null output mixes nothing";
    EXPECT_GT(line.clock, 0.0f) << "but its clock moves";
}

// Without a renderer that waits for the display, the main loop sleeps out
// each frame to r_max_fps (120 by default) instead of spinning a core.
TEST(ProgramRun, AnIdleProgramSleepsOutItsFrames)
{
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_AUTO_QUIT_FRAMES", "30"}});
    ASSERT_EQ(run.status, 0) << run.output;
    float slept = 0.0f;
    ASSERT_EQ(std::sscanf(run.After("report: program: slept ").c_str(), "%f", &slept), 1) << run.output;
    EXPECT_GT(slept, 0.1f) << "30 frames at 120 per second leave most of a quarter second to sleep\n" << run.output;
}

// The globals list is built, whole and in order, before the program's
// entry makes anything; its releases are globals_check's to see.
TEST(ProgramRun, TheGlobalsListIsBuiltBeforeTheEntry)
{
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}});
    ASSERT_EQ(run.status, 0) << run.output;
    unsigned rows = 0;
    unsigned built = 0;
    ASSERT_EQ(std::sscanf(run.After("report: globals: rows ").c_str(), "%u, built %u in order", &rows, &built), 2)
        << run.output;
    EXPECT_GT(rows, 80u);
    EXPECT_EQ(built, rows);
    EXPECT_TRUE(run.Has("report: globals: script symbols linked 534, head GetAchievementTier")) << run.output;
    EXPECT_TRUE(run.Has("first StringInternTable, last GlobalRandomSeed")) << run.output;
    EXPECT_TRUE(run.Has("report: globals: 2D animation names: text markers 11, properties 3, values 11, file names 109, "
                        "events 10"))
        << run.output;
    EXPECT_TRUE(run.Has("report: globals: front end names: pages 44, key placeholders 29, others 8; remote console 27"))
        << run.output;
    EXPECT_TRUE(run.Has("material keywords 68; shader parameters 88, one-value 4")) << run.output;
    EXPECT_TRUE(run.Has("report: globals: save system names: leaderboards 13, statistics 16, built by the list"))
        << run.output;
    EXPECT_TRUE(run.Has("kept for later subsystems 0")) << run.output;
}

TEST(ProgramRun, WithoutTheSwitchNoReport)
{
    const SCorvRun run = RunCorv({});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(run.Has("report: ")) << run.output;
}

// The auto-quit switch ends a run whose window close is taken by what
// stands at its frame: the exit question (which a close only keeps open) or
// the level load a command file starts in the same frames. A run the switch
// fails to end is stopped by the timeout, with its status.
TEST(ProgramRun, TheAutoQuitSwitchEndsARunThatAWindowCloseWouldNot)
{
    struct SRow
    {
        const char* what;
        const char* frames;
        const char* commands;
    };
    const SRow rows[] = {
        {"the exit question open", "40", "sqrun menu_probe exit\n"},
        {"a level loading from the first frame", "1", "map sample\n"},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.what);
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("corv-autoquit-" + std::to_string(getpid()) + ".cfg");
        std::ofstream(file) << row.commands;
        const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"},
                                      {"CORV_AUTO_QUIT_FRAMES", row.frames}},
                                     "120 " + std::string(build_paths::kCorvProgram) + " -autoexec:" + file.string(),
                                     "/usr/bin/timeout");
        std::filesystem::remove(file);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(run.Has("report: program: frames ")) << run.output;
    }
}

// "@N" closes the window at the frame the screenshots and the played input
// count: a level load's frames (its two-second warm-up alone is 100 of them
// at this step) leave the count where it stands, so the run closes in the
// standing level, N counted frames in, however long the load took.
TEST(ProgramRun, TheQuitSwitchAtACountedFrameLeavesOutALoadsFrames)
{
    const SCorvRun run = RunCorvCommands(
        {{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "100000"},
         {"CORV_QUIT_FRAMES", "@130"}},
        "map sample\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.After("report: program: quit switch closed at its frame "), "130") << run.output;
    EXPECT_EQ(run.After("report: program: frames counted as the screenshots count them "), "130") << run.output;
    unsigned count = 0, afterStartup = 0;
    ASSERT_EQ(std::sscanf(run.After("report: program: frames ").c_str(), "%u (%u after the start-up's load)", &count,
                          &afterStartup),
              2)
        << run.output;
    EXPECT_GE(afterStartup, 230u) << run.output;
    EXPECT_TRUE(run.Has("report: world: level data/levels/sample/sample: 4 areas, 4 loaded")) << run.output;
}

TEST(ProgramRun, TheLockNameDecidesWhichOtherGameStopsAStart)
{
    // This process plays a running game under its own lock name.
    const std::string held = "corv-test-held-" + std::to_string(getpid());
    ASSERT_TRUE(ClaimSingleInstance(held.c_str()));

    const SCorvRun second = RunCorv({{"CORV_INSTANCE_LOCK", held}, {"CORV_REPORT", "1"}});
    EXPECT_EQ(second.status, 0);
    EXPECT_FALSE(second.Has("report: ")) << "a second instance ends at once:\n" << second.output;

    const SCorvRun beside = RunCorv({{"CORV_REPORT", "1"}});
    EXPECT_EQ(beside.status, 0);
    EXPECT_TRUE(beside.Has("report: program: frames ")) << "another lock name runs beside it:\n" << beside.output;
}

TEST(ProgramRun, WithoutItsDataFolderTheProgramSaysWhichFolderItExpected)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("corv-no-data-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(build_paths::kCorvProgram, folder / "corv", std::filesystem::copy_options::overwrite_existing);
    const SCorvRun run = RunCorv({}, "", (folder / "corv").string());
    // The missing folder stays missing, so the next run says so again.
    EXPECT_FALSE(std::filesystem::exists(folder / "data")) << "nothing is written into a missing data folder";
    std::filesystem::remove_all(folder);
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string expected = "No data folder: expected " + std::filesystem::canonical(folder.parent_path()).string() +
                                 "/" + folder.filename().string() + "/data\n";
    EXPECT_NE(run.output.find(expected), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("No data folder"), run.output.rfind("No data folder")) << "said once";
}

TEST(ProgramRun, ACommandFileThatRunsItselfIsStoppedWithAMessage)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("corv-self-" + std::to_string(getpid()) + ".cfg");
    {
        std::ofstream out(file);
        out << "exec " << file.string() << "\n";
    }
    const SCorvRun run = RunCorv({}, "-autoexec:" + file.string());
    std::filesystem::remove(file);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("Command file \"" + file.string() + "\" not run: command files nest at most 16 deep"))
        << run.output;
}

// The primitive drawer starts and ends with the program; with the frame
// rate shown (set by the command file) its text reaches the frame's render
// list through the drawer every frame.
TEST(ProgramRun, TheFrameRateTextIsDrawnThroughThePrimitiveDrawer)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("corv-fps-" + std::to_string(getpid()) + ".cfg");
    {
        std::ofstream out(file);
        out << "r_show_fps 1\n";
    }
    const SCorvRun shown = RunCorv({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}}, "-autoexec:" + file.string());
    std::filesystem::remove(file);
    ASSERT_EQ(shown.status, 0) << shown.output;
    unsigned budget = 0, records = 0, dropped = 0;
    ASSERT_EQ(std::sscanf(shown.After("report: drawing: line drawer initialised yes, ").c_str(),
                          "vertex budget %u, text records %u, dropped %u", &budget, &records, &dropped),
              3)
        << shown.output;
    EXPECT_EQ(budget, 102400u);
    EXPECT_GT(records, 0u) << "the frame rate's text";
    EXPECT_EQ(dropped, 0u);

    // Without it only the start-up screen's text is drawn: fewer records.
    const SCorvRun hidden = RunCorv({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}});
    ASSERT_EQ(hidden.status, 0) << hidden.output;
    unsigned hiddenRecords = 0;
    ASSERT_EQ(std::sscanf(hidden.After("report: drawing: line drawer initialised yes, ").c_str(),
                          "vertex budget %u, text records %u", &budget, &hiddenRecords),
              2)
        << hidden.output;
    EXPECT_LT(hiddenRecords, records) << hidden.output;
}

// -benchmark runs the console command "benchmark" through the console
// window, which calls the scripts' LoadMap; while the scripts lack it, the
// window shows which function is missing instead of failing silently.
TEST(ProgramRun, TheBenchmarkCommandReachesTheScriptsThroughTheConsole)
{
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_AUTO_QUIT_FRAMES", "40"}}, "-benchmark");
    ASSERT_EQ(run.status, 0) << run.output;
    const size_t echo = run.output.find("report: console: output: > benchmark\n");
    ASSERT_NE(echo, std::string::npos) << run.output;
    const std::string next = run.output.substr(echo).substr(run.output.substr(echo).find('\n') + 1);
    if (next.rfind("report: console: output: The scripts", 0) == 0)
    {
        EXPECT_EQ(next.rfind("report: console: output: The scripts have no function LoadMap\n", 0), 0u) << run.output;
    }
    EXPECT_FALSE(run.Has("Unknown error")) << run.output;
}

namespace
{
// A user folder of a test's own under the temporary folder, removed with
// everything in it when the test ends.
struct SOwnHome
{
    explicit SOwnHome(const char* prefix)
        : folder(std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid())))
    {
        std::filesystem::create_directories(folder);
    }
    ~SOwnHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // environment with the user folders in this one.
    std::map<std::string, std::string> With(std::map<std::string, std::string> environment) const
    {
        environment["HOME"] = folder.string();
        environment["XDG_CONFIG_HOME"] = (folder / ".config").string();
        return environment;
    }
    std::filesystem::path folder;
};
} // namespace

TEST(ProgramRun, TheRendererPresentsEveryFrameHeadless)
{
    // A user folder of the test's own, kept after the run for the call log.
    const SOwnHome own("corv-render-home-");
    const SCorvRun run = RunCorv(own.With({{"CORV_REPORT", "1"}}));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.After("report: render: back-end "), "null") << run.output;
    EXPECT_EQ(run.After("report: render: adapter "), "\"Corvane null device DISPLAY1\", feature level 11.0")
        << run.output;
    EXPECT_EQ(run.After("report: render: output ").rfind("1024x768, render 1024x768, full screen 0", 0), 0u)
        << run.output;
    unsigned frames = 0;
    unsigned long long presented = 0;
    ASSERT_EQ(std::sscanf(run.After("report: program: frames ").c_str(), "%u", &frames), 1) << run.output;
    ASSERT_EQ(std::sscanf(run.After("report: render: frames presented ").c_str(), "%llu", &presented), 1)
        << run.output;
    EXPECT_GE(presented, frames) << run.output;
    // Resources made their records through the renderer: texture records
    // beyond the default one.
    unsigned geometry = 0, shaders = 0, textures = 0, constants = 0;
    ASSERT_EQ(std::sscanf(run.After("report: render: records: ").c_str(),
                          "geometry %u, shaders %u, textures %u, constant buffers %u", &geometry, &shaders, &textures,
                          &constants),
              4)
        << run.output;
    EXPECT_GT(textures, 1u) << run.output;
    EXPECT_EQ(geometry, 13u) << "the default record, the renderer's two flare buffers, the foliage instance "
                                "buffer, the two decal pools, the primitive drawer's pool, the flare and lightning "
                                "entities' shared buffers, the particle lights' buffer, the particle renderer's "
                                "sprite and mesh instance pools and the 2D animation's vertex pool";

    // The last presented frame: begun, its samplers bound, presented.
    std::string path = run.After("report: render: call log ");
    ASSERT_FALSE(path.empty()) << run.output;
    if (path[0] != '/')
        path = (std::filesystem::path(build_paths::kCorvProgram).parent_path() / path).string();
    std::ifstream file(path);
    ASSERT_TRUE(file.good()) << path;
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const gpu_test::CGpuLogReader log = gpu_test::CGpuLogReader::FromText(text);
    EXPECT_EQ(log.Count("ClearState"), 1u) << text;
    EXPECT_EQ(log.Count("PSSetSamplers"), 10u) << text;
    ASSERT_GT(log.Size(), 0u);
    EXPECT_EQ(log.Calls().back().operation, "Present") << text;
    EXPECT_FALSE(run.Has("gpu: ")) << "no call was refused:\n" << run.output;

    // A menu frame's scene shows nothing and it has no overlay: no 3D pass
    // or post-processing runs and the scene target is left alone; the back
    // buffer is cleared black under the HUD and the console, then the
    // Present. The start-up screen may still be fading out in the last
    // frame: its text then goes into the 2D animation's text target within
    // the HUD.
    std::vector<std::string> markers;
    for (size_t i = 0; i < log.Count("BeginEvent"); ++i)
        markers.push_back(log.Arguments("BeginEvent", i));
    const bool fading = markers.size() == 3;
    EXPECT_EQ(markers, fading ? (std::vector<std::string>{"HUD", "AnimatixText", "Console"})
                              : (std::vector<std::string>{"HUD", "Console"}))
        << text;
    EXPECT_EQ(log.Count("BeginEvent"), log.Count("EndEvent"));
    EXPECT_LT(log.IndexOf("ClearRenderTargetView"), log.IndexOf("BeginEvent")) << "the frame starts with its clear";
    EXPECT_EQ(log.Count("ClearDepthStencilView"), 0u) << text;
    // The text target is cleared whole, or only where the text goes.
    const size_t clears = log.Count("ClearRenderTargetView");
    EXPECT_TRUE(clears == 1u || (fading && clears == 2u)) << "the back buffer (and the text's):\n" << text;
    // The scene parameters' defaults reached the view block the shaders
    // read: white fog and the mood range of parameters 1 and 300.
    EXPECT_EQ(run.After("report: render: view block: fog ").substr(0, 6), "1 1 1,") << run.output;
    EXPECT_NE(run.After("report: render: view block: ").find("mood range -0.00334448 -0.00334448"), std::string::npos)
        << run.output;
    EXPECT_NE(run.After("report: render: last frame: ").find("dropped records 0"), std::string::npos) << run.output;
}

// The physics kit starts first, routes the memory of the "Init" thread and
// of every job worker, and the physics world steps at p_fps through every
// unpaused frame.
TEST(ProgramRun, ThePhysicsWorldStepsAtItsRateWithRoutersOnEveryWorker)
{
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "30"}});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("report: physics: kit started")) << run.output;
    unsigned steps = 0;
    int fps = 0;
    ASSERT_EQ(std::sscanf(run.After("report: physics: steps ").c_str(), "%u at p_fps %d", &steps, &fps), 2)
        << run.output;
    float worldTime = 0.0f;
    ASSERT_EQ(std::sscanf(run.After("world time ").c_str(), "%f", &worldTime), 1) << run.output;
    EXPECT_EQ(fps, 60);
    EXPECT_GT(steps, 30u);
    EXPECT_NEAR(float(steps), worldTime * float(fps), 1.0f) << run.output;

    const unsigned workers = CJobManager::WorkerCountFor(QNSys::GetLogicalProcessorCount());
    unsigned installed = 0;
    ASSERT_EQ(std::sscanf(run.After("report: physics: routers installed ").c_str(), "%u", &installed), 1)
        << run.output;
    EXPECT_EQ(installed, workers + 3) << "main, Init, the streaming thread and every worker\n" << run.output;
    EXPECT_TRUE(run.Has("now on: Async IO thread 1, job thread " + std::to_string(workers) + ", main 1\n"))
        << run.output;
    EXPECT_EQ(run.After("Stand-ins: ").find("physics"), std::string::npos) << run.output;
}

TEST(ProgramRun, ThePhysicsSnapshotCommandWritesBelowTheProgramFolderOnly)
{
    const std::string name = "corv-physics-snapshot-" + std::to_string(getpid()) + ".xml";
    const std::filesystem::path written = std::filesystem::path(build_paths::kCorvProgram).parent_path() / name;
    const std::filesystem::path outside = std::filesystem::temp_directory_path() / name;
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("corv-physics-" + std::to_string(getpid()) + ".cfg");
    {
        std::ofstream out(file);
        out << "p_debug_world_snapshot " << outside.string() << "\n";
        out << "p_debug_world_snapshot " << name << "\n";
    }
    const SCorvRun run = RunCorv({{"CORV_AUTO_QUIT_FRAMES", "20"}}, "-autoexec:" + file.string());
    std::filesystem::remove(file);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::filesystem::exists(outside)) << "an absolute path is refused";
    ASSERT_TRUE(std::filesystem::exists(written)) << run.output;
    std::ifstream in(written);
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::filesystem::remove(written);
    EXPECT_EQ(xml.rfind("<physicsWorld ", 0), 0u) << xml;
    EXPECT_NE(xml.find("<layer index=\"8\" label=\"player\" mask=\"0x403A0029\""), std::string::npos) << xml;
}

TEST(ProgramRun, BothRestartsRunFromTheConsoleAndFramesFollowThem)
{
    const std::filesystem::path folder = std::filesystem::path(build_paths::kCorvProgram).parent_path();
    for (const char* command : {"vid_restart", "vid_restart_full"})
    {
        SCOPED_TRACE(command);
        const std::string name = std::string("restart_test_") + std::to_string(getpid()) + ".cfg";
        {
            std::ofstream file(folder / name);
            file << command << "\n";
        }
        const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_AUTO_QUIT_FRAMES", "10"}}, "-autoexec:" + name);
        std::filesystem::remove(folder / name);
        ASSERT_EQ(run.status, 0) << run.output;
        const bool full = std::string(command) == "vid_restart_full";
        unsigned restarts = 0, fullRestarts = 0;
        unsigned long long since = 0;
        ASSERT_EQ(std::sscanf(run.After("report: render: restarts ").c_str(), "%u, full restarts %u, frames drawn since %llu",
                              &restarts, &fullRestarts, &since),
                  3)
            << run.output;
        EXPECT_EQ(restarts, full ? 0u : 1u) << run.output;
        EXPECT_EQ(fullRestarts, full ? 1u : 0u) << run.output;
        EXPECT_GT(since, 0u) << "frames were drawn after the restart\n" << run.output;
        EXPECT_TRUE(run.Has("report: render: streaming: ")) << run.output;
        EXPECT_FALSE(run.Has("gpu: ")) << run.output;
    }
}

TEST(ProgramRun, TextureFilesLoadAndAScreenshotIsWrittenOnRequest)
{
    const SOwnHome own("corv-shot-home-");
    const std::filesystem::path& home = own.folder;
    const SCorvRun run =
        RunCorv(own.With({{"CORV_REPORT", "1"}, {"CORV_SCREENSHOT_FRAMES", "3"}, {"CORV_FIXED_FRAME", "0.02"}}));
    ASSERT_EQ(run.status, 0) << run.output;
    // The font pages (PNG), the console's background and the generated cube
    // (DDS) became GPU records with their images' sizes, formats and levels.
    // (Textures found through the file index carry its full path.)
    EXPECT_TRUE(run.Has("fonts_unicode\\generic_0.png\": 256x256, format 13, mips 1, type 2\n")) << run.output;
    EXPECT_TRUE(run.Has("data\\console.dds\": 128x64, format 15, mips 1, type 2\n")) << run.output;
    EXPECT_TRUE(run.Has("\"data\\fonts_unicode\\tobrin_30_0.png\": 512x256, format 13, mips 1, type 2\n"))
        << run.output;
    EXPECT_TRUE(run.Has("\"data\\black_cube.dds\": 1x1, format 15, mips 1, type 3\n")) << run.output;
    EXPECT_FALSE(run.Has("refused")) << run.output;
    EXPECT_TRUE(run.Has("report: render: textures: described by thumbnails 0, resident ")) << run.output;
    EXPECT_EQ(run.After("report: render: screenshots "), "1, files written 1") << run.output;

    // One PNG of the output size in the user's screenshot folder.
    std::vector<std::filesystem::path> pictures;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
        if (entry.path().extension() == ".png")
            pictures.push_back(entry.path());
    ASSERT_EQ(pictures.size(), 1u) << run.output;
    EXPECT_EQ(pictures[0].parent_path().filename(), "screenshots");
    EXPECT_EQ(pictures[0].filename().string().rfind("screen_00 ", 0), 0u) << pictures[0];
    std::ifstream file(pictures[0], std::ios::binary);
    unsigned char header[24] = {};
    file.read(reinterpret_cast<char*>(header), sizeof(header));
    auto bigEndian = [&](int at) {
        return uint32_t(header[at]) << 24 | uint32_t(header[at + 1]) << 16 | uint32_t(header[at + 2]) << 8 |
               header[at + 3];
    };
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header + 1), 3), "PNG");
    EXPECT_EQ(bigEndian(16), 1024u);
    EXPECT_EQ(bigEndian(20), 768u);
}

// Screenshots at several frames of one run: a file for each, numbered in
// the order taken, though the camera stands still and the names would
// otherwise be the same; a list out of order is refused with a line that
// says so, and no picture is taken.
TEST(ProgramRun, ScreenshotsAtSeveralFramesEachGetAFileOfTheirOwn)
{
    const SOwnHome own("corv-shots-home-");
    const std::filesystem::path& home = own.folder;
    const SCorvRun run = RunCorv(own.With({{"CORV_REPORT", "1"},
                                           {"CORV_SCREENSHOT_FRAMES", "3,4,7"},
                                           {"CORV_AUTO_QUIT_FRAMES", "10"},
                                           {"CORV_FIXED_FRAME", "0.02"}}));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.After("report: render: screenshots "), "3, files written 3") << run.output;
    // Each request at its frame or, while the menu's textures still stream
    // in, later, and one a frame.
    std::istringstream requests(run.After("report: render: screenshot requests at frames: "));
    std::vector<long> requested{std::istream_iterator<long>(requests), std::istream_iterator<long>()};
    ASSERT_EQ(requested.size(), 3u) << run.output;
    EXPECT_GE(requested[0], 3);
    EXPECT_GE(requested[1], std::max(4l, requested[0] + 1));
    EXPECT_GE(requested[2], std::max(7l, requested[1] + 1));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
        if (entry.path().extension() == ".png")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 3u) << run.output;
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(names[i].rfind("screen_0" + std::to_string(i) + " ", 0), 0u) << names[i];

    const SCorvRun refused = RunCorv({{"CORV_REPORT", "1"}, {"CORV_SCREENSHOT_FRAMES", "4,3"}});
    ASSERT_EQ(refused.status, 0) << refused.output;
    EXPECT_TRUE(refused.Has("CORV_SCREENSHOT_FRAMES is not used: frame 3 does not come after frame 4"))
        << refused.output;
    EXPECT_EQ(refused.After("report: render: screenshots "), "0, files written 0") << refused.output;
}
