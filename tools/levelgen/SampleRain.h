#pragma once
// The sample level's rain: the box its scripts give the rain map (over the
// basin with its rim, from the water's surface to just under the walls'
// top, so that the level's geometry bounds, which the game intersects with
// it, leave it whole), and the level's rain occlusion map built over that
// box by tracing the rain lines through the level's area boxes (every area
// body is fixed, so each blocks), written as data/levels/NAME/NAME.rainmap.
// The pitch and yaw are the map's defaults, which the scripts leave.

#include "core/AABB.h"

#include <filesystem>
#include <string>

// The rain map's box as the level description gives it to the scripts.
AABB SampleRainBox();

bool WriteSampleRainMap(const std::filesystem::path& programFolder, const std::string& level, std::string& error);
