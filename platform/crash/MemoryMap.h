#pragma once

// The process's address space from /proc/self/maps, read with read(2) into
// a static buffer and parsed line by line, so it works inside a signal
// handler. Mappings without any access ("---p", guard pages and reserved
// stretches) count as reserved only, the others as committed and reserved;
// the gaps between mappings below the user-space limit count as free.

#include <cstddef>
#include <cstdint>

namespace crash
{

// Byte totals of the address space.
struct SMemoryStats
{
    uint64_t reserved = 0;
    uint64_t committed = 0;
    uint64_t free = 0;
    uint64_t largestFree = 0;
};

// One line of the maps file.
struct SMapping
{
    uint64_t start = 0;
    uint64_t end = 0;
    bool read = false;
    bool write = false;
    bool execute = false;
    bool shared = false;
    bool fileBacked = false;
    // Path as it stands in the line (not terminated); empty for anonymous.
    const char* path = nullptr;
    size_t pathLength = 0;
};

// Highest user-space address of x86-64 with four-level paging (exclusive).
constexpr uint64_t USER_SPACE_LIMIT = 0x00007FFFFFFFF000ull;

// Parses one line (without its line break); false for a line that does not
// read as a mapping.
bool ParseMapsLine(const char* line, size_t length, SMapping& out);

// Calls visit(mapping, context) for every mapping of the text in order;
// stops when visit returns false.
using MappingVisitor = bool (*)(const SMapping& mapping, void* context);
void VisitMapsText(const char* text, size_t length, MappingVisitor visit, void* context);

// Totals over maps text (tests feed their own).
SMemoryStats ComputeMemoryStats(const char* text, size_t length);

// Reads /proc/self/maps into a static buffer (one crash report at a time;
// longer files are cut). Returns the text length; 0 when unreadable.
size_t ReadOwnMaps(const char** text);

// ComputeMemoryStats of this process; all zero when the maps file cannot be
// read.
SMemoryStats GetMemoryStats();

} // namespace crash
