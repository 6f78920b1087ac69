#pragma once
// The sound-engine restart that the profile activation and the audio
// options page ask for (not a variable handler): under the engine's lock,
// the scripts purge their sound cache, the engine is made anew and the
// scripts of the world and of the game menu manager set their sounds up
// again. Main thread.

#include "app/SystemServices.h"

// The script calls of the restart.
class ISoundRestartScripts
{
public:
    virtual ~ISoundRestartScripts() = default;
    // A function of the script host's world object ("PurgeCache", "SoundInit").
    virtual void CallWorld(const char* function) {}
    // A function of the game menu manager's script object ("SoundInit").
    virtual void CallMenuManager(const char* function) {}
};

// Nothing when no sound engine exists.
void RestartSoundEngine(ISoundService& sound, ISoundRestartScripts& scripts);
