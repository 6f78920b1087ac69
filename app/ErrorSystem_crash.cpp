/*
 * Turns a crash record into two files, a minidump and a text report. OnCrash recovers the error
 * system from its context pointer and passes the record to WriteCrashReport, which formats the
 * exception, the native stack and the script stack into member buffers, writes the dump, and then
 * writes the log. WriteCrashLog copies those buffers as they stand, so they must be filled first.
 * Native stack text passes through three stages: CaptureStack collects addresses, GetSymbolText
 * names one address, and FormatStackLines joins the names into a line.
 */
#include "app/ErrorSystem.h"

#include "platform/crash/MiniDumpWriter.h"
#include "platform/crash/SafeText.h"

#include <cerrno>
#include <cstring>
#include <ctime>

using crash::CSafeText;
using crash::SExceptionRecord;

namespace
{

struct SExceptionName
{
    uint32_t code;
    const char* text;
};

// Every code the report names; anything else is "<unknown-exception>".
constexpr SExceptionName EXCEPTION_NAMES[] = {
    {crash::EXC_GUARD_PAGE, "EXCEPTION_GUARD_PAGE"},
    {crash::EXC_DATATYPE_MISALIGNMENT, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {crash::EXC_BREAKPOINT, "EXCEPTION_BREAKPOINT"},
    {crash::EXC_SINGLE_STEP, "EXCEPTION_SINGLE_STEP"},
    {crash::EXC_ACCESS_VIOLATION, "EXCEPTION_ACCESS_VIOLATION"},
    {crash::EXC_IN_PAGE_ERROR, "EXCEPTION_IN_PAGE_ERROR"},
    {crash::EXC_INVALID_HANDLE, "EXCEPTION_INVALID_HANDLE"},
    {crash::EXC_ILLEGAL_INSTRUCTION, "EXCEPTION_ILLEGAL_INSTRUCTION"},
    {crash::EXC_NONCONTINUABLE_EXCEPTION, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {crash::EXC_INVALID_DISPOSITION, "EXCEPTION_INVALID_DISPOSITION"},
    {crash::EXC_ARRAY_BOUNDS_EXCEEDED, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {crash::EXC_FLT_DENORMAL_OPERAND, "EXCEPTION_FLT_DENORMAL_OPERAND"},
    {crash::EXC_FLT_DIVIDE_BY_ZERO, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {crash::EXC_FLT_INEXACT_RESULT, "EXCEPTION_FLT_INEXACT_RESULT"},
    {crash::EXC_FLT_INVALID_OPERATION, "EXCEPTION_FLT_INVALID_OPERATION"},
    {crash::EXC_FLT_OVERFLOW, "EXCEPTION_FLT_OVERFLOW"},
    {crash::EXC_FLT_STACK_CHECK, "EXCEPTION_FLT_STACK_CHECK"},
    {crash::EXC_FLT_UNDERFLOW, "EXCEPTION_FLT_UNDERFLOW"},
    {crash::EXC_INT_DIVIDE_BY_ZERO, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {crash::EXC_INT_OVERFLOW, "EXCEPTION_INT_OVERFLOW"},
    {crash::EXC_PRIV_INSTRUCTION, "EXCEPTION_PRIV_INSTRUCTION"},
    {crash::EXC_STACK_OVERFLOW, "EXCEPTION_STACK_OVERFLOW"},
    {crash::EXC_APPLICATION_CRITICAL, "Application critical error"},
};
// Adding or removing a row means changing this number too. The lookup takes the first match, so a
// second row for the same code would never be used.
static_assert(sizeof(EXCEPTION_NAMES) / sizeof(EXCEPTION_NAMES[0]) == 23, "23 named exception codes");

// Civil date of a day count since 1970-01-01.
void CivilFromDays(int64_t days, int64_t& year, int& month, int& day)
{
    // Shifts the origin to 1 March of year 0, so that a leap day falls at the end of a counted
    // year. Day 0 becomes 719468, which gives era 4, doe 135080, yoe 369, doy 306 and mp 10, and
    // so 1970-01-01.
    days += 719468;
    // Division truncates toward zero, so negative counts are lowered first to round down: day -1
    // gives era -1, not 0. This keeps doe within 0 to 146096.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, and every five months from March span 153 days. January and
    // February come out as 10 and 11, which is why the year below gains one for them.
    const int64_t mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

// The source path from its first "\src\" or "/src/" on, else whole.
const char* TrimSourcePath(const char* path)
{
    for (const char* p = path; *p != '\0'; ++p)
    {
        // The closing separator must equal the opening one, so a mixed "\src/" does not match. The
        // tests run left to right and stop at the terminator, so a short tail is not read past its
        // end. "/home/x/src/app/a.cpp" becomes "/src/app/a.cpp".
        if ((p[0] == '\\' || p[0] == '/') && p[1] == 's' && p[2] == 'r' && p[3] == 'c' && p[4] == p[0])
            return p;
    }
    return path;
}

} // namespace

void GetExceptionText(const SExceptionRecord& record, char* out, size_t size)
{
    CSafeText text(out, size);
    // The access kind and the address are read only when the record carries both parameters. With
    // fewer, the code falls through to the table and prints just its name.
    if (record.code == crash::EXC_ACCESS_VIOLATION && record.numberParameters >= 2)
    {
        text.Append("EXCEPTION_ACCESS_VIOLATION, error ")
            .Append(record.information[0] != 0 ? "writing" : "reading")
            .Append(" location 0x")
            .AppendHex(record.information[1], 16);
        return;
    }
    for (const SExceptionName& name : EXCEPTION_NAMES)
    {
        if (name.code == record.code)
        {
            text.Append(name.text);
            return;
        }
    }
    text.Append("<unknown-exception>");
}

void GetLastErrorText(char* out, size_t size)
{
    // Copied before any other call, because library calls may overwrite errno.
    const int code = errno;
    // This glibc function returns a constant, untranslated string, or null for an unknown number,
    // in which case the number itself is printed.
    const char* description = strerrordesc_np(code);
    CSafeText text(out, size);
    if (description != nullptr)
        text.Append(description);
    else
        text.AppendUnsigned(uint32_t(code));
}

void FormatStackLines(char* out, size_t size, const SStackFrameText* frames, uint32_t count, const char* prefix,
                      const char* suffix)
{
    CSafeText text(out, size);
    for (uint32_t i = 0; i < count && !text.Truncated(); ++i)
        text.Append(prefix).Append(frames[i].function).Append(" - ").Append(frames[i].file).Append(suffix);
}

crash::SMemoryStats GetMemoryStats()
{
    return crash::GetMemoryStats();
}

int CErrorSystem::WriteMiniDump(const char* path, const SExceptionRecord& record)
{
    return crash::CMiniDumpWriter::Write(path, record) ? 1 : 0;
}

uint32_t CErrorSystem::CaptureStack(uint32_t skip, uint64_t* out, uint32_t capacity, const SExceptionRecord* record)
{
    // Must come before the write to out[0], which needs room for one entry. After that, a caller
    // finds a zero first entry even when nothing is captured.
    if (capacity == 0)
        return 0;
    out[0] = 0;
    if (!m_symbolsReady)
        return 0;
    // An instruction pointer of 0 means that code called or jumped through a null function
    // pointer. The skip count plays no part on this path.
    if (record != nullptr && record->hasContext && record->context.rip == 0)
        return CaptureNullCallStack(*record, out, capacity);
    const uint64_t startPc = record != nullptr && record->hasContext ? record->context.rip : 0;
    return m_walker.Capture(skip, out, capacity, startPc, MAX_WALK_STEPS);
}

// Yields at most one address, followed by a 0 terminator, hence the need for two entries.
uint32_t CErrorSystem::CaptureNullCallStack(const SExceptionRecord& record, uint64_t* out, uint32_t capacity)
{
    // The unwinder finds no frame at address 0 to go on from; the call that
    // jumped there left its return address on top of the stack.
    const uint64_t sp = record.context.rsp;
    const bool knownStack = record.stackLow != 0 && record.stackHigh != 0;
    // The whole 8-byte word must lie inside the stack: with stackHigh 0x8000, an rsp of 0x7ff8
    // passes and 0x8000 does not. The range test applies only when both bounds are known.
    if (capacity < 2 || sp == 0 || sp % 8 != 0 ||
        (knownStack && (sp < record.stackLow || sp + 8 > record.stackHigh)))
        return 0;
    out[0] = *reinterpret_cast<const uint64_t*>(uintptr_t(sp));
    out[1] = 0;
    return out[0] != 0 ? 1 : 0;
}

// Both buffers must hold SYMBOL_TEXT_SIZE bytes, as no size is passed. Each call overwrites
// m_symbol.
void CErrorSystem::GetSymbolText(uint64_t address, char* functionText, char* fileText)
{
    CSafeText function(functionText, SYMBOL_TEXT_SIZE);
    CSafeText file(fileText, SYMBOL_TEXT_SIZE);
    m_walker.Symbolize(address, m_symbol);
    char reason[128];
    if (m_symbol.hasLine)
    {
        file.Append(TrimSourcePath(m_symbol.file)).Append("(").AppendInt(m_symbol.line).Append(")");
    }
    else
    {
        // Sets a fixed error number, so the reason text does not depend on whatever an earlier
        // call left in errno.
        errno = ENODATA;
        GetLastErrorText(reason, sizeof(reason));
        file.Append("<unknown-file>").Append(" ( GetLastError: ").Append(reason);
    }
    if (m_symbol.hasFunction)
    {
        function.Append(m_symbol.function).Append("()+").AppendInt(int64_t(m_symbol.displacement));
    }
    else
    {
        function.Append("<unknown-symbol>");
        errno = ENODATA;
        GetLastErrorText(reason, sizeof(reason));
        file.Append(" GetLastError: ").Append(reason).Append(" )");
    }
}

void CErrorSystem::FormatStack(char* out, size_t size, uint32_t skip, const SExceptionRecord* record,
                               const char* prefix, const char* suffix)
{
    uint64_t addresses[STACK_CAPACITY];
    const uint32_t count = CaptureStack(skip, addresses, STACK_CAPACITY, record);
    CSafeText text(out, size);
    // Each frame reuses the same member buffers, so its line must be appended before the next
    // address is looked up. The loop ends once the output is full, which spares lookups whose text
    // would be lost.
    for (uint32_t i = 0; i < count && !text.Truncated(); ++i)
    {
        GetSymbolText(addresses[i], m_functionText, m_fileText);
        SStackFrameText frame{m_functionText, m_fileText};
        FormatStackLines(m_lineText, sizeof(m_lineText), &frame, 1, prefix, suffix);
        text.Append(m_lineText);
    }
}

void CErrorSystem::OnCrash(const SExceptionRecord& record, void* context)
{
    static_cast<CErrorSystem*>(context)->WriteCrashReport(record);
}

void CErrorSystem::WriteCrashReport(const SExceptionRecord& record)
{
    GetExceptionText(record, m_exceptionText, sizeof(m_exceptionText));
    FormatStack(m_stackText, sizeof(m_stackText), 0, &record, "", "\n");
    // Emptied first, so the log prints an empty section when no hook is set.
    m_scriptText[0] = '\0';
    // Loaded once, so the pointer tested is the pointer called even if the hook is replaced
    // meanwhile.
    if (ScriptCallStackHook hook = m_scriptCallStack.load())
        hook(m_scriptText, SCRIPT_STACK_SIZE);
    // Precedes the log because the log states whether the dump succeeded.
    const bool dumpWritten = WriteMiniDump("crash.dmp", record) != 0;
    WriteCrashLog(record, dumpWritten);
}

void CErrorSystem::WriteCrashLog(const SExceptionRecord& record, bool dumpWritten)
{
    const crash::SMemoryStats memory = GetMemoryStats();
    crash::CCrashFile file;
    // Without the file the log is given up, but the dump has already been attempted.
    if (!file.Create("crash.txt"))
        return;

    // Uses a stored offset instead of localtime, which in glibc takes a lock and may load time
    // zone data.
    const int64_t local = int64_t(time(nullptr)) + m_utcOffsetSeconds;
    int64_t days = local / 86400;
    int64_t seconds = local % 86400;
    // The remainder is negative before 1970: local -1 gives day 0 and second -1, corrected to day
    // -1 and second 86399, or 1969-12-31 23:59:59.
    if (seconds < 0)
    {
        seconds += 86400;
        --days;
    }
    int64_t year = 0;
    int month = 0;
    int day = 0;
    CivilFromDays(days, year, month, day);

    // Shared by the blocks below, so each must write its text out before the next one starts.
    char line[512];
    auto put = [&](CSafeText& text) { file.WriteText(text.Text()); };

    file.WriteText("*** Crash Log ***\n\n");
    {
        CSafeText t(line, sizeof(line));
        // For the time part, 45296 seconds give 12:34:56.
        t.Append("Crash timestamp: ")
            .AppendUnsignedPadded(uint64_t(year), 4)
            .AppendChar('-')
            .AppendUnsignedPadded(uint64_t(month), 2)
            .AppendChar('-')
            .AppendUnsignedPadded(uint64_t(day), 2)
            .AppendChar(' ')
            .AppendUnsignedPadded(uint64_t(seconds / 3600), 2)
            .AppendChar(':')
            .AppendUnsignedPadded(uint64_t(seconds / 60 % 60), 2)
            .AppendChar(':')
            .AppendUnsignedPadded(uint64_t(seconds % 60), 2)
            .Append("\n\n");
        put(t);
    }
    file.WriteText("[Application info]\n\n");
    {
        CSafeText t(line, sizeof(line));
        t.Append("Version: ").Append(m_version).Append("\n");
        // The preprocessor fills these in when this source is compiled, so a build that does not
        // recompile it keeps the older stamp.
        t.Append("Compilation timestamp: ").Append(__DATE__ " " __TIME__).Append("\n");
        put(t);
    }
    file.WriteText("\n");
    file.WriteText("[Messages shown]\n\n");
    {
        CSafeText t(line, sizeof(line));
        t.Append("Errors   : ").AppendInt(GetErrorCount()).Append("\n");
        t.Append("Warnings : ").AppendInt(GetWarningCount()).Append("\n");
        put(t);
    }
    file.WriteText("\n");
    file.WriteText("[Minidump]\n\n");
    file.WriteText(dumpWritten ? "Minidump written successfully to file: crash.dmp\n" : "Couldn't write minidump!\n");
    file.WriteText("\n");
    file.WriteText("[Exception]\n\n");
    // This text has no newline of its own, so two follow. Stack lines already end in one, so the
    // next heading adds only one.
    file.WriteText(m_exceptionText);
    file.WriteText("\n\n");
    file.WriteText("[Callstack]\n\n");
    file.WriteText(m_stackText);
    file.WriteText("\n[Squirrel callstack]\n\n");
    file.WriteText(m_scriptText);
    file.WriteText("\n[Memory]\n\n");
    {
        // These figures were taken after the dump attempt and before the log file was created.
        CSafeText t(line, sizeof(line));
        t.Append("Total reserved: ").AppendGrouped(memory.reserved).Append(" bytes\n");
        t.Append("Total commit:   ").AppendGrouped(memory.committed).Append(" bytes\n");
        t.Append("Total free:     ").AppendGrouped(memory.free).Append(" bytes\n");
        t.Append("Largest free:   ").AppendGrouped(memory.largestFree).Append(" bytes\n\n");
        put(t);
    }
    file.WriteText("\n[Level]\n\n");
    {
        CSafeText t(line, sizeof(line));
        t.Append("Name: ").Append(m_levelName).Append("\n");
        t.Append("Map state: ").Append(m_mapState).Append("\n");
        put(t);
    }
    file.Close();
}
