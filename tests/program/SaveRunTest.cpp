// The save system in the running program: at start-up the shipped settings
// and key bindings run and the snapshot is taken, with no profile yet; the
// run writes nothing below the per-user folder.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace
{
uint32_t Number(const SCorvRun& run, const std::string& prefix)
{
    const std::string text = run.After(prefix);
    return text.empty() ? 0 : uint32_t(std::stoul(text));
}

// Every path below the folder.
std::set<std::string> FilesBelow(const std::filesystem::path& folder)
{
    std::set<std::string> found;
    if (std::filesystem::exists(folder))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            found.insert(entry.path().string());
    return found;
}
} // namespace

TEST(ProgramSaveRun, TheShippedSettingsRunAtStartAndNothingIsWritten)
{
    // The run's home of our own, kept after the run: the per-user folder is
    // its Documents folder + "\Corvane".
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("corv-save-home-" + std::to_string(getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home / "Documents");
    // A shipped binding acts from the first frame: "bind" alone lists them.
    const SCorvRun run = RunCorvCommands(
        {{"CORV_REPORT", "1"}, {"HOME", home.string()}, {"XDG_CONFIG_HOME", (home / ".config").string()}}, "bind\n");
    const std::set<std::string> written = FilesBelow(home / "Documents");
    std::filesystem::remove_all(home);
    ASSERT_EQ(run.status, 0) << run.output;

    const std::string folder = (home / "Documents").string() + "\\Corvane";
    EXPECT_TRUE(run.Has("report: save: per-user folder " + folder + ", profiles folder " + folder + "\\profiles"))
        << run.output;
    EXPECT_GT(Number(run, "report: save: shipped settings: run, lines run "), 40u) << "default.cfg and binds.cfg";
    EXPECT_GT(Number(run, "report: save: snapshot: variables "), 500u) << run.output;
    const std::string snapshot = run.After("report: save: snapshot: variables ");
    EXPECT_NE(snapshot.find(", binding lines 4"), std::string::npos) << snapshot;
    EXPECT_TRUE(run.Has("report: save: active profile: none")) << run.output;
    const std::string input = run.After("report: input: key names ");
    const size_t bound = input.find("bound keys ");
    ASSERT_NE(bound, std::string::npos) << run.output;
    EXPECT_GE(std::stoul(input.substr(bound + 11)), 29u) << "the keys of data\\binds.cfg";
    EXPECT_TRUE(run.Has("saves (settings only)")) << run.output;
    EXPECT_FALSE(run.Has("Command file \"data\\default.cfg\"")) << "every shipped line runs";
    EXPECT_FALSE(run.Has("Command file \"data\\binds.cfg\"")) << "every shipped line runs";
    // No profile is made and no settings file written (other parts keep
    // their screenshots and logs there).
    EXPECT_FALSE(written.empty()) << "the per-user folder was " << folder;
    for (const std::string& path : written)
        for (const char* saved : {"profiles", ".cfg", "profile.bin"})
            EXPECT_EQ(path.find(saved), std::string::npos) << path;
}
