// The extras in the running program, with a profile: the credits roll with
// their music and scroll once the window is full, Escape leaves them; the
// artbook shows the sample pictures the profile has unlocked and pages by
// keys with its counter following; the end-of-game credits report the key
// that answers their prompt to the scripts.
#include "CorvRun.h"
#include "ProfileFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace
{
namespace fs = std::filesystem;

struct SExtrasHome
{
    SExtrasHome() : home(fs::temp_directory_path() / ("corv-extras-home-" + std::to_string(getpid())))
    {
        fs::remove_all(home);
        WriteText(UserFolder() / "profiles.cfg", "active_profile = mara\n");
        WriteText(UserFolder() / "profiles" / "mara" / "profile.bin", ProfileFile("{ qm_Name = \"mara\" }"));
    }
    ~SExtrasHome() { fs::remove_all(home); }
    fs::path UserFolder() const { return home / "Documents" / "Corvane"; }

    fs::path home;
};

} // namespace

TEST(ExtrasRun, TheCreditsRollWithTheirMusicAndScroll)
{
    const SExtrasHome home;
    // At four times the speed, 23 s of roll after the second it waits: the
    // window has filled line by line, and the roll scrolls.
    const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"},
                                          {"CORV_FIXED_FRAME", "0.02"},
                                          {"CORV_AUTO_QUIT_FRAMES", "340"},
                                          {"HOME", home.home.string()},
                                          {"XDG_CONFIG_HOME", (home.home / ".config").string()}},
                                         "d_credits_speed 4\nsqrun menu_page credits\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.After("report: menus: open page: "), "credits") << run.output;
    EXPECT_NE(run.After("report: media: sound: events playing: ").find("music/music/credits"), std::string::npos)
        << run.output;
    unsigned lines = 0;
    int next = 0;
    char scrolling[4] = {};
    float scroll = 0.0f;
    char bar[4] = {};
    ASSERT_EQ(std::sscanf(run.After("report: menus: credits 0: ").c_str(),
                          "lines %u, next line %d, scrolling %3[a-z], scroll %f, scroll bar %3[a-z]", &lines, &next,
                          scrolling, &scroll, bar),
              5)
        << run.output;
    EXPECT_STREQ(bar, "no") << "the roll scrolls without a bar beside it";
    EXPECT_GT(lines, 30u);
    EXPECT_STREQ(scrolling, "yes");
    EXPECT_GT(scroll, 0.0f);
    EXPECT_LT(scroll, 1.0f);
}

TEST(ExtrasRun, EscapeLeavesTheCreditsAndTheMusicStops)
{
    const SExtrasHome home;
    const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"},
                                          {"CORV_FIXED_FRAME", "0.02"},
                                          {"CORV_AUTO_QUIT_FRAMES", "200"},
                                          {"CORV_PLAY_INPUT", "100 key escape down; 101 key escape up"},
                                          {"HOME", home.home.string()},
                                          {"XDG_CONFIG_HOME", (home.home / ".config").string()}},
                                         "sqrun menu_page credits\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.After("report: menus: pages opened: "), "main, credits, main") << run.output;
    EXPECT_EQ(run.After("report: media: sound: events playing: ").find("music/music/credits"), std::string::npos)
        << run.output;
}

