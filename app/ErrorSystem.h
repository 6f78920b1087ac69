#pragma once
// CErrorSystem: how the program tells the user about errors and warnings,
// and how it reports its own crash.
//
// Message boxes are top-most and task-modal (no equivalent on Linux; the
// window layer shows them, or prints caption and text to standard error
// headless and under CORV_NO_DIALOGS). Warning boxes count as warnings,
// every other counted box as an error; the counts only grow.
//
// The crash report. Init installs the fatal-signal handlers of the crash
// layer; on a crash, WriteCrashReport runs inside the signal handler on the
// faulting thread and writes "crash.dmp" and then "crash.txt" (CR LF line
// ends) into the current folder, which start-up makes the program's folder.
// Everything it needs is prepared beforehand: the buffers are members, the
// symbol state, the version text and the local-time offset are made by
// Init, so the report takes no lock, allocates nothing and writes through
// write(2). The pad's vibration stops with the process. The report reads
// the counts and the level texts without synchronisation.
//
// One object is the program's (g_ErrorSystem, set by start-up); tests make
// their own and install it only inside death tests.

#include "app/SystemServices.h"
#include "platform/crash/CrashHandler.h"
#include "platform/crash/ExceptionRecord.h"
#include "platform/crash/MemoryMap.h"
#include "platform/crash/StackWalker.h"
#include "platform/win/WinTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// The script host's call-stack text (buffer, size), set while a script
// machine exists.
using ScriptCallStackHook = void (*)(char* buffer, uint32_t size);

// One stack line's two texts.
struct SStackFrameText
{
    const char* function;
    const char* file;
};

class CErrorSystem : public IErrorService
{
public:
    static constexpr size_t MESSAGE_SIZE = 4096;
    static constexpr size_t LEVEL_NAME_SIZE = 128;
    static constexpr size_t MAP_STATE_SIZE = 32;
    static constexpr size_t EXCEPTION_TEXT_SIZE = 256;
    static constexpr size_t STACK_TEXT_SIZE = 2048;
    static constexpr size_t SCRIPT_STACK_SIZE = 2048;
    static constexpr size_t SYMBOL_TEXT_SIZE = 1024;
    // Frames of the crash log's call stack, and the walk's step limit.
    static constexpr uint32_t STACK_CAPACITY = 15;
    static constexpr uint32_t MAX_WALK_STEPS = 32;

    CErrorSystem();
    // Shutdown when still initialised.
    ~CErrorSystem() override;
    CErrorSystem(const CErrorSystem&) = delete;
    CErrorSystem& operator=(const CErrorSystem&) = delete;

    // Program start-up: zero counts and names, set up the symbol look-up (a
    // failure shows "CErrorSystem initialization error" / "SymInitialize
    // error %d" and counts one error), fill the allocator's fatal-error
    // hook, install the crash handlers and have every CThread prepare its
    // signal stack as it starts. False when another error system's
    // handlers are installed (then nothing but the counts changed).
    bool Init();
    // Puts the previous handlers and fatal-error hook back.
    void Shutdown();

    // ---- Message boxes (any thread; each blocks its caller)

    // Counts the box (warning icon: a warning, else an error) and shows text,
    // or "text\n\ndetail" when detail is not null, cut to 4096 bytes.
    // Returns 1.
    int ShowMessage(uint32_t icon, const char* caption, const char* text, const char* detail);
    // "Warning!" box with an empty detail; file and line are not shown.
    int ReportWarning(const char* file, int line, const char* text);
    // "Error occured!" box without detail; file and line are not shown.
    bool ReportError(const char* file, int line, const char* text);
    // Information box; counts nothing; the box's answer.
    int ShowInfo(const char* caption, const char* text);
    // Counts an error, force-minimises the game window when there is one,
    // then shows an error box (null caption: the system's default). Returns
    // the box's answer; never ends the program.
    int Fatal(const char* caption, const char* text, const char* detail);

    int32_t GetWarningCount() const { return m_warningCount.load(std::memory_order_relaxed); }
    int32_t GetErrorCount() const { return m_errorCount.load(std::memory_order_relaxed); }

    // ---- Crash context

