#pragma once
// A save system with profiles: the settings fixture's files and variables,
// a started script VM whose profile object records every call into the
// root array "calls", the scripts' profile object through CProfileScripts,
// a recording application side and the local user service. The per-user
// folder is "local" below the test's game folder.

#include "SaveFixture.h"
#include "ZipFixtures.h"
#include "save/ProfileScripts.h"
#include "save/UsersGeneric.h"
#include "script/ScriptCall.h"
#include "script/ScriptSystem.h"
#include "script/ScriptVM.h"
#include "script/dispatch/ScriptValueMemoryOutput.h"
#include "script/dispatch/ScriptValueWriter.h"
#include "support/NoScriptVariables.h"

#include <vector>

// The profile object: Load records the saved table's "name" and answers its
// "ok" (true when absent); the statistics are plain members and functions.
inline const char* const kProfileScript = R"(
calls <- [];
ran <- false;
function Mark() { ::ran = true; return 1; }
q_levels <- ["one", "two"];
q_World <- {
    qm_User = {
        qm_Profile = {
            qm_ProfileTime = 1.5, qm_ProfileDeaths = 2, qm_ProfileSecretsCnt = 3, qm_ProfileKills = 5,
            qm_ProfileKillsByEnv = 6, qm_ProfileDestructions = 7, qm_ProfileDamageApplied = 8.5,
            qm_ProfileDamageReceived = 9.5, survival = [11, 12, 13, 14], levels = [15, 16]
            Load = function(data) {
                ::calls.append("Load " + data.name);
                return !("ok" in data) || data.ok;
            }
            CreateProfile = function(name) { ::calls.append("CreateProfile " + name); }
            Reset = function() { ::calls.append("Reset"); }
            AchievementsUnlocked = function() { return 3; }
            AchievementsPoints = function() { return 4; }
            TotalPoints = function() { return 10; }
            GetSurvivalPoints = function(i) { return survival[i]; }
            SetSurvivalPoints = function(i, v) { ::calls.append("SetSurvivalPoints " + i + " " + v); survival[i] = v; }
            LevelPoints = function(i) { return levels[i]; }
            SetLevelPoints = function(i, v) { ::calls.append("SetLevelPoints " + i + " " + v); levels[i] = v; }
            ClearLevelPoints = function() { ::calls.append("ClearLevelPoints"); }
        }
        CheckAchievements = function() { ::calls.append("CheckAchievements"); }
        AddAchievement = function(name, tier) { ::calls.append("AddAchievement " + name + " " + tier); }
        ClearAchievements = function(all) { ::calls.append("ClearAchievements " + all); }
    }
};
)";

class ProfileTest : public SaveTest
{
protected:
    ProfileTest()
    {
        scriptSystem = std::make_unique<CScriptSystem>(files.get(), &scriptVariables);
        EXPECT_TRUE(scriptSystem->Start());
        EXPECT_TRUE(scriptSystem->RunString(kProfileScript));
        UseService(users);
        ConnectUsers();
    }
    ~ProfileTest() override
    {
        saves.reset();
        scriptSystem.reset();
    }

    // Gives the local user service this fixture's application, console,
    // scripts and current save system.
    void ConnectUsers()
    {
        SUsersServices userServices;
        userServices.application = &application;
        userServices.console = console.get();
        userServices.scripts = &scripts;
        userServices.saves = saves.get();
        users.SetServices(userServices);
    }

    // A new save system over this user service.
    void UseService(IUsers& service)
    {
        SSaveServices services;
        services.console = console.get();
        services.input = &input;
        services.application = &application;
        services.scripts = &scripts;
        services.users = &service;
        saves = std::make_unique<CSaveSystem>(*files, services);
    }

    fs::path ProfileFolder(const std::string& name) const { return root / "local" / "profiles" / name; }

    // The calls the scripts recorded since the last look, then forgotten.
    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> calls;
        CScriptThreadCheck inside;
        CScriptObject list = CScriptObject::GetRootTable().GetValue("calls");
        for (int64_t i = 0; i < list.GetSize(); ++i)
            calls.push_back(list.GetValue(i).ToString());
        list.ArrayResize(0);
        return calls;
    }
    bool CodeRan() const { return CScriptObject::GetRootTable().GetBool("ran"); }

    // "BIN" and the binary form of the value the expression gives.
    std::string BinaryData(const char* expression)
    {
        CScriptThreadCheck inside;
        const std::string source = std::string("return (") + expression + ")";
        CScriptObject closure = scriptSystem->CompileBuffer(source.c_str(), int64_t(source.size()), "data");
        CScriptObject value;
        CScriptCall call;
        CScriptCall::BeginRootCall(closure, call).GetResult(value);
        HSQUIRRELVM vm = SqPlus::CurrentVM;
        value.Push();
        CScriptValueMemoryOutput output;
        CScriptValueWriter writer(vm, output);
        writer.WriteMagic();
        EXPECT_TRUE(writer.WriteValue(-1));
        sq_pop(vm, 1);
        return "BIN" + std::string(reinterpret_cast<const char*>(output.GetData()), output.GetSize());
    }
    // A profile file holding these entries.
    void WriteProfileFile(const fs::path& path, const ZipEntries& entries)
    {
        const std::vector<uint8_t> bytes = WriteZip(entries);
        WriteText(path, std::string(bytes.begin(), bytes.end()));
    }

    CNoScriptVariables scriptVariables;
    std::unique_ptr<CScriptSystem> scriptSystem;
    CProfileScripts scripts;
    CFakeSaveApplication application;
    CUsersGeneric users;
};
