/*
 * Holds one unowned pointer to the installed source of names.
 */
#include "ui/editor/SoundNames.h"

namespace
{
ISoundNames* g_names = nullptr;
}

void SetSoundNames(ISoundNames* names) { g_names = names; }

ISoundNames* GetSoundNames() { return g_names; }
