#pragma once

// Building sound projects from their descriptions: names resolved (groups,
// categories, samples), samples made (BankSample.h), the project and bank
// tables filled and turned into bytes, which the layer's own readers then
// check. Everything is built in memory before anything is written, so a
// description error writes nothing.

#include "tools/soundbank/SoundDescription.h"

#include <cstdint>
#include <string>
#include <vector>

namespace soundbank
{

struct BuiltFile
{
    std::string name; // a plain file name: "gui.fev", "gui.fsb"
    std::vector<uint8_t> bytes;
};

struct BuiltProject
{
    std::string name;
    std::vector<BuiltFile> files; // the project file first, then its banks
};

// The text every file the tool writes begins its string table with: "made by
// tools/soundbank from gui.sounds".
std::string MakerText(const std::string& descriptionFile);

// One description into its files. Errors name the statement's file and line.
bool BuildSoundProject(const SoundDescription& description, BuiltProject& out, std::vector<DescriptionError>& errors);

// Descriptions built together must not clash: each project and bank file
// once, and a category declared by several (the layer merges categories by
// name, the first project loaded deciding) with the same parent and volume.
bool CheckDescriptionsAgree(const std::vector<SoundDescription>& descriptions, std::vector<DescriptionError>& errors);

// Loads, checks and builds every description file; out is complete only when
// the result is true (no error in any of them).
bool BuildSoundProjects(const std::vector<std::string>& paths, std::vector<BuiltProject>& out,
                        std::vector<DescriptionError>& errors);

// Writes every file into folder (made when missing). Each file appears whole
// or not at all: it is written beside its place and renamed into it.
bool WriteSoundProjects(const std::vector<BuiltProject>& projects, const std::string& folder, std::string& reason);

} // namespace soundbank
