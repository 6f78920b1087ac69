#pragma once
// The script host as the subsystems below it see it: the program's one
// CScriptSystem, reading its variables from the console, behind
// IConsoleScripts (console/IConsoleScripts.h). The questions and the world
// and user calls answer the neutral default when the scripts lack the
// object or function; the system commands' calls fail with a line saying
// which function is missing. Start opens the VM on the main thread; the Init
// thread runs the start file; the world calls go to the root member
// "q_World" that the scripts set. Main thread otherwise (the scripts' thread
// rule, see ScriptSystem.h).
//
// While the service exists, the error system's crash report gets the script
// call stack through WriteScriptCallStack (installed by the constructor when
// an error system is given, removed by the destructor).

#include "console/IConsoleScripts.h"
#include "script/ConsoleScriptVariables.h"
#include "script/ScriptSystem.h"

#include <cstdint>
#include <functional>

class CScriptCall;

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

    // ---- Application shell

    // Opens the VM (nothing when it is open or another host's is). The
    // thread id is not kept: the VM checks its callers itself.
    void Start(uint32_t mainThreadId) override;
    bool IsInitialised() override { return m_scripts.IsInitialised(); }
    // Runs "init.nut" from the script folder (Init thread). A start file
    // that is missing or cannot be loaded leaves the host initialised and is
    // a start-up error the user is told of (the error system's box, or the
    // message sink without one); one whose run fails said so itself.
    void RunStartFile() override;
    // The strings of the root array "q_levels" (other elements skipped).
    void GetLevels(TDynArray<String>& levels) override;
    // The root function GetArea() returned a value other than null.
    bool HasArea() override;
    bool IsPlayerActive() override { return CallUser("IsPlayerActive"); }
    void SetPaused(bool paused) override;
    // Calls q_World.function() when both exist; nothing before Start.
    void CallWorld(const char* function) override;
    // root.q_Templates.GetCurrentLevelName() and
    // world.qm_User.GetRecordingData(), as texts.
    String GetCurrentLevelName() override;
    bool GetRecordingData(String& data) override;
    // Calls the menu's page stack (the root member "q_menuManager")
    // function() when both exist; nothing before Start.
    void CallMenuManager(const char* function);
    void Shutdown() override { m_scripts.Shutdown(); }

    // ---- Input routing: the world's user object q_World.qm_User

    bool HasWorld() override { return !World().IsNull(); }
    bool CallUser(const char* function, std::initializer_list<SScriptArg> args = {}) override;
    String GetWeaponSlot() override;

    // ---- System commands

    bool IsBriefingPaused() override { return CallUser("BriefingPaused"); }
    bool AllowUpgrades() override { return CallUser("AllowUpgrades"); }
    int32_t GetMissionPDASize() override;
    bool SetDifficulty(int32_t difficulty, SCommandResult& result) override;
    bool AddGlobalEvent(float delay, const String& text, const String& sourceName, SCommandResult& result) override;
    // The scripts' root LoadMap(name); once the menus run, it leaves the
    // load's steps to their loading thread.
    bool LoadMap(const String& name, SCommandResult& result) override;
    bool ExternalSetParams(const TDynArray<String>& params, SCommandResult& result) override;
    bool RunScriptFile(const String& path, SCommandResult& result) override;

    CScriptSystem& GetScriptSystem() { return m_scripts; }
    // The crash report's hook: CScriptSystem::DumpCallStack into the buffer.
    // It only reads the VM's call-stack records (no allocation, no lock);
    // a crash while the VM grows that stack may still read a stale record.
    static void WriteScriptCallStack(char* buffer, uint32_t size);

private:
    // The world object: the one the natives registered, else the root
    // member "q_World"; null before Start or without one.
    CScriptObject World() const;
    // Its user object qm_User; null without one.
    CScriptObject User() const;
    // Calls object.function(arguments pushed by push) when the function
    // exists; false (result.message says why, naming what) when the object
    // or the function is missing or the call fails (objectName "": the root
    // table). returned: the function's result, when wanted.
    bool CallFunction(const CScriptObject& object, const char* objectName, const char* function,
                      const std::function<void(CScriptCall&)>& push, SCommandResult& result,
                      CScriptObject* returned = nullptr);

    CConsoleScriptVariables m_variables;
    CScriptSystem m_scripts;
    CFileSystem& m_files;
    CErrorSystem* m_errors;
};