    // Copies both texts (null as empty), cut to 127 and 31 characters.
    void SetLevelInfo(const char* levelName, const char* mapState);
    const char* GetLevelName() const { return m_levelName; }
    const char* GetMapState() const { return m_mapState; }
    void SetWindow(win::HWND window) { m_window = window; }
    // The window procedure's report of the game window.
    void SetErrorWindow(win::HWND window) override { SetWindow(window); }
    win::HWND GetWindow() const { return m_window; }
    void SetScriptCallStackHook(ScriptCallStackHook hook) { m_scriptCallStack.store(hook); }

    // ---- Crash report (signal-safe after Init)

    // Writes "crash.dmp" and "crash.txt" for the fault; returns nothing:
    // the process ends when the signal handler returns.
    void WriteCrashReport(const crash::SExceptionRecord& record);
    // 1 when path was written, else 0.
    static int WriteMiniDump(const char* path, const crash::SExceptionRecord& record);
    // Up to capacity - 1 program counters from the faulting frame (or from
    // the caller when record is null), then 0; the count. 0 before Init.
    uint32_t CaptureStack(uint32_t skip, uint64_t* out, uint32_t capacity, const crash::SExceptionRecord* record);
    // The two texts of a frame, each cut at 1024 bytes.
    void GetSymbolText(uint64_t address, char* functionText, char* fileText);
    // One line per captured frame: prefix, function text, " - ", file text,
    // suffix.
    void FormatStack(char* out, size_t size, uint32_t skip, const crash::SExceptionRecord* record,
                     const char* prefix, const char* suffix);

private:
    // The stack of a jump to address 0 (a call through a null pointer): the
    // calling function's return address, the one frame that can be named.
    static uint32_t CaptureNullCallStack(const crash::SExceptionRecord& record, uint64_t* out, uint32_t capacity);
    static void OnCrash(const crash::SExceptionRecord& record, void* context);
    void WriteCrashLog(const crash::SExceptionRecord& record, bool dumpWritten);

    std::atomic<int32_t> m_warningCount{0};
    std::atomic<int32_t> m_errorCount{0};
    bool m_symbolsReady = false;
    bool m_initialised = false;
    char m_levelName[LEVEL_NAME_SIZE] = {};
    char m_mapState[MAP_STATE_SIZE] = {};
    win::HWND m_window = nullptr;
    std::atomic<ScriptCallStackHook> m_scriptCallStack{nullptr};
    void (*m_previousFatalHook)(const char*) = nullptr;
    void (*m_previousThreadHook)() = nullptr;

    crash::CCrashHandler m_handler;
    crash::CStackWalker m_walker;
    // Prepared by Init for the report.
    char m_version[32] = {};
    int64_t m_utcOffsetSeconds = 0;
    // The report's working memory.
    char m_exceptionText[EXCEPTION_TEXT_SIZE] = {};
    char m_stackText[STACK_TEXT_SIZE] = {};
    char m_scriptText[SCRIPT_STACK_SIZE] = {};
    char m_lineText[512] = {};
    char m_functionText[SYMBOL_TEXT_SIZE] = {};
    char m_fileText[SYMBOL_TEXT_SIZE] = {};
    crash::SSymbol m_symbol;
};

// The program's error system; null until start-up makes it.
extern CErrorSystem* g_ErrorSystem;

// The exception's text (the table of known codes; access violations with
// "reading"/"writing" and the address as sixteen upper-case hex digits).
// Cut to size. Signal-safe.
void GetExceptionText(const crash::SExceptionRecord& record, char* out, size_t size);
// The text of errno (strerror's), or the number when there is none.
// Signal-safe.
void GetLastErrorText(char* out, size_t size);
// Appends one line per frame while it fits; the text is cut at size bytes,
// terminator included. Signal-safe.
void FormatStackLines(char* out, size_t size, const SStackFrameText* frames, uint32_t count, const char* prefix,
                      const char* suffix);
// Address-space totals of the process.
crash::SMemoryStats GetMemoryStats();

// Free functions on g_ErrorSystem; without one, the box is shown uncounted.
int ReportWarningAt(const char* file, int line, const char* text);
bool ReportErrorAt(const char* file, int line, const char* text);
int ReportWarningText(const char* text);
bool ReportErrorText(const char* text);
// The one fatal message of the program ("Out of memory" from the
// allocators).
void FatalError(const char* text);
void SetCrashLevelInfo(const char* levelName, const char* mapState);
void SetErrorWindow(win::HWND window);
