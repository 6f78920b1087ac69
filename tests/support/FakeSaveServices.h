#pragma once
// The save system's neighbours for tests: a console side that runs command
// files through the global command registry on a test's file system and
// hands out a registry of the test's own variables, an input side over a
// binding table of the test's own (a fresh CInputBindings whose "bind"
// command serves it), and an application side. All record what the save
// system asked.

#include "console/CCommands.h"
#include "console/CVarRegistry.h"
#include "filesystem/FileSystem.h"
#include "input/InputBindings.h"
#include "save/SaveServices.h"

#include <string>
#include <vector>

class CFakeSaveConsole final : public ISaveConsole
{
public:
    explicit CFakeSaveConsole(CFileSystem& files) : m_files(files) {}

    bool ExecFile(const String& fileName) override
    {
        ran.push_back(fileName.GetText());
        return CCommands::Global().ExecFile(fileName, m_files);
    }
    const CVarRegistry* GetVariables() override { return &variables; }
    CVar* FindVariable(const String& name) override { return variables.Find(name); }
    void ResetVariables() override
    {
        ran.push_back("(reset)");
        variables.ResetToDefaults();
    }
    bool ExecuteLine(const String& line) override
    {
        ran.push_back(std::string("(line) ") + line.GetText());
        return true;
    }

    // The variables the save system sees: a test inserts its own (they
    // enter the global registry too, where their commands find them).
    CVarRegistry variables;
    // Command files in the order they ran, with "(reset)" and "(line) ..."
    // for the other requests.
    std::vector<std::string> ran;

private:
    CFileSystem& m_files;
};

class CFakeSaveInput final : public ISaveInput
{
public:
    // Names the keys and registers "bind" for this table.
    CFakeSaveInput() { bindings.RegisterKeysAndActions(); }

    void CollectBindings(SavedBindings& out, BindingKeySet* empty) override
    {
        TMap<String, CCommandBind> lines;
        bindings.CollectBindings(lines, empty);
        for (const auto& line : lines)
        {
            SSavedBinding& saved = out.Insert(line.key)->value;
            saved.command = line.value.command;
            saved.flag = line.value.enabled ? 1 : 0;
        }
    }

    void ClearBindings() override
    {
        ++cleared;
        bindings.ClearBindings();
    }
    void ReleaseMouse() override { ++mouseReleases; }

    CInputBindings bindings;
    int cleared = 0;
    int mouseReleases = 0;
};

class CFakeSaveApplication final : public ISaveApplication
{
public:
    void UpdateTextureQualityDefault() override { ++textureQualityUpdates; }
    void RestartSoundEngine() override { ++soundRestarts; }
    void SetPendingInformation(const String& key, const String& argument) override
    {
        information = key.GetText();
        informationArgument = argument.GetText();
    }
    bool IsBenchmark() override { return benchmark; }
    bool IsLanguageAvailable(const String& code) override
    {
        return (" " + languages + " ").find(std::string(" ") + code.GetText() + " ") != std::string::npos;
    }
    bool HasMenuGlyph(char16_t character) override { return missingGlyphs.find(character) == std::u16string::npos; }

    int textureQualityUpdates = 0;
    int soundRestarts = 0;
    std::string information;
    std::string informationArgument;
    bool benchmark = false;
    // Codes the program has texts in, e.g. "EN DE".
    std::string languages = "EN";
    std::u16string missingGlyphs;
};
