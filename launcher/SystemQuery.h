#pragma once
// What the launcher learns about the machine it runs on: this platform's
// answers to SLauncherSystem. Every system here runs the new renderer; the
// word size is the system's own (the kernel's machine name), since the
// launcher is a native program and asking about its own process would tell
// nothing of the system; the game programs are beside the launcher, which
// finds its own file through /proc/self/exe (a relative name would be looked
// up in the current folder, not beside the launcher).

#include "launcher/Launcher.h"

#include <string>

// machine: a kernel machine name ("x86_64", "aarch64", "i686", "armv7l" ...);
// true for the 64-bit ones. Pure.
bool MachineIs64Bit(const std::string& machine);

// The folder of the file path names ("/a/b/launcher" -> "/a/b", "/launcher"
// -> "/"); "" for a path without a folder. Pure.
std::string FolderOf(const std::string& path);

// The running program's folder; "" when the system does not say (the game
// is then looked for in the current folder).
std::string RunningProgramFolder();

// This machine's answers.
SLauncherSystem ThisSystem();
