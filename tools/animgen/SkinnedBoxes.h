#pragma once
// A skinned mesh of one box per bone, rigidly skinned: each bone's box runs
// from the bone to its first child (a small cube for a bone without
// children), in the rig's reference pose, and follows that bone alone. The
// mesh is converted by CSkinnedMeshConverter into the three files the
// skinned mesh resource reads: ".qnsm" (description), ".qns" (vertices and
// indices) and ".qnd" (decal data), its one chunk drawn with the material
// named materialName. Threads: any.

#include "platform/anim/Skeleton.h"

#include <cstdint>
#include <string>
#include <vector>

struct SSkinnedMeshFiles
{
    std::vector<uint8_t> description;
    std::vector<uint8_t> vertices;
    std::vector<uint8_t> decals;
};

// drawn: per bone whether it has a box (empty: every bone has one). False,
// with error set, when the conversion refuses the mesh or drawn names
// another number of bones.
bool BuildSkinnedBoxes(const anim::Skeleton& rig, const std::string& meshName, const std::string& materialName,
                       SSkinnedMeshFiles& out, std::string& error, const std::vector<bool>& drawn = {});

// One axis-aligned box of a mesh, lo to hi in the rig's model space (its
// reference pose), following bone alone.
struct SBoneBox
{
    uint8_t bone = 0;
    float lo[3] = {};
    float hi[3] = {};
};

// As BuildSkinnedBoxes, the mesh made of exactly these boxes: a shape finer
// than one box a bone. False, with error set, when a box names a bone the
// rig lacks or the conversion refuses the mesh.
bool BuildSkinnedBoxList(const anim::Skeleton& rig, const std::string& meshName, const std::string& materialName,
                         const std::vector<SBoneBox>& boxes, SSkinnedMeshFiles& out, std::string& error);
