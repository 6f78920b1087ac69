#pragma once
// What every sample rig of tools/animgen writes the same way: a kit asset
// named for its tool, its ".hkt" file, and a skinned mesh's three files
// (SkinnedBoxes.h). Each file is written whole or not at all; false, with
// error set, when one cannot be. Threads: any.

#include "physics/asset/KitAssetFile.h"
#include "platform/anim/AnimationContainer.h"
#include "platform/anim/Clip.h"
#include "platform/anim/Skeleton.h"

#include <filesystem>
#include <string>

struct SSkinnedMeshFiles;

// A rig's asset: its skeleton and, when attachment is not null, that one
// attachment, named for WHAT.
SKitAsset MakeAnimgenRigAsset(const anim::Skeleton& rig, const anim::BoneAttachment* attachment,
                              const std::string& what);
// A clip's asset with its binding (transform track k drives bone k, float
// track k slot k), named for WHAT.
SKitAsset MakeAnimgenClipAsset(const anim::Clip& clip, const std::string& what);
// Names the asset's container object "made by tools/animgen: WHAT".
void NameAnimgenAsset(SKitAsset& asset, const std::string& what);
// PROGRAM/PATH.hkt.
bool WriteAnimgenAsset(const std::filesystem::path& programFolder, const std::string& path, const SKitAsset& asset,
                       std::string& error);
// PROGRAM/STEM.qnsm, .qns and .qnd.
bool WriteAnimgenMesh(const std::filesystem::path& programFolder, const std::string& stem,
                      const SSkinnedMeshFiles& mesh, std::string& error);
