#pragma once
// The script host as the subsystems below it see it: the program's one
// CScriptSystem, reading its variables from the console, behind
// IConsoleScripts (console/IConsoleScripts.h). Start opens
// the VM on the main thread; the Init thread runs the start file; the world
// calls go to the root member "q_World" that the scripts set, and a missing
// world object or function does nothing, silently.
//
// While the service exists, the error system's crash report gets the script
// call stack through WriteScriptCallStack (installed by the constructor when
// an error system is given, removed by the destructor).

#include "app/SystemServices.h"
#include "script/ConsoleScriptVariables.h"
#include "script/ScriptSystem.h"

#include <cstdint>

class CErrorSystem;
class CFileSystem;

class CScriptService : public IConsoleScripts
{
public:
    // fileSystem: where the scripts are read; errors: the crash report to
    // hook into (null: none). Neither is owned; both must outlive the service.
    explicit CScriptService(CFileSystem& fileSystem, CErrorSystem* errors = nullptr);
    ~CScriptService() override;
    CScriptService(const CScriptService&) = delete;
    CScriptService& operator=(const CScriptService&) = delete;

    // Opens the VM (nothing when it is open or another host's is). The
    // thread id is not kept: the VM checks its callers itself.
    void Start(uint32_t mainThreadId) override;
    bool IsInitialised() override { return m_scripts.IsInitialised(); }
    // Runs "init.nut" from the script folder (Init thread); a missing or
    // failing start file leaves the host initialised and the error silent.
    void RunStartFile() override;
    // Calls q_World.function() when both exist; nothing before Start.
    void CallWorld(const char* function) override;
    void Shutdown() override { m_scripts.Shutdown(); }

    CScriptSystem& GetScriptSystem() { return m_scripts; }

    // The crash report's hook: CScriptSystem::DumpCallStack into the buffer.
    // It only reads the VM's call-stack records (no allocation, no lock);
    // a crash while the VM grows that stack may still read a stale record.
    static void WriteScriptCallStack(char* buffer, uint32_t size);

private:
    CConsoleScriptVariables m_variables;
    CScriptSystem m_scripts;
    CErrorSystem* m_errors;
};
