// The options pages in the running program: with a profile, the graphics
// page opens from the page table (its own class, not the placeholder), and
// Escape with no change closes it again.
#include "CorvRun.h"
#include "ProfileFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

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

    fs::path home;
};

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
