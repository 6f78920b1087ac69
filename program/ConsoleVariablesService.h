#pragma once
// The console service of the application object over the program's variable
// and command registries. A name that names no variable reads 0 and is not
// set. The console window itself does not exist here: its start, textures,
// drawing and shutdown do nothing.
//
// The frame reads a dozen variables by name every frame; the variables found
// are kept by name text (no interning, no registry search) until the
// registry's entries change.

#include "app/SystemServices.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

class CVar;

class CConsoleVariablesService : public IConsoleService
{
public:
    int GetVarInt(const char* name) override;
    void SetVarInt(const char* name, int value) override;
    float GetVarFloat(const char* name) override;
    void SetVarFloat(const char* name, float value) override;
    void SetVarString(const char* name, const char* value) override;
    void ExecuteLine(const char* line) override;
    void ExecFile(const char* name) override;
    void ResetToDefaults() override;

private:
    struct SNameHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    // The variable of that name, or null.
    CVar* Find(const char* name);

    std::unordered_map<std::string, CVar*, SNameHash, std::equal_to<>> m_found;
    uint64_t m_generation = ~uint64_t(0);
};
