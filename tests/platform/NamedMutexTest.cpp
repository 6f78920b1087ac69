// The single-instance lock between two processes.
#include "platform/win/WinApi.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace win;

namespace
{

std::string UniqueName(const char* what)
{
    return std::string("Corv Test Mutex ") + what + " " + std::to_string(::getpid());
}

// Runs body in a child process and returns its exit status.
template <typename Body>
int InChild(Body body)
{
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// 1: the child took the name, 2: it found it taken, 3: the call failed.
int TryInChild(const std::string& name)
{
    return InChild([&] {
        HANDLE h = CreateMutexA(nullptr, TRUE, name.c_str());
        if (h == nullptr)
            return 3;
        return GetLastError() == ERROR_ALREADY_EXISTS ? 2 : 1;
    });
}

} // namespace

TEST(NamedMutex, SecondProcessSeesTheFirst)
{
    std::string name = UniqueName("second");
    HANDLE first = CreateMutexA(nullptr, TRUE, name.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(TryInChild(name), 2);
    // Closing gives the name up.
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_EQ(TryInChild(name), 1);
}

TEST(NamedMutex, ProcessExitReleasesTheName)
{
    std::string name = UniqueName("exit");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    if (child == 0)
    {
        ::close(fds[0]);
        HANDLE h = CreateMutexA(nullptr, TRUE, name.c_str());
        char taken = h != nullptr && GetLastError() == ERROR_SUCCESS ? 'y' : 'n';
        (void)::write(fds[1], &taken, 1);
        ::_exit(0);
    }
    ::close(fds[1]);
    char taken = 0;
    ASSERT_EQ(::read(fds[0], &taken, 1), 1);
    ::close(fds[0]);
    EXPECT_EQ(taken, 'y');
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child never closed its handle; the kernel freed the name.
    HANDLE h = CreateMutexA(nullptr, TRUE, name.c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(h);
}

TEST(NamedMutex, SecondCallInOneProcessAlsoSeesIt)
{
    std::string name = UniqueName("same");
    HANDLE first = CreateMutexA(nullptr, TRUE, name.c_str());
    HANDLE second = CreateMutexA(nullptr, TRUE, name.c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(second);
    // The holder keeps the name after the second handle is closed.
    EXPECT_EQ(TryInChild(name), 2);
    CloseHandle(first);
}

TEST(NamedMutex, BadNamesFail)
{
    EXPECT_EQ(CreateMutexA(nullptr, TRUE, nullptr), nullptr);
    EXPECT_EQ(CreateMutexA(nullptr, TRUE, ""), nullptr);
    EXPECT_EQ(CreateMutexA(nullptr, TRUE, std::string(200, 'x').c_str()), nullptr);
    EXPECT_FALSE(CloseHandle(nullptr));
}
