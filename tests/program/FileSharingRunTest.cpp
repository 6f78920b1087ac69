// The file sharing rule in the running program: while corv runs it holds
// its archives open for reading, so another program's open for writing
// through the platform layer is refused and the archive stays whole, a
// reader shares it, and once the game has ended the archive is free again.
#include "CorvRun.h"
#include "ProgramFolderCopy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <sys/stat.h>

#include "core/QNSys.h"
#include "support/BuildPaths.h"

namespace fs = std::filesystem;

namespace
{
// True while the kernel lists a shared flock lock on the file: the game's
// open of it (this test opens nothing of its own while it waits).
bool HasSharedFlock(const fs::path& file)
{
    struct stat info;
    if (stat(file.c_str(), &info) != 0)
        return false;
    // "1: FLOCK  ADVISORY  READ  PID MAJOR:MINOR:INODE 0 EOF"
    const std::string inode = ":" + std::to_string(info.st_ino) + " ";
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);)
        if (line.find(" FLOCK ") != std::string::npos && line.find(" READ ") != std::string::npos &&
            line.find(inode) != std::string::npos)
            return true;
    return false;
}
} // namespace

TEST(ProgramFileSharingRun, TheRunningGameKeepsItsArchivesFromWriters)
{
    if (std::string(build_paths::kDataRoot) == build_paths::kProgramFolder)
        GTEST_SKIP() << "this build keeps the loose layout";
    // The archive the test writes to is a copy of its own.
    const fs::path folder = MakeProgramFolder("file-sharing", {"pc_arch_scripts.bin"});
    const fs::path archive = folder / "pc_arch_scripts.bin";
    const uintmax_t size = fs::file_size(archive);

    std::atomic<bool> ended{false};
    SCorvRun run;
    std::thread game([&] {
        run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_AUTO_QUIT_FRAMES", "100"}}, "", (folder / "corv").string());
        ended = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool held = false;
    while (!ended && !(held = HasSharedFlock(archive)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(held) << "the game's open of the archive";
    if (held)
    {
        errno = 0;
        const QNSys::Handle writer = QNSys::FileOpen(archive.c_str(), 1);
        EXPECT_EQ(writer, QNSys::NO_FILE) << "a writer while the game reads";
        EXPECT_EQ(errno, EBUSY);
        if (writer != QNSys::NO_FILE)
            QNSys::FileClose(writer);
        EXPECT_EQ(fs::file_size(archive), size) << "the refused open emptied nothing";
        const QNSys::Handle reader = QNSys::FileOpen(archive.c_str(), 0);
        EXPECT_NE(reader, QNSys::NO_FILE) << "readers share";
        QNSys::FileClose(reader);
    }
    game.join();
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("report: filesystem: archives 4\n")) << run.output;
    const QNSys::Handle after = QNSys::FileOpen(archive.c_str(), 2);
    EXPECT_NE(after, QNSys::NO_FILE) << "free once the game has ended";
    QNSys::FileClose(after);
    fs::remove_all(folder);
}
