/*
 * Builds an options page over console variables the caller owns, then opens it unless told to
 * wait. The base class drives the page; its virtual hooks either append a line to the harness log
 * or return a public field, so a test steers them by setting fields and checks the order of calls
 * in the log. Edits and reads go through a row's control rather than straight to the variable.
 */
#pragma once

// An options page for tests: one text variable per apply mode (immediate,
// on confirm, restart, full restart, game restart) and a float volume with
// a 0.01 step (immediate), all named "test_opt_*". The page's own hooks log
// into the harness log: "device false" / "device true" (ApplyDeviceChanges,
// which answers deviceResult), "deferred NAME VALUE", "changed NAME".

#include "support/menus/MenuHarness.h"

#include "console/CVar.h"
#include "menus/options/GameMenuOptionsBase.h"

#include <memory>
#include <string>

// Kept apart from the page because the rows are given the addresses of these members; declare it
// before the page so that it is destroyed after it.
struct STestOptionVariables
{
    static CVarDescriptor Text() { return CVarDescriptor(UniString("test"), CVT_TEXT, -1.0f, -1.0f, 0.0f); }
    CVar immediate{String("test_opt_immediate"), String("a"), 0, Text()};
    CVar confirm{String("test_opt_confirm"), String("a"), 0, Text()};
    CVar restart{String("test_opt_restart"), String("a"), 0, Text()};
    CVar full{String("test_opt_full"), String("a"), 0, Text()};
    CVar game{String("test_opt_game"), String("a"), 0, Text()};
    CVar volume{String("test_opt_volume"), String("0.5"), 0,
                CVarDescriptor(UniString("test"), CVT_FLOAT, 0.0f, 1.0f, 0.01f)};
};

class CTestOptionsPage : public CGameMenuOptionsBase
{
public:
    // Passing build as false adds the rows but leaves opening to the test, which can first set the
    // answer fields below.
    CTestOptionsPage(CMenuHarness& harness, STestOptionVariables& vars, bool build = true)
        : CGameMenuOptionsBase(*harness.manager, UniString("options")), m_log(harness.log)
    {
        using B = CGameMenuOptionsBase;
        AddVariableRow(&vars.immediate, String("UI_opt_immediate"), false, B::APPLY_IMMEDIATE, 0, nullptr, -1, false);
        AddVariableRow(&vars.confirm, String("UI_opt_confirm"), false, B::APPLY_ON_CONFIRM, 0, nullptr, -1, false);
        AddVariableRow(&vars.restart, String("UI_opt_restart"), false, B::APPLY_RESTART, 0, nullptr, -1, false);
        AddVariableRow(&vars.full, String("UI_opt_full"), false, B::APPLY_RESTART_FULL, 0, nullptr, -1, false);
        AddVariableRow(&vars.game, String("UI_opt_game"), false, B::APPLY_NEEDS_GAME_RESTART, 0, nullptr, -1,
                       false);
        AddVariableRow(&vars.volume, String("UI_opt_volume"), false, B::APPLY_IMMEDIATE, 0, nullptr, -1, false);
        if (build)
            Open();
    }
    bool ApplyDeviceChanges(bool fullRestart) override
    {
        // Logged before answering, so a refused change (deviceResult false) still leaves its line.
        m_log.push_back(fullRestart ? "device true" : "device false");
        return deviceResult;
    }
    void OnDeferredValueChanged(CVar* variable, const String& value) override
    {
        // Writes the value handed in, not the variable's current one: "b" for confirm gives
        // "deferred test_opt_confirm b".
        m_log.push_back(std::string("deferred ") + variable->GetName().GetText() + " " + value.GetText());
    }
    void OnVariableChanged(CVar* variable) override
    {
        m_log.push_back(std::string("changed ") + variable->GetName().GetText());
    }
    bool HasOwnChanges() override { return ownChanged; }
    bool AreOwnSettingsDefault() override { return ownDefault; }
    // Compares addresses; with excluded left null, no real variable is excluded.
    bool IsExcludedFromDefaults(CVar* variable) override { return variable == excluded; }

    // Edits the variable's control as the player would.
    void Edit(CVar& variable, const char* text)
    {
        // The variable must have a row on this page, since the lookup result is used directly.
        FindVariable(&variable)->control->SetValueFromText(UniString(text));
    }
    std::string Shown(CVar& variable)
    {
        // Reads the control's text, which may differ from the variable's value while an edit is
        // pending.
        return CMenuHarness::Narrow(FindVariable(&variable)->control->GetValueText());
    }

    bool deviceResult = true;
    bool ownChanged = false;
    bool ownDefault = true;
    CVar* excluded = nullptr;

private:
    MenuLog& m_log;
};
