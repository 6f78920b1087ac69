// The launcher program itself, copied into a folder of its own beside a
// stub game (a program of these tests that writes down its current folder
// and arguments), started from another folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include "support/BuildPaths.h"

extern char** environ;

namespace
{

namespace fs = std::filesystem;

struct SProcessRun
{
    int status = -1;
    // Standard output and error together.
    std::string output;
};

// Runs program with arguments from folder, with the test's environment and
// more; returns once standard output and error are closed by every process
// that holds them, so a game the launcher started has ended too.
SProcessRun RunFrom(const fs::path& folder, const fs::path& program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& moreEnvironment)
{
    std::vector<std::string> argv = {program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> argp;
    for (std::string& word : argv)
        argp.push_back(word.data());
    argp.push_back(nullptr);
    std::vector<std::string> env = moreEnvironment;
    for (char** variable = environ; *variable != nullptr; ++variable)
        env.emplace_back(*variable);
    std::vector<char*> envp;
    for (std::string& variable : env)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    SProcessRun run;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned == 0)
    {
        char buffer[4096];
        ssize_t n;
        while ((n = read(pipeEnds[0], buffer, sizeof(buffer))) > 0)
            run.output.append(buffer, size_t(n));
        int status = 0;
        if (waitpid(child, &status, 0) == child && WIFEXITED(status))
            run.status = WEXITSTATUS(status);
    }
    close(pipeEnds[0]);
    return run;
}

// Zero-ended fields of a stub's record: its folder, then its arguments.
std::vector<std::string> ReadRecord(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> fields;
    std::string field;
    while (std::getline(in, field, '\0'))
        fields.push_back(field);
    return fields;
}

class LauncherProcess : public testing::Test
{
protected:
    void SetUp() override
    {
        const fs::path root = fs::temp_directory_path() /
                              ("corv-launcher-" + std::to_string(getpid()) + "-" +
                               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "game folder");
        fs::create_directories(root / "elsewhere");
        m_root = fs::canonical(root);
        fs::copy_file(build_paths::kLauncherProgram, Launcher());
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    fs::path Launcher() const { return m_root / "game folder" / "launcher"; }
    fs::path Game() const { return m_root / "game folder" / "corv"; }
    fs::path Elsewhere() const { return m_root / "elsewhere"; }
    fs::path Record() const { return m_root / "record"; }

    // The launcher started from another folder, dialogs off.
    SProcessRun Launch(const std::vector<std::string>& arguments) const
    {
        return RunFrom(Elsewhere(), Launcher(), arguments,
                       {"CORV_NO_DIALOGS=1", "STUB_GAME_RECORD=" + Record().string()});
    }

private:
    fs::path m_root;
};

} // namespace

TEST_F(LauncherProcess, StartsTheGameBesideItWithItsArgumentsUnchanged)
{
    fs::copy_file(build_paths::kStubGameProgram, Game());
    const std::vector<std::string> arguments = {
        "-force32", "a b", "\"quoted\"", "it's", "", "caf\xC3\xA9", "line\nbreak", "\xFF\xFE", std::string(20000, 'x')};
    const SProcessRun run = Launch(arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");

    // The game runs in the launcher's current folder, as started.
    std::vector<std::string> expected = {Elsewhere().string(), Game().string()};
    expected.insert(expected.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(ReadRecord(Record()), expected);
}

TEST_F(LauncherProcess, AGameThatCannotStartIsReportedAndTheLauncherEndsWithZero)
{
    for (const bool present : {false, true})
    {
        SCOPED_TRACE(present ? "a game that may not be executed" : "no game");
        if (present)
        {
            fs::copy_file(build_paths::kStubGameProgram, Game());
            fs::permissions(Game(), fs::perms::owner_read | fs::perms::owner_write);
        }
        const SProcessRun run = Launch({"-x", "y z"});
        EXPECT_EQ(run.status, 0);
        const std::string why = present ? "the game program may not be executed (Permission denied)"
                                        : "the game program is missing (No such file or directory)";
        EXPECT_EQ(run.output, "Corvane Launcher: Cannot start game (path: '" + Game().string() + " -x y z'): " + why + "\n");
        EXPECT_FALSE(fs::exists(Record()));
    }
}
