// The crash report written by a real crash: each case crashes a child
// process (a death test) in a scratch folder and reads back what it left.

#include "app/ErrorSystem.h"
#include "core/Thread.h"
#include "platform/MiniDumpReader.h"
#include "platform/crash/MiniDumpWriter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

extern "C++" {
// Keeping each crash in a frame of its own lets the tests look for the function's name in the
// written call stack; once inlined, the name could be missing there.
__attribute__((noinline)) void CrashByNullWrite();
__attribute__((noinline)) int CrashByIntegerDivision(int divisor);
__attribute__((noinline)) int CrashByRecursion(int depth);
__attribute__((noinline)) void CrashByNullCall();
}

// The pointer itself is volatile, so its value must be loaded at run time and the compiler cannot
// act on knowing that it is null.
volatile int* volatile g_nullTarget = nullptr;
volatile int g_sink = 0;

// The crashes are on purpose: the undefined-behaviour checks must let the
// signal come instead of stopping the program first.
__attribute__((no_sanitize("undefined"))) void CrashByNullWrite()
{
    *g_nullTarget = 1;
}

// Volatile for the same reason as g_nullTarget: the call has to go through the value read at run
// time.
void (*volatile g_nullFunction)() = nullptr;

// Not a tail call, so the caller's return address is on the stack.
__attribute__((no_sanitize("undefined"))) void CrashByNullCall()
{
    g_nullFunction();
    g_sink = g_sink + 1;
}

