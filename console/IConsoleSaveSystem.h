#pragma once

#include "core/String.h"

// What the system commands ask of the save system. The save system fills it
// at start-up; the default writes nothing, has no saves and ignores loads.
// Main thread.
class IConsoleSaveSystem
{
public:
    virtual ~IConsoleSaveSystem() = default;
    // True while the saving thread runs.
    virtual bool IsSaving() { return false; }
    // Loads a save by name ("save_quicksave" for quick saves).
    virtual void Load(const String& saveName, bool flag) {}
    virtual bool HasSaves() { return false; }
    // Loads the newest save that loads.
    virtual void LoadNewestSave() {}
};
