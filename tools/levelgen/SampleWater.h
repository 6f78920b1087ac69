#pragma once
// The level's water surface mesh: the water generator's job run for the
// level's mesh path (data/levels/NAME/water/water: ".qnm" and ".meta"), the
// ".metabin" the geometry manager reads beside them (one mesh "Mesh01" of
// one chunk, the water vertex format), and the screen-space water material
// "water_ss" it is drawn with, in the level's materials folder.

#include "resources/MaterialCache.h"

#include <filesystem>
#include <string>
#include <vector>

// The surface's water level in the sample level: the top of its basin's
// water volume.
constexpr float kSampleWaterLevel = 0.3f;

bool WriteSampleWater(const std::filesystem::path& programFolder, const std::string& level,
                      std::vector<CMaterialCache::SMaterialCacheEntry>& materials, std::string& error);
