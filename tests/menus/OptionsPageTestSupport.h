#pragma once

// What the options page tests share: a translator that answers the keys
// the tests read (every other key stands for itself), the harness started
// with the options hub on the stack, and the console variables put back to
// their definitions (descriptors and defaults too) after each test.

#include "support/menus/MenuHarness.h"

#include "console/CVar.h"
#include "console/CVarRegistry.h"
#include "core/StringTranslator.h"
#include "menus/options/GameMenuOptionsBase.h"
#include "ui/controls/UIControlButton.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

class COptionsTestTranslator : public IStringTranslator
{
public:
    UniString Translate(const String& key) const override
    {
        const auto found = texts.find(key.GetText());
        return found != texts.end() ? UniString(found->second.c_str()) : UniString(key);
    }
    std::map<std::string, std::string> texts{{"UI_question_change_diff", "From %s to %s?"}};
};

class OptionsPageTest : public ::testing::Test
{
protected:
    // variables: those whose descriptor or default a test or page rewrites.
    explicit OptionsPageTest(std::vector<CVar*> variables) : m_variables(std::move(variables))
    {
        for (CVar* variable : m_variables)
            m_saved.push_back({variable->GetDescriptor(), variable->GetDefault()});
        ResetCVarsToDefaults();
        m_previous = SetStringTranslator(&translator);
        h.Start();
        h.SetStack({"main", "options"});
    }
    ~OptionsPageTest() override
    {
        SetStringTranslator(m_previous);
        for (size_t i = 0; i < m_variables.size(); ++i)
        {
            m_variables[i]->SetDefault(m_saved[i].second);
            m_variables[i]->SetDescriptor(m_saved[i].first);
        }
        ResetCVarsToDefaults();
    }

    // A page's row control for the variable (null when it has none).
    static CUIControl* Control(CGameMenuOptionsBase& page, CVar& variable)
    {
        const CGameMenuOptionsBase::CVarInfo* info = page.FindVariable(&variable);
        return info != nullptr ? info->control.Get() : nullptr;
    }
    static bool Disabled(CGameMenuOptionsBase& page, CVar& variable)
    {
        CUIControl* control = Control(page, variable);
        return control == nullptr || control->IsDisabled();
    }
    // The player edits the row's control.
    static void Edit(CGameMenuOptionsBase& page, CVar& variable, const char* text)
    {
        Control(page, variable)->SetValueFromText(UniString(text));
    }
    static std::string Shown(CGameMenuOptionsBase& page, CVar& variable)
    {
        return CMenuHarness::Narrow(Control(page, variable)->GetValueText());
    }
    static void Press(CGameMenuOptionsBase& page, const Ptr<CUIControlButton>& button)
    {
        ASSERT_TRUE(button && !button->IsDisabled());
        page.OnValueChanged(Ptr<CUIControl>(button.Get()));
    }
    static std::string Value(CVar& variable) { return variable.GetString().GetText(); }
    static std::vector<std::string> Options(CVar& variable)
    {
        std::vector<std::string> out;
        const CVarDescriptor& descriptor = variable.GetDescriptor();
        for (uint32_t i = 0; i < descriptor.options.Count(); ++i)
            out.push_back(CMenuHarness::Narrow(descriptor.options[i].first));
        return out;
    }
    // The log lines that start with the prefix.
    static MenuLog Lines(const MenuLog& log, const char* prefix)
    {
        MenuLog out;
        for (const std::string& line : log)
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }

    COptionsTestTranslator translator;
    CMenuHarness h;

private:
    std::vector<CVar*> m_variables;
    std::vector<std::pair<CVarDescriptor, String>> m_saved;
    const IStringTranslator* m_previous = nullptr;
};
