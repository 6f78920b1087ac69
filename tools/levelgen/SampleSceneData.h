#pragma once
// The sample level's per-area scene data, written through the engine's own
// writers so the files always match their readers:
// - data/levels/NAME/NAME.sec: two overlapping sectors, "hall" (the west
//   part of the floor) and "yard" (the east part), with the intersection
//   the rebuild computes;
// - data/levels/NAME/NAME.fol: the foliage definition (grass and tufts on
//   the "ground" part of data/levels/NAME/foliage_spawn) without instances;
//   the build then runs foliagetool on it, which generates them;
// - the meshes foliage needs: the spawn surface (a flat patch of the floor)
//   and the two plant meshes.

#include <filesystem>
#include <string>

// The area path of a level's scene data ("data/levels/NAME/NAME").
std::string SampleScenePath(const std::string& level);
// Writes the meshes, the sector file and the foliage definition below
// programFolder; false, with error set, when a file cannot be written.
bool WriteSampleSceneData(const std::filesystem::path& programFolder, const std::string& level, std::string& error);
