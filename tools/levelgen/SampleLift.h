#pragma once
// The sample level's lift: a platform that a path mover carries between the
// floor and the ramp's landing (the level script LevelLift.nut), with the
// description's "Lift" entry that places it and the walkable surface of its
// deck, from which the build makes the lift's own navigation mesh
// ("data/levels/LEVEL/lift.navmesh" and ".waypoints", with navtool). The
// deck is given in the lift's frame: its top at z = 0, so the path mover's
// position is where an agent on it stands.

#include "core/AABB.h"

#include <filesystem>
#include <string>

// The deck's box in the lift's frame; "data/levels/LEVEL/lift" is its mesh.
AABB SampleLiftDeck();
// The description's "Lift = { ... }" line (its mesh and navigation under
// the level's folder).
std::string SampleLiftDescription(const std::string& level);
// Writes the deck's walkable surface as the OBJ file objPath, whole or not
// at all; false, with error set, when it cannot be written.
bool WriteSampleLiftWalkableSurface(const std::filesystem::path& objPath, const std::string& level,
                                    std::string& error);
