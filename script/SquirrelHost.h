#pragma once

// CSquirrelHost: owns the open script VM. Construction opens it (1024 stack
// slots) with the engine's io library, then blob, math and string (no system
// library), and installs error handlers. Every script error, compile or
// runtime, is said in one line through the core message sink with its file
// and line ("Script error: ..."). What the standard handlers print besides
// (the call stack and locals) and the scripts' print go to a print function
// that is silent unless SetDeveloperOutput (the program's CORV_SCRIPT_STDERR
// switch) routes it to standard error. The handlers also count the script
// errors they see (GetScriptErrorCount), which the VM's last error cannot
// tell: a host look-up of a missing key leaves "the index doesn't exist"
// there too.
//
// The host sets SqPlus::CurrentVM and makes its stream table the one behind
// the VM's file hooks; destruction sets the root table to null, closes the
// VM and clears both. Only one host may be alive at a time.
//
// Threads: the thread that runs scripts (see CScriptThreadCheck).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "script/ScriptFileStreams.h"
#include "script/ScriptObject.h"
#include "squirrel.h"

class CFileSystem;

class CSquirrelHost
{
public:
    // fileSystem: where scripts and script files are read and written (not
    // owned; must outlive the host).
    explicit CSquirrelHost(CFileSystem* fileSystem);
    ~CSquirrelHost();
    CSquirrelHost(const CSquirrelHost&) = delete;
    CSquirrelHost& operator=(const CSquirrelHost&) = delete;

    HSQUIRRELVM GetVM() const { return m_vm; }
    CScriptStreamTable& GetStreams() { return m_streams; }

    // Runs a script file: the name as given when absolute, else scriptPath +
    // name. False when the file does not exist or does not load; otherwise
    // its closure is called with the root table as 'this' (its result stored
    // in result when given) and the answer is true.
    bool RunFile(const char* name, bool absolute, const char* scriptPath, CScriptObject* result = nullptr);
    // Compiles text under the source name "unknown c++ buffer" and calls it
    // with the root table as 'this'; false when it does not compile.
    bool RunBuffer(const char* text);

    // Script objects that only reference cycles keep alive are freed by the
    // collector, never by their counts. CollectGarbage runs it now (the level
    // load calls it when the old level's scripts are gone); the threshold
    // check runs it once the VM's memory passes twice what stayed alive after
    // the last collection (at least kCollectFloorBytes), and answers whether
    // it did. Both only between script calls. Returns what was freed.
    static constexpr size_t kCollectFloorBytes = 32u << 20;
    SQInteger CollectGarbage();
    bool CollectIfPastThreshold();

    // The print function's output to standard error (default off).
    static void SetDeveloperOutput(bool enabled);
    static bool GetDeveloperOutput();

    // The VM's print function and compiler-error handler of the host.
    static void PrintHook(HSQUIRRELVM vm, const SQChar* format, ...);
    static void CompilerErrorHook(HSQUIRRELVM vm, const SQChar* description, const SQChar* source, SQInteger line,
                                  SQInteger column);

    // The script errors met since the VM opened: runtime errors no script
    // caught (raised to the error handler), compile errors reported to the
    // compiler-error handler and script calls refused because another
    // thread was inside the VM (CountRefusedCall). Failed look-ups are none.
    uint32_t GetScriptErrorCount() const { return m_scriptErrors.load(); }
    // The last one ("" while none): a runtime error's text ("unknown" when
    // the error is no text), "source line = (l) column = (c) : error text"
    // of a compile error, or a refused call's text; at most kScriptErrorMax
    // characters.
    static constexpr size_t kScriptErrorMax = 1023;
    std::string GetLastScriptError() const;

    // A script call refused on a thread that is not inside the VM counts
    // as a script error of the open host (none open: nothing counts). Any
    // thread.
    static void CountRefusedCall(const char* text);

private:
    void OpenVM();
    // The VM's runtime-error handler: counts the error (the host rides along
    // as its free variable, found whichever VM or script thread runs the
    // handler), then prints the standard handler's lines.
    static SQInteger RuntimeErrorHook(HSQUIRRELVM vm);
    void CountScriptError(const std::string& text);

    CFileSystem* m_fileSystem;
    CScriptStreamTable m_streams;
    HSQUIRRELVM m_vm = nullptr;
    size_t m_collectThreshold = kCollectFloorBytes;
    // Counted by the thread inside the VM and by refused threads alike.
    std::atomic<uint32_t> m_scriptErrors{0};
    mutable std::mutex m_lastErrorLock;
    std::string m_lastScriptError;
    // The description of the last compile error, until the next runtime
    // error is handled.
    std::string m_lastCompileError;
};
