/*
 * Opens the script VM, routes its errors and prints, and runs script files and text in it. OpenVM
 * ties the host to the VM twice: as the foreign pointer CompilerErrorHook reads and as the free
 * variable RuntimeErrorHook reads. Both hooks end in CountScriptError, and so do refused calls,
 * which find the host through g_openHost instead of the VM. RunFile and RunBuffer share one path:
 * compile to a closure on the stack, hold it in a CScriptObject, pop it, then call it on the root
 * table.
 */
#include "script/SquirrelHost.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "script/ScriptCall.h"
#include "script/ScriptLoader.h"
#include "script/ScriptVM.h"
#include "script/SquirrelAllocator.h"
#include "sqstdaux.h"
#include "sqstdblob.h"
#include "sqstdmath.h"
#include "sqstdstring.h"

namespace
{
// Set by the program (its CORV_SCRIPT_STDERR switch); any thread reads it.
std::atomic<bool> g_developerOutput{false};
// The host whose VM is open (one at a time), for refusals counted on threads
// that may not touch the VM.
std::atomic<CSquirrelHost*> g_openHost{nullptr};
}

void CSquirrelHost::SetDeveloperOutput(bool enabled) { g_developerOutput = enabled; }

bool CSquirrelHost::GetDeveloperOutput() { return g_developerOutput; }

