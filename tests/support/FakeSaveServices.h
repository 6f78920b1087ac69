#pragma once
// The save system's neighbours for tests: a console side that runs command
// files through the global command registry on a test's file system and
// hands out a registry of the test's own variables, and an input side over
// a binding table of the test's own (a fresh CInputBindings whose "bind"
// command serves it). Both record what the save system asked.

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

    // The variables the save system sees: a test inserts its own (they
    // enter the global registry too, where their commands find them).
    CVarRegistry variables;
    // Command files in the order they ran.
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
        TMap<String, SCommandBind> lines;
        bindings.CollectBindings(lines, empty);
        for (const auto& line : lines)
        {
            SSavedBinding& saved = out.Insert(line.key)->value;
            saved.command = line.value.command;
            saved.flag = line.value.enabled ? 1 : 0;
        }
    }

    CInputBindings bindings;
};
