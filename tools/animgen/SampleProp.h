#pragma once
// The sample prop: a chest-like machine of two bones, "Base" (the root) and
// "Lid" (hinged 0.5 above it), and two clips, each in a ".hkt" file of its
// own with its binding:
//   "closed": a one-second loop of the lid resting shut;
//   "open":   a one-second one-shot swinging the lid kSamplePropOpenAngle
//             about its hinge (x), eased in and out.
// Its skinned mesh ("sample_prop.qnsm", ".qns", ".qnd" beside the rig) is
// one box per bone (SkinnedBoxes.h), drawn with kSamplePropMaterial.
//
// Threads: any.

#include "physics/asset/KitAssetFile.h"
#include "tools/animgen/SamplePropPaths.h"

#include <filesystem>
#include <string>

constexpr float kSamplePropOpenAngle = 1.5f; // radians

SKitAsset MakeSamplePropRig();
// name: one of SamplePropClipNames; an unknown name gives an empty asset.
SKitAsset MakeSamplePropClip(const std::string& name);

// Writes the rig, the clips and the mesh under the program folder, each
// file whole or not at all; false, with error set, when one cannot be
// written.
bool WriteSampleProp(const std::filesystem::path& programFolder, std::string& error);
