#pragma once

// CSquirrelHost: owns the open script VM. Construction opens it (1024 stack
// slots) with the engine's io library, then blob, math and string (no system
// library), installs the standard error handlers, then replaces the print
// function and the compiler-error handler by silent ones, so script errors
// leave no trace but the VM's last error. SetDeveloperOutput (the
// program's CORV_SCRIPT_STDERR switch) routes both to standard error.
//
// The host sets SqPlus::CurrentVM and makes its stream table the one behind
// the VM's file hooks; destruction sets the root table to null, closes the
// VM and clears both. Only one host may be alive at a time.
//
// Threads: the thread that runs scripts (see CScriptThreadCheck).

#include <memory>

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

    // Print and compiler-error output to standard error (default off).
    static void SetDeveloperOutput(bool enabled);
    static bool GetDeveloperOutput();

    // The VM's print function and compiler-error handler of the host.
    static void PrintHook(HSQUIRRELVM vm, const SQChar* format, ...);
    static void CompilerErrorHook(HSQUIRRELVM vm, const SQChar* description, const SQChar* source, SQInteger line,
                                  SQInteger column);

private:
    void OpenVM();

    CFileSystem* m_fileSystem;
    CScriptStreamTable m_streams;
    HSQUIRRELVM m_vm = nullptr;
    size_t m_collectThreshold = kCollectFloorBytes;
};