__attribute__((no_sanitize("undefined"))) int CrashByIntegerDivision(int divisor)
{
    // Volatile keeps the quotient from being worked out ahead of the divide instruction, which on
    // x86 raises SIGFPE for a divisor of 0.
    volatile int numerator = 10;
    return numerator / divisor;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
int CrashByRecursion(int depth)
{
    // Writing to a volatile array makes each call take at least 1 KB of stack, so a stack of 8 MB
    // is used up in fewer than 8192 calls.
    volatile char frame[1024];
    frame[0] = char(depth);
    // Reading frame[0] after the inner call returns means the frame is still needed, so the
    // recursion cannot become a loop that never overflows.
    int result = CrashByRecursion(depth + 1) + frame[0];
    g_sink = result;
    return result;
}
#pragma GCC diagnostic pop

namespace
{

// Overflows the stack of a CThread instead of the main thread's, for the last test below.
class OverflowingThread : public CThread
{
protected:
    void Run() override { g_sink = CrashByRecursion(0); }
};

// Gives each test a scratch folder that the parent makes, the child crashes in and the parent
// reads afterwards. In googletest's default fast style the child is a fork and inherits folder, so
// both sides use one path.
class CrashReport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps runs at the same time apart and the test name keeps cases apart, as
        // in crash_4711_IntegerDivisionByZero.
        folder = fs::temp_directory_path() /
                 ("crash_" + std::to_string(getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are used again, so a run that ended before TearDown may have left this
        // folder; an old crash.txt in it could let a test pass without a new report.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Runs in the child: a fresh error system in the scratch folder.
    CErrorSystem& Prepare()
    {
        // The tests look for crash.txt and crash.dmp in folder, so the working directory must be
        // set before the crash. If that fails, abort ends the child with SIGABRT, which fails each
        // test that waits for another signal.
        if (chdir(folder.c_str()) != 0)
            std::abort();
        // Static, so the object outlives this call and is still there when the signal arrives.
        static CErrorSystem errors;
        errors.Init();
        return errors;
    }

    std::string ReadLog() const
    {
        // Binary mode leaves the line ends as written for Unix() to check. A file that cannot be
        // opened gives an empty string.
        std::ifstream in(folder / "crash.txt", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    fs::path folder;
};

// Cuts a CR LF log back to "\n" lines, failing on a bare "\n".
std::string Unix(const std::string& log)
{
    std::string out;
    for (size_t i = 0; i < log.size(); ++i)
    {
        // A CR goes only when an LF follows, so "a\r\nb" becomes "a\nb", while a lone CR stays in
        // and upsets the later comparison.
        if (log[i] == '\r' && i + 1 < log.size() && log[i + 1] == '\n')
            continue;
        // The look back is into log and not out, because the CR before a good line feed was never
        // copied to out.
        EXPECT_FALSE(log[i] == '\n' && (i == 0 || log[i - 1] != '\r')) << "bare line feed at " << i;
        out += log[i];
    }
    return out;
}

} // namespace

TEST_F(CrashReport, NullWriteWritesLogAndDump)
{
    // The block runs in the child, so its counters and level name reach the parent only through
    // the files. KilledBySignal also shows that the signal still ends the process after the report
    // is written.
    EXPECT_EXIT(
        {
            CErrorSystem& errors = Prepare();
            errors.ReportWarning(__FILE__, __LINE__, "first");
            errors.ReportWarning(__FILE__, __LINE__, "second");
            errors.ReportError(__FILE__, __LINE__, "bad");
            errors.SetLevelInfo(std::string(200, 'L').c_str(), "state_with_a_name_longer_than_thirty_one");
            CrashByNullWrite();
        },
        ::testing::KilledBySignal(SIGSEGV), "");

    const std::string raw = ReadLog();
    ASSERT_FALSE(raw.empty());
    const std::string log = Unix(raw);

    // The pieces leave out what differs between runs, such as version, times, memory sizes and
    // stack lines.
    const char* sections[] = {"*** Crash Log ***\n\nCrash timestamp: ", "\n\n[Application info]\n\nVersion: ",
                              "\nCompilation timestamp: ", "\n\n[Messages shown]\n\nErrors   : 1\nWarnings : 2\n\n",
                              "[Minidump]\n\nMinidump written successfully to file: crash.dmp\n\n",
                              "[Exception]\n\nEXCEPTION_ACCESS_VIOLATION, error writing location 0x0000000000000000\n\n",
                              "[Callstack]\n\n", "\n[Squirrel callstack]\n\n", "\n[Memory]\n\nTotal reserved: ",
                              " bytes\nTotal commit:   ", " bytes\nTotal free:     ", " bytes\nLargest free:   ",
                              " bytes\n\n\n[Level]\n\nName: "};
    size_t at = 0;
    for (const char* s : sections)
    {
        // Each search starts where the last match ended, so a section in the wrong place counts as
        // missing.
        size_t found = log.find(s, at);
        ASSERT_NE(found, std::string::npos) << "missing in order: " << s << "\n" << log;
        at = found + std::strlen(s);
    }
    // The 200 letters are cut to 127 and the map state to 31 characters. Comparing the whole rest
    // of the log also proves that nothing follows this section.
    EXPECT_EQ(log.substr(at), std::string(127, 'L') + "\nMap state: state_with_a_name_longer_than_t\n");

    // 13 is the length of the heading: 11 characters for "[Callstack]" and two line feeds.
    const size_t stackStart = log.find("[Callstack]\n\n") + 13;
    const std::string stack = log.substr(stackStart, log.find("\n[Squirrel") - stackStart);
    EXPECT_NE(stack.find("CrashByNullWrite"), std::string::npos) << stack;
    EXPECT_NE(stack.find(" - "), std::string::npos);
    EXPECT_NE(stack.find("CrashReportTest.cpp("), std::string::npos) << stack;

    MiniDumpReader dump;
    ASSERT_TRUE(dump.Load(folder / "crash.dmp"));
    EXPECT_EQ(dump.Signature(), crash::MDMP_SIGNATURE);
    EXPECT_TRUE(dump.StreamsInside());
    MiniDumpReader::Stream exception;
    ASSERT_TRUE(dump.Find(crash::MDMP_EXCEPTION_STREAM, exception));
    // In a minidump the exception stream starts with a 4-byte thread id and 4 bytes of padding, so
    // the exception code is at offset 8.
    EXPECT_EQ(dump.U32(exception.rva + 8), uint32_t(crash::EXC_ACCESS_VIOLATION));
}

TEST_F(CrashReport, IntegerDivisionByZero)
{
    EXPECT_EXIT(
        {
            Prepare();
            g_sink = CrashByIntegerDivision(g_sink * 0);
        },
        ::testing::KilledBySignal(SIGFPE), "");
    const std::string log = Unix(ReadLog());
    // The blank line directly after the name shows that no location is added, unlike for an access
    // violation.
    EXPECT_NE(log.find("[Exception]\n\nEXCEPTION_INT_DIVIDE_BY_ZERO\n\n"), std::string::npos) << log;
    EXPECT_NE(log.find("CrashByIntegerDivision"), std::string::npos) << log;
}

// A jump to address 0 leaves nothing for the unwinder to go on from: the
// stack still names the function that made the call.
TEST_F(CrashReport, ACallThroughANullPointerNamesItsCaller)
{
    EXPECT_EXIT(
        {
            Prepare();
            CrashByNullCall();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    const std::string log = Unix(ReadLog());
    // The fault comes from fetching an instruction at address 0, which is no write, so the report
    // says reading.
    EXPECT_NE(log.find("error reading location 0x0000000000000000"), std::string::npos) << log;
    const size_t stackStart = log.find("[Callstack]\n\n");
    ASSERT_NE(stackStart, std::string::npos) << log;
    EXPECT_NE(log.find("CrashByNullCall", stackStart), std::string::npos) << log;
}

// The process must still die by SIGABRT once the report is out, and both the log and the dump must
// carry the program's own code for this case.
TEST_F(CrashReport, AbortIsTheApplicationCriticalError)
{
    EXPECT_EXIT(
        {
            Prepare();
            std::abort();
        },
        ::testing::KilledBySignal(SIGABRT), "");
    const std::string log = Unix(ReadLog());
    EXPECT_NE(log.find("[Exception]\n\nApplication critical error\n\n"), std::string::npos) << log;
    MiniDumpReader dump;
    ASSERT_TRUE(dump.Load(folder / "crash.dmp"));
    MiniDumpReader::Stream exception;
    ASSERT_TRUE(dump.Find(crash::MDMP_EXCEPTION_STREAM, exception));
    EXPECT_EQ(dump.U32(exception.rva + 8), uint32_t(crash::EXC_APPLICATION_CRITICAL));
}

// An overflow arrives as SIGSEGV just like the null write, so the report has to tell the two
// apart. A handler cannot run on the used-up stack, so finding a log here means it ran on another
// one.
TEST_F(CrashReport, DeepRecursionIsAStackOverflow)
{
    EXPECT_EXIT(
        {
            Prepare();
            g_sink = CrashByRecursion(0);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    const std::string log = Unix(ReadLog());
    EXPECT_NE(log.find("[Exception]\n\nEXCEPTION_STACK_OVERFLOW\n\n"), std::string::npos) << log;
}

// The forced failure is set in the child's memory only and so does not reach the other tests.
TEST_F(CrashReport, FailedDumpIsReportedAndTheLogStillWritten)
{
    EXPECT_EXIT(
        {
            Prepare();
            crash::CMiniDumpWriter::SetForceFailure(true);
            CrashByNullWrite();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    const std::string log = Unix(ReadLog());
    EXPECT_NE(log.find("[Minidump]\n\nCouldn't write minidump!\n\n[Exception]"), std::string::npos) << log;
    EXPECT_NE(log.find("[Level]"), std::string::npos);
}

TEST_F(CrashReport, UnwritableFolderLeavesNoFilesAndNoMessage)
{
    // Folders in the way of both files stand for a folder nobody may write
    // (a read-only mode does not stop root).
    fs::create_directory(folder / "crash.txt");
    fs::create_directory(folder / "crash.dmp");
    // The pattern "^$" matches only empty error output, whereas the "" of the other tests accepts
    // whatever the child prints.
    EXPECT_EXIT(
        {
            Prepare();
            CrashByNullWrite();
        },
        ::testing::KilledBySignal(SIGSEGV), "^$");
    EXPECT_TRUE(fs::is_directory(folder / "crash.txt"));
    EXPECT_TRUE(fs::is_empty(folder / "crash.txt"));
    EXPECT_TRUE(fs::is_empty(folder / "crash.dmp"));
}

TEST_F(CrashReport, StackOverflowOnAnEngineThreadIsReported)
{
    EXPECT_EXIT(
        {
            Prepare();
            OverflowingThread thread;
            thread.Start("Overflow", SThreadConfig{-1, 2});
            thread.Join();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    const std::string log = Unix(ReadLog());
    EXPECT_NE(log.find("[Exception]\n\nEXCEPTION_STACK_OVERFLOW\n\n"), std::string::npos) << log;
    EXPECT_NE(log.find("CrashByRecursion"), std::string::npos) << log;
}
