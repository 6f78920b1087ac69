#pragma once

// Writes a mini-dump in the "MDMP" format that Windows debuggers, lldb and
// the minidump tools read: header, stream directory, then the SystemInfo,
// ThreadList (the faulting thread with its registers and stack), ModuleList
// (from dl_iterate_phdr), Exception and MemoryInfoList (from
// /proc/self/maps) streams. Everything goes through open/lseek/write from
// static buffers; memory is copied by write(2) straight from the address
// space, which refuses unreadable pages instead of faulting.
//
// One dump at a time (static buffers); any thread.

#include "platform/crash/ExceptionRecord.h"

#include <cstdint>

namespace crash
{

// Stream types and constants of the format that readers check.
constexpr uint32_t MDMP_SIGNATURE = 0x504D444D; // "MDMP"
constexpr uint32_t MDMP_VERSION = 0xA793;
constexpr uint32_t MDMP_THREAD_LIST_STREAM = 3;
constexpr uint32_t MDMP_MODULE_LIST_STREAM = 4;
constexpr uint32_t MDMP_EXCEPTION_STREAM = 6;
constexpr uint32_t MDMP_SYSTEM_INFO_STREAM = 7;
constexpr uint32_t MDMP_MEMORY_INFO_LIST_STREAM = 16;

class CMiniDumpWriter
{
public:
    // Writes path (replacing it) for the fault in record; true when every
    // part was written. A failed dump may leave a partial file.
    static bool Write(const char* path, const SExceptionRecord& record);

    // Test hook: while set, Write fails at once without touching the file.
    static void SetForceFailure(bool fail);
};

} // namespace crash
