#pragma once

// Every shader key the program can ask for, from the code that asks: one
// row per key family in ShaderKeyFamilies.cpp, naming the listing function
// that sits beside the family's key table, plus the key lists under
// data/shaders/keys/ for keys that no code produces yet. Adding a family is
// one row (see README.md).

#include "core/DynArray.h"
#include "core/String.h"
#include "tools/shadercache/ShaderCacheBuilder.h"

#include <filesystem>
#include <string>
#include <vector>

class CFileSystem;

struct SShaderKeyFamily
{
    const char* name;
    // Appends the family's keys (shader path texts, "//" or "\" between
    // the source name and each keyword). Families that depend on the
    // program's data (the materials) read it through programData.
    void (*list)(CFileSystem& programData, TDynArray<String>& keys);
    bool vertexOnly;
};

const std::vector<SShaderKeyFamily>& GetShaderKeyFamilies();

// Every key of every family and of every "*.txt" list in keysFolder (one key
// a line; blank lines and lines starting with '#' skipped), each once, in
// text order. programData: a file system on the program folder. False with
// a reason when a list cannot be read.
bool CollectShaderKeys(const std::filesystem::path& keysFolder, CFileSystem& programData,
                       std::vector<SShaderKey>& keys, std::string& error);
