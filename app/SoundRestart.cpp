/*
 * Replaces the sound engine under its lock; scripts purge before the destroy and initialise after
 * the create.
 */
#include "app/SoundRestart.h"

void RestartSoundEngine(ISoundService& sound, ISoundRestartScripts& scripts)
{
    if (!sound.Exists())
        return;
    sound.Lock();
    scripts.CallWorld("PurgeCache");
    sound.Destroy();
    sound.Create();
    scripts.CallWorld("SoundInit");
    scripts.CallMenuManager("SoundInit");
    sound.Unlock();
}
