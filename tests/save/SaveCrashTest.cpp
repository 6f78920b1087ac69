// A crash while saving loses nothing written before it: a child process
// writes game saves and profiles in a loop, telling the parent each one it
// finished, and is killed with SIGKILL at a random moment. After every kill
// the last game save reported loads (with that save's data or a later
// one's) and the profile activates from "profile.bin" or its backup.
#include "SaveGameFixture.h"

#include <csignal>
#include <cstdio>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// The number in a recorded "LoadWorld N false" or "Load pN"; -1 for none.
// (LoadNewestSave applies the difficulty first: "SetDifficulty" is skipped.)
int NumberAfter(const std::vector<std::string>& calls, const std::string& prefix)
{
    for (const std::string& call : calls)
        if (call.compare(0, prefix.size(), prefix) == 0)
            return std::atoi(call.c_str() + prefix.size());
    return -1;
}
} // namespace

TEST_F(SaveGameTest, SavesKilledAtRandomMomentsKeepTheLastGoodSaveAndProfile)
{
    std::mt19937 random(20261216);
    int lastGame = -1;
    int lastProfile = -1;
    int next = 0;
    for (int run = 0; run < 24; ++run)
    {
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // The child: saves until it is killed, telling each one.
            close(report[0]);
            for (int n = next;; ++n)
            {
                const std::string game = "{ where = \"" + std::to_string(n) + "\" }";
                const std::string profile = "{ name = \"p" + std::to_string(n) + "\" }";
                bool written = saves->BeginData(0);
                saves->SetMetaValue(String("level"), String("one"));
                saves->SetMetaValue(String("checkpoint"), String("loop"));
                saves->SetMetaValue(String("difficulty"), String("1"));
                written = written && saves->AppendData(game.data(), game.size()) && saves->DataFinalize();
                const std::string line = (written ? "g" : "x") + std::to_string(n) + "\n";
                if (write(report[1], line.data(), line.size()) < 0)
                    _exit(1);
                written = saves->BeginData(1) && saves->AppendData(profile.data(), profile.size()) &&
                          saves->DataFinalize();
                const std::string done = (written ? "p" : "y") + std::to_string(n) + "\n";
                if (write(report[1], done.data(), done.size()) < 0)
                    _exit(1);
            }
        }
        close(report[1]);
        // The kill comes at a random moment after the child's first
        // report (however slow the disk is, every run gets somewhere).
        std::string told;
        char piece[256];
        for (ssize_t n; told.find('\n') == std::string::npos && (n = read(report[0], piece, sizeof(piece))) > 0;)
            told.append(piece, size_t(n));
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        for (ssize_t n; (n = read(report[0], piece, sizeof(piece))) > 0;)
            told.append(piece, size_t(n));
        close(report[0]);
        for (size_t at = 0; at < told.size();)
        {
            const size_t end = told.find('\n', at);
            if (end == std::string::npos)
                break;
            const char kind = told[at];
            const int number = std::atoi(told.c_str() + at + 1);
            ASSERT_TRUE(kind == 'g' || kind == 'p') << "a save failed in the child: " << told.substr(at, end - at);
            (kind == 'g' ? lastGame : lastProfile) = number;
            next = number + 1;
            at = end + 1;
        }

        // A fresh save system over what the child left.
        UseGame();
        saves->Start(String("local"));
        TakeCalls();
        ASSERT_TRUE(saves->ActivateProfile(String("mara"), false, false)) << "run " << run;
        const int profile = NumberAfter(TakeCalls(), "Load p");
        EXPECT_GE(profile, lastProfile) << "run " << run;
        if (lastGame >= 0)
        {
            ASSERT_TRUE(saves->LoadNewestSave()) << "run " << run;
            EXPECT_GE(NumberAfter(TakeCalls(), "LoadWorld "), lastGame) << "run " << run;
            saves->ReleaseLoadReader();
        }
        for (const std::string& name : FilesBelow(Profile()))
            EXPECT_EQ(name.find("damaged"), std::string::npos) << name;
    }
    EXPECT_GE(lastGame, 0) << "no child run wrote a save";
}
