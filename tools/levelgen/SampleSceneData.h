#pragma once
// The sample level's per-area scene data, written through the engine's own
// writers so the files always match their readers:
// - data/levels/NAME/NAME.sec: two overlapping sectors, "hall" (the west
//   part of the floor) and "yard" (the east part and the camera's start),
//   with the intersection the rebuild computes;
// - data/levels/NAME/NAME.fol: the foliage definition (grass and tufts on
//   the "ground" part of data/levels/NAME/foliage_spawn) without instances;
//   the build then runs foliagetool on it, which generates them;
// - the meshes foliage needs: the spawn surface (a flat patch of the floor
//   and a lawn under the camera's start) and the two plant meshes, drawn
//   with the material "sample_plant", which allows instanced drawing.

#include "resources/MaterialCache.h"

#include <filesystem>
#include <string>
#include <vector>

// The area path of a level's scene data ("data/levels/NAME/NAME").
std::string SampleScenePath(const std::string& level);
// Writes the meshes, the sector file and the foliage definition below
// programFolder and appends the plants' material (instancing allowed) to
// materials; false, with error set, when a file cannot be written.
bool WriteSampleSceneData(const std::filesystem::path& programFolder, const std::string& level,
                          std::vector<CMaterialCache::SMaterialCacheEntry>& materials, std::string& error);
