// The options pages in the running program: with a profile, the graphics
// page opens from the page table (its own class, not the placeholder), and
// Escape with no change closes it again. A player's keys change a graphics
// row and rebind an action; the profile's "config.cfg" and "binds.cfg" keep
// them, and the next run reads them back. The textures row, applied, resets
// the device.
#include "CorvRun.h"
#include "KeyPlay.h"
#include "ProfileFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
namespace fs = std::filesystem;

struct SOptionsHome
{
    SOptionsHome() : home(fs::temp_directory_path() / ("corv-options-home-" + std::to_string(getpid())))
    {
        fs::remove_all(home);
        WriteText(UserFolder() / "profiles.cfg", "active_profile = mara\n");
        WriteText(UserFolder() / "profiles" / "mara" / "profile.bin", ProfileFile("{ qm_Name = \"mara\" }"));
    }
    ~SOptionsHome() { fs::remove_all(home); }
    fs::path UserFolder() const { return home / "Documents" / "Corvane"; }
    std::string ProfileText(const char* name) const
    {
        std::ifstream in(UserFolder() / "profiles" / "mara" / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A run that plays keys; commands go to its start-up command file.
    SCorvRun Run(const std::string& keys, long frames, const std::string& commands = "") const
    {
        return RunCorvCommands({{"CORV_REPORT", "1"},
                                {"CORV_FIXED_FRAME", "0.02"},
                                {"CORV_AUTO_QUIT_FRAMES", std::to_string(frames)},
                                {"CORV_PLAY_INPUT", keys},
                                {"HOME", home.string()},
                                {"XDG_CONFIG_HOME", (home / ".config").string()}},
                               commands);
    }

    fs::path home;
};


constexpr int kHubVideo = 1;
constexpr int kHubControls = 3;
// Arrow steps on the graphics page from its focused first row (field of
// view) down to the particles row: a row a step.
constexpr int kStepsToParticles = 13;
constexpr int kStepsToTextures = 8;
// Arrow steps on the key-binding page from its focused first row (attack)
// down to the jump row's first key button, the page's twentieth row: a row
// a step, past the headings and on inside the scrolling list.
constexpr int kStepsToJump = 19;

} // namespace

TEST(OptionsPagesRun, TheGraphicsPageOpensInTheProgramAndEscapeClosesIt)
{
    const SOptionsHome home;
    const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"},
                                          {"CORV_FIXED_FRAME", "0.02"},
                                          {"CORV_AUTO_QUIT_FRAMES", "160"},
                                          {"CORV_PLAY_INPUT", "100 key escape down; 101 key escape up"},
                                          {"HOME", home.home.string()},
                                          {"XDG_CONFIG_HOME", (home.home / ".config").string()}},
                                         "sqrun menu_page options/video\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("report: save: active profile: mara\n")) << run.output;
    EXPECT_EQ(run.After("report: menus: pages opened: "), "main, options/video, main") << run.output;
}

TEST(OptionsPagesRun, AGraphicsRowChangedByKeysIsKeptInConfigAndShownByTheNextRun)
{
    const SOptionsHome home;
    // One run: the particles row one step the arrow's way, kept with OK.
    const auto step = [&](const char* arrow) {
        SKeyPlay keys;
        keys.ToOptionsPage(kHubVideo).Press("arrow_down", kStepsToParticles).Press(arrow).KeepChanges();
        const SCorvRun run = home.Run(keys.text, keys.frame + 10);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.After("report: menus: pages opened: "), "main, options, options/video, options") << run.output;
        return home.ProfileText("config.cfg");
    };
    const std::string changed = step("arrow_right");
    EXPECT_NE(changed.find("r_particle_quality \"3\"\r\n"), std::string::npos) << changed;
    // The next run's row shows the kept value: one step down from it is the
    // default again (from the default it would be one below that).
    const std::string back = step("arrow_left");
    EXPECT_EQ(back.find("r_particle_quality"), std::string::npos) << back;
}

TEST(OptionsPagesRun, ATextureQualityAppliedFromTheGraphicsPageResetsTheDevice)
{
    // The textures row needs the full device reset: applied with OK, the
    // page runs "vid_restart_full", the next frame's submission rebuilds
    // every GPU object, and the page asks whether to keep the change (OK).
    const SOptionsHome home;
    SKeyPlay keys;
    keys.ToOptionsPage(kHubVideo).Press("arrow_down", kStepsToTextures).Press("arrow_right").KeepChanges();
    keys.Press("enter").Wait(20);
    const SCorvRun run = home.Run(keys.text, keys.frame + 10);
    ASSERT_EQ(run.status, 0) << run.output;
    unsigned restarts = 0, fullRestarts = 0;
    unsigned long long since = 0;
    ASSERT_EQ(std::sscanf(run.After("report: render: restarts ").c_str(), "%u, full restarts %u, frames drawn since %llu",
                          &restarts, &fullRestarts, &since),
              3)
        << run.output;
    EXPECT_EQ(restarts, 0u) << run.output;
    EXPECT_EQ(fullRestarts, 1u) << run.output;
    EXPECT_GT(since, 0u) << "frames were drawn after the reset";
    const std::string config = home.ProfileText("config.cfg");
    EXPECT_NE(config.find("r_texture_quality"), std::string::npos) << config;
}

TEST(OptionsPagesRun, AnActionReboundByKeysIsKeptInBindsAndActsInTheNextRun)
{
    const SOptionsHome home;
    SKeyPlay rebind;
    // Controls page: up from its first row goes round to the button row's
    // key-binding button, the nearest below the middle of the page.
    rebind.ToOptionsPage(kHubControls).Press("arrow_up").Press("enter").Wait(80);
    rebind.Press("arrow_down", kStepsToJump).Press("enter").Wait(10).Press("k").KeepChanges();
    const SCorvRun first = home.Run(rebind.text, rebind.frame + 10);
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(first.After("report: menus: pages opened: "),
              "main, options, options/controls, options/controls/keys, options/controls")
        << first.output;
    const std::string binds = home.ProfileText("binds.cfg");
    for (const char* line : {"bind +k \"+jump\"\r\n", "bind -k \"-jump\"\r\n", "bind +space \"\"\r\n"})
        EXPECT_NE(binds.find(line), std::string::npos) << line << " in\n" << binds;

    // In the level of the next run the new key jumps (the old one's cleared
    // line is above).
    const auto highest = [](const SCorvRun& run) {
        const std::string view = run.After("report: agents: player view: ");
        const size_t at = view.find("highest ");
        return at == std::string::npos ? -1.0f : std::stof(view.substr(at + 8));
    };
    const SCorvRun jump = home.Run("20 key k down; 26 key k up", 80, "map sample\n");
    ASSERT_EQ(jump.status, 0) << jump.output;
    EXPECT_GT(highest(jump), 0.3f) << jump.output;
}
