#pragma once
// The console service of the application object over the program's variable
// and command registries. A name that names no variable reads 0 and is not
// set. The console window itself does not exist here: its start, textures,
// drawing and shutdown do nothing.

#include "app/SystemServices.h"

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
};
