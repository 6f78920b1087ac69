#pragma once
// Static meshes made of axis-aligned boxes, as the two files the geometry
// resource reads: the ".metabin" metadata (one named mesh of one chunk, one
// material set, vertex format 0) and the ".qnm" vertex and index data.
//
// Vertex format 0 is the renderer's mesh layout, 32 bytes: position (three
// floats), tangent (10:10:10:2), colour (RGBA8), normal (10:10:10:2),
// texture coordinates (two halves) and a second pair (two 16-bit signed
// normalised values, zero here). Each box face has its own four vertices, so
// normals are flat; texture coordinates repeat once per metre.

#include "core/AABB.h"

#include <cstdint>
#include <string>
#include <vector>

struct SBoxMeshFiles
{
    std::vector<uint8_t> metadata;
    std::vector<uint8_t> data;
};

// One named mesh of a mesh file: its boxes (one chunk of that name) and
// how many of the meshes after it are its direct children (the part tree of
// a physics system, in pre-order).
struct SBoxSubMesh
{
    std::string name;
    std::vector<AABB> boxes;
    uint32_t childCount = 0;
};

// The files of a mesh named meshName made of boxes, its one chunk drawn with
// the material materialName (the name looked up in "materials/" folders from
// the mesh's folder up). Every string parameter of extraParams goes into the
// chunk's material record after "Material". Boxes must be fewer than 2 731
// (16-bit indices).
SBoxMeshFiles BuildBoxMesh(const std::string& meshName, const std::string& materialName,
                           const std::vector<AABB>& boxes,
                           const std::vector<std::pair<std::string, std::string>>& extraParams = {});

// The files of a mesh of several named meshes in the given order, every
// chunk drawn with the material materialName (as above). Vertices of all
// meshes together must stay below 65 536.
SBoxMeshFiles BuildBoxMeshTree(const std::vector<SBoxSubMesh>& subMeshes, const std::string& materialName,
                               const std::vector<std::pair<std::string, std::string>>& extraParams = {});

// A sky box: the box seen from inside (faces wound and lit inward), drawn
// with the material materialName, its texture's v running from 0 at the
// top to 1 at the bottom (a gradient's rows by height) and u at 0.5.
SBoxMeshFiles BuildSkyBoxMesh(const std::string& meshName, const std::string& materialName, const AABB& box);
