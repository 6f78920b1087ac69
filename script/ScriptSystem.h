#pragma once

// The script host. CScriptSystem owns the one script VM of the program (via
// CSquirrelHost) and its memory pool, makes the script symbols and exports
// the engine constants at Start, runs the start file "init.nut" at Init,
// calls the scripts' world object every frame, forwards console-variable
// changes to script closures, runs and compiles scripts, and writes the
// script call stack into the crash report.
//
// Lifecycle: constructed (pool ready, no VM) -> Start (VM open, symbols,
// constants, registration list) -> Init (root constants, start file) ->
// frames -> Shutdown (listeners and world released; VM stays open) ->
// destruction (VM closed, pool freed). Tests create and destroy it freely;
// the program's start-up makes the one global instance. Only one may be
// started at a time (the VM's memory hooks and SqPlus::CurrentVM are
// process-wide).
//
// Script errors are silent: the VM's print function and compiler-error
// handler print nothing (see CSquirrelHost::SetDeveloperOutput), so a failing
// or missing script function only shows in GetLastError, and the engine goes
// on.
//
// Threads: Start on the main thread; Init on the "Init" thread while the main
// thread runs no scripts; later the main thread, or the loading thread while
// the main thread runs no scripts. No locks (checked in debug builds by
// CScriptThreadCheck). DumpCallStack may run on a crashing thread and only
// reads the VM's call stack.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/DynArray.h"
#include "core/String.h"
#include "script/ScriptObject.h"
#include "script/ScriptSymbol.h"
#include "script/SquirrelAllocator.h"
#include "script/SquirrelHost.h"

class CFileSystem;

// The console variables the host reads and listens to. The console provides
// the real one; without one the variables keep their defaults and listening
// attaches nothing.
class IScriptVariables
{
public:
    virtual ~IScriptVariables() = default;
    // The variable's value text; false when no such variable exists.
    virtual bool GetText(const char* name, String& value) = 0;
    // Adds CScriptSystem::OnCVarChanged to the variable's change callbacks
    // (a variable keeps each callback once); false when no such variable.
    virtual bool AddChangeCallback(const char* name) = 0;
};

class CScriptSystem
{
public:
    // The longest text GetLastError keeps.
    static constexpr size_t kLastErrorMax = 1023;
    // One registration step of the script classes and natives, run at Start
    // in list order.
    using Registration = std::function<void()>;

    // fileSystem: where scripts are read (null: the global one). variables:
    // the console (null: defaults only). Neither is owned.
    explicit CScriptSystem(CFileSystem* fileSystem = nullptr, IScriptVariables* variables = nullptr);
    ~CScriptSystem();
    CScriptSystem(const CScriptSystem&) = delete;
    CScriptSystem& operator=(const CScriptSystem&) = delete;

    // The registration steps Start runs (set before Start).
    void SetRegistrations(std::vector<Registration> registrations) { m_registrations = std::move(registrations); }
    // Appends one step to that list (set before Start).
    void AddRegistration(Registration registration) { m_registrations.push_back(std::move(registration)); }

    // Opens the VM, makes the symbols, exports the constants and runs the
    // registration list. False (nothing done) when already started or when
    // another script system is started.
    bool Start();
    // Sets SCRIPT_PATH, MODS_PATH and SCRIPT_BINARY in the root table, marks
    // the host initialised and runs "init.nut" from SCRIPT_PATH; true when
    // the start file was found and run.
    bool Init();
    void Shutdown();
    bool IsStarted() const { return m_host != nullptr; }
    bool IsInitialised() const { return m_initialised; }

    // Per-frame calls of the world object's functions; a missing function
    // or world object does nothing, silently.
    void Update(float deltaTime);
    void WarmupUpdate(float deltaTime);
    void PostPhysics();
    void PausedUpdate();
    void CameraDependentUpdate();

    void RegisterWorld(const CScriptObject& world) { m_world = world; }
    void RegisterTemplatesManager(const CScriptObject& manager) { m_templatesManager = manager; }
    const CScriptObject& GetWorld() const { return m_world; }
    const CScriptObject& GetTemplatesManager() const { return m_templatesManager; }
    const CScriptObject& GetRootTable() const { return m_rootTable; }

    // One closure per variable name (a later one replaces the earlier);
    // attaches the change callback to the variable when it exists. A name
    // that is no variable keeps its entry but gets no callback.
    void ListenToCVar(const char* name, const CScriptObject& closure);
    uint32_t GetListenerCount() const { return uint32_t(m_listeners.size()); }
    // The console's change callback: calls the name's closure with the root
    // table as 'this', no arguments; nothing when no script listens.
    static void OnCVarChanged(const String& name);

    bool RunScriptFile(const char* name, bool absolute, CScriptObject* result = nullptr);
    bool RunString(const char* text);
    // The compiled closure, or null on a compile error (silent).
    CScriptObject CompileBuffer(const char* text, int64_t length, const char* sourceName);
    // The VM's last error when it is a string (at most 1023 characters),
    // else "". The error is not cleared. Valid until the next call.
    const char* GetLastError();

    String GetScriptPath();
    String GetModsPath();
    String GetScriptsDir();
    String GetCompiledScriptsDir();
    String GetCompiledScriptsDir64();
    bool UsesCompiledScripts();
    bool IsDebuggerConnected() const { return false; }
    // Frees the pool's empty segments (level-loading thread).
    void CompactMemory() { m_pool->ReleaseEmptySegments(); }
    CSquirrelAllocator& GetPool() { return *m_pool; }
    CSquirrelHost* GetHost() { return m_host.get(); }
    // Writes the constants as script source under the text-script folder.
    bool ExportConstantsFile();

    // The external compiler's command line: every path quoted; empty when a
    // path holds a double quote (which cannot be quoted).
    static std::string BuildCompilerCommand(const std::string& programFolder, const std::string& toolName,
                                            const std::string& sourceFolder, const std::string& outputFolder);
    // Runs the external compiler from the program folder's "../tools/";
    // false when it is missing, does not start or (when waited for) fails.
    bool RunCompilerTool(bool wait, bool x64);

    // The standard call-stack printer's text, captured instead of printed.
    void CaptureCallStackText(std::string& text);
    // The crash report's hook: one "*FUNCTION [name()] source line [n]\n"
    // per call level from 1 up, or "EMPTY\n"; never writes past size - 1,
    // always NUL-terminated.
    static void DumpCallStack(char* buffer, size_t size);

    // The started script system, or null.
    static CScriptSystem* GetCurrent();

private:
    String GetVariable(const char* name);
    void CallWorld(EScriptSymbol function, const float* deltaTime);

    CScriptObject m_rootTable;
    CScriptObject m_world;
    CScriptObject m_templatesManager;
    std::unique_ptr<CSquirrelAllocator> m_pool;
    std::unique_ptr<CSquirrelHost> m_host;
    CScriptSymbolTable m_symbols;
    bool m_initialised = false;
    bool m_bloodCallbackAdded = false;
    std::map<std::string, CScriptObject> m_listeners;
    std::vector<Registration> m_registrations;
    CFileSystem* m_fileSystem;
    IScriptVariables* m_variables;
    std::string m_lastError;
};

// Prints the script call stack through the VM's print function (silent
// unless developer output is on).
void PrintScriptCallStack();
