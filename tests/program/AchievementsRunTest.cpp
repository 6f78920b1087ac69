// The achievements page in the running program, for a profile that has
// unlocked both of the sample's achievements: opened over the main menu it
// shows the first as unlocked (its details, no progress towards it), and
// the right arrow (its key, or the pointer pressing the arrow beside the
// window) browses to the second; the profile's statistics count the two the
// page browses.
#include "CorvRun.h"
#include "ProfileFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

struct SAchievementsHome
{
    SAchievementsHome() : home(fs::temp_directory_path() / ("corv-achievements-home-" + std::to_string(getpid())))
    {
        fs::remove_all(home);
        const fs::path user = home / "Documents" / "Corvane";
        WriteText(user / "profiles.cfg", "active_profile = mara\n");
        WriteText(user / "profiles" / "mara" / "profile.bin",
                  ProfileFile("{ qm_Name = \"mara\", qm_ProfileKills = 120, qm_ProfileSecretsCnt = 10,"
                              " qm_Achievements = { hunter = 0, explorer = 0 } }"));
    }
    ~SAchievementsHome() { fs::remove_all(home); }
    fs::path home;
};
} // namespace

TEST(AchievementsRun, TheProfilesUnlockedAchievementsAreBrowsedOneByOne)
{
    const SAchievementsHome home;
    const struct
    {
        const char* keys;
        const char* texts;
    } cases[] = {
        {"", "Hunter | Defeat your first enemy. | 10 points | Back"},
        {"40 key arrow_right down; 41 key arrow_right up", "Explorer | Find a secret. | 10 points | Back"},
        // The right arrow beside the window, pressed with the pointer.
        {"38 pointer 920 383; 40 key mouse_left down; 41 key mouse_left up",
         "Explorer | Find a secret. | 10 points | Back"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.keys);
        const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"},
                                              {"CORV_FIXED_FRAME", "0.02"},
                                              {"CORV_AUTO_QUIT_FRAMES", "80"},
                                              {"CORV_PLAY_INPUT", c.keys},
                                              {"HOME", home.home.string()},
                                              {"XDG_CONFIG_HOME", (home.home / ".config").string()}},
                                             "sqrun menu_page achievements\n");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(run.Has("report: save: profile statistics: Time 0.0, Kills 120, Achievements 2\n")) << run.output;
        EXPECT_EQ(run.After("report: menus: open page: "), "achievements") << run.output;
        EXPECT_EQ(run.After("report: menus: open page texts: "), c.texts) << run.output;
    }
}
