// The sharing rule of FileOpen: readers share a file, a writer has it alone,
// between two opens of one process and between processes; a refused open
// changes nothing, and the rule goes with the open or its process. What the
// rule cannot stop (deleting, renaming, programs that take no lock) is shown
// as it stands.
#include "core/QNSys.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// Every pair of modes: only two readers share.
struct SPair
{
    uint8_t held;
    uint8_t second;
    bool opens;
};
constexpr SPair kPairs[] = {
    {0, 0, true}, {0, 1, false}, {0, 2, false}, {1, 0, false}, {1, 1, false},
    {1, 2, false}, {2, 0, false}, {2, 1, false}, {2, 2, false},
};

std::string Describe(const SPair& pair)
{
    return "held in mode " + std::to_string(pair.held) + ", then mode " + std::to_string(pair.second);
}

// Runs body in a child process: its exit status, -1 when it did not exit.
template <typename Body>
int InChild(Body body)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(body());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// In a child: 1 when the open succeeded, 0 when it was refused as in use.
int OpensInChild(const std::string& path, uint8_t mode)
{
    return InChild([&] {
        const QNSys::Handle file = QNSys::FileOpen(path.c_str(), mode);
        if (file == QNSys::NO_FILE)
            return errno == EBUSY ? 0 : 2;
        QNSys::FileClose(file);
        return 1;
    });
}

class QNSysSharing : public ::testing::Test
{
protected:
    QNSysSharing() { folder.Write("shared.txt", "hello"); }
    std::string Path() const { return folder.Engine("shared.txt"); }

    CTempFolder folder;
};

} // namespace

TEST_F(QNSysSharing, ReadersShareAWriterIsAloneWithinOneProcess)
{
    for (const SPair& pair : kPairs)
    {
        SCOPED_TRACE(Describe(pair));
        const QNSys::Handle held = QNSys::FileOpen(Path().c_str(), pair.held);
        ASSERT_NE(held, QNSys::NO_FILE);
        errno = 0;
        const QNSys::Handle second = QNSys::FileOpen(Path().c_str(), pair.second);
        EXPECT_EQ(second != QNSys::NO_FILE, pair.opens);
        if (second != QNSys::NO_FILE)
            QNSys::FileClose(second);
        else
            EXPECT_EQ(errno, EBUSY) << "the caller can tell a file in use";
        // A refused mode 1 did not empty the file (a held mode 1 did).
        EXPECT_EQ(folder.Read("shared.txt"), pair.held == 1 ? "" : "hello");
        EXPECT_TRUE(QNSys::FileClose(held));
        // Closed: the file is free again for any mode.
        const QNSys::Handle after = QNSys::FileOpen(Path().c_str(), pair.second);
        EXPECT_NE(after, QNSys::NO_FILE);
        QNSys::FileClose(after);
        folder.Write("shared.txt", "hello");
    }
}

TEST_F(QNSysSharing, TheRuleHoldsBetweenProcesses)
{
    for (const SPair& pair : kPairs)
    {
        SCOPED_TRACE(Describe(pair) + " in a child");
        const QNSys::Handle held = QNSys::FileOpen(Path().c_str(), pair.held);
        ASSERT_NE(held, QNSys::NO_FILE);
        EXPECT_EQ(OpensInChild(Path(), pair.second), pair.opens ? 1 : 0);
        QNSys::FileClose(held);
        EXPECT_EQ(OpensInChild(Path(), pair.second), 1) << "free once closed";
    }
}

TEST_F(QNSysSharing, AChildsWriterHoldsTheFileUntilItEndsWithoutClosing)
{
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t child = fork();
    if (child == 0)
    {
        const QNSys::Handle file = QNSys::FileOpen(Path().c_str(), 2);
        const char opened = file != QNSys::NO_FILE ? 'y' : 'n';
        char go = 0;
        (void)!write(toParent[1], &opened, 1);
        (void)!read(toChild[0], &go, 1);
        // Ends holding the file: the kernel lets it go with the process.
        _exit(0);
    }
    ASSERT_GT(child, 0);
    char opened = 0;
    ASSERT_EQ(read(toParent[0], &opened, 1), 1);
    EXPECT_EQ(opened, 'y');
    EXPECT_EQ(QNSys::FileOpen(Path().c_str(), 0), QNSys::NO_FILE) << "no reader while another process writes";
    EXPECT_EQ(QNSys::FileOpen(Path().c_str(), 1), QNSys::NO_FILE);
    EXPECT_EQ(folder.Read("shared.txt"), "hello");
    (void)!write(toChild[1], "g", 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    for (int descriptor : {toParent[0], toParent[1], toChild[0], toChild[1]})
        close(descriptor);
    const QNSys::Handle file = QNSys::FileOpen(Path().c_str(), 1);
    EXPECT_NE(file, QNSys::NO_FILE);
    QNSys::FileClose(file);
}

TEST_F(QNSysSharing, WhatTheLockDoesNotStop)
{
    const QNSys::Handle held = QNSys::FileOpen(Path().c_str(), 2);
    ASSERT_NE(held, QNSys::NO_FILE);
    // A program that takes no lock writes the file.
    const int plain = open((folder / "shared.txt").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(plain, 0);
    EXPECT_EQ(write(plain, "!", 1), 1);
    close(plain);
    EXPECT_EQ(folder.Read("shared.txt"), "hello!");
    // Renaming and deleting go ahead; the open keeps the file it has.
    EXPECT_TRUE(QNSys::FileMove(Path().c_str(), folder.Engine("moved.txt").c_str()));
    EXPECT_TRUE(QNSys::FileDelete(folder.Engine("moved.txt").c_str()));
    EXPECT_FALSE(fs::exists(folder / "moved.txt"));
    EXPECT_EQ(QNSys::FileWrite(held, "x", 1), 1u);
    EXPECT_TRUE(QNSys::FileClose(held));
}
