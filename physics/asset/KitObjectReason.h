#pragma once
// How the schemas over the kit asset file name an object they refuse, so
// that every reason leads to the object alike: its kind, its place in the
// file and its name. Internal to physics/asset.

#include "physics/asset/KitAssetFile.h"

#include <cstddef>
#include <string>

// `what index ("name"): `, for the reason's own text to follow.
inline std::string KitObjectReasonPrefix(const char* what, size_t index, const SKitObject& object)
{
    return std::string(what) + " " + std::to_string(index) + " (\"" + object.name + "\"): ";
}
