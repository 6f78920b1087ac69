#pragma once

#include "core/DynArray.h"
#include "core/String.h"

#include <cstdint>

// The script calls of the system commands, on the script host's world
// object ("world"), its root table ("root") and compiled texts. The script
// host fills it at start-up; the default behaves as scripts with no world:
// every question answers false, 0 or "no area", calls do nothing. A script
// error inside a call is reported by the script host and gives the default
// answer. Main thread.
class IConsoleScripts
{
public:
    virtual ~IConsoleScripts() = default;
    // world.qm_User.BriefingPaused()
    virtual bool IsBriefingPaused() { return false; }
    // world.qm_User.AllowUpgrades()
    virtual bool AllowUpgrades() { return false; }
    // Whether world.GetArea() returns a non-null value.
    virtual bool HasArea() { return false; }
    // Elements of world.GetArea().qm_Template.MissionPDA; 0 without an area.
    virtual int32_t GetMissionPDASize() { return 0; }
    // world.SetDifficulty(difficulty)
    virtual void SetDifficulty(int32_t difficulty) {}
    // Compiles text under sourceName and hands the closure to
    // world.AddGlobalEvent(delay, closure); false (nothing queued) when the
    // text does not compile.
    virtual bool AddGlobalEvent(float delay, const String& text, const String& sourceName) { return false; }
    // root.LoadMap(name)
    virtual void LoadMap(const String& name) {}
    // root.q_Common.ExternalSetParams(params...), each as a string.
    virtual void ExternalSetParams(const TDynArray<String>& params) {}
    // Runs a script file relative to the scripts folder.
    virtual void RunScriptFile(const String& path) {}
};
