/*
 * Turns the text of a maps file into mapping records and adds them up into address-space totals.
 * GetMemoryStats loads the text with ReadOwnMaps, VisitMapsText cuts it into lines for
 * ParseMapsLine, and AccumulateMapping folds each mapping into a StatsAccumulator. Parsed paths
 * point into the text itself, so those from ReadOwnMaps hold only until its shared buffer is
 * filled again. The gap sums rely on mappings arriving in ascending address order, which is how
 * the kernel lists them.
 */
#include "platform/crash/MemoryMap.h"

#include <fcntl.h>
#include <unistd.h>

namespace crash
{
namespace
{

// Moves p past the digits and stops at the first other character, so the caller checks the
// separator itself. False means there was not a single digit.
bool ReadHex(const char*& p, const char* end, uint64_t& value)
{
    value = 0;
    const char* start = p;
    while (p < end)
    {
        char c = *p;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        value = value * 16 + uint64_t(digit);
        ++p;
    }
    return p != start;
}

void SkipField(const char*& p, const char* end)
{
    while (p < end && *p != ' ')
        ++p;
    while (p < end && *p == ' ')
        ++p;
}

struct StatsAccumulator
{
    SMemoryStats stats;
    uint64_t previousEnd = 0;

    void AddGap(uint64_t from, uint64_t to)
    {
        if (to <= from)
            return;
        uint64_t size = to - from;
        stats.free += size;
        if (size > stats.largestFree)
            stats.largestFree = size;
    }
};

bool AccumulateMapping(const SMapping& m, void* context)
{
    auto* acc = static_cast<StatsAccumulator*>(context);
    // Addresses past the limit, such as the kernel's vsyscall page, must be skipped before the
    // subtraction below: end is clamped to the limit, so end - m.start would wrap.
    if (m.start >= USER_SPACE_LIMIT)
        return true;
    uint64_t end = m.end < USER_SPACE_LIMIT ? m.end : USER_SPACE_LIMIT;
    acc->AddGap(acc->previousEnd, m.start);
    uint64_t size = end - m.start;
    acc->stats.reserved += size;
    if (m.read || m.write || m.execute)
        acc->stats.committed += size;
    if (end > acc->previousEnd)
        acc->previousEnd = end;
    return true;
}

constexpr size_t MAPS_BUFFER_SIZE = 1u << 20;
char s_mapsBuffer[MAPS_BUFFER_SIZE];

} // namespace

bool ParseMapsLine(const char* line, size_t length, SMapping& out)
{
    const char* p = line;
    const char* end = line + length;
    out = SMapping();
    if (!ReadHex(p, end, out.start) || p >= end || *p != '-')
        return false;
    ++p;
    if (!ReadHex(p, end, out.end) || p >= end || *p != ' ' || out.end < out.start)
        return false;
    ++p;
    if (end - p < 4)
        return false;
    out.read = p[0] == 'r';
    out.write = p[1] == 'w';
    out.execute = p[2] == 'x';
    out.shared = p[3] == 's';
    SkipField(p, end); // permissions
    SkipField(p, end); // offset
    SkipField(p, end); // device
    uint64_t inode = 0;
    const char* inodeStart = p;
    while (p < end && *p >= '0' && *p <= '9')
        inode = inode * 10 + uint64_t(*p++ - '0');
    if (p == inodeStart)
        return false;
    while (p < end && *p == ' ')
        ++p;
    // Inode 0 means no file stands behind the mapping, so a "[heap]" line gets a path but is not
    // file-backed.
    out.fileBacked = inode != 0;
    out.path = p;
    out.pathLength = size_t(end - p);
    return true;
}

void VisitMapsText(const char* text, size_t length, MappingVisitor visit, void* context)
{
    size_t lineStart = 0;
    // i runs one step past the text so that a last line without a line break is still parsed.
    // Empty and unreadable lines are skipped without ending the walk.
    for (size_t i = 0; i <= length; ++i)
    {
        if (i < length && text[i] != '\n')
            continue;
        SMapping mapping;
        if (i > lineStart && ParseMapsLine(text + lineStart, i - lineStart, mapping))
        {
            if (!visit(mapping, context))
                return;
        }
        lineStart = i + 1;
    }
}

SMemoryStats ComputeMemoryStats(const char* text, size_t length)
{
    StatsAccumulator acc;
    VisitMapsText(text, length, &AccumulateMapping, &acc);
    // The stretch after the last mapping has no following line to trigger AddGap, so it is added
    // here.
    acc.AddGap(acc.previousEnd, USER_SPACE_LIMIT);
    return acc.stats;
}

size_t ReadOwnMaps(const char** text)
{
    *text = s_mapsBuffer;
    int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    size_t total = 0;
    // The kernel may hand the file out in pieces, so reading goes on until end of file or an
    // error. One byte stays reserved for the terminator.
    while (total < MAPS_BUFFER_SIZE - 1)
    {
        ssize_t n = read(fd, s_mapsBuffer + total, MAPS_BUFFER_SIZE - 1 - total);
        if (n <= 0)
            break;
        total += size_t(n);
    }
    close(fd);
    // A cut file ends with a partial line; drop it.
    if (total == MAPS_BUFFER_SIZE - 1)
    {
        while (total > 0 && s_mapsBuffer[total - 1] != '\n')
            --total;
    }
    s_mapsBuffer[total] = '\0';
    return total;
}

SMemoryStats GetMemoryStats()
{
    const char* text = nullptr;
    size_t length = ReadOwnMaps(&text);
    if (length == 0)
        return SMemoryStats();
    return ComputeMemoryStats(text, length);
}

} // namespace crash