TEST(ExtrasRun, TheArtbookPagesThroughTheUnlockedPictures)
{
    const SExtrasHome home;
    // The focus starts on "Back": two steps right reach "Next", Enter pages.
    const SCorvRun run = RunCorvCommands(
        {{"CORV_REPORT", "1"},
         {"CORV_FIXED_FRAME", "0.02"},
         {"CORV_AUTO_QUIT_FRAMES", "200"},
         {"CORV_PLAY_INPUT",
          "100 key arrow_right down; 101 key arrow_right up; 105 key arrow_right down; 106 key arrow_right up; "
          "110 key enter down; 111 key enter up"},
         {"HOME", home.home.string()},
         {"XDG_CONFIG_HOME", (home.home / ".config").string()}},
        "sqrun menu_page artbook\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.After("report: menus: open page: "), "artbook") << run.output;
    // A new profile has no points: the two always-listed pictures of three.
    EXPECT_EQ(run.After("report: menus: artbook: "), "pictures 2, shown 1, counter \"Picture 2 of 2 (67% unlocked)\"")
        << run.output;
    EXPECT_TRUE(run.Has("artbook_image_00_sea.jpgimage")) << run.output;
}

TEST(ExtrasRun, TheEndOfGameCreditsReportTheirKeyToTheScripts)
{
    const SExtrasHome home;
    // The prompt asks 11 s (550 frames) after the credits open; the key
    // pressed after it is reported on its release, and the scripts close
    // the credits.
    const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"},
                                          {"CORV_SCRIPT_STDERR", "1"},
                                          {"CORV_FIXED_FRAME", "0.02"},
                                          {"CORV_AUTO_QUIT_FRAMES", "700"},
                                          {"CORV_PLAY_INPUT", "640 key a down; 641 key a up"},
                                          {"HOME", home.home.string()},
                                          {"XDG_CONFIG_HOME", (home.home / ".config").string()}},
                                         "sqrun credits_end 7\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("credits_end: credits 7")) << run.output;
    const std::string reported = "credits_end: AgentEvent 7 19 KeyPressed";
    const size_t first = run.output.find(reported);
    EXPECT_NE(first, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(reported, first + 1), std::string::npos) << "reported once\n" << run.output;
    EXPECT_EQ(run.After("report: menus: pages opened: "), "main, credits, main") << run.output;
}

// The movies page on a fresh user folder lists the sample data's three
// movies, and each plays from it: Enter on the first, then down to the
// next and Enter, twice; the page comes back after each with its list
// focused on the movie just seen.
TEST(ExtrasRun, EachMovieThePageListsPlaysFromIt)
{
    const SCorvRun run = RunCorvCommands(
        {{"CORV_REPORT", "1"},
         {"CORV_FIXED_FRAME", "0.02"},
         {"CORV_AUTO_QUIT_FRAMES", "400"},
         {"CORV_PLAY_INPUT", "30 key enter down; 31 key enter up; 140 key arrow_down down; 141 key arrow_down up; "
                             "145 key enter down; 146 key enter up; 250 key arrow_down down; 251 key arrow_down up; "
                             "255 key enter down; 256 key enter up"}},
        "sqrun menu_page movies\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.After("report: menus: open page: "), "movies") << run.output;
    EXPECT_EQ(run.After("report: menus: open page focus: "), "intro_corv.avi") << run.output;
    // The start-up intro and the three movies opened; the three ran to
    // their ends (40, 40 and 50 frames), none failed.
    const std::string video = run.After("report: media: video: ");
    EXPECT_EQ(video.rfind("movie \"data/cs/intro_corv.avi\", segments opened 4, failed 0,", 0), 0u) << video;
    EXPECT_NE(video.find("(0..49 in order)"), std::string::npos) << video;
    EXPECT_NE(video.find(", ended 3,"), std::string::npos) << video;
    EXPECT_EQ(run.After("report: script: script errors "), "0, last \"\"") << run.output;
}

// Enter on the extras page's Artbook row, then Escape while the page that
// left through it still stands (its button's press completes a frame after
// the key): the Escape goes nowhere, and the artbook opens over the extras.
// Keys before: a name for the first start's prompt, up twice round to Exit
// and Options, right to Extras and Enter.
TEST(ExtrasRun, EscapeOnTheExtrasPageItsArtbookRowHasLeftLeavesTheArtbookOpen)
{
    const std::string path = "70 text cheater; 75 key enter down; 76 key enter up; 115 key arrow_up down; "
                             "116 key arrow_up up; 120 key arrow_up down; 121 key arrow_up up; "
                             "125 key arrow_right down; 126 key arrow_right up; 130 key enter down; "
                             "131 key enter up; 200 key enter down; 200 key enter up; ";
    for (const int escape : {201, 202, 203})
    {
        SCOPED_TRACE(escape);
        const std::string frame = std::to_string(escape);
        const SCorvRun run =
            RunCorv({{"CORV_REPORT", "1"},
                     {"CORV_FIXED_FRAME", "0.02"},
                     {"CORV_AUTO_QUIT_FRAMES", "280"},
                     {"CORV_PLAY_INPUT", path + frame + " key escape down; " + frame + " key escape up"}});
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.After("report: menus: stack: "), "[\"main\", \"extras\", \"artbook\"]");
        EXPECT_EQ(run.After("report: menus: open page: "), "artbook");
    }
}
