/*
 * Answers questions about time, memory, processors and the program's version, and formats numbers
 * and reports as text. The memory figures are read afresh from /proc/self at each call, so they
 * are snapshots that other threads can make outdated at once. The text functions write into
 * buffers owned by the caller, and GetMemoryReport joins the status figures with the address space
 * scan when asked to.
 */
#include "core/QNSys.h"

#include "core/BuildVersion.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <sched.h>
#include <sys/resource.h>

namespace
{

// Top of the user address space on x86-64 with 4-level page tables.
constexpr uint64_t USER_ADDRESS_SPACE_END = 0x7ffffffff000ull;

// Reads one "Key:   value kB" line of /proc/self/status; 0 when missing.
uint64_t ReadStatusKilobytes(const char* key)
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    const size_t keyLength = std::strlen(key);
    char line[256];
    uint64_t kilobytes = 0;
    while (std::fgets(line, sizeof(line), status))
    {
        // The colon is checked so that a key which is only the beginning of a longer one does not
        // match.
        if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ':')
        {
            std::sscanf(line + keyLength + 1, "%" SCNu64, &kilobytes);
            break;
        }
    }
    std::fclose(status);
    return kilobytes;
}

}  // namespace

namespace QNSys
{

int64_t GetTimerFrequency()
{
    // Ticks per second; it must agree with GetTimerCounter, which counts nanoseconds.
    return 1000000000;
}

int64_t GetTimerCounter()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void Sleep(uint32_t milliseconds)
{
    // Zero gives up the rest of the turn without a timed sleep.
    if (milliseconds == 0)
    {
        sched_yield();
        return;
    }
    timespec remaining{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // nanosleep writes the unslept time back into remaining, so after a signal the loop sleeps
    // only what is left.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR)
    {
    }
}

// Groups the digits by thousands with dots: 1234567 gives 1, 234 and 567, so "1.234.567". The
// lower groups are padded to three digits, so 1005 becomes "1.005". From 1000000000 on, the first
// group takes all the remaining digits. The buffer must hold GROUPED_NUMBER_SIZE bytes.
char* FormatGroupedNumber(uint64_t value, char* buffer)
{
    if (value < 1000ull)
        std::snprintf(buffer, GROUPED_NUMBER_SIZE, "%" PRIu64, value);
    else if (value < 1000000ull)
        std::snprintf(buffer, GROUPED_NUMBER_SIZE, "%" PRIu64 ".%03" PRIu64, value / 1000, value % 1000);
    else if (value < 1000000000ull)
        std::snprintf(buffer, GROUPED_NUMBER_SIZE, "%" PRIu64 ".%03" PRIu64 ".%03" PRIu64, value / 1000000,
                      value / 1000 % 1000, value % 1000);
    else
        std::snprintf(buffer, GROUPED_NUMBER_SIZE, "%" PRIu64 ".%03" PRIu64 ".%03" PRIu64 ".%03" PRIu64,
                      value / 1000000000, value / 1000000 % 1000, value / 1000 % 1000, value % 1000);
    return buffer;
}

void GetMemoryReport(char* buffer, uint32_t size, bool withLargestFree)
{
    if (!buffer || size == 0)
        return;
    // Resident and peak resident memory stand in for committed memory, which
    // Linux does not account per process.
    const int32_t commit = static_cast<int32_t>(ReadStatusKilobytes("VmRSS") >> 10);
    // The figures come in kB, so a shift by 10 gives MB: 204800 becomes 200.
    const int32_t peak = static_cast<int32_t>(ReadStatusKilobytes("VmHWM") >> 10);
    if (withLargestFree)
        std::snprintf(buffer, size, "Memory commit: %d MB, peak %d MB, largest free %d MB", commit, peak,
                      static_cast<int32_t>(GetLargestFreeRegion() >> 20));
    else
        std::snprintf(buffer, size, "Memory commit: %d MB, peak %d MB", commit, peak);
}

// Finds the widest gap between mappings, relying on the kernel listing them by rising address.
// After a mapping that ends at 0x3000, one that starts at 0x8000 leaves a gap of 0x5000. Gives 0
// when the list cannot be opened.
uint64_t GetLargestFreeRegion()
{
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps)
        return 0;
    uint64_t largest = 0;
    // End of the mappings seen so far; starting at 0 makes the space below the first mapping count
    // as a gap too.
    uint64_t freeFrom = 0;
    char line[512];
    while (std::fgets(line, sizeof(line), maps))
    {
        uint64_t start = 0, end = 0;
        if (std::sscanf(line, "%" SCNx64 "-%" SCNx64, &start, &end) != 2)
            continue;
        // Mappings up here, such as the kernel's vsyscall page, are outside user space and would
        // make a false gap.
        if (start >= USER_ADDRESS_SPACE_END)
            break;
        if (start > freeFrom && start - freeFrom > largest)
            largest = start - freeFrom;
        if (end > freeFrom)
            freeFrom = end;
        // A long line (a long file name) is read on until its end.
        while (!std::strchr(line, '\n') && std::fgets(line, sizeof(line), maps))
        {
        }
    }
    std::fclose(maps);
    // The space after the last mapping has no following line to reveal it, so it is measured here.
    if (freeFrom < USER_ADDRESS_SPACE_END && USER_ADDRESS_SPACE_END - freeFrom > largest)
        largest = USER_ADDRESS_SPACE_END - freeFrom;
    return largest;
}

// A limit set on the process's address space counts when it is lower than what the processor
// offers.
uint64_t GetTotalVirtualMemory()
{
    rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < USER_ADDRESS_SPACE_END)
        return limit.rlim_cur;
    return USER_ADDRESS_SPACE_END;
}

// Counts the processors this thread may run on, which can be fewer than the machine has. It never
// gives 0, so callers can divide by it.
uint32_t GetLogicalProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? static_cast<uint32_t>(count) : 1;
}

char* GetVersionString(char* buffer, size_t size)
{
    if (buffer && size > 0)
        std::snprintf(buffer, size, "%d.%d.%d", CORV_VERSION_MAJOR, CORV_VERSION_MINOR, CORV_VERSION_PATCH);
    return buffer;
}

void DebugPrint(const char* text)
{
}

}  // namespace QNSys
