#pragma once
// Starting the game as a process of its own.

#include <string>
#include <vector>

// Starts argv[0] (a path; a name without '/' is relative to the current
// folder, never searched for in PATH) with argv as its arguments, the
// caller's environment and current folder. The child is neither waited for
// nor reaped. Returns 0 when the program runs, else the errno value of the
// failure (ENOENT for a missing program, EACCES for one that may not be
// executed, EINVAL for an empty argv ...).
int StartGameProcess(const std::vector<std::string>& argv);