void CSquirrelHost::PrintHook(HSQUIRRELVM, const SQChar* format, ...)
{
    // Tested before the arguments are touched, so a script's print costs no formatting while the
    // output is off.
    if (!GetDeveloperOutput())
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

void CSquirrelHost::CompilerErrorHook(HSQUIRRELVM vm, const SQChar* description, const SQChar* source,
                                      SQInteger line, SQInteger column)
{
    // Room for 1023 characters and the terminator; snprintf cuts a longer message to fit.
    char text[kScriptErrorMax + 1];
    std::snprintf(text, sizeof text, "%s line = (%lld) column = (%lld) : error %s",
                  ShownFilePath(source).c_str(), (long long)line, (long long)column, description ? description : "");
    // Compiling happens on the host's own VM (never in a script thread).
    if (auto* host = static_cast<CSquirrelHost*>(sq_getforeignptr(vm)))
    {
        host->CountScriptError(text);
        // Kept without source and position, because RuntimeErrorHook searches for exactly this
        // text inside a later runtime error.
        host->m_lastCompileError = description != nullptr ? description : "";
    }
    ReportMessage("Script error: %s", text);
}

SQInteger CSquirrelHost::RuntimeErrorHook(HSQUIRRELVM vm)
{
    // Arguments: the root table, the error; then the free variable.
    const SQChar* text = nullptr;
    // With fewer than three slots, slot 2 would not be the error. An error that is not a string
    // fails sq_getstring and is reported as "unknown".
    if (sq_gettop(vm) < 3 || SQ_FAILED(sq_getstring(vm, 2, &text)))
        text = nullptr;
    SQUserPointer host = nullptr;
    bool saidAlready = false;
    // The VM pushes free variables after the arguments, so the host is the top slot.
    if (SQ_SUCCEEDED(sq_getuserpointer(vm, sq_gettop(vm), &host)) && host != nullptr)
    {
        auto* self = static_cast<CSquirrelHost*>(host);
        self->CountScriptError(text != nullptr ? text : "unknown");
        // A script that passes on a compile error it met (a level's
        // description that does not compile) adds no second line: the
        // compile error said file and line already.
        const std::string& compiled = self->m_lastCompileError;
        // If "expected ')'" was the compile error, a runtime error "level failed: expected ')'"
        // contains it and stays quiet. The empty test matters: strstr finds an empty string in
        // every text, which would silence every runtime error.
        saidAlready = text != nullptr && !compiled.empty() && std::strstr(text, compiled.c_str()) != nullptr;
        self->m_lastCompileError.clear();
    }
    // Level 0 is this handler; level 1 is where the error was raised.
    SQStackInfos where{};
    if (!saidAlready && SQ_SUCCEEDED(sq_stackinfos(vm, 1, &where)))
        ReportMessage("Script error: %s (%s line %lld, in %s)", text != nullptr ? text : "unknown",
                      where.source != nullptr ? ShownFilePath(where.source).c_str() : "?", (long long)where.line,
                      where.funcname != nullptr ? where.funcname : "unknown");
    else if (!saidAlready)
        ReportMessage("Script error: %s", text != nullptr ? text : "unknown");
    // Done even when the message line was skipped, since the call stack is new information.
    if (SQPRINTFUNCTION print = sq_getprintfunc(vm))
    {
        print(vm, "\nAN ERROR HAS OCCURED [%s]\n", text != nullptr ? text : "unknown");
        sqstd_printcallstack(vm);
    }
    return 0;
}

void CSquirrelHost::CountScriptError(const std::string& text)
{
    // Refused threads write the text too, so the string needs the lock; the atomic counter can be
    // read without it.
    std::lock_guard<std::mutex> lock(m_lastErrorLock);
    ++m_scriptErrors;
    m_lastScriptError.assign(text, 0, kScriptErrorMax);
}

std::string CSquirrelHost::GetLastScriptError() const
{
    // The copy returned is made while the lock is held, so the caller's string cannot change under
    // it.
    std::lock_guard<std::mutex> lock(m_lastErrorLock);
    return m_lastScriptError;
}

void CSquirrelHost::CountRefusedCall(const char* text)
{
    // Touches only the host's counter and text, never the VM, because the calling thread was
    // refused entry to it.
    if (CSquirrelHost* host = g_openHost.load())
        host->CountScriptError(text != nullptr ? text : "");
}

CSquirrelHost::CSquirrelHost(CFileSystem* fileSystem) : m_fileSystem(fileSystem), m_streams(fileSystem)
{
    OpenVM();
}

void CSquirrelHost::OpenVM()
{
    CScriptThreadCheck inside;
    m_vm = sq_open(1024);
    g_openHost.store(this);
    SqPlus::CurrentVM = m_vm;
    CScriptStreamTable::SetCurrent(&m_streams);
    // The root table stays on top of the stack while the libraries register, as they add their
    // functions to the table they find there.
    sq_pushroottable(m_vm);
    RegisterScriptIoLibrary(m_vm);
    sqstd_register_bloblib(m_vm);
    sqstd_register_mathlib(m_vm);
    sqstd_register_stringlib(m_vm);
    // sq_newclosure takes this pointer off the stack as its one free variable, and
    // sq_seterrorhandler then takes the closure. That leaves the root table on top for sq_poptop.
    sq_pushuserpointer(m_vm, this);
    sq_newclosure(m_vm, RuntimeErrorHook, 1);
    sq_seterrorhandler(m_vm);
    sq_poptop(m_vm);
    sq_setforeignptr(m_vm, this);
    sq_setprintfunc(m_vm, PrintHook);
    sq_setcompilererrorhandler(m_vm, CompilerErrorHook);
}

CSquirrelHost::~CSquirrelHost()
{
    if (!m_vm)
        return;
    CScriptThreadCheck inside;
    CSquirrelHost* self = this;
    // Clears the pointer only if it still names this host. The exchange writes the value it found
    // into its first argument on failure, hence the local copy.
    g_openHost.compare_exchange_strong(self, nullptr);
    sq_pushnull(m_vm);
    sq_setroottable(m_vm);
    if (SqPlus::CurrentVM == m_vm)
        SqPlus::CurrentVM = nullptr;
    sq_close(m_vm);
    m_vm = nullptr;
    // Left until after sq_close, so the file hooks still have their table while the VM releases
    // its last objects.
    if (CScriptStreamTable::GetCurrent() == &m_streams)
        CScriptStreamTable::SetCurrent(nullptr);
}

SQInteger CSquirrelHost::CollectGarbage()
{
    if (!m_vm)
        return 0;
    CScriptThreadCheck inside;
    SQInteger freed = sq_collectgarbage(m_vm);
    const size_t live = CSquirrelAllocator::GetVMBytesInUse();
    // Equals the larger of live * 2 and the floor: 20 MiB alive gives 40 MiB, 10 MiB alive gives
    // 32 MiB. Measured after collecting, so garbage just freed does not raise the threshold.
    m_collectThreshold = live > kCollectFloorBytes / 2 ? live * 2 : kCollectFloorBytes;
    return freed;
}

bool CSquirrelHost::CollectIfPastThreshold()
{
    if (!m_vm || CSquirrelAllocator::GetVMBytesInUse() < m_collectThreshold)
        return false;
    CollectGarbage();
    return true;
}

bool CSquirrelHost::RunFile(const char* name, bool absolute, const char* scriptPath, CScriptObject* result)
{
    if (!m_vm || !name)
        return false;
    const String path = absolute ? String(name) : String(scriptPath ? scriptPath : "") + String(name);
    // No separator is put between the two parts: "scripts/" and "a.nut" give "scripts/a.nut", so
    // scriptPath must end with its own.
    if (!m_fileSystem || !m_fileSystem->FileExists(path))
        return false;
    CScriptThreadCheck inside;
    if (SQ_FAILED(LoadScriptFile(m_vm, path.GetText(), true, true)))
        return false;
    CScriptObject closure;
    // The object must take hold of the closure before the pop removes the stack's reference to it.
    closure.AttachToStackObject(-1);
    sq_poptop(m_vm);
    CScriptCall call;
    CScriptCall::BeginRootCall(closure, call);
    if (result)
        call.GetResult(*result);
    else
        call.Call();
    // Tells that the script loaded and was called; an error it raised while running shows in
    // GetScriptErrorCount, not here.
    return true;
}

bool CSquirrelHost::RunBuffer(const char* text)
{
    if (!m_vm || !text)
        return false;
    CScriptThreadCheck inside;
    // SQTrue makes the compiler call CompilerErrorHook, so a failure here has already been counted
    // and reported.
    if (SQ_FAILED(sq_compilebuffer(m_vm, text, SQInteger(std::strlen(text)), "unknown c++ buffer", SQTrue)))
        return false;
    CScriptObject closure;
    closure.AttachToStackObject(-1);
    sq_poptop(m_vm);
    CScriptCall call;
    CScriptCall::BeginRootCall(closure, call);
    call.Call();
    return true;
}
