#pragma once
// The sample flyer: a bird-like body of five bones, "Body" (the root) with
// "Head" ahead of it (+y) and a wing on each side, "WingL" and "WingR",
// each ending in a tip bone ("WingLTip", "WingRTip") so that its box spans
// the wing, and two looping clips, each in a ".hkt" file of its own with
// its binding:
//   "glide": the wings held out level, barely rocking;
//   "beat":  the wings beating kSampleFlyerBeatAngle up and down about the
//            body's long axis (y), twice a second.
// Its skinned mesh ("sample_flyer.qnsm", ".qns", ".qnd" beside the rig) is
// one box per bone but the tips (SkinnedBoxes.h), drawn with
// kSampleFlyerMaterial.
//
// Threads: any.

#include "physics/asset/KitAssetFile.h"
#include "tools/animgen/SampleFlyerPaths.h"

#include <filesystem>
#include <string>

constexpr float kSampleFlyerBeatAngle = 0.7f; // radians

SKitAsset MakeSampleFlyerRig();
// name: one of SampleFlyerClipNames; an unknown name gives an empty asset.
SKitAsset MakeSampleFlyerClip(const std::string& name);

// Writes the rig, the clips and the mesh under the program folder, each
// file whole or not at all; false, with error set, when one cannot be
// written.
bool WriteSampleFlyer(const std::filesystem::path& programFolder, std::string& error);
