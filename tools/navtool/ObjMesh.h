#pragma once

// The triangles of a Wavefront OBJ text: "v x y z" vertex lines and
// "f a b c" triangle lines (each corner "i", "i/t", "i//n" or "i/t/n";
// negative indices count back from the last vertex so far). Comments ("#")
// and every other kind of line are skipped. Coordinates are taken as they
// stand, z up.

#include "navigation/Navmesh.h"

#include <cstddef>
#include <string>
#include <vector>

struct SObjMesh
{
    std::vector<Vec3> vertices;
    std::vector<PathLib::CNavmesh::CTriangleVertexes> triangles;
};

// Parses size bytes of text (no terminator needed). False with error set to
// "line N: why" for a malformed vertex or face, a face that is not a
// triangle, an index of 0 or outside the vertices read so far, a number that
// is not finite, or more than 65535 vertices or triangles; out is then
// incomplete and must not be used.
bool ReadObjMesh(const char* text, size_t size, SObjMesh& out, std::string& error);
