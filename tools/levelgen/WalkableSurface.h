#pragma once
// The walkable surface of a level made of boxes, for its navigation mesh:
// the upward top faces with headroom above them, plus slopes standing in
// for stairs (agents walk a flight of steps as one even rise, so its step
// tops join the floor below and the landing above).
//
// Every box corner and slope edge in x and in y becomes a grid line; each
// grid cell is cut into two triangles, so neighbouring cells at one height
// share their corners exactly and the navigation build links them (no
// corner of one cell lies inside another's edge). A top no agent can reach
// (a wall's) is a small island of its own, as in any generated mesh.

#include "core/AABB.h"
#include "core/Vec2.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A surface rising evenly along +x over the footprint min .. max, from lowZ
// at min.x to highZ at max.x. Box tops inside the footprint give way to it.
struct SWalkableSlope
{
    Vec2 min;
    Vec2 max;
    float lowZ = 0.0f;
    float highZ = 0.0f;
};

struct SWalkableSurface
{
    std::vector<Vec3> vertices;
    // Corner indices, counter-clockwise seen from above (normals up).
    std::vector<std::array<uint32_t, 3>> triangles;
};

// The surface of the boxes' tops where no box reaches into the headroom
// above them (a box whose bottom is below top + headroom and whose top is
// above it), and of the slopes. Each distinct corner is one vertex.
SWalkableSurface BuildWalkableSurface(const std::vector<AABB>& boxes, const std::vector<SWalkableSlope>& slopes,
                                      float headroom);

// The surface as Wavefront OBJ text: the comment lines ("# " before each
// line of comment), then "v x y z" lines (nine significant digits, so the
// floats read back exactly) and "f a b c" lines counting vertices from 1.
std::string WalkableSurfaceObj(const SWalkableSurface& surface, const std::string& comment);
