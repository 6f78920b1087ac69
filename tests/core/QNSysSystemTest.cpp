/*
 * Checks the QNSys calls for time, number text, memory and version reports, atomics and child
 * processes. Results that depend on the machine are held to a pattern or a loose bound, the rest
 * to exact values. Text calls are also given short buffers to show where they cut, and the atomics
 * are tried first on one thread for their return values, then on eight for lost updates.
 */
#include "core/QNSys.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

TEST(QNSysTime, CounterMeasuresASleep)
{
    const int64_t before = QNSys::GetTimerCounter();
    QNSys::Sleep(10);
    const int64_t after = QNSys::GetTimerCounter();
    EXPECT_EQ(QNSys::GetTimerFrequency(), 1000000000);
    // At 1000000000 ticks a second, 10 ms is 10000000 ticks, or 0.01. Only a lower bound is
    // tested, because a busy machine may sleep longer.
    EXPECT_GE(static_cast<double>(after - before) / QNSys::GetTimerFrequency(), 0.01);
    QNSys::Sleep(0);
}

TEST(QNSysText, GroupedNumbers)
{
    // Only the lowest nine digits are split into groups; whatever stands above them stays in one
    // block, so 1234567890123 gives "1234" and then three groups. Inner groups keep their zeros,
    // as in "1.000.001".
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1.000"},
        {999999, "999.999"},
        {1000001, "1.000.001"},
        {999999999, "999.999.999"},
        {1000000000, "1.000.000.000"},
        {1234567890123ull, "1234.567.890.123"},
        {18446744073709551615ull, "18446744073.709.551.615"},
    };
    for (const auto& [value, text] : cases)
    {
        // The largest value needs 20 digits, 3 dots and the terminator, 24 bytes in all.
        char buffer[QNSys::GROUPED_NUMBER_SIZE];
        EXPECT_STREQ(QNSys::FormatGroupedNumber(value, buffer), text);
    }
}

TEST(QNSysSystem, MemoryReportFormats)
{
    char buffer[512];
    QNSys::GetMemoryReport(buffer, sizeof(buffer), false);
    EXPECT_TRUE(std::regex_match(buffer, std::regex("Memory commit: [0-9]+ MB, peak [0-9]+ MB"))) << buffer;
    QNSys::GetMemoryReport(buffer, sizeof(buffer), true);
    EXPECT_TRUE(std::regex_match(buffer, std::regex("Memory commit: [0-9]+ MB, peak [0-9]+ MB, largest free [0-9]+ MB")))
        << buffer;

    char small[12];
    std::memset(small, 'x', sizeof(small));
    // The size passed is 8 although the array has 12 bytes: seven characters and the terminator
    // fit, and the untouched 'x' at index 8 shows that writing stopped there.
    QNSys::GetMemoryReport(small, 8, true);
    EXPECT_STREQ(small, "Memory ");
    EXPECT_EQ(small[8], 'x');
}

TEST(QNSysSystem, AddressSpaceAndProcessors)
{
    EXPECT_GT(QNSys::GetLargestFreeRegion(), 1ull << 20);
    EXPECT_LE(QNSys::GetLargestFreeRegion(), QNSys::GetTotalVirtualMemory());
    EXPECT_GE(QNSys::GetLogicalProcessorCount(), 1u);
}

TEST(QNSysSystem, VersionIsThreeNumbers)
{
    char version[32];
    EXPECT_EQ(QNSys::GetVersionString(version, sizeof(version)), version);
    EXPECT_TRUE(std::regex_match(version, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+"))) << version;
    char cut[3];
    QNSys::GetVersionString(cut, sizeof(cut));
    EXPECT_EQ(std::strlen(cut), 2u);
    QNSys::DebugPrint("written nowhere");
}

TEST(QNSysAtomics, ReturnPreviousValues)
{
    int32_t value = 5;
    // The value runs 5, 9, 10, 9, 5, and each call returns the one before its own change.
    EXPECT_EQ(QNSys::AtomicExchange(&value, 9), 5);
    EXPECT_EQ(QNSys::AtomicIncrement(&value), 9);
    EXPECT_EQ(QNSys::AtomicDecrement(&value), 10);
    EXPECT_EQ(QNSys::AtomicAdd(&value, -4), 9);
    EXPECT_EQ(value, 5);
    // The new value comes before the expected one: 7 is stored only if the value equals the last
    // argument.
    EXPECT_EQ(QNSys::AtomicCompareExchange(&value, 7, 4), 5);  // not equal: unchanged
    EXPECT_EQ(value, 5);
    EXPECT_EQ(QNSys::AtomicCompareExchange(&value, 7, 5), 5);
    EXPECT_EQ(value, 7);

    int64_t bits = 0x0F;
    EXPECT_EQ(QNSys::AtomicOr64(&bits, int64_t(1) << 40), 0x0F);
    EXPECT_EQ(QNSys::AtomicAnd64(&bits, ~int64_t(0x3)), (int64_t(1) << 40) | 0x0F);
    EXPECT_EQ(QNSys::AtomicRead64(&bits), (int64_t(1) << 40) | 0x0C);
}

TEST(QNSysAtomics, CountFromManyThreads)
{
    int32_t counter = 0;
    int64_t mask = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back([&counter, &mask, t] {
            for (int i = 0; i < 50000; ++i)
            {
                // One round adds 1 + 2 - 1 = 2, so a single lost update would leave the total
                // below 800000.
                QNSys::AtomicIncrement(&counter);
                QNSys::AtomicAdd(&counter, 2);
                QNSys::AtomicDecrement(&counter);
            }
            // The threads set bits 0, 7, 14 up to 49, so the upper half of the mask is covered as
            // well.
            QNSys::AtomicOr64(&mask, int64_t(1) << (t * 7));
            QNSys::FullFence();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(QNSys::AtomicRead(&counter), 8 * 50000 * 2);
    int64_t expected = 0;
    for (int t = 0; t < 8; ++t)
        expected |= int64_t(1) << (t * 7);
    EXPECT_EQ(mask, expected);
}

TEST(QNSysProcess, RunsWithoutAShell)
{
    CTempFolder folder;
    EXPECT_TRUE(QNSys::RunProcess("/bin/sh -c \"exit 0\"", true, nullptr));
    // When waiting, a non-zero exit status counts as failure even though the program did start.
    EXPECT_FALSE(QNSys::RunProcess("/bin/sh -c \"exit 3\"", true, nullptr));
    EXPECT_TRUE(QNSys::RunProcess("sh -c true", true, nullptr));
    EXPECT_FALSE(QNSys::RunProcess((folder.Engine("no_such_program") + " x").c_str(), true, nullptr));
    EXPECT_FALSE(QNSys::RunProcess("", true, nullptr));

    // Quotes group, \" is a quote, and nothing is expanded by a shell.
    EXPECT_TRUE(QNSys::RunProcess("/bin/sh -c \"test \\\"$1\\\" = 'x y;*'\" zero \"x y;*\"", true, nullptr));

    // The child runs in the given folder; without waiting it still starts.
    ASSERT_TRUE(QNSys::RunProcess("/bin/sh -c \"pwd > here.txt\"", true, folder.Engine("").c_str()));
    EXPECT_EQ(folder.Read("here.txt"), folder.Path().string() + "\n");
    EXPECT_TRUE(QNSys::RunProcess("/bin/sh -c \"exit 0\"", false, nullptr));
    // The program itself would succeed, so the failure can only come from the missing folder.
    EXPECT_FALSE(QNSys::RunProcess("/bin/true", true, folder.Engine("missing").c_str()));
}
