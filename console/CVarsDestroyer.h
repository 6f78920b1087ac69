#pragma once

// CVarsDestroyer: the start-up row built after the last console variable
// (globals/), whose exit-time release marks the program's variable registry
// as shutting down before any variable is destroyed: from then on a dying
// variable no longer takes itself out of the registry, which goes with them.

void ReleaseCVarsDestroyer();
// Whether the release has run.
bool AreCVarsShuttingDown();
