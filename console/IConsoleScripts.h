#pragma once

#include "console/SCommandResult.h"
#include "core/DynArray.h"
#include "core/String.h"
#include "core/Vec3.h"

#include <cstdint>
#include <initializer_list>

// An argument of a script call made through IConsoleScripts::CallUser (and
// the save system's calls into the profile scripts). A text is borrowed: it
// must live until the call is made.
struct SScriptArg
{
    enum EKind
    {
        Bool,
        Int,
        Float,
        Text
    };
    SScriptArg(bool value) : kind(Bool), b(value) {}
    SScriptArg(int value) : kind(Int), i(value) {}
    SScriptArg(float value) : kind(Float), f(value) {}
    SScriptArg(const char* value) : kind(Text), text(value != nullptr ? value : "") {}
    EKind kind;
    bool b = false;
    int32_t i = 0;
    float f = 0.0f;
    const char* text = "";
};

// The script host as every subsystem below it sees it: the console's system
// commands (the world object "world", the root table "root" and compiled
// texts), the application shell (the VM's life, the start file, the level
// list, the pause) and the input routing (the world's user object qm_User).
// This is the one declaration of that interface; the program fills it over
// the script host. The default behaves as scripts with no world: every
// question answers false, 0 or "no area", calls do nothing, and the system
// commands' calls fail with a message. A script error inside a question
// gives the default answer.
// Main thread, except where a method says otherwise.
class IConsoleScripts
{
public:
    virtual ~IConsoleScripts() = default;

    // ---- System commands

    // world.qm_User.BriefingPaused()
    virtual bool IsBriefingPaused() { return false; }
    // world.qm_User.AllowUpgrades()
    virtual bool AllowUpgrades() { return false; }
    // Whether the root function GetArea() returns a non-null value: a level
    // is running.
    virtual bool HasArea() { return false; }
    // Elements of world.GetArea().qm_Template.MissionPDA; 0 without an area.
    virtual int32_t GetMissionPDASize() { return 0; }
    // The calls of the system commands below run a script function. Each
    // gives false when it cannot: no script host, no world object, no such
    // function (the natives and the game's scripts come later) or a script
    // error; result.message then says which, in one line.

    // world.SetDifficulty(difficulty)
    virtual bool SetDifficulty(int32_t difficulty, SCommandResult& result) { return NoScripts(result); }
    // Compiles text under sourceName and hands the closure to
    // world.AddGlobalEvent(delay, closure); nothing is queued on false.
    virtual bool AddGlobalEvent(float delay, const String& text, const String& sourceName, SCommandResult& result)
    {
        return NoScripts(result);
    }
    // root.LoadMap(name)
    virtual bool LoadMap(const String& name, SCommandResult& result) { return NoScripts(result); }
    // root.q_Common.ExternalSetParams(params...), each as a string.
    virtual bool ExternalSetParams(const TDynArray<String>& params, SCommandResult& result) { return NoScripts(result); }
    // Runs a script file relative to the scripts folder.
    virtual bool RunScriptFile(const String& path, SCommandResult& result) { return NoScripts(result); }

    // ---- Application shell

    // Opens the VM on the calling thread (mainThreadId: that thread's id).
    virtual void Start(uint32_t mainThreadId) {}
    // The VM has started.
    virtual bool IsInitialised() { return false; }
    // Runs the start file "init.nut" (Init thread).
    virtual void RunStartFile() {}
    // Appends the texts of the root member "q_levels", in order (Init
    // thread); nothing when there is none.
    virtual void GetLevels(TDynArray<String>& levels) {}
    // qm_User.IsPlayerActive() returned true.
    virtual bool IsPlayerActive() { return false; }
    // The root function SetPaused(paused).
    virtual void SetPaused(bool paused) {}
    // Calls a function of the root member "q_World" (StopGame, Release,
    // Initialize).
    virtual void CallWorld(const char* function) {}
    // The gameplay recorder's questions: the root member q_Templates's
    // GetCurrentLevelName() as text (empty when it cannot be asked), and
    // the world object's qm_User.GetRecordingData() as text, false when it
    // answers null or cannot be asked.
    virtual String GetCurrentLevelName() { return String(); }
    virtual bool GetRecordingData(String& data) { return false; }
    virtual void Shutdown() {}

    // ---- Input routing

    // Whether a script world object exists.
    virtual bool HasWorld() { return false; }
    // Calls qm_User.<function>(args) and returns its boolean answer; false
    // when the call fails or answers something else.
    virtual bool CallUser(const char* function, std::initializer_list<SScriptArg> args = {}) { return false; }
    // q_World.qm_User.GetWeaponSlot() as text of the root table's object.
    virtual String GetWeaponSlot() { return String(); }
    // GetAutoAimCurrent().Position; false when there is no target.
    virtual bool GetAutoAimTarget(Vec3& position) { return false; }

private:
    static bool NoScripts(SCommandResult& result)
    {
        result.message = String("The scripts are not running");
        return false;
    }
};
