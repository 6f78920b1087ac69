#pragma once

#include "core/String.h"

// The save system, profiles and the user service as every subsystem below
// them sees it: the console's system commands, the application shell and
// the input routing. This is the one declaration of that interface; the save
// system fills it at start-up (through the program), and until it exists the
// default writes nothing, has no saves and ignores loads. Main thread, except
// where a method says otherwise.
class IConsoleSaveSystem
{
public:
    virtual ~IConsoleSaveSystem() = default;
    // True while the saving thread runs (any thread may ask).
    virtual bool IsSaving() { return false; }
    // Loads a save by name ("save_quicksave" for quick saves).
    virtual void Load(const String& saveName, bool flag) {}
    virtual bool HasSaves() { return false; }
    // Loads the newest save that loads.
    virtual void LoadNewestSave() {}
    // Finds the profiles, reads the profile list and runs the configuration
    // files.
    virtual void Start() {}
    // Init thread.
    virtual void LoadProfiles() {}
    virtual void ApplyPlatformLanguage() {}
    virtual void SyncProfileStatistics() {}
    // kind 1: the profile; immediate: written now rather than queued.
    virtual void RequestSave(int kind, bool immediate) {}
    // Lets a running save finish before the program goes on (quit,
    // shutdown).
    virtual void FinishSaving() {}
    virtual void Shutdown() {}
};
