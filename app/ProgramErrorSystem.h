#pragma once

// The program's one error system as a start-up row (globals/): built and
// initialised (crash handlers, fatal-error hook) before everything the
// program's entry makes, and shut down and destroyed at exit after them.
// g_ErrorSystem points at it while it exists. Tests make their own
// CErrorSystem instead.

class CErrorSystem;

// Builds the object, runs its Init and sets g_ErrorSystem; nothing when it
// exists.
void BuildProgramErrorSystem();
// Shutdown, clears g_ErrorSystem and destroys the object; nothing when it
// does not exist.
void ReleaseProgramErrorSystem();
// The object, or null outside the two.
CErrorSystem* GetProgramErrorSystem();
