#pragma once
// The records of a level's map states and of the map cache. Both are kept
// sorted by the identity of their interned names (the order of the shared
// text containers, not the alphabet) and searched by bisection.

#include "core/DynArray.h"
#include "core/String.h"

#include <cstdint>

class CGeometryRes;

// One map state: a named subset of the areas (bit i: area i) and the script
// objects or templates told when the state is entered or left.
struct SMapStateLayer
{
    String name;
    uint64_t sections = 0;
    TDynArray<String> objectNames;
    // OnMapStateLoad ran for it (1) or OnMapStateUnload last (0).
    bool loaded = false;
    // Water surfaces are drawn in this state.
    bool water = false;
};

// An area's geometry held referenced between map-state changes.
struct SMapCacheEntry
{
    String name;
    // One reference held by the cache.
    CGeometryRes* resource = nullptr;
};

// The built-in layers of every loaded level: "#" has no area, "*" all.
inline const char* const kNoAreasLayer = "#";
inline const char* const kAllAreasLayer = "*";
// Areas of a level a section mask can name.
constexpr uint32_t kMaxAreas = 64;
