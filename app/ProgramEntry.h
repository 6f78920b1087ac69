#pragma once
// The program entry's own steps, before the application object starts:
// the command line, the single-instance lock and the system check.

#include <string>

// The name of the single-instance lock.
constexpr const char* SINGLE_INSTANCE_MUTEX = "Zub Mutex";

// The command-line text: the arguments after the program name joined with
// single blanks (the switches are plain substring searches of one text).
std::string JoinCommandLine(int argc, const char* const* argv);

// Takes the single-instance lock of that name. False when another process
// (or an earlier call) holds it: the program must then end at once, with
// status 0, before any window or message. A lock that cannot be made at all
// lets start-up go on (true). The lock is held until the process ends.
bool ClaimSingleInstance(const char* name = SINGLE_INSTANCE_MUTEX);

// The system check of the entry; every system this program builds for
// passes it.
bool IsWindows7OrLater();
