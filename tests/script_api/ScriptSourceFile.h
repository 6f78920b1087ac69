#pragma once
// The text of a game script under the source tree's data/scripts (path
// relative to it), for tests that run the shipped scripts themselves; empty
// when the file cannot be read.

#include <fstream>
#include <sstream>
#include <string>
#include "support/BuildPaths.h"

inline std::string ScriptSource(const char* path)
{
    std::ifstream file(std::string(build_paths::kScriptsSourceFolder) + "/" + path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
